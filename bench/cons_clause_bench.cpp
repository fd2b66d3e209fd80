// Constrained clauses of ConsClauseFun against the clause lists of ClauseFun: the
// difference of two lists, the removal of one constrained clause from a list, and
// a stable sort by clause then constraint size. The constrained clauses' clause
// parts are the very clauses of the ClauseFun runs, so each pair of runs compares
// the same work on the clause parts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "constrained/ConsClauseFun.h"
#include "csp_modules/ClauseFun.h"
#include "csp_modules/LitFun.h"
#include "src/terms/FOTerm.h"
#include "src/logic/Init.h"
#include "src/logic/Precedence.h"
#include "src/terms/Symbol.h"
#include "src/terms/Type.h"

namespace {

namespace F = tavrin::FOTerm;
namespace L = tavrin::LitFun;
namespace C = tavrin::ClauseFun;
namespace CCF = ConsClauseFun;

// Ground terms over eight constants and one unary symbol, with the term order
// installed over their symbols.
const std::vector<F::t>& terms() {
  static const std::vector<F::t> ts = [] {
    const tavrin::Type::t i = tavrin::Type::TPTP::i();
    std::vector<tavrin::Symbol::t> syms{tavrin::Symbol::of_string("bf")};
    std::vector<F::t> out;
    for (int k = 0; k < 8; ++k) {
      syms.push_back(tavrin::Symbol::of_string("bc" + std::to_string(k)));
      out.push_back(F::const_(i, syms.back()));
    }
    const F::t f = F::const_(tavrin::Type::arrow_list({i}, i), syms[0]);
    for (int k = 0; k < 8; ++k) out.push_back(F::app(f, {out[static_cast<std::size_t>(k)]}));
    L::kbo_init({tavrin::Precedence::Constr::of_list(syms), tavrin::Precedence::Constr::alpha}, syms);
    return out;
  }();
  return ts;
}

// A ground clause of lo to hi literals.
C::t random_clause(std::mt19937& rng, int lo, int hi) {
  const std::vector<F::t>& ts = terms();
  const int k = lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
  L::lits lits;
  for (int j = 0; j < k; ++j) {
    const F::t l = ts[rng() % ts.size()];
    const F::t r = ts[rng() % ts.size()];
    lits.push_back(rng() % 2 ? L::eq_lit(l, r) : L::neq_lit(l, r));
  }
  return C::Literals{lits};
}

// n clauses of 1 to 4 literals.
C::clauses clause_list(unsigned seed, std::size_t n) {
  std::mt19937 rng(seed);
  C::clauses out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(random_clause(rng, 1, 4));
  return out;
}

// The clauses of clause_list(seed, n), each with a constraint of 0 to 3 literals.
CCF::cClauses cclause_list(unsigned seed, std::size_t n) {
  std::mt19937 rng(seed + 1000);
  CCF::cClauses out;
  for (C::t& cl : clause_list(seed, n)) out.push_back({std::move(cl), random_clause(rng, 0, 3)});
  return out;
}

// n = 1000, 2000, 4000, 8000, 16000.
void list_sizes(benchmark::internal::Benchmark* b) {
  for (int n = 1000; n <= 16000; n *= 2) b->Arg(n);
}

void BM_ClauseFunDiff(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const C::clauses l1 = clause_list(1, n), l2 = clause_list(2, n);
  for (auto _ : state) benchmark::DoNotOptimize(C::diff(l1, l2));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ClauseFunDiff)->Apply(list_sizes)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ConsClauseFunDiff(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const CCF::cClauses l1 = cclause_list(1, n), l2 = cclause_list(2, n);
  for (auto _ : state) benchmark::DoNotOptimize(CCF::diff(l1, l2));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ConsClauseFunDiff)->Apply(list_sizes)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ClauseFunLstRm(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const C::clauses l = clause_list(1, n);
  const C::t c = l[n / 2];
  for (auto _ : state) benchmark::DoNotOptimize(C::lst_rm_clause(l, c));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ClauseFunLstRm)->Apply(list_sizes)->Complexity();

void BM_ConsClauseFunLstRm(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const CCF::cClauses l = cclause_list(1, n);
  const CCF::cClause cc = l[n / 2];
  for (auto _ : state) benchmark::DoNotOptimize(CCF::lst_rm_cClause(cc, l));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ConsClauseFunLstRm)->Apply(list_sizes)->Complexity();

constexpr std::size_t sort_n = 1000000;

// std::stable_sort of a fresh copy of the list each round by cmp; making the
// copy and freeing the last one are outside the timed part.
template <class Less>
void sort_rounds(benchmark::State& state, Less less) {
  const CCF::cClauses l = cclause_list(3, sort_n);
  CCF::cClauses work;
  for (auto _ : state) {
    state.PauseTiming();
    work = l;
    state.ResumeTiming();
    std::stable_sort(work.begin(), work.end(), less);
    benchmark::DoNotOptimize(work.data());
  }
}

void BM_SortLexClCsLength(benchmark::State& state) {
  sort_rounds(state, [](const CCF::cClause& a, const CCF::cClause& b) { return CCF::compare_lex_cl_cs_length(a, b) < 0; });
}
BENCHMARK(BM_SortLexClCsLength)->Unit(benchmark::kMillisecond);

// The same order read straight from the literal vectors (no clause is always-true).
void BM_SortBySizesDirectly(benchmark::State& state) {
  auto size = [](const C::t& c) { return std::get<C::Literals>(c).lits.size(); };
  sort_rounds(state, [&](const CCF::cClause& a, const CCF::cClause& b) {
    const std::size_t acl = size(a.cl), bcl = size(b.cl);
    return acl != bcl ? acl < bcl : size(a.cs) < size(b.cs);
  });
}
BENCHMARK(BM_SortBySizesDirectly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  tavrin::init();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
