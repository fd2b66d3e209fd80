#include "solver/equivalence.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "solver/global.h"
#include "zdd/Manager.h"

namespace vontra {

namespace {

using List = std::vector<int>;  // trees, by their pool number

struct EquTree {
  int var;        // 0-based variable
  bool negative;  // a root found through the variable's negative literal
  List sons;
};

class Search {
 public:
  explicit Search(const ddk::Manager& m) : m_(m) {}

  NodeId recherchePremier(NodeId n) const;
  List rechercheEqui_bis(NodeId p, NodeId q, int flag);
  int add(int var, List sons, bool negative = false) {
    pool_.push_back({var, negative, std::move(sons)});
    return static_cast<int>(pool_.size()) - 1;
  }
  int compteForest(const List& l) const;
  double dblCompteForest(const List& l) const;
  void printForest(std::FILE* out, const List& l, const std::vector<std::string>& names) const;
  int prop(NodeId n) const { return static_cast<int>(m_.var(n) / 2); }

 private:
  bool constant(NodeId n) const { return m_.isConstant(n); }
  std::uint32_t level(NodeId n) const { return m_.levelOf(m_.var(n)); }
  bool same_variable(NodeId p, NodeId q) const { return m_.var(p) / 2 == m_.var(q) / 2; }
  // Advances the shallower of p and q along its else-chain until `stop`.
  template <class Stop>
  bool walk(NodeId& p, NodeId& q, Stop stop) const {
    while (!constant(p) && !constant(q)) {
      if (stop(p, q)) return true;
      if (level(p) >= level(q))
        q = m_.lo(q);
      else
        p = m_.lo(p);
    }
    return false;
  }
  bool Equilibre(NodeId& p, NodeId& q) const {
    return walk(p, q, [&](NodeId a, NodeId b) { return same_variable(a, b); });
  }
  bool synchronise(NodeId p, NodeId q, NodeId* out) const {
    if (!walk(p, q, [](NodeId a, NodeId b) { return a == b; })) return false;
    *out = p;
    return true;
  }

  const ddk::Manager& m_;
  std::vector<EquTree> pool_;
};

NodeId Search::recherchePremier(NodeId n) const {
  while (!constant(n)) {
    if (level(n) & 1) {
      n = m_.lo(n);
      continue;
    }
    NodeId e = m_.lo(n);
    if (constant(e) || same_variable(n, e)) return constant(e) ? e : n;
    n = m_.lo(e);
  }
  return n;
}

List Search::rechercheEqui_bis(NodeId p, NodeId q, int flag) {
  List found;
  while (!constant(p) && !constant(q)) {
    if (!Equilibre(p, q)) break;
    NodeId pt = m_.hi(p), qt = m_.hi(q);
    if (flag == 0 && m_.var(p) + 1 == m_.var(q) && pt == ddk::kBase && qt == ddk::kBase) {
      found.push_back(add(prop(p), {}));
      p = m_.lo(p);
      continue;
    }
    NodeId pe = m_.lo(p), qe = m_.lo(q);
    if (same_variable(p, q) && !constant(pe) && !constant(qe) && !constant(pt) && !constant(qt) &&
        !constant(m_.hi(pe)) && !constant(m_.hi(qe))) {
      NodeId a, b;
      if (synchronise(pt, m_.hi(qe), &a) && synchronise(m_.hi(pe), qt, &b)) {
        List r = rechercheEqui_bis(a, b, flag == 0 ? 1 : 0);
        if (!r.empty()) found.push_back(add(prop(p), std::move(r)));
      }
    }
    p = m_.lo(p);
  }
  return found;
}

int Search::compteForest(const List& l) const {
  if (l.empty()) return 1;
  int n = 0;
  for (int t : l) n += compteForest(pool_[t].sons);
  return n;
}

double Search::dblCompteForest(const List& l) const {
  if (l.empty()) return 0.5;
  double n = 0;
  for (int t : l) n += 2 * dblCompteForest(pool_[t].sons);
  return n;
}

// A tree's number is its pool number.
void Search::printForest(std::FILE* out, const List& l, const std::vector<std::string>& names) const {
  for (int t : l) {
    const EquTree& e = pool_[t];
    std::fprintf(out, "  %d [label=\"%c%s\"];\n", t, e.negative ? '-' : '+', names[e.var].c_str());
    for (int s : e.sons) std::fprintf(out, "  %d -> %d;\n", t, s);
    printForest(out, e.sons, names);
  }
}

}  // namespace

void rechercheEquivalences(Run& run, NodeId s) {
  const ddk::Manager& m = run.m();
  Search search(m);
  List forest;
  NodeId n = search.recherchePremier(s);
  while (!m.isConstant(n)) {
    NodeId t = m.hi(n), f = m.hi(m.lo(n));
    List r = search.rechercheEqui_bis(t, f, 1);
    if (!r.empty()) forest.push_back(search.add(search.prop(n), std::move(r)));
    r = search.rechercheEqui_bis(f, t, 1);
    if (!r.empty()) forest.push_back(search.add(search.prop(n), std::move(r), true));
    n = search.recherchePremier(m.lo(m.lo(n)));
  }
  std::printf("Trouv\351s : %d Equivalency clauses (%g CNF clauses)\n", search.compteForest(forest),
              search.dblCompteForest(forest));
  std::fflush(stdout);
  std::FILE* out = std::fopen("equivalence.dot", "w");
  bool ok = out != nullptr;
  if (ok) {
    std::fprintf(out, "digraph equ{\n");
    search.printForest(out, forest, run.nomvars);
    std::fprintf(out, "}\n");
    ok = std::ferror(out) == 0;
    ok = std::fclose(out) == 0 && ok;
  }
  if (!ok) {
    std::fprintf(stderr, "Cannot write the file equivalence.dot.\n");
    terminate_run(1);
  }
  terminate_run(0);
}

}  // namespace vontra
