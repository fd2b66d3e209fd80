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
//
// All kinds but LRU are one class, Table, whose policy is the kind of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <tuple>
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

// with_cache_rec for a kind D: self(y...) answers through D's with_cache.
template <class D, class V, class... Keys>
struct Rec {
  using Self = std::function<V(const Keys&...)>;
  template <class F>
  V with_cache_rec(F&& f, const Keys&... xs) {
    D& c = static_cast<D&>(*this);
    Self self = [&](const Keys&... ys) -> V {
      return c.with_cache([&](const Keys&... zs) { return f(self, zs...); }, ys...);
    };
    return self(xs...);
  }
};

}  // namespace detail

// How a table keeps its entries: not at all, in slots scanned in order (newest
// first), or direct-mapped by the keys' hash.
enum class Memory { None, Linear, Direct };

// A table of kind M for a function of the keys of Ops... (one or two).
template <Memory M, class V, class... Ops>
class Table : public detail::Rec<Table<M, V, Ops...>, V, typename Ops::t...> {
 public:
  static Table create(int size) {
    if constexpr (M == Memory::None) {
      return Table(0);
    } else if constexpr (M == Memory::Linear) {
      TAVRIN_ASSERT(size >= 1);
      return Table(static_cast<size_t>(size));
    } else {
      return Table(detail::checked_size(size));
    }
  }
  void clear() { detail::clear_slots(slots_); }
  template <class F>
  V with_cache(F&& f, const typename Ops::t&... xs) {
    if constexpr (M == Memory::None) {
      return f(xs...);
    } else if constexpr (M == Memory::Linear) {
      for (const auto& s : slots_)
        if (s && holds(*s, std::index_sequence_for<Ops...>(), xs...)) return s->v;
      V v = f(xs...);
      detail::push_front(slots_, Entry{{xs...}, v});
      return v;
    } else {
      const size_t i = detail::slot_of(hash(xs...), slots_.size());
      if (slots_[i] && holds(*slots_[i], std::index_sequence_for<Ops...>(), xs...)) return slots_[i]->v;
      V v = f(xs...);
      slots_[i].emplace(Entry{{xs...}, v});
      return v;
    }
  }

 private:
  static_assert(sizeof...(Ops) == 1 || sizeof...(Ops) == 2, "a cache has one or two keys");
  struct Entry {
    std::tuple<typename Ops::t...> keys;
    V v;
  };
  explicit Table(size_t n) : slots_(n) {}
  template <size_t... I>
  static bool holds(const Entry& e, std::index_sequence<I...>, const typename Ops::t&... xs) {
    return (Ops::equal(xs, std::get<I>(e.keys)) && ...);
  }
  // One key's own hash; two keys' hashes combined.
  static int64_t hash(const typename Ops::t&... xs) {
    const int64_t h[] = {Ops::hash(xs)...};
    if constexpr (sizeof...(Ops) == 1) {
      return h[0];
    } else {
      return combine_hash(h[0], h[1]);
    }
  }
  std::vector<std::optional<Entry>> slots_;
};

template <class Ops, class V>
using Dummy = Table<Memory::None, V, Ops>;
template <class Ops1, class Ops2, class V>
using Dummy2 = Table<Memory::None, V, Ops1, Ops2>;
template <class Ops, class V>
using Linear = Table<Memory::Linear, V, Ops>;
template <class Ops1, class Ops2, class V>
using Linear2 = Table<Memory::Linear, V, Ops1, Ops2>;
template <class Ops, class V>
using Replacing = Table<Memory::Direct, V, Ops>;
template <class Ops1, class Ops2, class V>
using Replacing2 = Table<Memory::Direct, V, Ops1, Ops2>;

template <class Ops, class V>
class LRU : public detail::Rec<LRU<Ops, V>, V, typename Ops::t> {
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
