#include "solver/boucle.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "solver/divers.h"
#include "solver/global.h"
#include "solver/heuri.h"
#include "solver/manip.h"
#include "solver/progress.h"
#include "solver/state.h"
#include "zdd/ReachCounter.h"

namespace vontra {

namespace {

void flush() { flush_progress(); }

// Under -dbg: a named set, then the manager's consistency checks.
void debug_print(const char* title, NodeId s) {
  if (!debug) return;
  std::printf("%s", title);
  zddPrintMetaSomme(*manager, s);
  std::printf("Appel aux fonctions debugs :\n");
  flush();
  manager->checkKeys(stdout);
  manager->debugCheck(stdout);
}

}  // namespace

NodeId coupe(NodeId s, int v) {
  Manager& m = *manager;
  std::uint32_t p = 2 * v, n = 2 * v + 1;
  std::printf("d");
  flush();
  debug_print("Entree :\n", s);
  const auto parts = m.splitBy(s, p, n);
  if (!parts) {
    std::fflush(stdout);
    std::fprintf(stderr, "Internal Error.\n");
    terminate_run(1);
  }
  NodeId sansvar = held(parts->none);
  NodeId varpos = held(parts->onlyA);
  NodeId varneg = held(parts->onlyB);
  debug_print("sansvar :\n", sansvar);
  debug_print("varpos :\n", varpos);
  debug_print("varneg :\n", varneg);

  std::printf("p");
  std::printf(" %6s | %7gC+ (%dn) / %7gC- (%dn) ", nomvars[v].c_str(), m.count(varpos),
              static_cast<int>(m.dagSize(varpos)), m.count(varneg), static_cast<int>(m.dagSize(varneg)));
  flush();
  if (debug) std::printf("Produit...");
  NodeId r = held(zdd_myproduct(m, varpos, varneg));
  if (debug) {
    std::printf("Done.\n");
    debug_print("distr(varneg,varpos) :\n", r);
  }
  std::printf("| %7gC (%dn) ", m.count(r), static_cast<int>(m.dagSize(r)));
  flush();
  m.release(varpos);
  m.release(varneg);

  std::printf("a");
  flush();
  NodeId result = held(zdd_myunion(m, sansvar, r));
  m.release(r);
  m.release(sansvar);
  return result;
}

void fait_le_reordonnancement(Manager& m) {
  if (m.triggerCount() < m.reorderThreshold() || noreorder) return;
  m.reorder(m.reorderMethod(), 10);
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
    if (m.keys() == before) break;
  }
  std::printf(" To : %d \n", static_cast<int>(m.keys()));
  flush();
}

NodeId execute_DPL(Manager& m, NodeId s, int count, int* var) {
  static int assignments = 0;
  if (assignments > 10) return m.zero();
  // The family holds the empty clause when the else-edges lead to one.
  NodeId n = s;
  while (!m.isConstant(n)) n = m.lo(n);
  if (n == ddk::kBase) {
    std::printf("FORMULE NON SAT\n");
    s = zbdd_clause_vide;
  }
  int lit = passage_en_DPL(m, tabvars, s, count);
  if (lit == 0) return m.zero();
  int v = std::abs(lit);
  std::printf("Affectation(%d) de v%d a %d.\n", assignments, v + 1, lit > 0 ? 1 : 0);
  std::uint32_t chosen = lit > 0 ? 2 * v : 2 * v + 1, opposite = lit > 0 ? 2 * v + 1 : 2 * v;
  NodeId a = held(m.subset1(s, chosen));
  NodeId b = held(m.subset1(s, opposite));
  if (b == m.base()) {
    std::printf("echange du \340 la pr\351sence de la clause vide.\n");
    std::swap(a, b);
    std::swap(chosen, opposite);
  } else {
    assignments++;
  }
  std::printf("Clauses \351limin\351es %.0f (%d n), Clauses gard\351es %.0f (%d n)\n", m.count(a),
              static_cast<int>(m.dagSize(a)), m.count(b), static_cast<int>(m.dagSize(b)));
  NodeId x = held(m.subset0(s, chosen));
  NodeId neither = held(m.subset0(x, opposite));
  NodeId r = held(zdd_myunion(m, neither, b));
  for (NodeId y : {a, b, x, neither}) m.release(y);
  *var = v;
  m.reorder(m.reorderMethod(), 10);
  m.derefNoFree(r);
  return r;
}

namespace {

void header() {
  std::printf("  Time | N.Cut |  Nb. Cl.  | Nb.Litt. (Nb.Nod.) ");
  std::printf("|  Var.Name | Nb.Cl+(Nodes+) / Nb.Cl-(Nodes-) | Added Cl. (Nodes)\n");
  std::printf("-------|-------|-----------|--------------------");
  std::printf("|-----------|---------------------------------|------------------\n");
  flush();
}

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

}  // namespace

void report_trace(Manager& m, NodeId s) {
  if (m.count(s) > 1000000) {
    std::fflush(stdout);
    std::fprintf(stderr, "Cannot print out clauses: Too much clauses !!\n");
    return;
  }
  printTracesFile(m, s);
}

NodeId main_boucle(Manager& m, NodeId s, std::vector<int>& tabvars, int nbv, int heuristic) {
  m.printGroups(stdout);
  header();
  std::vector<double> score(nbv + 1, 0.0);
  Choix choix(heuristic, m, tabvars, nbv);
  ddk::ReachCounter tracked(m);
  int v = choix.next(m, score, s);
  int step = 0;
  while (v >= 0) {
    numcoupure = ++step;
    if (nessai == 10) {
      int size = static_cast<int>(m.dagSize(s));
      double count = m.count(s);
      NodeId t = held(simplifie_contradiction(m, s));
      int tsize = static_cast<int>(m.dagSize(t));
      if (tsize != size) {
        std::printf("\n-#- %d %.0f ", size, count);
        std::printf(" %d %.0f\n", tsize, m.count(t));
      }
      flush();
      m.release(s);
      s = t;
    }
    tracked.track(s);
    int size = static_cast<int>(tracked.size());
    double count = tracked.members();
    if (count > nbmaxclauses) nbmaxclauses = count;
    if (size > nbmaxnoeuds) nbmaxnoeuds = size;
    std::printf("%4ds | %4d  | %7g C ", get_cpu_time() / 1000, step, count);
    std::printf("| %7g L ( %d n) | ", tracked.totalSize(), size);
    flush();
    totalcut++;
    NodeId r = coupe(s, v);
    tracked.track(r);  // before s is released: the same nodes die as without it
    choix.moved(m, s, r);
    m.release(s);
    tabvars[v] = 0;
    s = r;
    if (stats) stats_piece(m);
    std::printf("\n");
    flush();
    if (!special_holes) fait_le_reordonnancement(m);
    v = choix.next(m, score, s);
    // In 64 bits: a huge period ("only at the end") must not wrap around.
    if ((timeReport != 0 && static_cast<long long>(lastReportSeconds) + timeReport < get_cpu_time() / 1000) ||
        (stepReport != 0 && static_cast<long long>(stepReport) + lastReportStep < totalcut)) {
      lastReportStep = totalcut;
      report_trace(m, s);
      lastReportSeconds = get_cpu_time() / 1000;
    }
  }
  return s;
}

}  // namespace vontra
