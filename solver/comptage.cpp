/*
 * Measures clause sets by walking their decision diagrams, where a path to the base constant is a
 * clause, so that the cost follows the nodes and not the clauses. The usual pattern is a bottom-up
 * pass for the clauses below a node, joined where needed by a top-down pass for the paths that
 * reach it. The results feed the variable scores, the literal and clause totals and the ranking of
 * sub-diagrams. Scratch tables in run.comptes are shared between calls: some are begun afresh,
 * while the literal table lives on until its manager changes or it is forgotten. detecte_raccour
 * alone rewrites the set.
 */
#include "solver/comptage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "solver/divers.h"
#include "solver/global.h"
#include "solver/manip.h"
#include "solver/state.h"

namespace vontra {

namespace {

using Record = Comptes::Record;

// Constants have no record: base stands for one clause, the empty one, and zero for none.
double clauses_below(const NodeMemo<Record>& records, NodeId n) {
  return n == ddk::kBase ? 1 : n == ddk::kZero ? 0 : records[n].nbclauses;
}

// Depth first, else child before then child; `order` receives the nodes in
// post-order, so that its reverse puts every parent before its children.
struct Collector {
  Manager& m;
  NodeMemo<Record>& records;
  std::vector<NodeId>& order;

  // A node with a record counts as visited. The recursion goes no deeper than the number of
  // levels.
  void collect(NodeId n) {
    if (m.isConstant(n) || records.has(n)) return;
    collect(m.lo(n));
    collect(m.hi(n));
    // Both children must have their records by now, since the sum reads them. The path count
    // starts at 0 and is filled in by the caller's second pass.
    records.set(n, {clauses_below(records, m.lo(n)) + clauses_below(records, m.hi(n)), 0});
    order.push_back(n);
  }
};

}  // namespace

// The clauses that contain a node's literal through that node are the paths reaching it times the
// clauses below its then child. For {a b, a c} in the order a, b, c, the levels get 2, 1 and 1.
std::vector<double> compte_chemins_liste(Run& run, NodeId s) {
  Manager& m = run.m();
  NodeMemo<Record>& records = run.comptes.records;
  std::vector<double> per_level(m.zddVarCount(), 0);
  if (m.isConstant(s)) return per_level;
  // This must precede collect, which would take records of an earlier set for nodes already
  // visited.
  records.begin(m.nodeCapacity());
  std::vector<NodeId>& order = run.comptes.order;
  order.clear();
  Collector{m, records, order}.collect(s);
  // The root is reached by one path. In reverse post-order a node's path count is complete before
  // it is passed on to its children.
  records[s].nbchemins = 1;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    NodeId n = *it;
    double paths = records[n].nbchemins;
    NodeId t = m.hi(n), e = m.lo(n);
    if (!m.isConstant(e)) records[e].nbchemins += paths;
    if (!m.isConstant(t)) records[t].nbchemins += paths;
    // Only the then edge puts the literal in the clause, so the else child adds nothing here.
    per_level[m.level(n)] += paths * clauses_below(records, t);
  }
  return per_level;
}

namespace {

// Relies on the two literals of a variable sitting on levels 2k and 2k + 1; varAt(2k) / 2 then
// names the variable. Either literal may be the upper one, so f must be symmetric in its
// arguments, as both callers' formulas are.
template <class Score>
void per_variable(Run& run, NodeId s, int nbv, std::vector<double>& score, Score f) {
  std::vector<double> c = compte_chemins_liste(run, s);
  for (int k = 0; k < nbv; k++) {
    double np = c[2 * k], nn = c[2 * k + 1];
    score[run.m().varAt(2 * k) / 2] = f(np, nn);
  }
}

}  // namespace

// Bounds the growth from eliminating the variable: 3 and 4 occurrences give at most 12 resolvents
// for 7 clauses removed, score 5. With 0 and 4 the score is -4.
void liste_for_heuri_nbc(Run& run, NodeId s, int nbv, std::vector<double>& score) {
  per_variable(run, s, nbv, score, [](double np, double nn) { return np * nn - np - nn; });
}

// Keeps the product alone, so 3 and 4 score 12 and a variable with one sign only scores 0.
void liste_for_heuri_nbcBIS(Run& run, NodeId s, int nbv, std::vector<double>& score) {
  per_variable(run, s, nbv, score, [](double np, double nn) { return np * nn; });
}

namespace {

// Returns literals first, clauses second. The then side gains one literal per clause: with (3, 2)
// below then and (1, 1) below else, the node gives (3 + 1 + 2, 2 + 1) = (6, 3).
std::pair<double, double> litt_below(Manager& m, NodeMemo<std::pair<double, double>>& litt, NodeId n) {
  if (n == ddk::kZero) return {0, 0};
  if (n == ddk::kBase) return {0, 1};
  if (litt.has(n)) return litt[n];
  std::pair<double, double> t = litt_below(m, litt, m.hi(n));
  std::pair<double, double> e = litt_below(m, litt, m.lo(n));
  std::pair<double, double> r{t.first + e.first + t.second, t.second + e.second};
  litt.set(n, r);
  return r;
}

std::pair<double, double> litt_counts(Run& run, NodeId s) {
  Manager& m = run.m();
  // Node ids mean something only within their manager, so a different one voids the table.
  // Otherwise records survive between calls, and resume receives the count of freed nodes because
  // a record is good only while its node lives.
  if (&m != run.comptes.litt_manager) run.comptes.litt.forget();
  run.comptes.litt_manager = &m;
  run.comptes.litt.resume(m.nodeCapacity(), m.stats().freed);
  return litt_below(m, run.comptes.litt, s);
}

// Returning 0 for a node already seen makes a shared node weigh once: nodes on levels 0, 2, 2 and
// 5 sum to 9.
double level_sum(Manager& m, NodeMemo<char>& seen, NodeId n) {
  if (m.isConstant(n) || seen.has(n)) return 0;
  seen.set(n, 1);
  return m.level(n) + level_sum(m, seen, m.hi(n)) + level_sum(m, seen, m.lo(n));
}

}  // namespace

double compteLitt(Run& run, NodeId s) { return litt_counts(run, s).first; }

double compteClauses(Run& run, NodeId s) { return litt_counts(run, s).second; }

// litt_counts recognises a manager by its address, which cannot tell a new manager from a
// destroyed one at the same place; this call drops the records in such a case.
void oublie_comptes(Run& run) { run.comptes.litt.forget(); }

double Poids_Level(Run& run, NodeId s) {
  run.comptes.seen.begin(run.m().nodeCapacity());
  return level_sum(run.m(), run.comptes.seen, s);
}

// ---- Sub-diagram measures ------------------------------------------------

const Compte_Multi* TableCompteMulti::find(NodeId n) const {
  // Copy the record before the next insert, which may move the entries, as Aux_RechercheSubTree
  // does.
  const std::uint32_t* at = index_.find(n);
  return at ? &entries_[*at].second : nullptr;
}

void TableCompteMulti::insert(NodeId n, const Compte_Multi& c) {
  // The size before the push is the position of the new entry. A node must not be inserted twice,
  // or the list would keep both entries.
  index_.set(n, static_cast<std::uint32_t>(entries_.size()));
  entries_.push_back({n, c});
}

Compte_Multi Aux_RechercheSubTree(Manager& m, NodeId n, TableCompteMulti& table) {
  if (n == ddk::kZero) return Multi_Zero;
  if (n == ddk::kBase) return Multi_Un;
  if (const Compte_Multi* known = table.find(n)) return *known;
  const Compte_Multi e = Aux_RechercheSubTree(m, m.lo(n), table);
  const Compte_Multi t = Aux_RechercheSubTree(m, m.hi(n), table);
  const std::uint32_t v = m.var(n);
  const bool negative = v % 2 == 1;
  Compte_Multi r;
  // Node counts cannot be added up like clause counts, because the two children may share nodes;
  // hence a separate count per node.
  r.nbn = static_cast<int>(m.dagSizeWithConstants(n));
  r.nbc = e.nbc + t.nbc;
  // The node's literal occurs in each clause below its then child, so that clause count goes to
  // the side given by the parity of v.
  r.nblitpos = t.nblitpos + e.nblitpos + (negative ? 0 : t.nbc);
  r.nblitneg = t.nblitneg + e.nblitneg + (negative ? t.nbc : 0);
  // A positive literal whose else child is its own negative literal.
  const bool meet = !negative && !m.isConstant(m.lo(n)) && m.var(m.lo(n)) == v + 1;
  r.nbvarmelange = e.nbvarmelange + t.nbvarmelange + (meet ? e.nbc + t.nbc : 0);
  r.prof = 1 + std::max(e.prof, t.prof);
  table.insert(n, r);
  return r;
}

int Initialise_RechercheSubTree(Manager& m, NodeId s, TableCompteMulti& table) {
  Aux_RechercheSubTree(m, s, table);
  return 0;
}

double Evalue_Compte_Multi(int nbn, double nbc, int prof, double, double, double) {
  // Depth lowers the weight of clauses: 10 clauses, 20 nodes and depth 5 score 10 * 10 + 40 = 140.
  // At depth 15 only the nodes count, and beyond it the score is 0.
  if (prof > 15) return 0;
  return (15 - prof) * nbc + 2.0 * nbn;
}

namespace {

double score_of(const Compte_Multi& c) {
  return Evalue_Compte_Multi(c.nbn, c.nbc, c.prof, c.nblitpos, c.nblitneg, c.nbvarmelange);
}
double score_of(const Multi_Meilleur& c) {
  return Evalue_Compte_Multi(c.nbn, c.nbc, c.prof, c.nblitpos, c.nblitneg, c.nbvarmelange);
}

// Every record of s placed among k entries, in the table's order.
std::vector<Multi_Meilleur> rank_nodes(Manager& m, NodeId s, int k) {
  TableCompteMulti table;
  Initialise_RechercheSubTree(m, s, table);
  // A negative k gives an empty list. With fewer nodes than k, some entries stay at kMeilleurVide.
  std::vector<Multi_Meilleur> best(static_cast<std::size_t>(std::max(k, 0)), kMeilleurVide);
  for (const auto& [n, c] : table.entries()) st_Compte_Multi_Meilleurs(n, c, best);
  return best;
}

}  // namespace

void st_Compte_Multi_Meilleurs(NodeId n, const Compte_Multi& c, std::vector<Multi_Meilleur>& meilleurs) {
  // Truncated as a double: a huge score must not overflow an int.
  const double score = std::trunc(score_of(c));
  for (Multi_Meilleur& entry : meilleurs) {
    // On a tie the earlier node keeps its place. With a single entry, the highest score is what
    // remains at the end.
    if (score_of(entry) < score) {
      entry = {c.nbn, c.nbc, c.prof, c.nblitpos, c.nblitneg, c.nbvarmelange, n};
      return;
    }
  }
}

int Find_UnconsistentSubTree(Run& run, NodeId s, int k, NodeId* out) {
  Manager& m = run.m();
  std::printf("U");
  std::fflush(stdout);
  const std::vector<Multi_Meilleur> best = rank_nodes(m, s, k);
  // When no entry holds a node, *out keeps the caller's value.
  for (const Multi_Meilleur& entry : best)
    if (entry.zdd != ddk::kZero) *out = ddk::kZero;
  for (std::size_t i = 0; i < best.size(); i++) {
    std::printf("%c", chaine_youpi[i % longueur_chaine_youpi]);
    std::fflush(stdout);
    const Multi_Meilleur& entry = best[i];
    // Entries without a node are passed over, and k bounds the number of satisfiability tests. The
    // id stored in *out belongs to the diagram of s, so it lasts only as long as s is held.
    if (entry.zdd == ddk::kZero || sat_simple_with_table(m, entry.zdd, nullptr)) continue;
    std::printf("\nUnconsistent subTree Of %d nodes, %d prof and %.0f clauses found.", entry.nbn, entry.prof,
                entry.nbc);
    *out = entry.zdd;
    zddPrintMetaSomme(run, entry.zdd);
    return 1;
  }
  return 0;
}

Zdd SearchDoubleNegateSubTree(Run& run, NodeId s) {
  std::printf("U");
  std::fflush(stdout);
  return Zdd(run.m(), rank_nodes(run.m(), s, 1)[0].zdd);
}

double zdd_myCountDoubleSupport(Run& run, NodeId s, unsigned level) {
  Manager& m = run.m();
  if (m.isConstant(s)) return s == ddk::kBase ? 1 : 0;
  // Levels grow downwards, so a root below the given level means that the whole diagram lies under
  // it.
  if (m.level(s) > level) return 0;
  return m.count(s);
}

namespace {

struct TowardsLevel {
  Run& run;
  std::uint32_t level;
  ddk::NodeMap<char> visited;

  bool on_or_above(NodeId c) const { return !run.m().isConstant(c) && run.m().level(c) <= level; }

  // Gives -1 when no path leads to the level and 0 for a node already counted; the callers must
  // keep the two apart.
  int count(NodeId p) {
    Manager& m = run.m();
    if (m.isConstant(p) || visited.contains(p)) return 0;
    visited.set(p, 1);
    const NodeId t = m.hi(p), e = m.lo(p);
    int r;
    if (m.level(p) == level) {
      r = 1 + count(t);
    } else if (m.level(p) > level) {
      // The then side is counted in its own statement because operands of + have no fixed order,
      // and a shared node is charged to the first visit.
      const int ct = count(t);
      r = 1 + ct + count(e);
    } else if (!on_or_above(t) && !on_or_above(e)) {
      r = -1;
    } else if (!on_or_above(e)) {
      const int ct = count(t);
      r = ct == -1 ? -1 : 1 + ct;
    } else if (!on_or_above(t)) {
      r = count(e);
    } else {
      const int ct = count(t);
      const int ce = count(e);
      // A failed then side leaves the node itself out: ct = -1 and ce = 4 give 4, while ct = 2 and
      // ce = -1 give 3.
      r = ct == -1 ? ce : 1 + ct + (ce == -1 ? 0 : ce);
    }
    const std::uint32_t v = m.var(p);
    // The results are appended to the node names, so repeated calls lengthen them.
    if (v < run.nomNoeudZ.size()) run.nomNoeudZ[v] += " : " + std::to_string(r);
    return r;
  }
};

}  // namespace

int my_zddDagSize(Run& run, NodeId n, unsigned index) {
  Manager& m = run.m();
  if (index >= m.zddVarCount()) return 0;
  const std::uint32_t level = m.levelOf(index);
  if (m.isConstant(n) || m.level(n) > level) return 0;
  TowardsLevel walk{run, level, ddk::NodeMap<char>(m.nodeCapacity())};
  const int r = walk.count(n);
  return r == -1 ? 0 : r;
}

namespace {

int make_records(Manager& m, NodeId n, ListesNiveaux& lists, ddk::NodeMap<int>& made) {
  if (m.isConstant(n)) return -1;
  if (const int* known = made.find(n)) return *known;
  const int e = make_records(m, m.lo(n), lists, made);
  const int t = make_records(m, m.hi(n), lists, made);
  const auto below = [&](int rec, NodeId child) {
    return rec >= 0 ? lists.records[rec].nbclauses : child == ddk::kBase ? 1.0 : 0.0;
  };
  // Taken after the recursion, which adds the children's records first. Links are indices and not
  // pointers, since the vector may move as it grows.
  const int at = static_cast<int>(lists.records.size());
  int& head = lists.heads[m.level(n)];
  lists.records.push_back({below(e, m.lo(n)) + below(t, m.hi(n)), 0, n, e, t, head});
  head = at;
  made.set(n, at);
  return at;
}

}  // namespace

ListesNiveaux zdd_to_liste(Manager& m, NodeId s) {
  ListesNiveaux lists;
  lists.heads.assign(m.zddVarCount(), -1);
  ddk::NodeMap<int> made(m.nodeCapacity());
  const int root = make_records(m, s, lists, made);
  if (root < 0) return lists;
  // A record comes after its children: walking back gives every father
  // before its children.
  lists.records[root].nbchemins = 1;
  // The root was recorded last, so starting from it covers the whole list.
  for (int i = root; i >= 0; i--) {
    const ListeNoeuds& r = lists.records[i];
    if (r.E >= 0) lists.records[r.E].nbchemins += r.nbchemins;
    if (r.T >= 0) lists.records[r.T].nbchemins += r.nbchemins;
  }
  return lists;
}

void affiche_tmp_list(const ListesNiveaux& lists, int head) {
  for (int i = head; i >= 0; i = lists.records[i].next) {
    const ListeNoeuds& r = lists.records[i];
    // Indices are printed plus one, so that a constant child, -1, shows as 0.
    std::printf("P = 0x%lx\t T = 0x%lx\t F = 0x%lx\t ID = 0x%lx\t nbclauses = %.0f \t nbchemins = %.0f\n",
                static_cast<unsigned long>(r.T + 1), static_cast<unsigned long>(r.E + 1),
                static_cast<unsigned long>(i + 1), static_cast<unsigned long>(r.zdd), r.nbclauses, r.nbchemins);
  }
}

void essai_liste(Run& run, NodeId s, int nbv) {
  Manager& m = run.m();
  std::printf("Construction de la table de listes...");
  std::fflush(stdout);
  const ListesNiveaux lists = zdd_to_liste(m, s);
  std::printf("Done. D\351coration des chemins...\n");
  std::vector<double> per_level(m.zddVarCount(), 0);
  for (const ListeNoeuds& r : lists.records) {
    const double then_clauses = r.T >= 0 ? lists.records[r.T].nbclauses : m.hi(r.zdd) == ddk::kBase ? 1 : 0;
    per_level[m.level(r.zdd)] += r.nbchemins * then_clauses;
  }
  const int positions = std::min(nbv, static_cast<int>(m.zddVarCount() / 2));
  for (int k = 0; k < positions; k++)
    std::printf(" v%d:(%.0f, %.0f) ", static_cast<int>(m.varAt(2 * k) / 2) + 1, per_level[2 * k], per_level[2 * k + 1]);
  std::printf("Done. Lib\351ration...");
  std::printf("Done.\n");
  std::fflush(stdout);
}

// Where both (x or c) and (not x or c) are present, c replaces them. {x a, not x a, x b} becomes
// {a, x b}. One pass is made, each variable working on the set the earlier ones left.
Zdd detecte_raccour(Run& run, NodeId s) {
  Manager& m = run.m();
  Zdd r(m, s);
  const std::uint32_t variables = m.zddVarCount() / 2;
  for (std::uint32_t v = 0; v < variables; v++) {
    const std::uint32_t pos = 2 * v, neg = 2 * v + 1;
    const NodeId first = m.subset0(r.id(), pos);
    if (first == ddk::kNull) {
      std::fflush(stdout);
      std::fprintf(stderr, "Internal Error.\n");
      terminate_run(1);
    }
    Zdd sans_pos(m, first);
    Zdd w = run.own(m.subset0(sans_pos.id(), neg));
    Zdd with_pos = run.own(m.subset1(r.id(), pos));
    Zdd p = run.own(m.subset0(with_pos.id(), neg));
    Zdd with_neg = run.own(m.subset1(r.id(), neg));
    Zdd n = run.own(m.subset0(with_neg.id(), pos));
    sans_pos = with_pos = with_neg = Zdd();
    // The remainders c for which both x or c and not x or c are clauses.
    Zdd p_not_n = run.own(m.minus(p.id(), n.id()));
    // Taking from p what is not in n leaves the intersection of the two.
    Zdd c = run.own(m.minus(p.id(), p_not_n.id()));
    p_not_n = Zdd();
    const double shortened = m.count(c.id());
    if (shortened < 0) internal_error(&m);
    // When c is just the empty clause, x and not x are both units; the set is then left as it is.
    if (c.id() == m.base() || shortened < 1) continue;
    std::printf("%.0f clauses \340 raccourcir. \n", shortened);
    Zdd p_rest = run.own(m.minus(p.id(), c.id()));
    // No remainder contains the literal any more, so change puts it back. A clause with both
    // literals is in none of w, p and n, and a rebuild drops it as true under any assignment.
    Zdd p_back = run.own(m.change(p_rest.id(), pos));
    Zdd n_rest = run.own(m.minus(n.id(), c.id()));
    Zdd n_back = run.own(m.change(n_rest.id(), neg));
    p_rest = n_rest = Zdd();
    Zdd u = run.own(zdd_myunion(m, w.id(), p_back.id()));
    u = run.own(zdd_myunion(m, u.id(), n_back.id()));
    r = run.own(zdd_myunion(m, u.id(), c.id()));
  }
  return r;
}

}  // namespace vontra
