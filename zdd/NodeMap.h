#pragma once
// Side table keyed by node id (temporary numbers, marks, per-node data),
// so that walkers never touch the unique-table links. Dense: one slot per id.

#include <cstdint>
#include <vector>

#include "zdd/ComputedTable.h"

namespace ddk {

template <class T>
class NodeMap {
 public:
  NodeMap() = default;
  explicit NodeMap(std::size_t capacity) : vals_(capacity), has_(capacity, 0) {}

  bool contains(NodeId n) const { return n < has_.size() && has_[n]; }
  // The value of n, or nullptr when absent.
  const T* find(NodeId n) const { return contains(n) ? &vals_[n] : nullptr; }
  T* find(NodeId n) { return contains(n) ? &vals_[n] : nullptr; }
  void set(NodeId n, T v) {
    if (n >= has_.size()) {
      vals_.resize(n + 1 + n / 2);
      has_.resize(vals_.size(), 0);
    }
    if (!has_[n]) ++size_;
    has_[n] = 1;
    vals_[n] = std::move(v);
  }
  void erase(NodeId n) {
    if (contains(n)) {
      has_[n] = 0;
      --size_;
    }
  }
  std::size_t size() const { return size_; }
  void clear() {
    std::fill(has_.begin(), has_.end(), 0);
    size_ = 0;
  }

 private:
  std::vector<T> vals_;
  std::vector<std::uint8_t> has_;
  std::size_t size_ = 0;
};

}  // namespace ddk
