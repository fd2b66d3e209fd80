// Declaring into a signature copies one root-to-leaf path, so its cost grows with the
// logarithm of the signature's size, not with the size.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "src/logic/Init.h"
#include "src/terms/Signature.h"
#include "src/terms/Type.h"

namespace Sg = tavrin::Signature;
namespace Sym = tavrin::Symbol;

// The signature is filled before the timed loop. Each timed call then adds the same fresh symbol
// to the same sig and drops the result, so the size measured stays the base signature plus n
// symbols in every iteration.
static void BM_DeclareIntoSignature(benchmark::State& state) {
  tavrin::init();
  auto n = state.range(0);
  tavrin::Type::t i = tavrin::Type::TPTP::i();
  Sg::t sig = Sg::TPTP::base();
  for (int64_t k = 0; k < n; ++k) sig = Sg::declare(sig, Sym::of_string("bench_c" + std::to_string(k)), i);
  Sym::t fresh = Sym::of_string("bench_fresh");
  for (auto _ : state) benchmark::DoNotOptimize(Sg::declare(sig, fresh, i));
}
BENCHMARK(BM_DeclareIntoSignature)->Arg(100)->Arg(10000)->Arg(1000000);

static void BM_FindInSignature(benchmark::State& state) {
  tavrin::init();
  auto n = state.range(0);
  tavrin::Type::t i = tavrin::Type::TPTP::i();
  std::vector<Sym::t> syms;
  Sg::t sig;
  for (int64_t k = 0; k < n; ++k) {
    syms.push_back(Sym::of_string("bench_f" + std::to_string(k)));
    sig = Sg::declare(sig, syms.back(), i);
  }
  // Steps through the symbols in declaration order and wraps at the end, so every lookup is for a
  // declared symbol. The modulo needs a non-empty syms, which holds because the smallest argument
  // is 100.
  size_t j = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Sg::find(sig, syms[j]));
    j = (j + 1) % syms.size();
  }
}
BENCHMARK(BM_FindInSignature)->Arg(100)->Arg(10000)->Arg(1000000);

BENCHMARK_MAIN();
