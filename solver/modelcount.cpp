/*
 * Builds the conjunction of a clause file as one BDD, counts its models exactly with big integers,
 * then converts the BDD to a ZDD. essayemadrecoudert drives the sequence: lit_cnf_shannon reads
 * the file, installs a new manager in the run and returns the conjunction, which count_models
 * walks and nearest_double makes printable. The ZDD variables have to be tied to the BDD ones
 * before the conversion, and the handles are dropped before the closing node count.
 */
#include "solver/modelcount.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_map>

#include "solver/global.h"
#include "solver/lecture.h"
#include "solver/progress.h"

namespace vontra {

// The clause is an array of signs indexed by variable, not a list of literals: with nbv = 3, {1,
// 0, -1} gives v1 or not v3. All zeros give false, the empty clause. The result comes back
// unreferenced, or kNull on failure, so the caller must take ownership at once.
NodeId bdd_fromclause(ddk::Manager& m, const std::vector<int>& clause, int nbv) {
  ddk::Hold c(m);
  c.set(m.bddFalse());
  for (int i = 0; i < nbv; i++) {
    if (clause[i] == 0) continue;
    ddk::Hold lit(m);
    if (!lit.set(m.bddVar(static_cast<unsigned>(i)))) return ddk::kNull;
    if (clause[i] < 0 && !lit.set(m.bddNot(lit.get()))) return ddk::kNull;
    if (!c.set(m.bddOr(c.get(), lit.get()))) return ddk::kNull;
  }
  return c.dropNoFree();
}

Zdd lit_cnf_shannon(Run& run, const std::string& path) {
  std::vector<liste> clauses;
  try {
    clauses = lit_cnf_liste(run, path, &run.nbv, &run.nbc, false);
  } catch (const DimacsError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.what());
    terminate_run(1);
  }
  run.blockliste.clear();  // "cb" lines mean nothing here
  const int nbv = run.nbv;
  std::printf("Le fichier d'entree %s a %d variables et %d clauses...\n", path.c_str(), nbv, run.nbc);
  std::printf("Initialisation cudd : nb ROBDD vars=%d, nb ZBDD vars=%d...", nbv, 2 * nbv);
  std::fflush(stdout);
  ddk::Config cfg;
  cfg.bddVars = static_cast<unsigned>(nbv);
  cfg.zddVars = 2 * static_cast<unsigned>(nbv);
  cfg.uniqueSlots = 256;
  cfg.cacheSlots = 262144;
  cfg.maxMemory = 0;
  // A handle left from an earlier manager must go before that manager is replaced.
  run.zbdd_clause_vide = Zdd();
  run.manager = ddk::Manager::create(cfg);
  if (!run.manager) {
    std::fprintf(stderr, "\nThe decision-diagram manager cannot be created for %d variables.\n", nbv);
    terminate_run(1);
  }
  ddk::Manager& m = run.m();
  std::printf("\n\n---------------------\n");
  // True is neutral for the conjunction, so a file without clauses yields true.
  Zdd f(m, m.bddTrue());
  init_clause_vide(run);
  run.nomvars.clear();
  for (int i = 0; i < nbv; i++) run.nomvars.push_back("v" + std::to_string(i + 1));
  init_vars(run);
  std::printf("Done.\n");
  std::fflush(stdout);
  // Shared by all clauses and all zero between them.
  std::vector<int> signs(nbv + 1, 0);
  // The conjunction in file order, as a balanced tree: the stack holds the
  // conjunctions of runs of 2^k clauses, longest first, merged like the
  // carries of a binary counter. A prefix of clauses over spread variables
  // can be far larger than the conjunctions of short runs and the final set.
  std::vector<std::pair<Zdd, std::size_t>> runs;
  for (liste& cl : clauses) {
    bool tautology = false;
    for (int lit : cl) {
      int& s = signs[std::abs(lit) - 1];
      int sign = lit > 0 ? 1 : -1;
      // A repeated literal changes nothing, but opposite signs overwrite each other here, so the
      // clause must be replaced by true.
      if (s == -sign) tautology = true;
      s = sign;
    }
    Zdd c = tautology ? Zdd(m, m.bddTrue()) : run.own(bdd_fromclause(m, signs, nbv));
    for (int lit : cl) signs[std::abs(lit) - 1] = 0;
    cl = liste();
    std::printf(".");
    flush_progress();
    runs.emplace_back(std::move(c), 1);
    // With six clauses read the sizes are 4, 2; the eighth turns 4, 2, 1, 1 into 8.
    while (runs.size() >= 2 && runs[runs.size() - 2].second == runs.back().second) {
      Zdd both = run.own(m.bddAnd(runs[runs.size() - 2].first.id(), runs.back().first.id()));
      runs.pop_back();
      runs.back().first = std::move(both);
      runs.back().second *= 2;
    }
  }
  // What remains is joined shortest run first.
  while (!runs.empty()) {
    f = run.own(m.bddAnd(runs.back().first.id(), f.id()));
    runs.pop_back();
  }
  return f;
}

namespace {

// Models below a node, over the variables from its own down to n - 1.
class Counter {
 public:
  Counter(ddk::Manager& m, unsigned n) : m_(m), n_(n) {}

  // A terminal counts as lying at position n, just past the last variable. Positions are variable
  // indices, so a child's index must exceed its parent's, or the gaps in below would wrap around.
  unsigned top(NodeId f) const { return m_.isConstant(f) ? n_ : m_.var(f); }

  const mpz_class& below(NodeId f) {
    auto it = memo_.find(f);
    if (it != memo_.end()) return it->second;
    mpz_class c;
    // The children's counts are copied before scaling, which leaves the memo entries intact.
    if (f == m_.bddTrue()) {
      c = 1;
    } else if (f != m_.bddFalse()) {
      const unsigned v = m_.var(f);
      // A child further down skips variables that take either value.
      mpz_class hi = below(m_.hi(f)), lo = below(m_.lo(f));
      // With n = 3, a node on variable 0 whose child is true skips 3 - 0 - 1 = 2 variables, giving
      // 4 models.
      mpz_mul_2exp(hi.get_mpz_t(), hi.get_mpz_t(), top(m_.hi(f)) - v - 1);
      mpz_mul_2exp(lo.get_mpz_t(), lo.get_mpz_t(), top(m_.lo(f)) - v - 1);
      c = hi + lo;
    }
    return memo_.emplace(f, std::move(c)).first->second;
  }

 private:
  ddk::Manager& m_;
  unsigned n_;
  std::unordered_map<NodeId, mpz_class> memo_;
};

}  // namespace

mpz_class count_models(ddk::Manager& m, NodeId f, unsigned n) {
  Counter counter(m, n);
  mpz_class c = counter.below(f);
  // Variables above the root are free too: for true and n = 3, 1 becomes 8.
  mpz_mul_2exp(c.get_mpz_t(), c.get_mpz_t(), counter.top(f));
  return c;
}

double nearest_double(const mpz_class& x) {
  if (sgn(x) < 0) return -nearest_double(-x);
  const std::size_t bits = mpz_sizeinbase(x.get_mpz_t(), 2);
  // Wider values need the rounding below, as get_d truncates.
  if (bits <= 53) return x.get_d();  // exact
  if (bits > 1024) return std::numeric_limits<double>::infinity();
  // The top 54 bits, then to nearest on the last of them, ties to even; a
  // bit set below them breaks a tie upwards.
  const std::size_t cut = bits - 54;
  mpz_class top = x >> cut;
  unsigned long t = top.get_ui();
  const bool below = mpz_scan1(x.get_mpz_t(), 0) < cut;
  const bool half = t & 1;
  t >>= 1;
  // 2^53 + 1 is a tie and goes down to 2^53; 2^53 + 3 goes up to 2^53 + 4.
  if (half && (below || (t & 1))) t++;
  // A carry to t = 2^53 is still exact, and ldexp gives infinity if it passes the largest double.
  return std::ldexp(static_cast<double>(t), static_cast<int>(cut + 1));
}

int essayemadrecoudert(Run& run, const std::string& path) {
  Zdd f = lit_cnf_shannon(run, path);
  ddk::Manager& m = run.m();
  std::printf("\nLecture MADRE & COUDERT OK.\n");
  std::printf("Nombre de MinTerms: %.0f\n", nearest_double(count_models(m, f.id(), static_cast<unsigned>(run.nbv))));
  std::printf("Creation des variables ZDD... ");
  std::fflush(stdout);
  if (m.makeZddVarsFromBdd(2) != 1) {
    std::printf("Failed. Aborting.\n");
    std::fflush(stdout);
    return 1;
  }
  std::printf("Ok (%d vars BDD et %d vars ZDD).\n", static_cast<int>(m.bddVarCount()),
              static_cast<int>(m.zddVarCount()));
  std::printf("Portage en ZBDD...");
  std::fflush(stdout);
  Zdd z = run.own(m.zddFromBdd(f.id()));
  std::printf("Ok.\n");
  // Nodes held only through these handles would otherwise still be counted as referenced.
  f = Zdd();
  z = Zdd();
  run.zbdd_clause_vide = Zdd();
  std::printf("\nChecking ZeroRef : %d nodes.\n", static_cast<int>(m.countReferencedNodes()));
  std::fflush(stdout);
  return 0;
}

}  // namespace vontra
