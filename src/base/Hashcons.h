// Hash-consing: one representative per class of equal elements, numbered 0, 1, 2 ...
// in the order in which representatives enter their table.
//
// An instance is Make<Traits>, where Traits provides
//   using elt = ...;                                 // the element record
//   static bool equal(const elt&, const elt&);       // key equality
//   static uint64_t hash(const elt&);                // key hash; equal elements hash alike
//   static void tag(int64_t n, elt&);                // record identity number n in the element
// Tables are immortal: representatives never leave, so identity numbers are stable for
// the whole run. Elements are owned by whoever allocated them and must outlive the table.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tavrin::Hashcons {

// Bucket figures of an intern set: length of the bucket array, number of entries, sum of
// the bucket lengths, smallest, median and biggest bucket length.
struct Stats {
  int64_t buckets;
  int64_t entries;
  int64_t sum_bucket_lengths;
  int64_t smallest_bucket;
  int64_t median_bucket;
  int64_t biggest_bucket;
};

// A set of element pointers with chained buckets, keyed by Traits::equal and Traits::hash.
template <class Traits>
class InternSet {
 public:
  using elt = typename Traits::elt;

  explicit InternSet(size_t initial_buckets) : buckets_(initial_buckets < 1 ? 1 : initial_buckets) {}

  // The element of hash h that satisfies same(elt), or nullptr.
  template <class Same>
  elt* find_if(uint64_t h, Same same) const {
    for (const Entry& e : buckets_[h % buckets_.size()])
      if (e.hash == h && same(*e.ptr)) return e.ptr;
    return nullptr;
  }

  // The element equal to x (hash h), or nullptr.
  elt* find(const elt& x, uint64_t h) const {
    return find_if(h, [&x](const elt& e) { return Traits::equal(e, x); });
  }

  // Adds x (hash h), which must not be present.
  void insert(elt* x, uint64_t h) {
    if (entries_ >= 2 * buckets_.size()) grow();
    buckets_[h % buckets_.size()].push_back(Entry{h, x});
    ++entries_;
  }

  size_t size() const { return entries_; }

  Stats stats() const {
    std::vector<int64_t> lens;
    lens.reserve(buckets_.size());
    int64_t sum = 0;
    for (const auto& b : buckets_) {
      lens.push_back(static_cast<int64_t>(b.size()));
      sum += static_cast<int64_t>(b.size());
    }
    std::sort(lens.begin(), lens.end());
    return Stats{static_cast<int64_t>(buckets_.size()), static_cast<int64_t>(entries_), sum,
                 lens.front(), lens[lens.size() / 2], lens.back()};
  }

 private:
  struct Entry {
    uint64_t hash;
    elt* ptr;
  };

  void grow() {
    std::vector<std::vector<Entry>> next(buckets_.size() * 2);
    for (auto& b : buckets_)
      for (const Entry& e : b) next[e.hash % next.size()].push_back(e);
    buckets_.swap(next);
  }

  std::vector<std::vector<Entry>> buckets_;
  size_t entries_ = 0;
};

template <class Traits>
class Make {
 public:
  using elt = typename Traits::elt;
  using Set = InternSet<Traits>;

  class Table {
   public:
    explicit Table(size_t initial_size = 1024) : set_(initial_size) {}

   private:
    friend class Make;
    Set set_;
    int64_t count_ = 0;
  };

  // The instance's default table, made on first use and never destroyed.
  static Table& default_table() {
    static Table* table = new Table();
    return *table;
  }

  static const Set& weak_of(const Table& table) { return table.set_; }

  // The representative equal to x: an existing element, or x itself, which then
  // receives the table's next identity number. A candidate that meets an equal element
  // is not tagged.
  static elt* hashcons(Table& table, elt* x) {
    return intern(table, *x, [x] { return x; });
  }
  static elt* hashcons(elt* x) { return hashcons(default_table(), x); }

  // Probes with the key first and calls make() (which returns a new element equal to
  // key) only on a miss, so a hit allocates nothing.
  template <class MakeFn>
  static elt* intern(Table& table, const elt& key, MakeFn make) {
    return intern_by(table, Traits::hash(key), [&key](const elt& e) { return Traits::equal(e, key); },
                     std::move(make));
  }

  // The same with a key of another type: h must be the Traits::hash of the elements
  // that same(elt) accepts, so a caller need not build a candidate at all on a hit.
  template <class Same, class MakeFn>
  static elt* intern_by(Table& table, uint64_t h, Same same, MakeFn make) {
    if (elt* found = table.set_.find_if(h, same)) return found;
    elt* x = make();
    table.set_.insert(x, h);
    Traits::tag(table.count_, *x);
    ++table.count_;
    return x;
  }

  static bool mem(const Table& table, const elt& x) {
    return table.set_.find(x, Traits::hash(x)) != nullptr;
  }
  static bool mem(const elt& x) { return mem(default_table(), x); }

  // Draws a number from the table's counter; no element ever receives it.
  static int64_t fresh_unique_id(Table& table) { return table.count_++; }
  static int64_t fresh_unique_id() { return fresh_unique_id(default_table()); }

  static Stats stats(const Table& table) { return table.set_.stats(); }
  static Stats stats() { return stats(default_table()); }
};

}  // namespace tavrin::Hashcons
