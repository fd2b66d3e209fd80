// Proposing a small closed sub-diagram of a clause set, and replacing every
// occurrence of a node by another diagram (the loop's double-negation
// experiment replaces a proposed node by its double negation, which is an
// equivalent set of prime implicates).
//
// The search walks the levels bottom-up and gathers the processed nodes into
// groups connected through their child arcs. When a node joins the groups of
// its two children, their members are examined deepest first: a member whose
// internal children are closed and whose fathers have all been processed
// closes, and the largest member seen (under the size limit, terminals
// counted) is proposed, even one with fathers left unprocessed.
#pragma once

#include <limits>
#include <vector>

#include "zdd/Manager.h"

namespace vontra {

using ddk::Manager;
using ddk::NodeId;

// A record's child: the index of its record, or a terminal.
inline constexpr int kSubGZero = -1;
inline constexpr int kSubGOne = -2;

// One record per internal node of the searched diagram.
struct SubGList {
  NodeId node;     // not referenced
  int id;          // its group
  int nbFatUnexp;  // arcs in from nodes not processed yet; -1 once closed
  int nbNodes;     // nodes of its sub-diagram, terminals included (at most the lists' bound)
  int E, T;        // the children's records, or kSubGZero / kSubGOne
  int next;        // the next record of its level, -1 at the end
};

// The records and, per level, the head of its list (records are pushed at the
// head as the depth-first walk meets them).
struct SubGGraph {
  std::vector<SubGList> records;
  std::vector<int> heads;
};

// Sub-diagrams of fewer nodes than this are proposed.
inline constexpr int kSubGMaxNodes = 100;

// The level lists of zdd; every record's nbFatUnexp counts the arcs into its
// node (an arc pair with T = E twice). Sizes stop at size_bound.
SubGGraph zdd_ToSubGList(Manager& m, NodeId zdd, int nbv, int size_bound = std::numeric_limits<int>::max());
// The search over the lists (which it rewrites): the proposed node, or the
// zero terminal. Lists whose sizes stop at a bound serve any limit up to it.
NodeId findSubG(Manager& m, SubGGraph& graph, int nbMaxNodes);
// The proposed node of zdd (not referenced, a node of zdd), or the zero
// terminal when none qualifies.
NodeId zdd_TryFindSubG(Manager& m, NodeId zdd, int nbv);
// p with every occurrence of the node q replaced by r (unreferenced), or kNull
// when memory ran out. r's top must not lie above q's (std::invalid_argument
// otherwise), so that every rebuilt node keeps its variable above its
// children.
NodeId zdd_ReplaceSubDag(Manager& m, NodeId p, NodeId q, NodeId r);

}  // namespace vontra
