// Knuth-Bendix comparisons per second on generated ground terms: straight through
// the comparison, through a kbo ordering value whose memo cache holds every pair
// after the first round, and over a large signature.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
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

// Pairs over a signature of state.range(0) constants and three functions, ordered
// by frequency as the preprocessor does: shallow terms that differ in a constant deep
// down, as when the terms of a large problem are sorted.
void BM_KBOLargeSignature(benchmark::State& state) {
  tavrin::init();
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  T::t i = T::TPTP::i();
  std::vector<S::t> syms;
  std::vector<F::t> consts;
  for (std::size_t k = 0; k < n; ++k) {
    syms.push_back(S::of_string("lc" + std::to_string(k)));
    consts.push_back(F::const_(i, syms.back()));
  }
  const S::t names[3] = {S::of_string("lf1"), S::of_string("lf2"), S::of_string("lg")};
  syms.insert(syms.end(), names, names + 3);
  const F::t f1 = F::const_(T::arrow_list({i}, i), names[0]);
  const F::t f2 = F::const_(T::arrow_list({i, i}, i), names[1]);
  const F::t g = F::const_(T::arrow_list({i, i}, i), names[2]);
  std::mt19937 rng(7);
  auto leaf = [&]() { return consts[rng() % n]; };
  auto shallow = [&]() { return rng() % 2 == 0 ? F::app(f1, {leaf()}) : F::app(f2, {leaf(), leaf()}); };
  Pairs pairs;
  while (pairs.size() < 4096) {
    const F::t shared = shallow();
    pairs.emplace_back(F::app(g, {shared, shallow()}), F::app(g, {shared, shallow()}));
    pairs.emplace_back(shallow(), shallow());
  }
  std::vector<S::t> occurrences;
  for (std::size_t k = 0; k < 3 * n; ++k) occurrences.push_back(syms[rng() % syms.size()]);
  using C = tavrin::Precedence::Constr;
  const tavrin::Precedence::t p =
      tavrin::Precedence::create(std::nullopt, {C::invfreq(tavrin::seq_of_vector(occurrences)), C::alpha}, syms);
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tavrin::KBO::compare_terms(p, pairs[k].first, pairs[k].second));
    k = (k + 1) % pairs.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KBOLargeSignature)->Arg(100)->Arg(10000)->Arg(50000);

}  // namespace

BENCHMARK_MAIN();
