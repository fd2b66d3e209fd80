// Reading the higher-order syntax: decls_of_string and the lexer alone on generated
// texts of 1 to 50 MB (throughput, linear growth, peak resident size); the same
// clauses read as higher-order declarations and as TPTP cnf statements; pterm
// against the type inference alone on the same formulas.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "src/logic/Init.h"
#include "src/terms/LexBuf.h"
#include "src/terms/Signature.h"
#include "src/logic/TypeInference.h"
#include "src/logic/TypeInferenceHO.h"
#include "src/parsers/Lex_ho.h"
#include "src/parsers/Parse_ho.h"
#include "src/parsers/Util_tptp.h"

namespace {

constexpr long MB = 1 << 20;

// Declarations over every connective, infix words, lists, records, and type
// declarations with arrows and binders, to at least the given size.
std::string mixed_text(long bytes) {
  std::string s = "% generated\n";
  // The size is tested before each round of three declarations, so the text ends on a whole
  // declaration and passes the target by less than one round. The counter in the names keeps them
  // distinct between rounds.
  for (long i = 0; static_cast<long>(s.size()) < bytes; ++i) {
    std::string k = std::to_string(i);
    s += "val f" + k + " : /\\ A (A -> list A) -> { x : A, y : $i | R } -> [A, b] -> $o.\n";
    s += "p" + k + " X (f Y) <- (q X && r Y) || ~ s [X, Y], X = g Y, X != h" + k +
         ", { a = X, b = Y | R } --> t, (a <=> b) <~> c, u X => v ?y => w, f X & g _ = $d && $$e.\n";
    s += "q" + k + " [] { } X.\n";
  }
  return s;
}

// The same clauses in both syntaxes: a head and four body literals.
std::string ho_clauses(long n) {
  std::string s;
  for (long i = 0; i < n; ++i) {
    std::string k = std::to_string(i);
    s += "p" + k + " X (f Y) <- q X Y, r (g X) Z, X = f Z, Y != c" + k + ".\n";
  }
  return s;
}

std::string cnf_clauses(long n) {
  std::string s;
  for (long i = 0; i < n; ++i) {
    std::string k = std::to_string(i);
    // Body literals change sign when moved into the disjunction: q X Y becomes ~ q(X, Y), X = f Z
    // becomes X != f(Z), and Y != c becomes Y = c. A change to ho_clauses must be mirrored here,
    // or the two rates no longer compare the same clauses.
    s += "cnf(c" + k + ", axiom, p" + k + "(X, f(Y)) | ~ q(X, Y) | ~ r(g(X), Z) | X != f(Z) | Y = c" + k + ").\n";
  }
  return s;
}

// A chain of implications between applications.
std::string implications(long i, int n) {
  std::string s;
  // For i = 8 and n = 2 this gives p0 X1 (f Y) => p1 X1 (f Y) => q. The variable name depends on i
  // modulo 7, so there are only seven different texts for a given n.
  for (int j = 0; j < n; ++j) s += "p" + std::to_string(j) + " X" + std::to_string(i % 7) + " (f Y) => ";
  return s + "q";
}

// Frees what a reader returned: not part of reading.
template <class T>
void release(tavrin::result<T>& r) {
  // Assigning an error drops the value held. Callers do this with the timer paused, and must read
  // what they need from the result first.
  r = tavrin::result<T>::Error("");
}

long peak_rss_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

}  // namespace

static void BM_DeclsOfString(benchmark::State& state) {
  tavrin::init();
  const std::string text = mixed_text(state.range(0) * MB);
  size_t decls = 0;
  for (auto _ : state) {
    auto r = tavrin::Lex_ho::decls_of_string(text);
    if (!r.ok()) {
      state.SkipWithError(r.error().c_str());
      break;
    }
    // Taken before release, which replaces the value.
    decls = r.value().size();
    state.PauseTiming();
    release(r);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["decls"] = static_cast<double>(decls);
  state.counters["peak_rss_MB"] = static_cast<double>(peak_rss_mb());
}
BENCHMARK(BM_DeclsOfString)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

static void BM_LexOnly(benchmark::State& state) {
  const std::string text = mixed_text(state.range(0) * MB);
  size_t tokens = 0;
  for (auto _ : state) {
    // Lexing uses up the buffer, so each round needs a new one; making it is part of the measured
    // time.
    auto b = tavrin::LexBuf::of_string(text);
    // Set to zero each round, so the counter reports the tokens of one pass rather than of all
    // rounds. The end token is not counted.
    tokens = 0;
    while (tavrin::Lex_ho::token(b).kind != tavrin::Parse_ho::Tok::END_OF_INPUT) ++tokens;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["tokens"] = static_cast<double>(tokens);
}
BENCHMARK(BM_LexOnly)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// 100,000 clauses each way; compare the clause rates.
static void BM_HoClauses(benchmark::State& state) {
  tavrin::init();
  const std::string text = ho_clauses(state.range(0));
  for (auto _ : state) {
    auto r = tavrin::Lex_ho::decls_of_string(text);
    if (!r.ok()) {
      state.SkipWithError(r.error().c_str());
      break;
    }
    state.PauseTiming();
    release(r);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  // One item is one clause, as in BM_TptpCnfClauses, so the item rates can be compared directly;
  // the byte rates cannot, because the two syntaxes differ in length.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HoClauses)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_TptpCnfClauses(benchmark::State& state) {
  tavrin::init();
  const std::string text = cnf_clauses(state.range(0));
  for (auto _ : state) {
    // The buffer is made inside the timed part, to match BM_HoClauses, whose reader starts from
    // the string as well.
    auto b = tavrin::LexBuf::of_string(text);
    auto r = tavrin::Util_tptp::parse_lexbuf(std::nullopt, b);
    if (!r.ok()) {
      state.SkipWithError(r.error().c_str());
      break;
    }
    state.PauseTiming();
    release(r);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TptpCnfClauses)->Arg(100000)->Unit(benchmark::kMillisecond);

// Formulas of 50 implications each.
constexpr long FORMULAS = 1000;

// Each round goes from text to typed term, so it covers lexing, parsing and inference. Set against
// BM_ConvertAlone, the difference is roughly the cost of reading.
static void BM_Pterm(benchmark::State& state) {
  tavrin::init();
  std::vector<std::string> texts;
  for (long i = 0; i < FORMULAS; ++i) texts.push_back(implications(i, 50));
  for (auto _ : state) {
    for (const std::string& s : texts) {
      auto t = tavrin::Lex_ho::pterm(s);
      if (!t) state.SkipWithError("not typed");
      benchmark::DoNotOptimize(t);
    }
  }
  // An item is a whole formula of 50 implications, not a single implication.
  state.SetItemsProcessed(state.iterations() * FORMULAS);
}
BENCHMARK(BM_Pterm)->Unit(benchmark::kMillisecond);

static void BM_ConvertAlone(benchmark::State& state) {
  tavrin::init();
  std::vector<tavrin::PrologTerm::t> trees;
  // Parsed before the loop, so that only inference is timed.
  for (long i = 0; i < FORMULAS; ++i) trees.push_back(*tavrin::Lex_ho::term_of_string(implications(i, 50)));
  for (auto _ : state) {
    for (const auto& x : trees) {
      // A new context for each formula, so types inferred for p0 or f in one do not carry over to
      // the next. Creating it is part of the measured time.
      auto ctx = tavrin::TypeInference::Ctx::create(tavrin::Signature::TPTP::base());
      auto t = tavrin::TypeInference::HO::convert(ctx, x, true);
      if (!t.ok()) state.SkipWithError("not typed");
      benchmark::DoNotOptimize(t);
    }
  }
  state.SetItemsProcessed(state.iterations() * FORMULAS);
}
BENCHMARK(BM_ConvertAlone)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
