#pragma once
// Size, member count and total member size of one tracked diagram, kept up
// to date as the tracked root moves. Each node carries the number of edges
// from tracked nodes to it (plus one for the root), so moving the root from
// S to S' touches only the nodes that enter or leave the tracked set.
//
// The counter holds a reference on its root: tracked nodes stay alive, so a
// collection never frees one and a freed id always has count zero. Level
// swaps rewrite nodes in place; after one the next query recounts from
// scratch.

#include <cstdint>
#include <utility>
#include <vector>

#include "zdd/Manager.h"

namespace ddk {

class ReachCounter {
 public:
  explicit ReachCounter(Manager& m) : m_(m) {}
  ~ReachCounter() { m_.release(root_); }
  ReachCounter(const ReachCounter&) = delete;
  ReachCounter& operator=(const ReachCounter&) = delete;

  // Makes r the tracked root (kNull tracks nothing).
  void track(NodeId r);
  NodeId root() const { return root_; }
  // Internal nodes reachable from the root: dagSize(root()).
  std::size_t size() {
    track(root_);
    return size_;
  }
  // Members of the root's family: count(root()).
  double members() {
    track(root_);
    return valueOf(root_).members;
  }
  // The sum of the members' sizes.
  double totalSize() {
    track(root_);
    return valueOf(root_).total;
  }

 private:
  struct Value {
    double members;
    double total;
  };
  Value valueOf(NodeId n) const {
    if (n == kBase) return {1, 0};
    if (!Manager::isInternal(n)) return {0, 0};
    return values_[n];
  }
  void enter(NodeId r);
  void leave(NodeId r);

  Manager& m_;
  NodeId root_ = kNull;
  std::size_t size_ = 0;
  std::uint64_t epoch_ = 0;
  std::vector<std::uint32_t> parents_;  // by node id
  std::vector<Value> values_;           // by node id, valid where parents_ > 0
  std::vector<std::pair<NodeId, bool>> stack_;
};

}  // namespace ddk
