// Scoped terms: a constructor hit costs one key hash and one probe and allocates
// nothing; rebuilding walks allocate only what is new.
#include <benchmark/benchmark.h>

#include <vector>

#include "src/logic/Init.h"
#include "src/terms/ScopedTerm.h"
#include "src/terms/Symbol.h"

namespace ST = tavrin::ScopedTerm;
namespace S = tavrin::Symbol;

namespace {

ST::t iota() { return ST::const_(ST::Kind::Type, ST::tType(), S::of_string("i")); }

// f(x0, ..., x(n-1)).
ST::t flat(int n) {
  std::vector<ST::t> args;
  for (int i = 0; i < n; ++i) args.push_back(ST::var(ST::Kind::FOTerm, iota(), i));
  ST::t f = ST::const_(ST::Kind::FOTerm, iota(), S::of_string("f"));
  return ST::app(ST::Kind::FOTerm, iota(), f, args);
}

}  // namespace

static void BM_AppHit(benchmark::State& state) {
  tavrin::init();
  ST::t u = flat(static_cast<int>(state.range(0)));
  std::vector<ST::t> args(u.args().begin(), u.args().end());
  ST::t ty = iota();
  ST::t head = u.head();
  for (auto _ : state) benchmark::DoNotOptimize(ST::app(ST::Kind::FOTerm, ty, head, args));
}
BENCHMARK(BM_AppHit)->Arg(2)->Arg(16);

static void BM_ConstMiss(benchmark::State& state) {
  tavrin::init();
  ST::t ty = iota();
  for (auto _ : state) benchmark::DoNotOptimize(ST::const_(ST::Kind::FOTerm, ty, S::gensym("c")));
}
BENCHMARK(BM_ConstMiss);

// Shifting a closed term rebuilds nothing new.
static void BM_ShiftUnchanged(benchmark::State& state) {
  tavrin::init();
  ST::t u = flat(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ST::DB::shift(1, u));
}
BENCHMARK(BM_ShiftUnchanged)->Arg(16);

BENCHMARK_MAIN();
