// Higher-order terms: an application costs one Type::apply and one hash-consing probe;
// curry and uncurry of an existing term only find records.
#include <benchmark/benchmark.h>

#include <vector>

#include "src/terms/FOTerm.h"
#include "src/terms/HOTerm.h"
#include "src/logic/Init.h"
#include "src/terms/Symbol.h"
#include "src/terms/Type.h"

namespace H = tavrin::HOTerm;
namespace F = tavrin::FOTerm;
namespace T = tavrin::Type;
namespace S = tavrin::Symbol;

namespace {

// f(X0, ..., X(n-1)) over $i, first-order.
F::t flat(int n) {
  std::vector<F::t> args;
  std::vector<T::t> tys;
  for (int i = 0; i < n; ++i) {
    args.push_back(F::var(T::TPTP::i(), i));
    tys.push_back(T::TPTP::i());
  }
  T::t fty = T::arrow_list(tys, T::TPTP::i());
  F::t f = F::const_(fty, S::of_string("f"));
  return F::app(f, args);
}

}  // namespace

static void BM_AtHit(benchmark::State& state) {
  tavrin::init();
  T::t fty = T::arrow(T::TPTP::i(), T::TPTP::i());
  H::t f = H::const_(fty, S::of_string("g"));
  H::t a = H::const_(T::TPTP::i(), S::of_string("a"));
  for (auto _ : state) benchmark::DoNotOptimize(H::at(f, a));
}
BENCHMARK(BM_AtHit);

static void BM_CurryUncurry(benchmark::State& state) {
  tavrin::init();
  F::t u = flat(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    H::t c = H::curry(u);
    benchmark::DoNotOptimize(H::uncurry(c));
  }
}
BENCHMARK(BM_CurryUncurry)->Arg(2)->Arg(16);

// Abstracting n variables: n shifts, replacements and binders.
static void BM_MkLambda(benchmark::State& state) {
  tavrin::init();
  F::t u = flat(static_cast<int>(state.range(0)));
  H::t body = H::curry(u);
  std::vector<H::t> vars = H::vars_prefix_order(body);
  for (auto _ : state) benchmark::DoNotOptimize(H::mk_lambda(vars, body));
}
BENCHMARK(BM_MkLambda)->Arg(2)->Arg(16);

BENCHMARK_MAIN();
