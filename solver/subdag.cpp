/*
 * Searches a ZDD for a small closed sub-diagram, and rebuilds a ZDD with one node exchanged for
 * another. ListBuilder turns the diagram into indexed records chained by level, with sizes from
 * BoundedSize. Search then steps the records from the deepest level up, so that children have a
 * group before their father is placed, and uses up the arc counts as it goes. Replacer needs none
 * of these lists: it recurses on the manager's nodes and keeps its results in the manager's cache.
 */
#include "solver/subdag.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "zdd/NodeMap.h"
#include "zdd/Zdd.h"

namespace vontra {

namespace {

// Node counts of sub-diagrams, terminals included, that stop at a bound: the
// search only compares them with its limit, and an exact count per node
// would make the lists quadratic in the diagram size.
class BoundedSize {
 public:
  BoundedSize(const Manager& m, int bound) : m_(m), bound_(bound), stamp_(m.nodeCapacity(), 0) {}

  // A node is visited when its stamp equals the current epoch, so a new count needs no clearing.
  // Only when the 32-bit epoch wraps to 0 are the stamps wiped, since old ones could match again.
  // With bound 100 a larger diagram yields exactly 100; a node over both terminals yields 3.
  int operator()(NodeId n) {
    if (++epoch_ == 0) {
      std::fill(stamp_.begin(), stamp_.end(), 0);
      epoch_ = 1;
    }
    int count = 0;
    todo_.assign(1, n);
    while (!todo_.empty() && count < bound_) {
      const NodeId x = todo_.back();
      todo_.pop_back();
      if (stamp_[x] == epoch_) continue;
      stamp_[x] = epoch_;
      count++;
      if (!m_.isConstant(x)) {
        todo_.push_back(m_.lo(x));
        todo_.push_back(m_.hi(x));
      }
    }
    return count;
  }

 private:
  const Manager& m_;
  int bound_;
  std::vector<std::uint32_t> stamp_;
  std::uint32_t epoch_ = 0;
  std::vector<NodeId> todo_;
};

struct ListBuilder {
  Manager& m;
  SubGGraph& graph;
  ddk::NodeMap<int> made;
  BoundedSize size;

  // Counts the arc on every call, also when record() finds the node already made: a node whose two
  // arcs meet in one child adds 2 to it. Terminals become negative indices and carry no count.
  int child(NodeId c) {
    if (m.isConstant(c)) return c == ddk::kBase ? kSubGOne : kSubGZero;
    const int r = record(c);
    graph.records[r].nbFatUnexp++;
    return r;
  }

  int record(NodeId n) {
    if (const int* known = made.find(n)) return *known;
    const int at = static_cast<int>(graph.records.size());
    int& head = graph.heads[m.level(n)];
    // The record goes in before its children's, so E and T hold placeholders until the recursion
    // returns, and its place is remembered as the index `at`.
    graph.records.push_back({n, 0, 0, size(n), kSubGZero, kSubGZero, head});
    head = at;
    const int e = child(m.lo(n));
    graph.records[at].E = e;
    const int t = child(m.hi(n));
    graph.records[at].T = t;
    made.set(n, at);
    return at;
  }
};

// The groups of one search: each record's member cell is its own index; a
// group's member list runs from its deepest member to its shallowest.
class Search {
 public:
  Search(Manager& m, SubGGraph& graph, int max_nodes)
      : m_(m), g_(graph), max_(max_nodes), next_(graph.records.size(), -1) {
    groups_.reserve(graph.records.size());
  }

  NodeId run() {
    for (std::size_t level = g_.heads.size(); level-- > 0;) {
      for (int r = g_.heads[level]; r >= 0; r = g_.records[r].next) step(r);
    }
    return best_ < 0 ? ddk::kZero : g_.records[best_].node;
  }

 private:
  struct Members {
    int first, last;
  };

  SubGList& rec(int r) { return g_.records[r]; }

  // Takes off the arcs that ListBuilder counted for r, then places r: alone above two terminals,
  // at the end of the one group its internal children share, or on top of a merge of two groups.
  // Only the merge examines members.
  void step(int r) {
    const int e = rec(r).E, t = rec(r).T;
    if (e < 0 && t < 0) {
      open_group(r);
    } else if (e < 0) {
      rec(t).nbFatUnexp--;
      join(rec(t).id, r);
    } else if (t < 0) {
      rec(e).nbFatUnexp--;
      join(rec(e).id, r);
    } else {
      rec(t).nbFatUnexp--;
      rec(e).nbFatUnexp--;
      if (rec(t).id == rec(e).id) {
        join(rec(t).id, r);
      } else {
        const int a = rec(t).id, b = rec(e).id;
        mergeUpdateSearchSubG(r, a, b, open_group(r));
      }
    }
  }

  int open_group(int r) {
    const int g = static_cast<int>(groups_.size());
    groups_.push_back({r, r});
    next_[r] = -1;
    rec(r).id = g;
    return g;
  }

  void join(int g, int r) {
    next_[groups_[g].last] = r;
    groups_[g].last = r;
    next_[r] = -1;
    rec(r).id = g;
  }

  // The members of a (the then-child's group) and b (the else-child's), merged
  // deepest first, examined and moved into g, then top after them.
  void mergeUpdateSearchSubG(int top, int a, int b, int g) {
    int x = groups_[a].first, y = groups_[b].first, last = -1, first = -1;
    while (x >= 0 || y >= 0) {
      int taken;
      // Records join in level order, so both lists are already sorted: levels 9, 6 and 8, 6 merge
      // to 9, 8, 6, 6, the else side first on a tie. Children are thus examined before their
      // fathers, as comparesubG needs.
      if (x >= 0 && (y < 0 || m_.level(rec(x).node) > m_.level(rec(y).node))) {
        taken = x;
        x = next_[x];
      } else {
        taken = y;
        y = next_[y];
      }
      comparesubG(taken);
      rec(taken).id = g;
      if (last < 0) {
        first = taken;
      } else {
        // The cursor has already moved past `taken`, so overwriting its link loses no member.
        next_[last] = taken;
      }
      last = taken;
    }
    next_[last] = top;
    next_[top] = -1;
    groups_[g] = {first, top};
  }

  bool closed(int r) { return r >= 0 && rec(r).nbFatUnexp == -1; }

  // A member at or over the limit stays open, and so do its ancestors, which are no smaller. Each
  // arc is taken off once, so counting down ends at 0 and -1 can only mean closed. On equal sizes
  // the first one found stays the best.
  void comparesubG(int r) {
    SubGList& g = rec(r);
    if (g.nbNodes >= max_) return;
    if (closed(r) && g.nbNodes > best_size_) {
      best_ = r;
      best_size_ = g.nbNodes;
      return;
    }
    if ((g.E >= 0 && !closed(g.E)) || (g.T >= 0 && !closed(g.T))) return;
    if (g.nbFatUnexp == 0) g.nbFatUnexp = -1;
    if (g.nbNodes > best_size_) {
      best_ = r;
      best_size_ = g.nbNodes;
    }
  }

  Manager& m_;
  SubGGraph& g_;
  int max_;
  std::vector<int> next_;
  std::vector<Members> groups_;
  int best_ = -1;
  int best_size_ = 0;
};

class Replacer {
 public:
  Replacer(Manager& m, NodeId q, NodeId r) : m_(m), q_(q), r_(r), tag_(m.registerTag("vontra.replacesubdag")) {}

  // The test against q must precede the level cut, which would otherwise return q itself
  // unchanged. The cache key holds q and r too, so results of different replacements don't mix. A
  // kNull from either half or from getNode unwinds the recursion, and that result is not cached.
  NodeId run(NodeId p) {
    if (p == ddk::kZero) return ddk::kZero;
    if (q_ == ddk::kZero) return p;
    if (p == q_) return r_;
    NodeId res;
    if (m_.cache().lookup3(tag_, p, q_, r_, res)) return res;
    // Below q's top nothing can be q.
    if (m_.level(p) >= m_.level(q_)) return p;
    ddk::Hold e(m_), t(m_), out(m_);
    if (!e.set(m_.lo(p) == q_ ? r_ : run(m_.lo(p)))) return ddk::kNull;
    if (!t.set(m_.hi(p) == q_ ? r_ : run(m_.hi(p)))) return ddk::kNull;
    if (!out.set(m_.getNode(m_.var(p), t.get(), e.get()))) return ddk::kNull;
    t.reset();
    e.reset();
    m_.cache().insert3(tag_, p, q_, r_, out.get());
    return out.dropNoFree();
  }

 private:
  Manager& m_;
  NodeId q_, r_;
  ddk::Tag tag_;
};

}  // namespace

SubGGraph zdd_ToSubGList(Manager& m, NodeId zdd, int nbv, int size_bound) {
  SubGGraph graph;
  // One head per level, whichever of the two counts is larger; a negative nbv counts as 0. A
  // constant diagram leaves all heads at -1, and the search then returns the zero terminal.
  graph.heads.assign(std::max<std::size_t>(2 * static_cast<std::size_t>(std::max(nbv, 0)), m.zddVarCount()), -1);
  if (m.isConstant(zdd)) return graph;
  graph.records.reserve(m.dagSize(zdd));
  ListBuilder{m, graph, ddk::NodeMap<int>(m.nodeCapacity()), BoundedSize(m, std::max(size_bound, 1))}.record(zdd);
  return graph;
}

NodeId findSubG(Manager& m, SubGGraph& graph, int nbMaxNodes) { return Search(m, graph, nbMaxNodes).run(); }

NodeId zdd_TryFindSubG(Manager& m, NodeId zdd, int nbv) {
  SubGGraph graph = zdd_ToSubGList(m, zdd, nbv, kSubGMaxNodes);
  return findSubG(m, graph, kSubGMaxNodes);
}

NodeId zdd_ReplaceSubDag(Manager& m, NodeId p, NodeId q, NodeId r) {
  // Levels grow downwards: with q at level 5, an r at 5 or 7 passes and one at 4 is refused.
  if (q != ddk::kZero && r != ddk::kNull && m.level(r) < m.level(q))
    throw std::invalid_argument("zdd_ReplaceSubDag: the replacement's top lies above the replaced node's");
  Replacer rep(m, q, r);
  return m.retryWhileReordered([&] { return rep.run(p); });
}

}  // namespace vontra
