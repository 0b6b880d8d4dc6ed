/*
 * Measures creating and releasing a test counter, once from its class id and once from its prog
 * id, which must first be resolved to a class id. The pointer lives inside the loop, so each pass
 * includes the release.
 */
#include <benchmark/benchmark.h>

#include "com/creation.h"
#include "com/support.h"
#include "com/tests/testserver.h"

namespace {

void BM_CreateByClsid(benchmark::State& state) {
  for (auto _ : state) {
    platform::com::ComPtr<ITestCounter> counter;
    if (FAILED(counter.CreateInstance(CLSID_TestCounter))) state.SkipWithError("creation failed");
    benchmark::DoNotOptimize(counter.Get());
  }
}
BENCHMARK(BM_CreateByClsid);

void BM_CreateByProgId(benchmark::State& state) {
  for (auto _ : state) {
    platform::com::ComPtr<ITestCounter> counter;
    if (FAILED(counter.CreateInstance(L"ComTest.Counter"))) state.SkipWithError("creation failed");
    benchmark::DoNotOptimize(counter.Get());
  }
}
BENCHMARK(BM_CreateByProgId);

}  // namespace

