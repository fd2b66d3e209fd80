#include "solver/comptage.h"

#include <algorithm>

namespace vontra {

namespace {

struct Record {
  double nbclauses;  // clauses below the node
  double nbchemins;  // paths from the root to the node
};

NodeMemo<Record> records;
// (literals, clauses) below a node: they depend on the node's family alone,
// so they are kept from step to step until the manager frees a node (whose
// id may then come back for another family).
NodeMemo<std::pair<double, double>> litt;
NodeMemo<char> seen;

double clauses_below(NodeId n) { return n == ddk::kBase ? 1 : n == ddk::kZero ? 0 : records[n].nbclauses; }

// Depth first, else child before then child; `order` receives the nodes in
// post-order, so that its reverse puts every parent before its children.
void collect(Manager& m, NodeId n, std::vector<NodeId>& order) {
  if (m.isConstant(n) || records.has(n)) return;
  collect(m, m.lo(n), order);
  collect(m, m.hi(n), order);
  records.set(n, {clauses_below(m.lo(n)) + clauses_below(m.hi(n)), 0});
  order.push_back(n);
}

}  // namespace

std::vector<double> compte_chemins_liste(Manager& m, NodeId s) {
  std::vector<double> per_level(m.zddVarCount(), 0);
  if (m.isConstant(s)) return per_level;
  records.begin(m.nodeCapacity());
  static std::vector<NodeId> order;  // kept from call to call: no regrowth per step
  order.clear();
  collect(m, s, order);
  records[s].nbchemins = 1;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    NodeId n = *it;
    double paths = records[n].nbchemins;
    NodeId t = m.hi(n), e = m.lo(n);
    if (!m.isConstant(e)) records[e].nbchemins += paths;
    if (!m.isConstant(t)) records[t].nbchemins += paths;
    per_level[m.level(n)] += paths * clauses_below(t);
  }
  return per_level;
}

namespace {

template <class Score>
void per_variable(Manager& m, NodeId s, int nbv, std::vector<double>& score, Score f) {
  std::vector<double> c = compte_chemins_liste(m, s);
  for (int k = 0; k < nbv; k++) {
    double np = c[2 * k], nn = c[2 * k + 1];
    score[m.varAt(2 * k) / 2] = f(np, nn);
  }
}

}  // namespace

void liste_for_heuri_nbc(Manager& m, NodeId s, int nbv, std::vector<double>& score) {
  per_variable(m, s, nbv, score, [](double np, double nn) { return np * nn - np - nn; });
}

void liste_for_heuri_nbcBIS(Manager& m, NodeId s, int nbv, std::vector<double>& score) {
  per_variable(m, s, nbv, score, [](double np, double nn) { return np * nn; });
}

namespace {

std::pair<double, double> litt_below(Manager& m, NodeId n) {
  if (n == ddk::kZero) return {0, 0};
  if (n == ddk::kBase) return {0, 1};
  if (litt.has(n)) return litt[n];
  std::pair<double, double> t = litt_below(m, m.hi(n));
  std::pair<double, double> e = litt_below(m, m.lo(n));
  std::pair<double, double> r{t.first + e.first + t.second, t.second + e.second};
  litt.set(n, r);
  return r;
}

const Manager* litt_manager = nullptr;

std::pair<double, double> litt_counts(Manager& m, NodeId s) {
  if (&m != litt_manager) litt.forget();
  litt_manager = &m;
  litt.resume(m.nodeCapacity(), m.stats().freed);
  return litt_below(m, s);
}

double level_sum(Manager& m, NodeId n) {
  if (m.isConstant(n) || seen.has(n)) return 0;
  seen.set(n, 1);
  return m.level(n) + level_sum(m, m.hi(n)) + level_sum(m, m.lo(n));
}

}  // namespace


double compteLitt(Manager& m, NodeId s) { return litt_counts(m, s).first; }

double compteClauses(Manager& m, NodeId s) { return litt_counts(m, s).second; }

void oublie_comptes() { litt.forget(); }

double Poids_Level(Manager& m, NodeId s) {
  seen.begin(m.nodeCapacity());
  return level_sum(m, s);
}

}  // namespace vontra
