/*
 * Three experiments around elimination: storing the clause set at regular steps, choosing a
 * variable by trial elimination, and rewriting sub-diagrams by negating them twice. They take a
 * set as a node or a handle, build trial diagrams in the run's manager and print progress as they
 * go. A bare node passed in must be kept alive by the caller.
 */
#include "solver/essais.h"

#include <cstdio>
#include <utility>

#include "solver/boucle.h"
#include "solver/divers.h"
#include "solver/global.h"
#include "solver/negation.h"
#include "solver/progress.h"
#include "zdd/Manager.h"
#include "zdd/Zdd.h"

namespace vontra {

namespace {

constexpr int kStorePeriod = 25;
constexpr int kStoreStepOffset = 975;
constexpr std::size_t kLargeHalf = 2000;  // nodes

void flush() { flush_progress(); }

int size_of(const ddk::Manager& m, NodeId s) { return static_cast<int>(m.dagSize(s)); }

}  // namespace

std::string essai_store_name(int step) {
  // Step 25 gives the number 1000 in the name.
  return "par32-1-c-hideal-" + std::to_string(step + kStoreStepOffset) + "coupes.zbdd";
}

void essai_store(Run& run, NodeId s, int step) {
  // Step 0 passes too, being a multiple of the period.
  if (step % kStorePeriod != 0) return;
  Big_Reorder(run.m(), run.nbv);
  const std::string name = essai_store_name(step);
  // A failed save is reported but does not end the run.
  if (!save_zbdd(run, s, name)) {
    std::fflush(stdout);
    std::fprintf(stderr, "The clause set could not be stored in %s.\n", name.c_str());
  }
}

// Carries out the elimination of each variable marked 1 and keeps the smallest diagram; on equal
// sizes the larger clause count wins. The trial results are discarded, and -1 means no variable
// was tried.
int essai_best_variable(Run& run, NodeId s) {
  ddk::Manager& m = run.m();
  int best = -1, best_size = 0;
  double best_count = 0;
  for (int v = 0; v < run.nbv; v++) {
    if (run.tabvars[v] != 1) continue;
    {
      // The scope releases the three parts before the trial elimination.
      const auto parts = m.splitBy(s, 2 * v, 2 * v + 1);
      if (!parts) internal_error(&m);
      const Zdd none(m, parts->none), pos(m, parts->onlyA), neg(m, parts->onlyB);
      // A variable is skipped when both halves are large: 2500 and 2000 nodes are skipped, 2500
      // and 1999 are tried.
      if (m.dagSize(pos.id()) >= kLargeHalf && m.dagSize(neg.id()) >= kLargeHalf) continue;
    }
    std::printf("&-> ");
    flush();
    const Zdd r = coupe(run, s, v);
    const int size = size_of(m, r.id());
    const double count = m.count(r.id());
    std::printf(": (%d)", size);
    if (best < 0 || size < best_size || (size == best_size && count > best_count)) {
      best = v;
      best_size = size;
      best_count = count;
      std::printf("*");
    }
    std::printf("\n");
    flush();
  }
  return best;
}

Zdd essai_double_negation(Run& run, Zdd s, const SubDagSearch& search) {
  ddk::Manager& m = run.m();
  for (;;) {
    // The loop ends when the search proposes a terminal, or when a double negation gives back the
    // same diagram.
    const NodeId proposed = search.propose(m, s.id(), run.nbv);
    if (proposed == ddk::kNull) internal_error(&m);
    if (m.isConstant(proposed)) break;
    // A node of s: alive while s is held; held here while s changes.
    const Zdd g(m, proposed);
    std::printf("(%d,%.0f)", size_of(m, g.id()), m.count(g.id()));
    std::printf("(%d,%.0f)->", size_of(m, s.id()), m.count(s.id()));
    flush();
    const Zdd first = run.own(negate(m, g.id()));
    std::printf("(first negation %d %.0f)", size_of(m, first.id()), m.count(first.id()));
    flush();
    const Zdd r = run.own(negate(m, first.id()));
    std::printf("(%d,%.0f)", size_of(m, r.id()), m.count(r.id()));
    std::printf("R");
    flush();
    // Diagrams are canonical within a manager, so equal handles mean equal sets and a replacement
    // would change nothing.
    if (r == g) {
      std::printf("(EGAUX)");
      flush();
      break;
    }
    // The replacement hangs r where g was: r must not reach above g's top,
    // which holds since the double negation uses only g's literals.
    if (m.level(r.id()) < m.level(g.id())) {
      std::fflush(stdout);
      std::fprintf(stderr, "Double negation: the result reaches above the sub-diagram it replaces.\n");
      terminate_run(1);
    }
    s = run.own(search.replace(m, s.id(), g.id(), r.id()));
    std::printf("(%d,%.0f)", size_of(m, s.id()), m.count(s.id()));
    flush();
  }
  return s;
}

}  // namespace vontra
