// The memo cache on the ordering hot path: a Replacing2 hit costs two hashes, one
// multiplication, one remainder and two equality tests; profiler calls with
// profiling off cost a test of the switch.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "src/terms/Cache.h"
#include "src/logic/Init.h"
#include "src/terms/UtilProfile.h"

namespace {

struct IntOps {
  using t = int64_t;
  static bool equal(const t& a, const t& b) { return a == b; }
  static int64_t hash(const t& a) { return a; }
};

void BM_Replacing2Hit(benchmark::State& state) {
  auto cache = tavrin::Cache::Replacing2<IntOps, IntOps, int64_t>::create(4096);
  auto f = [](const int64_t& x, const int64_t& y) { return x ^ y; };
  for (int64_t i = 0; i < 64; ++i) cache.with_cache(f, i, i + 1);
  int64_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cache.with_cache(f, k, k + 1));
    k = (k + 1) & 63;
  }
}
BENCHMARK(BM_Replacing2Hit);

void BM_Replacing2Miss(benchmark::State& state) {
  auto cache = tavrin::Cache::Replacing2<IntOps, IntOps, int64_t>::create(4096);
  auto f = [](const int64_t& x, const int64_t& y) { return x ^ y; };
  int64_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(cache.with_cache(f, k++, 4096));
}
BENCHMARK(BM_Replacing2Miss);

void BM_ProfilerOff(benchmark::State& state) {
  tavrin::init();
  tavrin::Util::profiler& p = tavrin::Util::mk_profiler("bench");
  for (auto _ : state) {
    tavrin::Util::enter_prof(p);
    tavrin::Util::exit_prof(p);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ProfilerOff);

}  // namespace

BENCHMARK_MAIN();
