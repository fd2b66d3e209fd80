/*
 * Finds exclusive-or constraints by comparing what a clause diagram holds under the two literals
 * of a variable. rechercheEquivalences moves down the top else-chain and hands both then-children
 * to a recursive search, which records matches as trees in a shared pool; the forest is then
 * counted, written as a graph, and the run ends. The walks depend on levels growing towards the
 * terminals and on a variable's literals being diagram variables 2v and 2v + 1. The remaining
 * functions measure experiments on complements, negations and the widest variable, releasing large
 * intermediate diagrams early.
 */
#include "solver/equivalence.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "solver/divers.h"
#include "solver/global.h"
#include "solver/manip.h"
#include "solver/negation.h"
#include "zdd/Manager.h"
#include "zdd/Zdd.h"

namespace vontra {

namespace {

using List = std::vector<int>;  // trees, by their pool number

// Halving drops the sign: diagram variables 6 and 7 both give variable 3.
bool same_variable(const ddk::Manager& m, NodeId p, NodeId q) { return m.var(p) / 2 == m.var(q) / 2; }

// Advances the shallower of p and q along its else-chain until `stop` holds
// (true) or a constant is met (false).
template <class Stop>
bool walk(const ddk::Manager& m, NodeId& p, NodeId& q, Stop stop) {
  // Levels strictly grow along an else-chain, so the node nearer the root cannot occur further
  // down the other chain and may be passed. On equal levels q moves, which loses nothing since
  // stop has just refused the pair. A terminal shared by both chains is no match, as the loop ends
  // first.
  while (!m.isConstant(p) && !m.isConstant(q)) {
    if (stop(p, q)) return true;
    if (m.level(p) >= m.level(q))
      q = m.lo(q);
    else
      p = m.lo(p);
  }
  return false;
}

// A node of the forest. Sons are pool numbers rather than pointers, because the pool may move its
// elements when it grows; no sons means a leaf.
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
  // Sons are added before their parent, so their numbers are smaller and the recursive walks over
  // the forest end.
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
  bool same_variable(NodeId p, NodeId q) const { return m_.var(p) / 2 == m_.var(q) / 2; }
  // A positive literal's node whose else-child is its variable's negative literal.
  bool pivot(NodeId n) const {
    return m_.var(n) % 2 == 0 && !constant(m_.lo(n)) && m_.var(m_.lo(n)) == m_.var(n) + 1;
  }

  const ddk::Manager& m_;
  std::vector<EquTree> pool_;
};

// Returns either a terminal or a positive literal's node whose else-child is the same variable's
// negative literal, so callers may take lo and hi of that child. The parity test reads the level,
// which relies on positive literals standing at even levels.
NodeId Search::recherchePremier(NodeId n) const {
  while (!constant(n)) {
    if (m_.level(n) & 1) {
      n = m_.lo(n);
      continue;
    }
    NodeId e = m_.lo(n);
    if (constant(e) || same_variable(n, e)) return constant(e) ? e : n;
    n = m_.lo(e);
  }
  return n;
}

// p and q are the remainders under opposite choices of the literals above. Leaves are accepted at
// flag 0 only and each recursion flips the flag, so from the initial 1 a path gets 3, 5 or another
// odd number of nodes, root included.
List Search::rechercheEqui_bis(NodeId p, NodeId q, int flag) {
  List found;
  while (!constant(p) && !constant(q)) {
    // Moves p and q themselves to a common variable; after p steps on at the end of the loop, this
    // call lines q up again.
    if (!Equilibre(m_, p, q)) break;
    NodeId pt = m_.hi(p), qt = m_.hi(q);
    if (flag == 0 && m_.var(p) + 1 == m_.var(q) && pt == ddk::kBase && qt == ddk::kBase) {
      found.push_back(add(prop(p), {}));
      p = m_.lo(p);
      continue;
    }
    // P and Q must each hold both literals of the variable, the positive one
    // with the negative one as its else-child: otherwise the else-children
    // belong to other variables and the chain found is not in the set.
    NodeId pe = m_.lo(p), qe = m_.lo(q);
    if (same_variable(p, q) && pivot(p) && pivot(q) && !constant(pt) && !constant(qt) && !constant(m_.hi(pe)) &&
        !constant(m_.hi(qe))) {
      NodeId a, b;
      // The match is crossed: what follows +v in p must meet what follows -v in q, and the
      // reverse. For x y z, x -y -z, -x y -z, -x -y z, the pair under x gives a = {z} and b =
      // {-z}, which the next call accepts as a leaf.
      if (synchronise(m_, pt, m_.hi(qe), &a) && synchronise(m_, m_.hi(pe), qt, &b)) {
        List r = rechercheEqui_bis(a, b, flag == 0 ? 1 : 0);
        // A variable whose continuation reaches no leaf is left out of the forest.
        if (!r.empty()) found.push_back(add(prop(p), std::move(r)));
      }
    }
    p = m_.lo(p);
  }
  return found;
}

// Counts root-to-leaf paths: the empty son list of a leaf gives 1, and an inner node sums its
// sons.
int Search::compteForest(const List& l) const {
  if (l.empty()) return 1;
  int n = 0;
  for (int t : l) n += compteForest(pool_[t].sons);
  return n;
}

// Gives 2^(k-1) for a path of k nodes: the 0.5 under the leaf is doubled k times, so k = 3 yields
// 4.
double Search::dblCompteForest(const List& l) const {
  if (l.empty()) return 0.5;
  double n = 0;
  for (int t : l) n += 2 * dblCompteForest(pool_[t].sons);
  return n;
}

// A tree's number is its pool number.
void Search::printForest(std::FILE* out, const List& l, const std::vector<std::string>& names) const {
  // Numbering nodes by pool entry keeps two occurrences of one variable apart in the graph.
  for (int t : l) {
    const EquTree& e = pool_[t];
    std::fprintf(out, "  %d [label=\"%c%s\"];\n", t, e.negative ? '-' : '+', names[e.var].c_str());
    for (int s : e.sons) std::fprintf(out, "  %d -> %d;\n", t, s);
    printForest(out, e.sons, names);
  }
}

}  // namespace

int Equilibre(const ddk::Manager& m, NodeId& p, NodeId& q) {
  return walk(m, p, q, [&](NodeId a, NodeId b) { return same_variable(m, a, b); }) ? 1 : 0;
}

// p and q are copies here, so unlike Equilibre the caller's nodes stay where they were.
int synchronise(const ddk::Manager& m, NodeId p, NodeId q, NodeId* out) {
  if (!walk(m, p, q, [](NodeId a, NodeId b) { return a == b; })) return 0;
  *out = p;
  return 1;
}

int rechercheFin(const ddk::Manager& m, NodeId& p, NodeId& q) {
  while (!m.isConstant(p) && !m.isConstant(q)) {
    if (same_variable(m, p, q)) {
      if (m.var(p) == m.var(q) + 1 && m.hi(p) == ddk::kBase && m.hi(q) == ddk::kBase) return 1;
      p = m.lo(p);
    } else if (m.level(p) >= m.level(q)) {
      q = m.lo(q);
    } else {
      p = m.lo(p);
    }
  }
  return 0;
}

void rechercheEquivalences(Run& run, NodeId s) {
  const ddk::Manager& m = run.m();
  Search search(m);
  List forest;
  NodeId n = search.recherchePremier(s);
  while (!m.isConstant(n)) {
    // n has its negative literal as else-child, so t holds the clause remainders with the variable
    // and f those with its negation.
    NodeId t = m.hi(n), f = m.hi(m.lo(n));
    List r = search.rechercheEqui_bis(t, f, 1);
    if (!r.empty()) forest.push_back(search.add(search.prop(n), std::move(r)));
    // The leaf test wants the positive literal on the first side, so the other parity shows up
    // only with the sides swapped: x y -z, x -y z, -x y z, -x -y -z is found here and its root is
    // marked negative.
    r = search.rechercheEqui_bis(f, t, 1);
    if (!r.empty()) forest.push_back(search.add(search.prop(n), std::move(r), true));
    // Two else-steps pass both literals of the variable just handled.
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
    // fclose stands first in the condition so that the file is closed even after a write error.
    ok = std::fclose(out) == 0 && ok;
  }
  if (!ok) {
    std::fprintf(stderr, "Cannot write the file equivalence.dot.\n");
    terminate_run(1);
  }
  terminate_run(0);
}


namespace {

// format must take an int and then a double, in that order.
void print_size_count(const char* format, ddk::Manager& m, NodeId s) {
  std::printf(format, static_cast<int>(m.dagSize(s)), m.count(s));
  std::fflush(stdout);
}

// Marks the nodes of s in `seen` and counts each internal one under its variable.
void rempliTabLargeur_aux(const ddk::Manager& m, NodeId s, std::vector<char>& seen, std::vector<int>& counts) {
  // An explicit stack keeps deep diagrams off the call stack. A shared node may be pushed by
  // several parents, but seen lets it count once.
  std::vector<NodeId> todo{s};
  while (!todo.empty()) {
    NodeId n = todo.back();
    todo.pop_back();
    if (m.isConstant(n) || seen[n]) continue;
    seen[n] = 1;
    counts[m.var(n)]++;
    todo.push_back(m.lo(n));
    todo.push_back(m.hi(n));
  }
}

}  // namespace

void essai_extended(Run& run, NodeId s) {
  ddk::Manager& m = run.m();
  // All sets of diagram variables, then all but the empty one.
  Zdd u = run.own(m.universe(0));
  // Taking out the base removes the empty set, which as a clause would subsume all the others.
  Zdd c = run.own(m.minus(u.id(), m.base()));
  u = Zdd();
  std::printf("Calcul du compl\351ment... ");
  std::fflush(stdout);
  Zdd d = run.own(m.minus(c.id(), s));
  c = Zdd();
  Zdd t = run.own(recupere_tauto(m, d.id()));
  std::printf("Tautologies : %g...", m.count(t.id()));
  std::fflush(stdout);
  d = run.own(m.minus(d.id(), t.id()));
  t = Zdd();
  std::printf("Subsomptions... ");
  std::fflush(stdout);
  d = run.own(zdd_Nosub(m, d.id()));
  print_size_count("Ok. (%d noeuds %g clauses)\n", m, d.id());
  zddPrintMetaSomme(run, d.id());
  std::fflush(stdout);
  {
    // The inner scope frees this negation before the union is built.
    Zdd n = run.own(negate(m, d.id()));
    print_size_count(" negation du complement : %d noeuds %g clauses\n", m, n.id());
  }
  Zdd v = run.own(zdd_myunion(m, s, d.id()));
  print_size_count(" Union du complement : %d noeuds %g clauses\n", m, v.id());
  Zdd n = run.own(negate(m, v.id()));
  print_size_count(" negation de l'Union : %d noeuds %g clauses\n", m, n.id());
}

int rempliTabLargeur(const ddk::Manager& m, NodeId s, std::vector<int>& counts) {
  counts.assign(m.zddVarCount(), 0);
  std::vector<char> seen(m.nodeCapacity(), 0);
  rempliTabLargeur_aux(m, s, seen, counts);
  return 0;
}

int findLargeurMaxi(Run& run, NodeId s) {
  std::vector<int> counts;
  rempliTabLargeur(run.m(), s, counts);
  int best = -1, most = 0;
  for (std::size_t i = 0; i < counts.size(); i++)
    if (counts[i] > most) {
      most = counts[i];
      best = static_cast<int>(i);
    }
  if (best >= 0) {
    const std::string name = static_cast<std::size_t>(best) < run.nomNoeudZ.size() ? run.nomNoeudZ[best] : "";
    std::printf("Largeur maximale : %d de %s.\n", most, name.c_str());
    std::fflush(stdout);
  }
  return best;
}

int essai_simplifie(Run& run, NodeId s) {
  ddk::Manager& m = run.m();
  const int i = findLargeurMaxi(run, s);
  if (i < 0) return 0;
  Zdd a = run.own(m.subset1(s, static_cast<std::uint32_t>(i)));
  print_size_count("subset1 : %d noeuds et %g clauses\n", m, a.id());
  findLargeurMaxi(run, a.id());
  Zdd n = run.own(negate(m, a.id()));
  print_size_count("N\351gation : %d noeuds et %g clauses\n", m, n.id());
  return 0;
}

NodeId recupHaut_aux(ddk::Manager& m, NodeId node, std::uint32_t level, NodeId x, NodeId y) {
  if (m.isConstant(node)) return x;
  if (m.level(node) > level || x == ddk::kNull || y == ddk::kNull) return ddk::kNull;
  if (m.level(m.hi(node)) == level) {
    const std::uint32_t top = m.level(node);
    // Children must lie strictly deeper than their parent, or the new node would break the
    // variable order.
    if (m.level(x) <= top || m.level(y) <= top) return ddk::kNull;
    return m.getNode(m.var(node), y, x);
  }
  if (m.level(m.lo(node)) == level) return y;
  return ddk::kNull;
}

}  // namespace vontra
