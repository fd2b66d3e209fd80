/*
 * Removes variables one at a time from a clause set held as a decision diagram, replacing the
 * clauses on a variable by their resolvents, and prints one table row per removal. main_boucle
 * owns the set: it asks a heuristic for a variable, applies the optional rewrites, lets coupe or
 * one of its alternatives compute the next set, then unmarks the variable and may reorder the
 * diagram. Run carries the variable marks, the maxima and the report counters between these steps.
 * execute_DPL is a separate step that assigns a literal instead of resolving.
 */
#include "solver/boucle.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "solver/divers.h"
#include "solver/filters.h"
#include "solver/dpl.h"
#include "solver/equivalence.h"
#include "solver/essais.h"
#include "solver/global.h"
#include "solver/heuri.h"
#include "solver/manip.h"
#include "solver/negation.h"
#include "solver/progress.h"
#include "solver/qbf.h"
#include "solver/stalmarck.h"
#include "solver/subdag.h"
#include "solver/state.h"
#include "solver/tison.h"
#include "zdd/ReachCounter.h"

namespace vontra {

namespace {

void flush() { flush_progress(); }

// Under -dbg: a named set, then the manager's consistency checks.
void debug_print(Run& run, const char* title, NodeId s) {
  if (!debug) return;
  std::printf("%s", title);
  zddPrintMetaSomme(run, s);
  std::printf("Appel aux fonctions debugs :\n");
  flush();
  run.m().checkKeys(stdout);
  run.m().debugCheck(stdout);
}

}  // namespace

// Minimality is tested only on a set already found free, so minimal implies free. coupe uses the
// two apart: minimal goes to the product, free picks the union.
SetKnown known_of(Manager& m, NodeId s) {
  SetKnown k;
  k.free = zdd_is_free(m, s);
  k.minimal = k.free && zdd_is_minimal(m, s);
  return k;
}

Zdd coupe(Run& run, NodeId s, int v, SetKnown known) {
  Manager& m = run.m();
  // Variable v owns literal 2v for its positive form and 2v + 1 for its negative one: v = 3 gives
  // 6 and 7.
  std::uint32_t p = 2 * v, n = 2 * v + 1;
  std::printf("d");
  flush();
  debug_print(run, "Entree :\n", s);
  // One walk gives the three parts: without the variable, with only its
  // positive literal (removed), with only its negative literal (removed).
  const auto parts = m.splitBy(s, p, n);
  // Without the three parts the step cannot go on, so the run ends. Flushing stdout first keeps
  // the unfinished row ahead of the message.
  if (!parts) {
    std::fflush(stdout);
    std::fprintf(stderr, "Internal Error.\n");
    terminate_run(1);
  }
  Zdd sansvar(m, parts->none);
  Zdd varpos(m, parts->onlyA);
  Zdd varneg(m, parts->onlyB);
  debug_print(run, "sansvar :\n", sansvar.id());
  debug_print(run, "varpos :\n", varpos.id());
  debug_print(run, "varneg :\n", varneg.id());

  std::printf("p");
  std::printf(" %6s | %7gC+ (%dn) / %7gC- (%dn) ", run.nomvars[v].c_str(), m.count(varpos.id()),
              static_cast<int>(m.dagSize(varpos.id())), m.count(varneg.id()),
              static_cast<int>(m.dagSize(varneg.id())));
  flush();
  if (debug) std::printf("Produit...");
  // The parts have already lost the literal of v, so joining a clause of one with a clause of the
  // other gives a resolvent: from (v or a) and (not v or b), the remainders a and b give (a or b).
  Zdd r = run.own(zdd_resolvents(m, varpos.id(), varneg.id(), known.minimal));
  if (debug) {
    std::printf("Done.\n");
    debug_print(run, "distr(varneg,varpos) :\n", r.id());
  }
  std::printf("| %7gC (%dn) ", m.count(r.id()), static_cast<int>(m.dagSize(r.id())));
  flush();
  // Their sizes are printed and the product is done, so both parts are let go before the union
  // needs room for new nodes.
  varpos = Zdd();
  varneg = Zdd();

  std::printf("a");
  flush();
  // Both parts are free of subsumed clauses when the set is.
  return run.own(known.free ? zdd_myunion_free(m, sansvar.id(), r.id()) : zdd_myunion(m, sansvar.id(), r.id()));
}

void fait_le_reordonnancement(Manager& m) {
  if (m.triggerCount() < m.reorderThreshold() || noreorder) return;
  m.reorder(m.reorderMethod(), 10);
  // less_reorder is a percentage applied to the threshold as it stands after the reordering: 150
  // turns 20000 into 30000. Zero or less leaves the threshold alone.
  if (less_reorder > 0)
    m.setReorderThreshold(static_cast<std::size_t>(static_cast<double>(m.reorderThreshold()) * less_reorder / 100));
}

void Big_Reorder(Manager& m, int nbv) {
  std::printf("BigReorder From %d ", static_cast<int>(m.keys()));
  flush();
  const ddk::ReorderMethod methods[] = {ddk::ReorderMethod::Random, ddk::ReorderMethod::Sift,
                                        ddk::ReorderMethod::RandomPivot, ddk::ReorderMethod::SiftConverge};
  // Every method keeps the best order it saw, so the node count only falls;
  // the cap bounds the rounds all the same.
  for (int round = 0; round < 100; round++) {
    std::size_t before = m.keys();
    for (ddk::ReorderMethod method : methods) m.reorder(method, nbv);
    // The test compares the key counts around a whole round of methods, so a single method that
    // gains nothing does not stop the search.
    if (m.keys() == before) break;
  }
  std::printf(" To : %d \n", static_cast<int>(m.keys()));
  flush();
}

Zdd execute_DPL(Run& run, NodeId s, int count, int* var) {
  Manager& m = run.m();
  // Neither this return nor the one for a zero literal writes *var.
  if (run.assignments > 10) return Zdd(m, m.zero());
  // The family holds the empty clause when the else-edges lead to one.
  NodeId n = s;
  while (!m.isConstant(n)) n = m.lo(n);
  // An empty clause makes the set unsatisfiable whatever else it holds, so the rest of the step
  // works on zbdd_clause_vide instead of s.
  if (n == ddk::kBase) {
    std::printf("FORMULE NON SAT\n");
    s = run.zbdd_clause_vide.id();
  }
  int lit = passage_en_DPL(m, run.tabvars, s, count);
  if (lit == 0) return Zdd(m, m.zero());
  // The sign of lit is the value and its magnitude the 0-based variable: -3 picks literal 7 as
  // chosen and 6 as opposite, and prints v4.
  int v = std::abs(lit);
  std::printf("Affectation(%d) de v%d a %d.\n", run.assignments, v + 1, lit > 0 ? 1 : 0);
  std::uint32_t chosen = lit > 0 ? 2 * v : 2 * v + 1, opposite = lit > 0 ? 2 * v + 1 : 2 * v;
  Zdd a = run.own(m.subset1(s, chosen));
  Zdd b = run.own(m.subset1(s, opposite));
  // b is exactly the empty clause when the one clause with the opposite literal is a unit. Keeping
  // the choice would falsify that unit, so the roles are swapped; such a forced value does not
  // count towards the limit on assignments.
  if (b.id() == m.base()) {
    std::printf("echange du \340 la pr\351sence de la clause vide.\n");
    std::swap(a, b);
    std::swap(chosen, opposite);
  } else {
    run.assignments++;
  }
  std::printf("Clauses \351limin\351es %.0f (%d n), Clauses gard\351es %.0f (%d n)\n", m.count(a.id()),
              static_cast<int>(m.dagSize(a.id())), m.count(b.id()), static_cast<int>(m.dagSize(b.id())));
  // Clauses with the chosen literal are satisfied and vanish, those with the opposite one lose it,
  // the others stay. Choosing x in {x or a, not x or b, c} leaves {b, c}.
  Zdd x = run.own(m.subset0(s, chosen));
  Zdd neither = run.own(m.subset0(x.id(), opposite));
  Zdd r = run.own(zdd_myunion(m, neither.id(), b.id()));
  a = Zdd();
  b = Zdd();
  x = Zdd();
  neither = Zdd();
  *var = v;
  m.reorder(m.reorderMethod(), 10);
  return r;
}

namespace {

void header() {
  const bool dead = sf_dead_style();
  std::printf("  Time | N.Cut |  Nb. Cl.  | Nb.Litt. (Nb.Nod.) ");
  if (dead) std::printf("| Dead-Clauses  ");
  std::printf("|  Var.Name | Nb.Cl+(Nodes+) / Nb.Cl-(Nodes-) | Added Cl. (Nodes)\n");
  std::printf("-------|-------|-----------|--------------------");
  if (dead) std::printf("|---------------");
  std::printf("|-----------|---------------------------------|------------------\n");
  flush();
}

// Adds to the current row, so it must run before main_boucle prints the line break.
void stats_piece(Manager& m) {
  ddk::Stats st = m.stats();
  std::printf(
      " %d gcs | %d allocs | %d reclaimed | %ld peakNodes | %d peakLiveNodes | %d CacheLookups | %d CacheHits | "
      "%d CacheMiss | %d CacheDeletion ",
      static_cast<int>(st.gcCount), static_cast<int>(st.allocated), static_cast<int>(st.reclaimed),
      static_cast<long>(st.peakNodes), static_cast<int>(st.peakLive), static_cast<int>(st.cacheLookups),
      static_cast<int>(st.cacheHits), static_cast<int>(st.cacheMisses), static_cast<int>(st.cacheDeletions));
  flush();
}

// The graph of s in "<input file>.<step>.dot".
void dump_step(Run& run, NodeId s, int step) {
  std::string path = nomfichierCNF.value_or("") + "." + std::to_string(step) + ".dot";
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (!out) {
    std::fflush(stdout);
    std::fprintf(stderr, "Cannot write %s.\n", path.c_str());
    return;
  }
  NodeId roots[1] = {s};
  run.m().dumpDot(roots, run.nomNoeudZ, {}, out);
  // Buffered output may fail only when it is flushed at the close, hence a second check after the
  // one on opening.
  if (std::fclose(out) != 0) std::fprintf(stderr, "Cannot write %s.\n", path.c_str());
}

}  // namespace

void report_trace(Run& run, NodeId s) {
  // The limit is checked on the count alone, before a trace is started; a set of exactly 1000000
  // clauses is still written.
  if (run.m().count(s) > 1000000) {
    std::fflush(stdout);
    std::fprintf(stderr, "Cannot print out clauses: Too much clauses !!\n");
    return;
  }
  printTracesFile(run, s);
}

Zdd main_boucle(Run& run, Zdd s, int heuristic) {
  Manager& m = run.m();
  std::vector<int>& tabvars = run.tabvars;
  m.printGroups(stdout);
  header();
  std::vector<double> score(run.nbv + 1, 0.0);
  Choix choix(heuristic, run);
  ddk::ReachCounter tracked(m);
  // The trial experiment may eliminate another variable than the one chosen,
  // which the incremental choices do not follow: it asks the plain heuristic.
  auto choose = [&](NodeId set) {
    return essai == 2 ? heuristique(heuristic, run, score, set) : choix.next(score, set);
  };
  // What is known of the set holds through the elimination steps; any other
  // change to it loses the knowledge.
  SetKnown known = dotison || sfres ? SetKnown{} : known_of(m, s.id());
  int v = choose(s.id());
  int step = 0;
  // A negative v means that no variable is left to choose.
  while (v >= 0) {
    run.numcoupure = ++step;
    // The node counts decide only whether a line is printed; the rewritten set replaces s in
    // either case, while v stays the choice made on the former set.
    if (nessai == 10) {
      int size = static_cast<int>(m.dagSize(s.id()));
      double count = m.count(s.id());
      Zdd t = run.own(simplifie_contradiction(m, s.id()));
      int tsize = static_cast<int>(m.dagSize(t.id()));
      if (tsize != size) {
        std::printf("\n-#- %d %.0f ", size, count);
        std::printf(" %d %.0f\n", tsize, m.count(t.id()));
      }
      flush();
      s = std::move(t);
      known = {};
    }
    if (essai == 1) rechercheEquivalences(run, s.id());
    if (step == saveat || (nessai == 1234 && step == 5))
      save_zbdd_and_stop(run, s.id(), *nomfichierCNF + "." + std::to_string(step) + "-cuts.zbdd");
    if (step == dplat) {
      Big_Reorder(m, run.nbv);
      essai_listeDPL(run, s.id());
    }
    // The trial experiment comes after the store and the search, before the
    // row of the step: it may change the variable of the step.
    if (essai == 2) {
      essai_store(run, s.id(), step);
      const int best = essai_best_variable(run, s.id());
      // A negative result keeps the variable the heuristic chose.
      if (best >= 0) v = best;
      std::printf("\n\n##");
      flush();
    }
    if (essai == 3) {
      s = essai_double_negation(run, std::move(s), {zdd_TryFindSubG, zdd_ReplaceSubDag});
      v = choose(s.id());
      known = {};
    }
    // Tracking comes after the optional rewrites, so the row and the maxima describe the very set
    // that this step cuts.
    tracked.track(s.id());
    int size = static_cast<int>(tracked.size());
    double count = tracked.members();
    if (count > run.nbmaxclauses) run.nbmaxclauses = count;
    if (size > run.nbmaxnoeuds) run.nbmaxnoeuds = size;
    std::printf("%4ds | %4d  | %7g C ", get_cpu_time() / 1000, step, count);
    std::printf("| %7g L ( %d n) | ", tracked.totalSize(), size);
    flush();
    run.totalcut++;
    // dotison wins over sfres when both are set, and coupe alone is given what is known of the
    // set.
    Zdd r = dotison ? coupe_tison(run, s.id(), v) : sfres ? sf_step(run, s.id(), v) : coupe(run, s.id(), v, known);
    tracked.track(r.id());  // before s is released: the same nodes die as without it
    // Both handles still hold their sets here; after the assignment below the old id could no
    // longer be relied on.
    choix.moved(s.id(), r.id());
    s = std::move(r);
    // The mark must be cleared before the next choice, or the heuristic could pick the eliminated
    // variable again.
    tabvars[v] = 0;
    if (nessai == 111) {
      Zdd t = essai_stalmarck(run, s);
      tracked.track(t.id());
      s = std::move(t);
      known = {};
    }
    if (stats) stats_piece(m);
    if (satureBinaire) {
      Zdd b = sature_binaire(run, s.id());
      tracked.track(b.id());
      s = std::move(b);
      known = {};
    }
    std::printf("\n");
    flush();
    if (!special_holes) fait_le_reordonnancement(m);
    if (special_qbf) {
      std::printf("[QBF:%d->", static_cast<int>(m.dagSize(s.id())));
      flush();
      Zdd reduced = run.own(LastForAllDelete(run, s.id()));
      tracked.track(reduced.id());
      s = std::move(reduced);
      known = {};
      std::printf("%d]", static_cast<int>(m.dagSize(s.id())));
      flush();
    }
    v = choose(s.id());
    if (nessai == 5 && step == 125) {
      donegate = 1;  // the driver goes on with the double negation
      return s;
    }
    // In 64 bits: a huge period ("only at the end") must not wrap around.
    if ((timeReport != 0 && static_cast<long long>(run.lastReportSeconds) + timeReport < get_cpu_time() / 1000) ||
        (stepReport != 0 && static_cast<long long>(stepReport) + run.lastReportStep < run.totalcut)) {
      // The step test is strict: with stepReport 10 and the last report at cut 0, the next one
      // comes at cut 11. Either trigger restarts both periods, and the clock is read again
      // afterwards so that the time spent writing does not count towards the next period.
      run.lastReportStep = run.totalcut;
      report_trace(run, with_dead_clauses(run, s.id()).id());
      run.lastReportSeconds = get_cpu_time() / 1000;
    }
    if (sauve_trace && special_holes) dump_step(run, s.id(), step);
  }
  return s;
}

}  // namespace vontra
