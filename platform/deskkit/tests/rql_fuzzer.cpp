// Drives the query parser and evaluator with arbitrary statements.
#include <cstddef>
#include <cstdint>

#include "deskkit/rql.h"
#include "text/wtext.h"

namespace {

// One object with one record, enough for a parsed statement to get past name lookup into
// comparison. The four field types lead to different matching rules.
class OneObject : public platform::deskkit::rql::Catalogue {
 public:
  const platform::deskkit::ObjectDescription* Describe(std::wstring_view object) const override {
    return platform::deskkit::EqualsIgnoreCase(object, L"Contact") ? &contact_ : nullptr;
  }
  // The argument can be ignored because Describe hands out no description but contact_.
  std::vector<platform::deskkit::StoredRecord> Records(const platform::deskkit::ObjectDescription&) const override {
    return {{L"003000000000001AAA", L"Contact", {{L"Name", L"Ada"}, {L"Phone", L"(415) 555-0101"}, {L"Flag", L"true"}}}};
  }

 private:
  platform::deskkit::ObjectDescription contact_{L"Contact", L"Contact", L"Contacts", L"003",
                                                {{L"Id", L"Id", kFieldId, false},
                                                 {L"Name", L"Name", kFieldString, true},
                                                 {L"Phone", L"Phone", kFieldPhone, false},
                                                 {L"Flag", L"Flag", kFieldBoolean, false}}};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input has no terminating zero, so its length must be passed along.
  const std::wstring text = platform::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
  const OneObject catalogue;
  // CrmError is the expected answer to bad input; another exception would escape and count as a
  // finding. Separate try blocks let the search parser run after ParseSelect refuses.
  try {
    platform::deskkit::rql::Run(platform::deskkit::rql::ParseSelect(text), catalogue);
  } catch (const platform::deskkit::CrmError&) {
  }
  try {
    platform::deskkit::rql::Run(platform::deskkit::rql::ParseSearch(text), catalogue);
  } catch (const platform::deskkit::CrmError&) {
  }
  return 0;
}
