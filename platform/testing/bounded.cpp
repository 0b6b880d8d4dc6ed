/*
 * Compares the process's peak resident size before and after the work and turns the verdict into
 * the exit code.
 */
#include "testing/bounded.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace platform::testing {
namespace {

constexpr rlim_t kCpuSeconds = 10;

long MaxRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

void RunBoundedAndExit(const std::function<void()>& prepare, const std::function<bool()>& work, long limit_kb) {
  const rlimit cpu{kCpuSeconds, kCpuSeconds};
  setrlimit(RLIMIT_CPU, &cpu);
  prepare();
  const long before = MaxRssKb();
  const bool passed = work();
  const long grown = MaxRssKb() - before;
  std::fprintf(stderr, "passed=%d grown=%ldKB\n", passed ? 1 : 0, grown);
  std::fflush(stderr);
  // _exit skips static destructors and atexit handlers, so the report is flushed by hand first.
  _exit(passed && grown < limit_kb ? 0 : 1);
}

}  // namespace platform::testing
