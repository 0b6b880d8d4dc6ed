#include <gtest/gtest.h>

#include "ossmessages/oss_requests.h"

namespace {
TEST(Probe, Auth) {
  COSSRequestAuthentication m;
  m.loginId = "bob<&>";
  std::printf("[%s]\n", m.ToXML().c_str());
}
}  // namespace
