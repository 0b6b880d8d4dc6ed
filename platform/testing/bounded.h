// Runs a piece of work in a death-test child to show that it finishes
// within bounded memory: the child is a fresh process, so its peak resident
// size says what the work itself needed, and a CPU limit turns a runaway
// into a failure instead of a stuck run. Used as
//   EXPECT_EXIT(RunBoundedAndExit(work, limit_kb), ::testing::ExitedWithCode(0), "");
#pragma once

#include <functional>

namespace platform::testing {

// Runs prepare (not measured), then work; exits with 0 when work answered
// true and the peak resident size grew by less than limit_kb, else with 1.
// Prints "passed=<0|1> grown=<n>KB" to standard error either way.
[[noreturn]] void RunBoundedAndExit(const std::function<void()>& prepare, const std::function<bool()>& work,
                                    long limit_kb);

}  // namespace platform::testing
