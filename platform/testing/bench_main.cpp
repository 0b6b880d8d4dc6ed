// main() of the benchmarks: each runs in a sandbox like the tests.
#include <benchmark/benchmark.h>

#include "testing/sandbox.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  platform::testing::Sandbox sandbox;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
