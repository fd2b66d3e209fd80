/*
 * Moves the tracked root by edge counts: enter() descends where a count leaves zero, leave() where
 * one returns to zero. Both use stack_, empty between calls. After a level swap track() zeroes the
 * counts and only enters.
 */
#include "zdd/ReachCounter.h"

#include <algorithm>

namespace ddk {

void ReachCounter::track(NodeId r) {
  if (r == root_ && epoch_ == m_.swapEpoch()) return;
  // Taken before the release below, so nodes shared with the old root survive.
  m_.ref(r);
  const NodeId old = root_;
  if (parents_.size() < m_.nodeCapacity()) {
    parents_.resize(m_.nodeCapacity(), 0);
    values_.resize(m_.nodeCapacity());
  }
  if (epoch_ != m_.swapEpoch()) {
    std::fill(parents_.begin(), parents_.end(), 0);
    size_ = 0;
    epoch_ = m_.swapEpoch();
    enter(r);
  } else {
    // Entering first keeps the shared nodes' counts above zero.
    enter(r);
    leave(old);
  }
  root_ = r;
  m_.release(old);
}

// Post-order: a node's values are set once both children are in.
void ReachCounter::enter(NodeId r) {
  if (!Manager::isInternal(r)) return;
  stack_.push_back({r, false});
  while (!stack_.empty()) {
    auto& [n, expanded] = stack_.back();
    if (expanded) {
      const Value t = valueOf(m_.hi(n)), e = valueOf(m_.lo(n));
      // Each member through hi gains this node's variable, hence the extra t.members: both
      // children kBase give {2, 1}.
      values_[n] = {t.members + e.members, t.total + e.total + t.members};
      stack_.pop_back();
      continue;
    }
    if (!Manager::isInternal(n) || parents_[n]++ > 0) {
      stack_.pop_back();
      continue;
    }
    ++size_;
    expanded = true;
    // Read before pushing: push_back may reallocate stack_ and leave n dangling.
    const NodeId hi = m_.hi(n), lo = m_.lo(n);
    stack_.push_back({lo, false});
    stack_.push_back({hi, false});
  }
}

void ReachCounter::leave(NodeId r) {
  if (!Manager::isInternal(r)) return;
  stack_.push_back({r, false});
  while (!stack_.empty()) {
    const NodeId n = stack_.back().first;
    stack_.pop_back();
    if (!Manager::isInternal(n) || --parents_[n] > 0) continue;
    --size_;
    stack_.push_back({m_.hi(n), false});
    stack_.push_back({m_.lo(n), false});
  }
}

}  // namespace ddk
