// Bounded memo tables for functions of one or two keys.
//
// Each kind is a template over key operations: a struct `Ops` with
//   using t = Key;
//   static bool equal(const t&, const t&);
//   static int64_t hash(const t&);     // non-negative
// and the cached value type V. Every kind offers `create(size)`, `clear()`,
// `with_cache(f, x)` and `with_cache_rec(f, x)` (two-key kinds take x and y).
// A value is stored only after f has returned; an exception from f passes
// through with nothing stored.
//
//   Dummy, Dummy2          no memory: f runs every time
//   Linear, Linear2        `size` slots scanned in order, newest in slot 0
//   Replacing, Replacing2  direct-mapped: slot = hash mod size, a miss overwrites
//   LRU                    hash table of at most `size` entries, evicted in
//                          insertion order (a hit does not refresh an entry)
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "src/terms/Exn.h"

namespace tavrin::Cache {

// (65599 * h1 + h2) in wrapping 64-bit arithmetic, masked to the low 62 bits.
inline int64_t combine_hash(int64_t h1, int64_t h2) {
  uint64_t r = 65599u * static_cast<uint64_t>(h1) + static_cast<uint64_t>(h2);
  return static_cast<int64_t>(r & 0x3FFFFFFFFFFFFFFFull);
}

namespace detail {

// hash mod n for a direct-mapped table; n == 0 is the division-by-zero error.
inline size_t slot_of(int64_t h, size_t n) {
  if (n == 0) throw DivisionByZero();
  const int64_t m = static_cast<int64_t>(n);
  return static_cast<size_t>(((h % m) + m) % m);
}

inline size_t checked_size(int size) {
  if (size < 0) throw InvalidArgument("Cache.create: negative size");
  return static_cast<size_t>(size);
}

template <class E>
void clear_slots(std::vector<std::optional<E>>& slots) {
  for (auto& s : slots) s.reset();
}

// Moves every slot one place towards the end (dropping the last) and puts e first.
template <class E>
void push_front(std::vector<std::optional<E>>& slots, E e) {
  for (size_t i = slots.size() - 1; i > 0; --i) slots[i] = std::move(slots[i - 1]);
  slots[0].emplace(std::move(e));
}

// with_cache_rec for a one-key kind D: self(y) answers through D's with_cache.
template <class D, class Key, class V>
struct Rec1 {
  using Self = std::function<V(const Key&)>;
  template <class F>
  V with_cache_rec(F&& f, const Key& x) {
    D& c = static_cast<D&>(*this);
    Self self = [&](const Key& y) -> V { return c.with_cache([&](const Key& z) { return f(self, z); }, y); };
    return self(x);
  }
};

// The same for a two-key kind.
template <class D, class Key1, class Key2, class V>
struct Rec2 {
  using Self = std::function<V(const Key1&, const Key2&)>;
  template <class F>
  V with_cache_rec(F&& f, const Key1& x, const Key2& y) {
    D& c = static_cast<D&>(*this);
    Self self = [&](const Key1& a, const Key2& b) -> V {
      return c.with_cache([&](const Key1& u, const Key2& v) { return f(self, u, v); }, a, b);
    };
    return self(x, y);
  }
};

template <class Key1, class Key2, class V>
struct Entry2 {
  Key1 k1;
  Key2 k2;
  V v;
};

}  // namespace detail

template <class Ops, class V>
class Dummy : public detail::Rec1<Dummy<Ops, V>, typename Ops::t, V> {
 public:
  using Key = typename Ops::t;

  static Dummy create(int /*size*/) { return Dummy(); }
  void clear() {}
  template <class F>
  V with_cache(F&& f, const Key& x) {
    return f(x);
  }
};

template <class Ops1, class Ops2, class V>
class Dummy2 : public detail::Rec2<Dummy2<Ops1, Ops2, V>, typename Ops1::t, typename Ops2::t, V> {
 public:
  using Key1 = typename Ops1::t;
  using Key2 = typename Ops2::t;

  static Dummy2 create(int /*size*/) { return Dummy2(); }
  void clear() {}
  template <class F>
  V with_cache(F&& f, const Key1& x, const Key2& y) {
    return f(x, y);
  }
};

template <class Ops, class V>
class Linear : public detail::Rec1<Linear<Ops, V>, typename Ops::t, V> {
 public:
  using Key = typename Ops::t;

  static Linear create(int size) {
    TAVRIN_ASSERT(size >= 1);
    return Linear(static_cast<size_t>(size));
  }
  void clear() { detail::clear_slots(slots_); }
  template <class F>
  V with_cache(F&& f, const Key& x) {
    for (const auto& s : slots_)
      if (s && Ops::equal(x, s->first)) return s->second;
    V v = f(x);
    detail::push_front(slots_, std::pair<Key, V>(x, v));
    return v;
  }

 private:
  explicit Linear(size_t n) : slots_(n) {}
  std::vector<std::optional<std::pair<Key, V>>> slots_;
};

template <class Ops1, class Ops2, class V>
class Linear2 : public detail::Rec2<Linear2<Ops1, Ops2, V>, typename Ops1::t, typename Ops2::t, V> {
 public:
  using Key1 = typename Ops1::t;
  using Key2 = typename Ops2::t;

  static Linear2 create(int size) {
    TAVRIN_ASSERT(size >= 1);
    return Linear2(static_cast<size_t>(size));
  }
  void clear() { detail::clear_slots(slots_); }
  template <class F>
  V with_cache(F&& f, const Key1& x, const Key2& y) {
    for (const auto& s : slots_)
      if (s && Ops1::equal(x, s->k1) && Ops2::equal(y, s->k2)) return s->v;
    V v = f(x, y);
    detail::push_front(slots_, Entry{x, y, v});
    return v;
  }

 private:
  using Entry = detail::Entry2<Key1, Key2, V>;
  explicit Linear2(size_t n) : slots_(n) {}
  std::vector<std::optional<Entry>> slots_;
};

template <class Ops, class V>
class Replacing : public detail::Rec1<Replacing<Ops, V>, typename Ops::t, V> {
 public:
  using Key = typename Ops::t;

  static Replacing create(int size) { return Replacing(detail::checked_size(size)); }
  void clear() { detail::clear_slots(slots_); }
  template <class F>
  V with_cache(F&& f, const Key& x) {
    const size_t i = detail::slot_of(Ops::hash(x), slots_.size());
    if (slots_[i] && Ops::equal(x, slots_[i]->first)) return slots_[i]->second;
    V v = f(x);
    slots_[i].emplace(x, v);
    return v;
  }

 private:
  explicit Replacing(size_t n) : slots_(n) {}
  std::vector<std::optional<std::pair<Key, V>>> slots_;
};

template <class Ops1, class Ops2, class V>
class Replacing2 : public detail::Rec2<Replacing2<Ops1, Ops2, V>, typename Ops1::t, typename Ops2::t, V> {
 public:
  using Key1 = typename Ops1::t;
  using Key2 = typename Ops2::t;

  static Replacing2 create(int size) { return Replacing2(detail::checked_size(size)); }
  void clear() { detail::clear_slots(slots_); }
  template <class F>
  V with_cache(F&& f, const Key1& x, const Key2& y) {
    const size_t i = detail::slot_of(combine_hash(Ops1::hash(x), Ops2::hash(y)), slots_.size());
    auto& s = slots_[i];
    if (s && Ops1::equal(x, s->k1) && Ops2::equal(y, s->k2)) return s->v;
    V v = f(x, y);
    slots_[i].emplace(Entry{x, y, v});
    return v;
  }

 private:
  using Entry = detail::Entry2<Key1, Key2, V>;
  explicit Replacing2(size_t n) : slots_(n) {}
  std::vector<std::optional<Entry>> slots_;
};

template <class Ops, class V>
class LRU : public detail::Rec1<LRU<Ops, V>, typename Ops::t, V> {
 public:
  using Key = typename Ops::t;

  static LRU create(int size) {
    TAVRIN_ASSERT(size >= 1);
    return LRU(static_cast<size_t>(size));
  }
  void clear() {
    table_.clear();
    nodes_.resize(1);
    nodes_[0].next = nodes_[0].prev = 0;
  }
  template <class F>
  V with_cache(F&& f, const Key& x) {
    auto it = table_.find(x);
    if (it != table_.end()) return *nodes_[it->second].value;
    V v = f(x);
    size_t n;
    if (nodes_.size() - 1 == cap_) {
      n = nodes_[0].next;  // the oldest entry
      table_.erase(*nodes_[n].key);
      unlink(n);
      nodes_[n].key = x;
      nodes_[n].value = v;
    } else {
      n = nodes_.size();
      nodes_.push_back(Node{x, v, 0, 0});
    }
    link_last(n);
    table_.emplace(x, n);
    return v;
  }

 private:
  struct Hash {
    size_t operator()(const Key& k) const { return static_cast<size_t>(Ops::hash(k)); }
  };
  struct Eq {
    bool operator()(const Key& a, const Key& b) const { return Ops::equal(a, b); }
  };
  // Node 0 is the sentinel of the circular list; it holds no entry.
  struct Node {
    std::optional<Key> key;
    std::optional<V> value;
    size_t next, prev;
  };
  explicit LRU(size_t n) : table_(n), cap_(n) {
    nodes_.push_back(Node{std::nullopt, std::nullopt, 0, 0});
  }
  void unlink(size_t n) {
    nodes_[nodes_[n].prev].next = nodes_[n].next;
    nodes_[nodes_[n].next].prev = nodes_[n].prev;
  }
  void link_last(size_t n) {
    const size_t last = nodes_[0].prev;
    nodes_[n].prev = last;
    nodes_[n].next = 0;
    nodes_[last].next = n;
    nodes_[0].prev = n;
  }
  std::unordered_map<Key, size_t, Hash, Eq> table_;
  std::vector<Node> nodes_;  // the entry count is nodes_.size() - 1
  size_t cap_;
};

}  // namespace tavrin::Cache
