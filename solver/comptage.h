// One-pass counts over a clause diagram: clauses per literal and literal
// occurrences.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "zdd/Manager.h"

namespace vontra {

using ddk::Manager;
using ddk::NodeId;

// Per-node scratch values for one traversal, reset in O(1) by an epoch.
template <class T>
class NodeMemo {
 public:
  void begin(std::size_t capacity) {
    grow(capacity);
    next_epoch();
  }
  // Keeps the values of the previous traversals while `generation` stays the
  // same: for values that a node's family alone decides.
  void resume(std::size_t capacity, std::uint64_t generation) {
    grow(capacity);
    if (epoch_ == 0 || generation != generation_) next_epoch();
    generation_ = generation;
  }
  // The next resume starts afresh.
  void forget() { generation_ = ~std::uint64_t{0}; }
  bool has(NodeId n) const { return stamp_[n] == epoch_; }
  T& operator[](NodeId n) { return val_[n]; }
  const T& operator[](NodeId n) const { return val_[n]; }
  void set(NodeId n, const T& v) {
    stamp_[n] = epoch_;
    val_[n] = v;
  }

 private:
  void grow(std::size_t capacity) {
    if (stamp_.size() < capacity) {
      stamp_.resize(capacity, 0);
      val_.resize(capacity);
    }
  }
  void next_epoch() {
    if (++epoch_ == 0) {
      std::fill(stamp_.begin(), stamp_.end(), 0);
      epoch_ = 1;
    }
  }
  std::vector<std::uint32_t> stamp_;
  std::vector<T> val_;
  std::uint32_t epoch_ = 0;
  std::uint64_t generation_ = 0;
};

// The counts' working memory, one per run.
struct Comptes {
  struct Record {
    double nbclauses;  // clauses below the node
    double nbchemins;  // paths from the root to the node
  };
  NodeMemo<Record> records;
  // (literals, clauses) below a node: they depend on the node's family alone,
  // so they are kept from step to step until the manager frees a node (whose
  // id may then come back for another family).
  NodeMemo<std::pair<double, double>> litt;
  const Manager* litt_manager = nullptr;  // the manager whose nodes litt describes
  NodeMemo<char> seen;
  std::vector<NodeId> order;  // kept from call to call: no regrowth per step
};

struct Run;

// For every level, the number of clauses of s that hold that level's literal.
std::vector<double> compte_chemins_liste(Run& run, NodeId s);
// score[v] = n+ * n- - n+ - n- for every variable v, from the one-pass counts.
void liste_for_heuri_nbc(Run& run, NodeId s, int nbv, std::vector<double>& score);
// score[v] = n+ * n-.
void liste_for_heuri_nbcBIS(Run& run, NodeId s, int nbv, std::vector<double>& score);
// Literal occurrences over all clauses.
double compteLitt(Run& run, NodeId s);
// The number of clauses (as the manager counts them), from the same memo.
double compteClauses(Run& run, NodeId s);
// Forgets the kept counts: to be called when the run's manager is created.
void oublie_comptes(Run& run);
// Sum of the levels of the distinct nodes of s.
double Poids_Level(Run& run, NodeId s);

}  // namespace vontra
