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

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tavrin::Hashcons {

namespace detail {
// Blocks of at least this size are big (see acquire_zeroed).
inline constexpr std::size_t kBigBlock = std::size_t{4} << 20;
// n zero bytes, aligned for any slot or record, until release(p, n) with the same n.
// Blocks come from the allocator, which uses memory freed earlier in the run again. On
// Linux a big block starts on a 2 MB boundary and, if huge_pages, is marked for
// transparent huge pages before it is zeroed: randomly probed arrays of many MB then
// need one TLB entry per 2 MB instead of one per 4 KB.
void* acquire_zeroed(std::size_t n, bool huge_pages = true);
void release(void* p, std::size_t n);
}  // namespace detail

// Figures of an intern set. A bucket is the group of entries that share a home slot
// (where their probe starts): the slot count, the number of entries, the sum of the
// bucket lengths (every entry has one home), and the smallest, median and biggest
// bucket length over all slots.
struct Stats {
  int64_t buckets;
  int64_t entries;
  int64_t sum_bucket_lengths;
  int64_t smallest_bucket;
  int64_t median_bucket;
  int64_t biggest_bucket;
};

namespace detail {
// The figures of a linear-probing set of nslots slots (a power of two) holding entries
// elements, where full(i) tells whether slot i is in use and home(i) gives the home of
// the entry in slot i. With linear probing and no removal, an entry lies in the run of
// occupied slots that holds its home slot, so bucket lengths are counted one run at a
// time, from just past an empty slot; an empty slot is the home of nothing.
template <class Full, class Home>
Stats probe_stats(size_t nslots, size_t entries, Full full, Home home) {
  const size_t mask = nslots - 1;
  std::vector<int64_t> count(1, 0);
  std::vector<uint32_t> run;
  size_t start = 0;
  while (full(start)) ++start;
  size_t i = start;
  do {
    i = (i + 1) & mask;
    if (!full(i)) {
      ++count[0];
      continue;
    }
    const size_t first = i;
    run.clear();
    for (; full(i); i = (i + 1) & mask) run.push_back(0);
    for (size_t k = 0; k < run.size(); ++k) ++run[(home((first + k) & mask) - first) & mask];
    for (uint32_t l : run) {
      if (l >= count.size()) count.resize(l + 1, 0);
      ++count[l];
    }
    i = (i - 1) & mask;
  } while (i != start);
  int64_t smallest = -1, median = 0, seen = 0;
  const int64_t mid = static_cast<int64_t>(nslots / 2);
  for (size_t l = 0; l < count.size(); ++l) {
    if (count[l] == 0) continue;
    if (smallest < 0) smallest = static_cast<int64_t>(l);
    if (seen <= mid && mid < seen + count[l]) median = static_cast<int64_t>(l);
    seen += count[l];
  }
  const int64_t n = static_cast<int64_t>(entries);
  return Stats{static_cast<int64_t>(nslots), n, n, smallest, median, static_cast<int64_t>(count.size()) - 1};
}
}  // namespace detail

// A set of element pointers keyed by Traits::equal and Traits::hash: one flat array of
// (hash, pointer) slots with linear probing, a power-of-two slot count and at most three
// quarters of the slots in use, so a probe usually reads a single cache line and an
// element is only dereferenced when its full hash matches.
template <class Traits>
class InternSet {
 public:
  using elt = typename Traits::elt;

  explicit InternSet(size_t initial_buckets) {
    size_t n = kMinSlots;
    while (n < initial_buckets) n *= 2;
    resize(n);
  }
  InternSet(const InternSet&) = delete;
  InternSet& operator=(const InternSet&) = delete;
  ~InternSet() { detail::release(slots_, bytes(nslots_)); }

  // The element of hash h that satisfies same(elt), or nullptr.
  template <class Same>
  elt* find_if(uint64_t h, Same same) const {
    for (size_t i = home(h);; i = (i + 1) & mask_) {
      const Entry& e = slots_[i];
      if (e.ptr == nullptr) return nullptr;
      if (e.hash == h && same(*e.ptr)) return e.ptr;
    }
  }

  // The element equal to x (hash h), or nullptr.
  elt* find(const elt& x, uint64_t h) const {
    return find_if(h, [&x](const elt& e) { return Traits::equal(e, x); });
  }

  // Adds x (hash h), which must not be present.
  void insert(elt* x, uint64_t h) {
    if (4 * (entries_ + 1) > 3 * nslots_) grow();
    place(Entry{h, x});
    ++entries_;
  }

  size_t size() const { return entries_; }

  Stats stats() const {
    return detail::probe_stats(
        nslots_, entries_, [this](size_t i) { return slots_[i].ptr != nullptr; },
        [this](size_t i) { return home(slots_[i].hash); });
  }

 private:
  struct Entry {
    uint64_t hash;
    elt* ptr;
  };
  static constexpr size_t kMinSlots = 8;
  static size_t bytes(size_t slots) { return slots * sizeof(Entry); }

  // Fibonacci hashing: the top bits of h times 2^64/phi, so weak low bits do not matter.
  size_t home(uint64_t h) const { return static_cast<size_t>((h * 0x9e3779b97f4a7c15ULL) >> shift_); }

  void place(Entry e) {
    size_t i = home(e.hash);
    while (slots_[i].ptr != nullptr) i = (i + 1) & mask_;
    slots_[i] = e;
  }

  // A fresh array of n empty slots (all bits zero).
  void resize(size_t n) {
    slots_ = static_cast<Entry*>(detail::acquire_zeroed(bytes(n)));
    nslots_ = n;
    mask_ = n - 1;
    shift_ = 64;
    for (size_t k = n; k > 1; k /= 2) --shift_;
  }

  void grow() {
    Entry* old = slots_;
    const size_t n = nslots_;
    resize(n * 2);
    for (size_t i = 0; i < n; ++i)
      if (old[i].ptr != nullptr) place(old[i]);
    detail::release(old, bytes(n));
  }

  Entry* slots_ = nullptr;
  size_t nslots_ = 0;
  size_t mask_ = 0;
  unsigned shift_ = 64;
  size_t entries_ = 0;
};

// The same set with 8-byte slots, for tables of millions of elements: a slot holds the
// top 32 bits of the element's Fibonacci-mixed hash (its tag) and a 32-bit reference
// that Traits turns into the element and back:
//   static uint32_t ref(const elt*);  // never 0; 0 marks an empty slot
//   static elt* deref(uint32_t);
// A slot's home is the top bits of its tag, so growing reads only the slot array; and
// entries of one home differ in the tag's remaining bits, so an element is almost
// only dereferenced when it is the one sought.
template <class Traits>
class CompactInternSet {
 public:
  using elt = typename Traits::elt;

  explicit CompactInternSet(size_t initial_buckets) {
    size_t n = kMinSlots;
    while (n < initial_buckets) n *= 2;
    resize(n);
  }
  CompactInternSet(const CompactInternSet&) = delete;
  CompactInternSet& operator=(const CompactInternSet&) = delete;
  ~CompactInternSet() { detail::release(slots_, bytes(nslots_)); }

  template <class Same>
  elt* find_if(uint64_t h, Same same) const {
    const uint64_t tag = tag_of(h);
    for (size_t i = home(tag);; i = (i + 1) & mask_) {
      const uint64_t s = slots_[i];
      if (s == 0) return nullptr;
      if ((s >> 32) == tag) {
        elt* e = Traits::deref(static_cast<uint32_t>(s));
        if (same(*e)) return e;
      }
    }
  }

  elt* find(const elt& x, uint64_t h) const {
    return find_if(h, [&x](const elt& e) { return Traits::equal(e, x); });
  }

  void insert(elt* x, uint64_t h) {
    if (4 * (entries_ + 1) > 3 * nslots_) grow();
    place(tag_of(h) << 32 | Traits::ref(x));
    ++entries_;
  }

  size_t size() const { return entries_; }

  Stats stats() const {
    return detail::probe_stats(
        nslots_, entries_, [this](size_t i) { return slots_[i] != 0; },
        [this](size_t i) { return home(slots_[i] >> 32); });
  }

 private:
  static constexpr size_t kMinSlots = 8;
  static size_t bytes(size_t slots) { return slots * sizeof(uint64_t); }
  static uint64_t tag_of(uint64_t h) { return (h * 0x9e3779b97f4a7c15ULL) >> 32; }
  size_t home(uint64_t tag) const { return static_cast<size_t>(tag >> shift_); }

  void place(uint64_t s) {
    size_t i = home(s >> 32);
    while (slots_[i] != 0) i = (i + 1) & mask_;
    slots_[i] = s;
  }

  // A fresh array of n empty slots; n is at most 2^32, the number of homes a tag tells.
  void resize(size_t n) {
    if (n > (size_t{1} << 32)) throw std::length_error("Hashcons.CompactInternSet: too many elements");
    slots_ = static_cast<uint64_t*>(detail::acquire_zeroed(bytes(n)));
    nslots_ = n;
    mask_ = n - 1;
    shift_ = 32;
    for (size_t k = n; k > 1; k /= 2) --shift_;
  }

  void grow() {
    uint64_t* old = slots_;
    const size_t n = nslots_;
    resize(n * 2);
    for (size_t i = 0; i < n; ++i)
      if (old[i] != 0) place(old[i]);
    detail::release(old, bytes(n));
  }

  uint64_t* slots_ = nullptr;
  size_t nslots_ = 0;
  size_t mask_ = 0;
  unsigned shift_ = 32;
  size_t entries_ = 0;
};

// A hash-consing instance over the set Set (InternSet or CompactInternSet of Traits).
template <class Traits, class Set_ = InternSet<Traits>>
class Make {
 public:
  using elt = typename Traits::elt;
  using Set = Set_;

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
