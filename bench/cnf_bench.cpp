// Reading, typing and clausifying a generated fof problem: random disjunctions and
// conjunctions of literals over nested terms, three universally quantified variables
// each. Aim: about linear growth, 200,000 formulas in under 30 s. Each size runs
// once (terms are hash-consed for the whole process, so a second run would find its
// terms made); run one size per process for its own peak resident size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "src/logic/Cnf.h"
#include "src/logic/Init.h"
#include "src/terms/ScopedTerm.h"
#include "src/terms/Signature.h"
#include "src/logic/Skolem.h"
#include "src/parsers/Util_tptp.h"

namespace {

// Writes random fof problems as text. One engine feeds every draw, so a seed fixes the whole
// problem, and adding, removing or reordering a draw changes all the text after it.
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  std::string problem(long n) {
    std::string s;
    // Room for 200 characters a formula, a guess that spares most regrowth; longer text still
    // fits, because the string grows as needed.
    s.reserve(static_cast<size_t>(n) * 200);
    for (long k = 0; k < n; ++k) s += "fof(ax" + std::to_string(k) + ", axiom, ! [X, Y, Z] : " + body() + ").\n";
    return s;
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  std::string term(int depth) {
    static const char* vars[] = {"X", "Y", "Z"};
    // At depth 0 the draw is limited to 0 and 1, a variable or a constant, which ends the
    // recursion. Depth 3 therefore nests at most three function symbols, as in f(g(X, h(c4, c7))).
    const int k = pick(depth > 0 ? 5 : 2);
    if (k == 0) return vars[pick(3)];
    if (k == 1) return "c" + std::to_string(pick(50));
    if (k == 2) return "f(" + term(depth - 1) + ")";
    if (k == 3) return "g(" + term(depth - 1) + ", " + term(depth - 1) + ")";
    return "h(" + term(depth - 1) + ", c" + std::to_string(pick(50)) + ")";
  }

  std::string literal() {
    const int k = pick(4);
    if (k == 0) return term(3) + " = " + term(2);
    if (k == 1) return term(2) + " != " + term(3);
    // Both remaining cases use this atom, plain for 2 and negated for 3. Every p symbol takes two
    // arguments, so a name keeps one arity throughout the problem.
    const std::string atom = "p" + std::to_string(pick(20)) + "(" + term(3) + ", " + term(2) + ")";
    return k == 2 ? atom : "~ " + atom;
  }

  // A connective over 2 to 4 members, each a literal or (one level down) the other
  // connective over literals.
  std::string junction(bool conj, int depth) {
    const int n = 2 + pick(3);
    std::string s = "(";
    for (int i = 0; i < n; ++i) {
      if (i > 0) s += conj ? " & " : " | ";
      // At depth 0 the test stops before pick, so no draw is spent and the member is a literal.
      // From depth 1 a member is a nested junction about half the time, as in (l1 & (l2 | l3)).
      s += depth > 0 && pick(2) == 0 ? junction(!conj, depth - 1) : literal();
    }
    return s + ")";
  }

  // An even draw picks the outer connective, so problems mix conjunctions of disjunctions, already
  // close to clauses, with disjunctions of conjunctions, which clausifying has to rework.
  std::string body() { return junction(pick(2) == 0, 1); }

  std::mt19937 rng_;
};

// The peak for the process so far, in kilobytes on Linux. It never falls, so a small size run
// after a large one reports the large one's peak.
long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

static void BM_ReadTypeClausify(benchmark::State& state) {
  tavrin::init();
  Generator gen(42);
  // The text is made before the timed loop from a fixed seed, so generation is not measured and
  // each size gets the same problem on every run.
  const std::string text = gen.problem(state.range(0));
  std::size_t clauses = 0;
  double read_s = 0, type_s = 0, cnf_s = 0;
  double terms_typed = 0, terms_cnf = 0;
  const auto terms = [] { return static_cast<double>(tavrin::ScopedTerm::hashcons_stats().entries); };
  // Baseline of the term table, so that terms made by init or by an earlier size are not counted
  // below.
  const double terms0 = terms();
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    auto b = tavrin::LexBuf::of_string(text);
    auto read = tavrin::Util_tptp::parse_lexbuf(std::nullopt, b);
    if (!read.ok()) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError(read.error().c_str());
      break;
    }
    // Phase times are assigned, not summed, which fits the single iteration registered below.
    // Setting t0 anew after each phase keeps the phases apart.
    read_s = seconds_since(t0);
    t0 = std::chrono::steady_clock::now();
    auto typed = tavrin::Util_tptp::infer_types(tavrin::Util_tptp::init::sign(tavrin::Signature::TPTP::base()),
                                                read.value());
    if (!typed.ok()) {
      state.SkipWithError(typed.error().c_str());
      break;
    }
    // Copying the formulas into a vector inside this phase charges any work the sequence puts off
    // to typing rather than to clausifying.
    const std::vector<tavrin::Formula::FO::t> forms =
        tavrin::seq_to_vector(tavrin::Util_tptp::Typed::formulas(typed.value().second));
    type_s = seconds_since(t0);
    terms_typed = terms() - terms0;
    t0 = std::chrono::steady_clock::now();
    tavrin::Skolem::ctx c = tavrin::Skolem::create(typed.value().first, std::nullopt, "sk");
    const std::vector<tavrin::Cnf::clause> l = tavrin::Cnf::cnf_of_list(forms, {}, &c);
    cnf_s = seconds_since(t0);
    // Only the terms added since typing: with 100 entries at the start, 600 after typing and 900
    // now, typing made 500 and clausifying 300.
    terms_cnf = terms() - terms0 - terms_typed;
    clauses = l.size();
    benchmark::DoNotOptimize(l);
  }
  state.counters["formulas"] = static_cast<double>(state.range(0));
  state.counters["clauses"] = static_cast<double>(clauses);
  state.counters["read_s"] = read_s;
  state.counters["type_s"] = type_s;
  state.counters["cnf_s"] = cnf_s;
  state.counters["terms_typing"] = terms_typed;
  state.counters["terms_cnf"] = terms_cnf;
  state.counters["biggest_bucket"] = static_cast<double>(tavrin::ScopedTerm::hashcons_stats().biggest_bucket);
  state.counters["buckets"] = static_cast<double>(tavrin::ScopedTerm::hashcons_stats().buckets);
  state.counters["peak_rss_MB"] = static_cast<double>(peak_rss_kb()) / 1024.0;
}
BENCHMARK(BM_ReadTypeClausify)->Arg(2000)->Arg(20000)->Arg(200000)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
