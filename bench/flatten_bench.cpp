// Flattening of generated ground array clauses and instantiation of one-variable
// clauses with index constants, per clause list size.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "csp_modules/ClauseFun.h"
#include "csp_modules/ClauseFunArrays.h"
#include "csp_modules/Flattener.h"
#include "src/terms/FOTerm.h"
#include "src/logic/Init.h"
#include "src/terms/Signature.h"
#include "src/terms/Symbol.h"
#include "src/terms/Type.h"

namespace {

namespace F = tavrin::FOTerm;
namespace L = tavrin::LitFun;
namespace C = tavrin::ClauseFun;

F::t cst(const std::string& n) { return F::const_(tavrin::Type::TPTP::i(), tavrin::Symbol::of_string(n)); }
// The head's type is built from the argument count, every argument and the result being of type i:
// store with three arguments gets a three-argument type, select a two-argument one.
F::t app(const std::string& n, const std::vector<F::t>& args) {
  std::vector<tavrin::Type::t> tys(args.size(), tavrin::Type::TPTP::i());
  F::t head = F::const_(tavrin::Type::arrow_list(tys, tavrin::Type::TPTP::i()), tavrin::Symbol::of_string(n));
  return F::app(head, args);
}

// Ground clauses of one to three literals reading nested stores, over 8 arrays,
// indices and values.
C::clauses ground_clauses(int n) {
  // The size is the seed, so a size always gives the same clauses, but a longer list does not
  // begin with a shorter one.
  std::mt19937 rng(n);
  auto pick = [&rng](const char* p) { return cst(p + std::to_string(rng() % 8)); };
  C::clauses cs;
  for (int i = 0; i < n; ++i) {
    L::lits lits;
    const int k = 1 + static_cast<int>(rng() % 3);
    for (int j = 0; j < k; ++j) {
      F::t arr = pick("m");
      // Wraps the array in zero to two stores, each around the last: two rounds can give
      // store(store(m1, k2, v3), k4, v5).
      for (int d = static_cast<int>(rng() % 3); d > 0; --d) {
        F::t idx = pick("k");
        F::t val = pick("v");
        arr = app("store", {arr, idx, val});
      }
      F::t idx = pick("k");
      F::t read = app("select", {arr, idx});
      F::t val = pick("v");
      lits.push_back(rng() % 2 ? L::eq_lit(read, val) : L::neq_lit(read, val));
    }
    cs.push_back(C::Literals{lits});
  }
  return cs;
}

void BM_Flatten(benchmark::State& state) {
  const C::clauses cs = ground_clauses(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(tavrin::Flattener::flatten(cs, tavrin::Signature::empty()));
  // The fit asked for by Complexity() needs the size of each run.
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Flatten)->RangeMultiplier(10)->Range(100, 10000)->Complexity();

// k = X | select(a_i, X) = select(m, X) for n clauses, with 8 indices.
void BM_Instantiate(benchmark::State& state) {
  // Variable 0 is the only variable of each clause, so n clauses and 8 indices have 8n instances,
  // 800 for n = 100. The a_i keep the clauses distinct.
  C::clauses cs;
  for (int i = 0; i < state.range(0); ++i) {
    F::t x = F::var(tavrin::Type::TPTP::i(), 0);
    F::t l = app("select", {cst("a" + std::to_string(i)), x});
    F::t r = app("select", {cst("m"), x});
    cs.push_back(C::Literals{{L::eq_lit(cst("k"), x), L::eq_lit(l, r)}});
  }
  std::vector<F::t> indices;
  for (int i = 0; i < 8; ++i) indices.push_back(cst("k" + std::to_string(i)));
  for (auto _ : state) benchmark::DoNotOptimize(C::instanciate_all_with_all(cs, indices));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Instantiate)->RangeMultiplier(10)->Range(100, 10000)->Complexity();

}  // namespace

int main(int argc, char** argv) {
  // Runs once, before any benchmark builds a term; the benchmarks here do not call it themselves,
  // which is why BENCHMARK_MAIN is not used.
  tavrin::init();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
