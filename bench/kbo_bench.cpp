// Knuth-Bendix comparisons per second on generated ground terms: straight through
// the comparison, and through a kbo ordering value whose memo cache holds every
// pair after the first round.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "src/terms/FOTerm.h"
#include "src/logic/Init.h"
#include "src/logic/KBO.h"
#include "src/logic/Ordering.h"
#include "src/logic/Precedence.h"
#include "src/terms/Symbol.h"
#include "src/terms/Type.h"

namespace {

namespace F = tavrin::FOTerm;
namespace T = tavrin::Type;
namespace S = tavrin::Symbol;
using Pairs = std::vector<std::pair<F::t, F::t>>;

struct Signature {
  std::vector<F::t> heads;  // constants first, then heads of arity 1, 2, 3
  std::vector<int> arity;
};

Signature make_signature() {
  Signature sig;
  T::t i = T::TPTP::i();
  for (int k = 0; k < 12; ++k) {
    const int ar = k % 4;
    std::vector<T::t> args(static_cast<std::size_t>(ar), i);
    T::t ty = T::arrow_list(args, i);
    sig.heads.push_back(F::const_(ty, S::of_string("bk" + std::to_string(k))));
    sig.arity.push_back(ar);
  }
  return sig;
}

F::t random_term(const Signature& sig, std::mt19937& rng, int depth) {
  std::size_t k = rng() % sig.heads.size();
  if (depth == 0) k -= k % 4;  // a constant
  std::vector<F::t> args;
  for (int a = 0; a < sig.arity[k]; ++a) {
    F::t arg = random_term(sig, rng, depth - 1);
    args.push_back(arg);
  }
  return F::app(sig.heads[k], args);
}

// Pairs of ground terms of depth up to `depth`, half of them sharing a prefix so
// that the lexicographic walk goes below the root.
Pairs make_pairs(int depth, std::size_t n) {
  tavrin::init();
  static const Signature sig = make_signature();
  std::mt19937 rng(static_cast<unsigned>(depth));
  Pairs out;
  while (out.size() < n) {
    F::t s = random_term(sig, rng, depth);
    F::t t = random_term(sig, rng, depth);
    out.emplace_back(s, t);
    F::t shared = random_term(sig, rng, depth - 1);
    out.emplace_back(F::app(sig.heads[2], {shared, s}), F::app(sig.heads[2], {shared, t}));
  }
  return out;
}

tavrin::Precedence::t precedence() {
  std::vector<S::t> syms;
  for (int k = 0; k < 12; ++k) syms.push_back(S::of_string("bk" + std::to_string(k)));
  return tavrin::Precedence::default_(syms);
}

// cmp(s, t) over the pairs of depth state.range(0), round and round.
template <class Cmp>
void run_pairs(benchmark::State& state, Cmp cmp) {
  const Pairs pairs = make_pairs(static_cast<int>(state.range(0)), 1024);
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cmp(pairs[k].first, pairs[k].second));
    k = (k + 1) % pairs.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_KBOUncached(benchmark::State& state) {
  const tavrin::Precedence::t p = precedence();
  run_pairs(state, [&p](F::t s, F::t t) { return tavrin::KBO::compare_terms(p, s, t); });
}
BENCHMARK(BM_KBOUncached)->Arg(2)->Arg(4)->Arg(6);

// Up to a fifth of the pairs share a slot with another pair and miss every round.
void BM_KBOCached(benchmark::State& state) {
  const tavrin::Ordering::t o = tavrin::Ordering::kbo(precedence());
  run_pairs(state, [&o](F::t s, F::t t) { return tavrin::Ordering::compare(o, s, t); });
}
BENCHMARK(BM_KBOCached)->Arg(2)->Arg(4)->Arg(6);

}  // namespace

BENCHMARK_MAIN();
