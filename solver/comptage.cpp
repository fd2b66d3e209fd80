#include "solver/comptage.h"

#include <algorithm>

#include "solver/state.h"

namespace vontra {

namespace {

using Record = Comptes::Record;

double clauses_below(const NodeMemo<Record>& records, NodeId n) {
  return n == ddk::kBase ? 1 : n == ddk::kZero ? 0 : records[n].nbclauses;
}

// Depth first, else child before then child; `order` receives the nodes in
// post-order, so that its reverse puts every parent before its children.
struct Collector {
  Manager& m;
  NodeMemo<Record>& records;
  std::vector<NodeId>& order;

  void collect(NodeId n) {
    if (m.isConstant(n) || records.has(n)) return;
    collect(m.lo(n));
    collect(m.hi(n));
    records.set(n, {clauses_below(records, m.lo(n)) + clauses_below(records, m.hi(n)), 0});
    order.push_back(n);
  }
};

}  // namespace

std::vector<double> compte_chemins_liste(Run& run, NodeId s) {
  Manager& m = run.m();
  NodeMemo<Record>& records = run.comptes.records;
  std::vector<double> per_level(m.zddVarCount(), 0);
  if (m.isConstant(s)) return per_level;
  records.begin(m.nodeCapacity());
  std::vector<NodeId>& order = run.comptes.order;
  order.clear();
  Collector{m, records, order}.collect(s);
  records[s].nbchemins = 1;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    NodeId n = *it;
    double paths = records[n].nbchemins;
    NodeId t = m.hi(n), e = m.lo(n);
    if (!m.isConstant(e)) records[e].nbchemins += paths;
    if (!m.isConstant(t)) records[t].nbchemins += paths;
    per_level[m.level(n)] += paths * clauses_below(records, t);
  }
  return per_level;
}

namespace {

template <class Score>
void per_variable(Run& run, NodeId s, int nbv, std::vector<double>& score, Score f) {
  std::vector<double> c = compte_chemins_liste(run, s);
  for (int k = 0; k < nbv; k++) {
    double np = c[2 * k], nn = c[2 * k + 1];
    score[run.m().varAt(2 * k) / 2] = f(np, nn);
  }
}

}  // namespace

void liste_for_heuri_nbc(Run& run, NodeId s, int nbv, std::vector<double>& score) {
  per_variable(run, s, nbv, score, [](double np, double nn) { return np * nn - np - nn; });
}

void liste_for_heuri_nbcBIS(Run& run, NodeId s, int nbv, std::vector<double>& score) {
  per_variable(run, s, nbv, score, [](double np, double nn) { return np * nn; });
}

namespace {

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
  if (&m != run.comptes.litt_manager) run.comptes.litt.forget();
  run.comptes.litt_manager = &m;
  run.comptes.litt.resume(m.nodeCapacity(), m.stats().freed);
  return litt_below(m, run.comptes.litt, s);
}

double level_sum(Manager& m, NodeMemo<char>& seen, NodeId n) {
  if (m.isConstant(n) || seen.has(n)) return 0;
  seen.set(n, 1);
  return m.level(n) + level_sum(m, seen, m.hi(n)) + level_sum(m, seen, m.lo(n));
}

}  // namespace

double compteLitt(Run& run, NodeId s) { return litt_counts(run, s).first; }

double compteClauses(Run& run, NodeId s) { return litt_counts(run, s).second; }

void oublie_comptes(Run& run) { run.comptes.litt.forget(); }

double Poids_Level(Run& run, NodeId s) {
  run.comptes.seen.begin(run.m().nodeCapacity());
  return level_sum(run.m(), run.comptes.seen, s);
}

}  // namespace vontra
