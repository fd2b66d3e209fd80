// Reading a generated fof problem into untyped statements: throughput in bytes per
// second (aim: at least 20 MB/s, linear in the file size) and the peak resident size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "src/logic/Init.h"
#include "src/terms/ParseLocation.h"
#include "src/parsers/Lex_tptp.h"
#include "src/parsers/Parse_tptp.h"
#include "src/parsers/Util_tptp.h"

namespace {

std::string problem(long n) {
  std::string s = "% generated\n";
  for (long i = 0; i < n; ++i) {
    std::string k = std::to_string(i);
    // Covers a quantifier, nested terms, a quoted name with a space, a negative integer and a
    // rational; the cnf statement below adds a disequation, $true and an inference record with
    // nested lists.
    s += "fof(ax" + k + ", axiom, ! [A, I, V] : (select(store(A, I, V), I) = V & p" + k + "(a" + k +
         ", 'q w', -12) => ~ (q(A) | r(V, 1/2)))).\n";
    s += "cnf(c" + k + ", negated_conjecture, f(e" + k + ") != g(X, Y) | $true, inference(r, [status(thm)], [ax" +
         k + "])).\n";
  }
  return s;
}

long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

static void BM_ParseDeclarations(benchmark::State& state) {
  tavrin::init();
  // Each round of problem writes two statements, so the argument is halved: 2000 gives 1000 rounds
  // and 2000 statements.
  const std::string text = problem(state.range(0) / 2);
  size_t statements = 0;
  for (auto _ : state) {
    auto b = tavrin::LexBuf::of_string(text);
    tavrin::ParseLocation::set_file(b, "Problems/GEN/GEN000+1.p");
    auto ds = tavrin::Parse_tptp::parse_declarations(tavrin::Lex_tptp::token, b);
    // Counted before the list is cleared below.
    statements = ds.size();
    benchmark::DoNotOptimize(ds);
    state.PauseTiming();  // freeing the trees is not part of reading
    ds.clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["statements"] = static_cast<double>(statements);
  state.counters["peak_rss_MB"] = static_cast<double>(peak_rss_kb()) / 1024.0;
}
BENCHMARK(BM_ParseDeclarations)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The same problem from a file, through the reader that expands includes.
static void BM_ParseFile(benchmark::State& state) {
  tavrin::init();
  const std::string text = problem(state.range(0) / 2);
  // mkstemp replaces the X's in place, so this must be a writable array; afterwards it holds the
  // real name, used for reading and for removal.
  char path[] = "/tmp/parse_tptp_bench_XXXXXX";
  const int fd = mkstemp(path);
  // A short write counts as a failure too, since a truncated problem would not match the byte
  // count reported below.
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    state.SkipWithError("cannot write the generated problem");
    return;
  }
  close(fd);
  size_t statements = 0;
  for (auto _ : state) {
    auto r = tavrin::Util_tptp::parse_file(true, path);
    if (!r.ok()) {
      state.SkipWithError(r.error().c_str());
      break;
    }
    statements = 0;
    // The result is a sequence that calls its argument once per statement. Walking it inside the
    // timed part includes any work it puts off, and the count starts from zero each round.
    r.value()([&](const auto&) { ++statements; });
    state.PauseTiming();
    // Overwriting the result frees the statements while the timer is paused.
    r = tavrin::result<tavrin::Util_tptp::untyped_seq>::Error("");
    state.ResumeTiming();
  }
  // Reached after a failed parse as well, because that path breaks out of the loop instead of
  // returning.
  std::remove(path);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["statements"] = static_cast<double>(statements);
  state.counters["peak_rss_MB"] = static_cast<double>(peak_rss_kb()) / 1024.0;
}
BENCHMARK(BM_ParseFile)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
