// TSTP derivations of 10^4 to 10^6 generated steps (about 100 bytes each, E's
// style, a long premise chain): read and typed, built, measured (size, depth,
// cycle check) and printed. Aim: linear in the number of steps; 100,000 steps
// within 3.5 s for the whole road. BM_ReadAndType alone is the reader's share.
// bench/tstp_gen.py writes the same text for E (bench/prover_bench.sh).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "src/logic/Init.h"
#include "src/terms/LexBuf.h"
#include "src/terms/Signature.h"
#include "src/logic/TypeInferenceFO.h"
#include "src/parsers/Trace_tstp.h"
#include "src/parsers/Util_tptp.h"

namespace {

namespace T = tavrin::Trace_tstp;
namespace UT = tavrin::Util_tptp;

// Steps c_0 .. c_{n-1}, each of its own clause: every tenth cites the step before
// and a file axiom a_i stated just before it, the others the step before and the
// one at half their index; the last derives false.
std::string derivation(long n) {
  std::string s;
  s.reserve(static_cast<size_t>(n) * 110);
  for (long i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    const std::string lits =
        "(p" + std::to_string(i % 7) + "(X1,f(a" + k + "))|~q(X1,b)|r(X2))";
    std::string refs = i == 0 ? "" : "c_" + std::to_string(i - 1) + ", ";
    if (i % 10 == 0) {
      s += "cnf(a_" + k + ", axiom, " + lits + ", file('gen.p', a_" + k + ")).\n";
      refs += "a_" + k;
    } else {
      refs += "c_" + std::to_string(i / 2);
    }
    s += "cnf(c_" + k + ", plain, " + (i + 1 == n ? std::string("($false)") : lits) +
         ", inference(spm,[status(thm)],[" + refs + "])).\n";
  }
  return s;
}

UT::typed_seq read_and_type(const std::string& text) {
  tavrin::LexBuf b = tavrin::LexBuf::of_string(text);
  auto ds = UT::parse_lexbuf(std::nullopt, b);
  if (!ds.ok()) throw std::runtime_error(ds.error());
  auto ty = UT::infer_types(tavrin::TypeInference::FO::seq_init::sign(tavrin::Signature::TPTP::base()), ds.value());
  if (!ty.ok()) throw std::runtime_error(ty.error());
  return ty.value().second;
}

long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

static void BM_ReadAndType(benchmark::State& state) {
  tavrin::init();
  const std::string text = derivation(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(read_and_type(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Reading, typing, building, the three measures and printing.
static void BM_Derivation(benchmark::State& state) {
  tavrin::init();
  const std::string text = derivation(state.range(0));
  std::int64_t nodes = 0;
  for (auto _ : state) {
    auto root = T::of_decls(read_and_type(text));
    if (!root.ok()) throw std::runtime_error(root.error());
    nodes = T::size(root.value());
    benchmark::DoNotOptimize(T::depth(root.value()));
    benchmark::DoNotOptimize(T::is_dag(root.value()));
    tavrin::Buffer out;
    T::pp_tstp(out, root.value());
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["peak_rss_MB"] = static_cast<double>(peak_rss_kb()) / 1024.0;
}

// The derivation's own share: built, measured and printed from typed statements.
static void BM_BuildMeasurePrint(benchmark::State& state) {
  tavrin::init();
  const UT::typed_seq decls = read_and_type(derivation(state.range(0)));
  for (auto _ : state) {
    auto root = T::of_decls(decls);
    benchmark::DoNotOptimize(T::size(root.value()));
    benchmark::DoNotOptimize(T::depth(root.value()));
    benchmark::DoNotOptimize(T::is_dag(root.value()));
    tavrin::Buffer out;
    T::pp_tstp(out, root.value());
    benchmark::DoNotOptimize(out);
  }
}

BENCHMARK(BM_ReadAndType)->Arg(10000)->Arg(100000)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Derivation)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BuildMeasurePrint)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
