/*
 * Runs GoogleTest in a sandbox; threadsafe death-test children re-run main and build their own.
 */
#include <gtest/gtest.h>

#include "testing/sandbox.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  platform::testing::Sandbox sandbox;
  return RUN_ALL_TESTS();
}
