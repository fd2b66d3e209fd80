// Prover runs through CallProver::call: E and SPASS on a small theorem, and a
// command writing 200 MB. Aims: at most 2 ms a run above the same prover started
// from a shell loop (bench/prover_bench.sh measures that loop), and 200 MB
// drained in under 0.5 s.
#include <benchmark/benchmark.h>

#include <string>

#include "src/logic/Init.h"
#include "src/terms/Seq.h"
#include "src/parsers/CallProver.h"

namespace {

namespace CP = tavrin::CallProver;

CP::decl_list theorem() {
  auto r = CP::decls_of_string("theorem",
                               "fof(ax1, axiom, p(a)).\n"
                               "fof(ax2, axiom, ![X]: (p(X) => q(X))).\n"
                               "fof(goal, conjecture, q(a)).\n");
  return tavrin::seq_to_vector(r.value());
}

void run(benchmark::State& state, const CP::prover& p, const CP::decl_list& decls) {
  tavrin::init();
  for (auto _ : state) {
    auto r = CP::call_with_out(p, decls);
    if (!r.ok()) {
      state.SkipWithError(r.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(r);
  }
}

}  // namespace

static void BM_CallE(benchmark::State& state) { run(state, CP::Provers::E(), theorem()); }
static void BM_CallSPASS(benchmark::State& state) { run(state, CP::Provers::SPASS(), theorem()); }
static void BM_Drain200MB(benchmark::State& state) {
  run(state, {"head", "head -c 209715200 /dev/zero", {}, {}}, {});
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 209715200);
}

BENCHMARK(BM_CallE)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CallSPASS)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Drain200MB)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
