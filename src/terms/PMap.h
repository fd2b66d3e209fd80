// A persistent ordered map: a path-copying AVL tree with shared, immutable nodes.
//
// Adding a binding copies only the path from the root to it (O(log n)); every older
// version stays valid and shares the rest. An operation that changes nothing returns
// the very same root, which `same` detects. Iteration is in increasing key order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tavrin {

// Less is a strict weak order on K (a callable `bool(const K&, const K&)`).
template <class K, class V, class Less>
class PMap {
  struct Node;
  using Ptr = std::shared_ptr<const Node>;
  struct Node {
    K key;
    V value;
    Ptr left;
    Ptr right;
    int height;
    size_t size;
  };

 public:
  PMap() = default;

  bool empty() const { return root_ == nullptr; }
  size_t size() const { return size_of(root_); }
  // True when both maps are the same version (the same root).
  bool same(const PMap& o) const { return root_ == o.root_; }

  // The value bound to k, or nullptr.
  const V* find(const K& k) const {
    const Node* n = root_.get();
    Less less;
    while (n != nullptr) {
      if (less(k, n->key)) {
        n = n->left.get();
      } else if (less(n->key, k)) {
        n = n->right.get();
      } else {
        return &n->value;
      }
    }
    return nullptr;
  }
  bool mem(const K& k) const { return find(k) != nullptr; }

  // The map with k bound to v (replacing an earlier binding of k).
  PMap add(const K& k, const V& v) const { return PMap(insert(root_, k, v)); }

  // The map of bindings given in strictly increasing key order, built balanced in
  // one node per binding (adding them one by one copies a path each time).
  static PMap of_sorted(const std::vector<std::pair<K, V>>& l) { return PMap(build(l, 0, l.size())); }

  // Calls f(key, value) for each binding in increasing key order.
  template <class F>
  void iter(F&& f) const {
    walk<false>(root_.get(), f);
  }

  // Calls f(key, value) for each binding in decreasing key order.
  template <class F>
  void iter_rev(F&& f) const {
    walk<true>(root_.get(), f);
  }

 private:
  explicit PMap(Ptr r) : root_(std::move(r)) {}

  static int height_of(const Ptr& n) { return n ? n->height : 0; }
  static size_t size_of(const Ptr& n) { return n ? n->size : 0; }

  static Ptr node(const K& k, const V& v, Ptr l, Ptr r) {
    int h = std::max(height_of(l), height_of(r)) + 1;
    size_t s = size_of(l) + size_of(r) + 1;
    return std::make_shared<const Node>(Node{k, v, std::move(l), std::move(r), h, s});
  }

  // Rebalances a node whose subtrees differ in height by at most 2.
  static Ptr balance(const K& k, const V& v, Ptr l, Ptr r) {
    int hl = height_of(l);
    int hr = height_of(r);
    if (hl > hr + 1) {
      if (height_of(l->left) >= height_of(l->right))
        return node(l->key, l->value, l->left, node(k, v, l->right, std::move(r)));
      const Node& lr = *l->right;
      return node(lr.key, lr.value, node(l->key, l->value, l->left, lr.left),
                  node(k, v, lr.right, std::move(r)));
    }
    if (hr > hl + 1) {
      if (height_of(r->right) >= height_of(r->left))
        return node(r->key, r->value, node(k, v, std::move(l), r->left), r->right);
      const Node& rl = *r->left;
      return node(rl.key, rl.value, node(k, v, std::move(l), rl.left),
                  node(r->key, r->value, rl.right, r->right));
    }
    return node(k, v, std::move(l), std::move(r));
  }

  // The bindings l[lo, hi) as a tree whose subtrees differ in size by at most one,
  // hence in height by at most one; recursion as deep as that tree.
  static Ptr build(const std::vector<std::pair<K, V>>& l, size_t lo, size_t hi) {
    if (lo == hi) return nullptr;
    const size_t mid = lo + (hi - lo) / 2;
    Ptr left = build(l, lo, mid);
    Ptr right = build(l, mid + 1, hi);
    return node(l[mid].first, l[mid].second, std::move(left), std::move(right));
  }

  static Ptr insert(const Ptr& n, const K& k, const V& v) {
    if (!n) return node(k, v, nullptr, nullptr);
    Less less;
    if (less(k, n->key)) return balance(n->key, n->value, insert(n->left, k, v), n->right);
    if (less(n->key, k)) return balance(n->key, n->value, n->left, insert(n->right, k, v));
    return node(k, v, n->left, n->right);
  }

  // In-order walk, right to left when Rev; recursion only as deep as the tree.
  template <bool Rev, class F>
  static void walk(const Node* n, F& f) {
    while (n != nullptr) {
      walk<Rev>(Rev ? n->right.get() : n->left.get(), f);
      f(n->key, n->value);
      n = Rev ? n->left.get() : n->right.get();
    }
  }

  Ptr root_;
};

}  // namespace tavrin
