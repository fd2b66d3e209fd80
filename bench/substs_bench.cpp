// Substitutions and unification: a lookup or a binding on the newest version costs
// about the same at every size, and unifying or matching large terms is linear in
// their size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "src/terms/FOTerm.h"
#include "src/logic/Init.h"
#include "src/logic/Substs.h"
#include "src/terms/Type.h"
#include "src/logic/Unif.h"

namespace F = tavrin::FOTerm;
namespace S = tavrin::Substs;
namespace T = tavrin::Type;

namespace {

F::t var(std::int64_t i) { return F::var(T::TPTP::i(), i); }
F::t cst() { return F::const_(T::TPTP::i(), tavrin::Symbol::of_string("a")); }

// f(x_n, f(x_{n-1}, ... f(x_1, a))) with the variables from first.
F::t chain(std::int64_t n, std::int64_t first, bool ground) {
  // Built from the inside out, so the last variable made is the outermost: n = 2 and first = 0
  // give f(x1, f(x0, a)), or f(a, f(a, a)) when ground. With n = 0 the result is just a.
  T::t i = T::TPTP::i();
  F::t f = F::const_(T::arrow_list({i, i}, i), tavrin::Symbol::of_string("f"));
  F::t u = cst();
  for (std::int64_t k = 0; k < n; ++k) {
    F::t x = ground ? cst() : var(first + k);
    u = F::app(f, {x, u});
  }
  return u;
}

// Binds variables 0 to n-1 to the same constant, one bind at a time. Each bind returns a new
// version, and only the last one is handed back.
S::t bound(std::int64_t n) {
  S::t s;
  F::t a = cst();
  for (std::int64_t k = 0; k < n; ++k) s = S::bind(s, var(k), 0, a, 1);
  return s;
}

}  // namespace

static void BM_LookupNewest(benchmark::State& state) {
  tavrin::init();
  std::int64_t n = state.range(0);
  S::t s = bound(n);
  // Index n / 2 lies within the bound range 0 to n-1, so the lookup finds a binding.
  F::t x = var(n / 2);
  for (auto _ : state) benchmark::DoNotOptimize(S::lookup(s, x, 0));
}
BENCHMARK(BM_LookupNewest)->Arg(16)->Arg(1024)->Arg(65536);

static void BM_BindOnNewest(benchmark::State& state) {
  tavrin::init();
  std::int64_t n = state.range(0);
  S::t s = bound(n);
  // Index n + 1 is outside the range filled by bound, so x is still free in s. As s is not
  // reassigned, each iteration binds on top of the same n bindings.
  F::t x = var(n + 1);
  F::t a = cst();
  for (auto _ : state) benchmark::DoNotOptimize(S::bind(s, x, 0, a, 1));
}
BENCHMARK(BM_BindOnNewest)->Arg(16)->Arg(1024)->Arg(65536);

static void BM_UnifyChains(benchmark::State& state) {
  tavrin::init();
  std::int64_t n = state.range(0);
  // Both chains have the same shape, so unifying them pairs each of the n distinct variables with
  // the constant a.
  F::t open = chain(n, 0, false);
  F::t ground = chain(n, 0, true);
  for (auto _ : state) benchmark::DoNotOptimize(tavrin::Unif::Unary::unification(open, 0, ground, 1));
  state.SetComplexityN(n);
}
BENCHMARK(BM_UnifyChains)->Range(16, 4096)->Complexity();

static void BM_ApplyWithRenaming(benchmark::State& state) {
  tavrin::init();
  std::int64_t n = state.range(0);
  F::t open = chain(n, 0, false);
  // A new renaming is made inside the loop, so no iteration finds variables already renamed by an
  // earlier one; its creation is part of the measured time.
  for (auto _ : state) benchmark::DoNotOptimize(S::apply(S::empty, S::Renaming::create(), open, 0));
  state.SetComplexityN(n);
}
BENCHMARK(BM_ApplyWithRenaming)->Range(16, 4096)->Complexity();

BENCHMARK_MAIN();
