// A stand-in for the host's NFunClausalTree, for the tests of ConsClauseFun: the
// clauses in insertion order, a clause found by ClauseFun::ordered_equal.
#include <algorithm>
#include <memory>

#include "constrained/host/NFunClausalTree.h"

struct NFunClausalTree::tree_rep {
  // Repeats are kept, so size counts a clause once for each time it was added.
  tavrin::ClauseFun::clauses clauses;
};

namespace NFunClausalTree {

namespace {
// The representation is const behind a shared pointer, so trees never change once made, and copies
// of a handle are cheap.
tree make(tavrin::ClauseFun::clauses cs) { return std::make_shared<const tree_rep>(tree_rep{std::move(cs)}); }
}  // namespace

tree empty() {
  static const tree e = make({});
  return e;
}

tree add(const clause& c, const tree& tr) {
  // Adding works on a copy of the list, so the tree passed in keeps its contents and older handles
  // stay valid.
  tavrin::ClauseFun::clauses cs = tr->clauses;
  cs.push_back(c);
  return make(std::move(cs));
}

bool mem(const clause& c, const tree& tr) {
  return std::any_of(tr->clauses.begin(), tr->clauses.end(),
                     [&](const clause& x) { return tavrin::ClauseFun::ordered_equal(x, c); });
}

tree remove(const clause& c, const tree& tr) { return make(tavrin::ClauseFun::lst_rm_clause(tr->clauses, c)); }

int size(const tree& tr) { return static_cast<int>(tr->clauses.size()); }

bool is_empty(const tree& tr) { return tr->clauses.empty(); }

tavrin::ClauseFun::clauses to_list(const tree& tr) { return tr->clauses; }

void iter(const std::function<void(const clause&)>& f, const tree& tr) {
  for (const clause& c : tr->clauses) f(c);
}

// Folds from the left in insertion order, so f sees the earliest clause first; an empty tree
// returns init.
int fold(const std::function<int(int, const clause&)>& f, const tree& tr, int init) {
  int acc = init;
  for (const clause& c : tr->clauses) acc = f(acc, c);
  return acc;
}

}  // namespace NFunClausalTree
