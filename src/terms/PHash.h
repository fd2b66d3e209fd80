// A persistent hash map: a hash array mapped trie with shared, immutable nodes.
//
// Each level of the trie consumes 5 bits of the 64-bit key hash; a node holds a
// 32-bit occupancy bitmap and one entry per set bit (a binding or a child node).
// Keys whose hashes are equal in all 64 bits share a collision node. Adding or
// removing a binding copies only the path from the root to it (O(log32 n)); every
// older version stays valid and shares the rest. Adding to a map that is about to be
// dropped (an rvalue) changes in place the nodes that no other version shares.
// Iteration follows the hash bits, so it is deterministic when the hash is. Not
// thread-safe: sharing is judged by reference counts.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace tavrin {

// Hash is a callable `uint64_t(const K&)`; Eq a callable `bool(const K&, const K&)`.
template <class K, class V, class Hash, class Eq>
class PHash {
  struct Node;
  // Nodes are changed only while no other version refers to them.
  using Ptr = std::shared_ptr<Node>;
  struct Leaf {
    std::uint64_t hash;
    K key;
    V value;
  };
  using Entry = std::variant<Leaf, Ptr>;
  struct Node {
    std::uint32_t bitmap = 0;
    bool collision = false;  // every entry is a Leaf of one hash
    std::vector<Entry> entries;
  };

  static constexpr int bits = 5;
  static constexpr int hash_bits = 64;

 public:
  PHash() = default;
  PHash(const PHash&) = default;
  PHash& operator=(const PHash&) = default;
  PHash(PHash&& o) noexcept : root_(std::move(o.root_)), size_(std::exchange(o.size_, 0)) {}
  PHash& operator=(PHash&& o) noexcept {
    root_ = std::move(o.root_);
    size_ = std::exchange(o.size_, 0);
    return *this;
  }

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  // True when both maps are the same version.
  bool same(const PHash& o) const { return root_ == o.root_; }

  // The value bound to k, or nullptr.
  const V* find(const K& k) const {
    std::uint64_t h = Hash{}(k);
    const Node* n = root_.get();
    for (int shift = 0; n != nullptr; shift += bits) {
      if (n->collision) {
        for (const Entry& e : n->entries) {
          const Leaf& l = std::get<Leaf>(e);
          if (l.hash == h && Eq{}(l.key, k)) return &l.value;
        }
        return nullptr;
      }
      std::uint32_t bit = bit_of(h, shift);
      if ((n->bitmap & bit) == 0) return nullptr;
      const Entry& e = n->entries[pos_of(n->bitmap, bit)];
      if (const Leaf* l = std::get_if<Leaf>(&e)) return l->hash == h && Eq{}(l->key, k) ? &l->value : nullptr;
      n = std::get<Ptr>(e).get();
    }
    return nullptr;
  }
  bool mem(const K& k) const { return find(k) != nullptr; }

  // The map with k bound to v (replacing an earlier binding of k).
  PHash add(const K& k, const V& v) const& { return PHash(*this).add_here(k, v); }
  PHash add(const K& k, const V& v) && { return add_here(k, v); }

  // The map without a binding of k; the same version when k is unbound.
  PHash remove(const K& k) const {
    if (!root_) return *this;
    bool removed = false;
    Ptr r = erase(root_, 0, Hash{}(k), k, removed);
    if (!removed) return *this;
    return PHash(std::move(r), size_ - 1);
  }

  // Calls f(key, value) for each binding, in trie order.
  template <class F>
  void iter(F&& f) const {
    if (root_) walk(*root_, f);
  }

 private:
  PHash(Ptr r, std::size_t n) : root_(std::move(r)), size_(n) {}

  // This map with the binding, moved out.
  PHash add_here(const K& k, const V& v) {
    Leaf leaf{Hash{}(k), k, v};
    if (!root_) return PHash(single(leaf, 0), 1);
    bool added = false;
    insert(root_, 0, leaf, added);
    std::size_t n = std::exchange(size_, 0) + (added ? 1 : 0);
    return PHash(std::move(root_), n);
  }

  static std::uint32_t bit_of(std::uint64_t h, int shift) {
    return std::uint32_t{1} << ((h >> shift) & ((1u << bits) - 1));
  }
  static std::size_t pos_of(std::uint32_t bitmap, std::uint32_t bit) {
    std::uint32_t x = bitmap & (bit - 1);
#if defined(__x86_64__) && !defined(__POPCNT__)
    // Without the popcnt instruction the compiler calls a library routine; these few
    // inline operations count the bits at least as fast, on every x86-64.
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0f0f0f0fu;
    return static_cast<std::size_t>((x * 0x01010101u) >> 24);
#else
    return static_cast<std::size_t>(std::popcount(x));
#endif
  }

  static Ptr single(const Leaf& l, int shift) {
    auto n = std::make_shared<Node>();
    n->bitmap = bit_of(l.hash, shift);
    n->entries.emplace_back(l);
    return n;
  }

  static Ptr copy_of(const Node& n, std::size_t extra) {
    auto c = std::make_shared<Node>();
    c->bitmap = n.bitmap;
    c->collision = n.collision;
    c->entries.reserve(n.entries.size() + extra);
    c->entries.insert(c->entries.end(), n.entries.begin(), n.entries.end());
    return c;
  }

  // A node holding two leaves of different keys, split at shift and below.
  static Ptr pair(const Leaf& a, const Leaf& b, int shift) {
    auto n = std::make_shared<Node>();
    n->entries.reserve(2);
    if (shift >= hash_bits || a.hash == b.hash) {
      n->collision = true;
      n->entries.emplace_back(a);
      n->entries.emplace_back(b);
      return n;
    }
    std::uint32_t ba = bit_of(a.hash, shift);
    std::uint32_t bb = bit_of(b.hash, shift);
    n->bitmap = ba | bb;
    if (ba == bb) {
      n->entries.emplace_back(pair(a, b, shift + bits));
    } else if (ba < bb) {
      n->entries.emplace_back(a);
      n->entries.emplace_back(b);
    } else {
      n->entries.emplace_back(b);
      n->entries.emplace_back(a);
    }
    return n;
  }

  // Binds the leaf's key below n, first copying n when another version shares it;
  // the nodes below a copy are shared, so they are copied in turn on the way down.
  static void insert(Ptr& n, int shift, const Leaf& leaf, bool& added) {
    if (n.use_count() != 1) {
      // A copy that is about to take a new entry gets the room for it at once.
      const bool grows = n->collision || (n->bitmap & bit_of(leaf.hash, shift)) == 0;
      n = copy_of(*n, grows ? 1 : 0);
    }
    if (n->collision) {
      for (Entry& e : n->entries) {
        Leaf& l = std::get<Leaf>(e);
        if (Eq{}(l.key, leaf.key)) {
          l.value = leaf.value;
          return;
        }
      }
      added = true;
      n->entries.emplace_back(leaf);
      return;
    }
    std::uint32_t bit = bit_of(leaf.hash, shift);
    std::size_t pos = pos_of(n->bitmap, bit);
    if ((n->bitmap & bit) == 0) {
      added = true;
      n->bitmap |= bit;
      n->entries.insert(n->entries.begin() + static_cast<std::ptrdiff_t>(pos), Entry(leaf));
      return;
    }
    Entry& e = n->entries[pos];
    if (Leaf* l = std::get_if<Leaf>(&e)) {
      if (l->hash == leaf.hash && Eq{}(l->key, leaf.key)) {
        l->value = leaf.value;
      } else {
        added = true;
        e = pair(*l, leaf, shift + bits);
      }
      return;
    }
    insert(std::get<Ptr>(e), shift + bits, leaf, added);
  }

  // The node without k (nullptr when it becomes empty); n itself when k is absent.
  static Ptr erase(const Ptr& n, int shift, std::uint64_t h, const K& k, bool& removed) {
    std::size_t pos = 0;
    if (n->collision) {
      for (; pos < n->entries.size(); ++pos)
        if (Eq{}(std::get<Leaf>(n->entries[pos]).key, k)) break;
      if (pos == n->entries.size()) return n;
    } else {
      std::uint32_t bit = bit_of(h, shift);
      if ((n->bitmap & bit) == 0) return n;
      pos = pos_of(n->bitmap, bit);
      const Entry& e = n->entries[pos];
      if (const Leaf* l = std::get_if<Leaf>(&e)) {
        if (l->hash != h || !Eq{}(l->key, k)) return n;
      } else {
        Ptr sub = erase(std::get<Ptr>(e), shift + bits, h, k, removed);
        if (!removed) return n;
        if (sub) {
          auto c = std::make_shared<Node>(*n);
          c->entries[pos] = std::move(sub);
          return c;
        }
      }
      removed = true;
      if (n->entries.size() == 1) return nullptr;
      auto c = std::make_shared<Node>(*n);
      c->bitmap &= ~bit;
      c->entries.erase(c->entries.begin() + static_cast<std::ptrdiff_t>(pos));
      return c;
    }
    removed = true;
    if (n->entries.size() == 1) return nullptr;
    auto c = std::make_shared<Node>(*n);
    c->entries.erase(c->entries.begin() + static_cast<std::ptrdiff_t>(pos));
    return c;
  }

  template <class F>
  static void walk(const Node& n, F& f) {
    for (const Entry& e : n.entries) {
      if (const Leaf* l = std::get_if<Leaf>(&e)) {
        f(l->key, l->value);
      } else {
        walk(*std::get<Ptr>(e), f);
      }
    }
  }

  Ptr root_;
  std::size_t size_ = 0;
};

}  // namespace tavrin
