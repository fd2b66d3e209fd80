// Interning and comparing symbols: a hit costs one hash and one probe, and comparing
// or hashing constants is independent of the name's length.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "src/logic/Init.h"
#include "src/terms/Symbol.h"

namespace S = tavrin::Symbol;

static void BM_OfStringHit(benchmark::State& state) {
  tavrin::init();
  std::string name(static_cast<size_t>(state.range(0)), 'a');
  S::of_string(name);
  for (auto _ : state) benchmark::DoNotOptimize(S::of_string(name));
}
BENCHMARK(BM_OfStringHit)->Arg(8)->Arg(64)->Arg(512);

static void BM_OfStringMiss(benchmark::State& state) {
  tavrin::init();
  int64_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(S::of_string("miss_" + std::to_string(k++)));
}
BENCHMARK(BM_OfStringMiss);

static void BM_CmpAndHashConstants(benchmark::State& state) {
  tavrin::init();
  std::string base(static_cast<size_t>(state.range(0)), 'b');
  S::t a = S::of_string(base + "1"), b = S::of_string(base + "2");
  for (auto _ : state) {
    benchmark::DoNotOptimize(S::cmp(a, b));
    benchmark::DoNotOptimize(S::hash(a));
  }
}
BENCHMARK(BM_CmpAndHashConstants)->Arg(8)->Arg(512);

BENCHMARK_MAIN();
