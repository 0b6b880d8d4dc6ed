// The embedded CRM's seed texts (platform/deskkit/seed), compiled into
// libplatform at build time.
#pragma once

#include <string_view>

namespace platform::deskkit::seed {

std::string_view SchemaSql();   // the store and the standard objects
std::string_view DemoSql();     // the demo data for running the program
std::string_view Stylesheet();  // the softphone stylesheet

}  // namespace platform::deskkit::seed
