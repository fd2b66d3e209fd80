#pragma once
// Lossy computed table (operation memo) of a decision-diagram manager.
//
// Entries are keyed by (tag, generation, f, g, h) and store one result id.
// The table is three-way set associative, one set per 64-byte cache line: a
// new entry goes to way 0 and pushes the others down. Invalidating a tag bumps
// its generation, so stale entries of that tag never match again (O(1)).
// The owner sizes the table (`resize`); flushing or purging a table that
// holds nothing since its last flush costs nothing.
//
// Operands are node ids. An operand that is not a node (a variable index, a
// small integer) must be passed through `ComputedTable::nonNode(x)`; garbage
// collection then leaves it alone when it purges entries naming freed nodes.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace ddk {

using NodeId = std::uint32_t;
using Tag = std::uint32_t;

inline constexpr NodeId kNull = 0xFFFFFFFFu;

class ComputedTable {
 public:
  // Tags are below this bound; tag 0 is never handed out.
  static constexpr Tag kMaxTags = 4096;

  explicit ComputedTable(std::size_t slots);

  // Marks a non-node operand (an integer below 2^31).
  static constexpr NodeId nonNode(std::uint32_t x) { return x | 0x80000000u; }
  static constexpr bool isNonNode(NodeId x) { return (x & 0x80000000u) != 0; }

  // A tag of its own for the operation `name`; the same name gives the same
  // tag. Returns 0 when all tags are taken (look-ups with 0 always miss).
  Tag registerTag(const std::string& name);
  const std::string& tagName(Tag tag) const;

  // Look-ups return true and set `r` on a hit. The result is unreferenced.
  bool lookup1(Tag tag, NodeId f, NodeId& r) { return lookup(tag, f, 0, 0, r); }
  bool lookup2(Tag tag, NodeId f, NodeId g, NodeId& r) { return lookup(tag, f, g, 0, r); }
  bool lookup3(Tag tag, NodeId f, NodeId g, NodeId h, NodeId& r) { return lookup(tag, f, g, h, r); }
  // Starts loading the set a later look-up of (tag, f, g) reads.
  void prefetch2(Tag tag, NodeId f, NodeId g) const {
    if (tag != 0 && tag < gens_.size()) __builtin_prefetch(&sets_ptr_[setOf(keyOf(tag), f, g, 0)]);
  }
  void insert1(Tag tag, NodeId f, NodeId r) { insert(tag, f, 0, 0, r); }
  void insert2(Tag tag, NodeId f, NodeId g, NodeId r) { insert(tag, f, g, 0, r); }
  void insert3(Tag tag, NodeId f, NodeId g, NodeId h, NodeId r) { insert(tag, f, g, h, r); }

  // Hides every entry stored under `tag`.
  void invalidate(Tag tag);
  // Empties the whole table.
  void flush();

  // Removes every entry for which `dead(id)` holds for an operand or the
  // result; returns the number removed. Non-node operands are skipped.
  template <class Pred>
  std::size_t purge(Pred dead);

  // Entries (three per set).
  std::size_t slots() const { return sets_ * kWays; }
  std::size_t bytes() const { return sets_ * sizeof(Set); }
  // Bytes taken by a table of about n entries.
  static std::size_t bytesFor(std::size_t n) { return setsFor(n) * sizeof(Set); }
  // Rebuilds the table with about n entries (a power of two of sets, at
  // least 32), keeping the entries that still fit, the most recent first.
  // Returns false, leaving the table as it was, when memory is short.
  bool resize(std::size_t n);
  // Bound for the growth by hit rate: the table doubles while more than 30%
  // of the look-ups since its last resize hit, after at least as many
  // look-ups as it has entries.
  void setMaxSlots(std::size_t n) { maxSlots_ = n; }

  std::uint64_t lookups() const { return lookups_; }
  std::uint64_t hits() const { return hits_; }
  std::uint64_t misses() const { return lookups_ - hits_; }
  std::uint64_t inserts() const { return inserts_; }
  std::uint64_t deletions() const { return deletions_; }

 private:
  struct Entry {
    std::uint32_t key;  // tag << 20 | generation; 0 = empty
    NodeId f, g, h, r;
  };
  static constexpr unsigned kWays = 3;
  struct alignas(64) Set {
    Entry way[kWays];
  };
  struct FreeSets {
    void operator()(Set* p) const { std::free(p); }
  };
  using SetArray = std::unique_ptr<Set[], FreeSets>;
  // Zeroed sets, on huge pages when large; nullptr when memory is short.
  static SetArray allocSets(std::size_t n);
  static constexpr std::uint32_t kGenBits = 20;
  static constexpr std::uint32_t kGenMask = (1u << kGenBits) - 1;

  std::uint32_t keyOf(Tag tag) const { return (tag << kGenBits) | gens_[tag]; }
  std::size_t setOf(std::uint32_t key, NodeId f, NodeId g, NodeId h) const {
    std::uint64_t x = (std::uint64_t(f) << 32 | g) * 0x9E3779B97F4A7C15ull;
    x ^= (std::uint64_t(h) << 32 | key) * 0xC2B2AE3D27D4EB4Full;
    x ^= x >> 29;
    return static_cast<std::size_t>(x * 0xBF58476D1CE4E5B9ull >> shift_);
  }
  static std::size_t setsFor(std::size_t n);
  bool lookup(Tag tag, NodeId f, NodeId g, NodeId h, NodeId& r) {
    ++lookups_;
    if (tag == 0 || tag >= gens_.size()) return false;
    const std::uint32_t key = keyOf(tag);
    const Set& s = sets_ptr_[setOf(key, f, g, h)];
    for (const Entry& e : s.way) {
      if (e.key == key && e.f == f && e.g == g && e.h == h) {
        ++hits_;
        r = e.r;
        return true;
      }
    }
    return false;
  }
  void insert(Tag tag, NodeId f, NodeId g, NodeId h, NodeId r);
  void place(const Entry& e);
  void maybeGrow();

  SetArray sets_ptr_;
  std::size_t sets_ = 0;  // a power of two
  unsigned shift_ = 64;
  bool empty_ = true;  // nothing inserted since the last flush
  std::size_t maxSlots_ = 0;
  std::vector<std::uint32_t> gens_;
  std::vector<std::string> names_;
  std::uint64_t lookups_ = 0, hits_ = 0, inserts_ = 0, deletions_ = 0;
  std::uint64_t lookupsAtResize_ = 0, hitsAtResize_ = 0;
};

template <class Pred>
std::size_t ComputedTable::purge(Pred dead) {
  if (empty_) return 0;
  auto gone = [&](NodeId x) { return !isNonNode(x) && dead(x); };
  std::size_t n = 0;
  for (std::size_t s = 0; s < sets_; ++s) {
    for (Entry& e : sets_ptr_[s].way) {
      if (e.key != 0 && (gone(e.r) || gone(e.f) || gone(e.g) || gone(e.h))) {
        e.key = 0;
        ++n;
      }
    }
  }
  deletions_ += n;
  return n;
}

}  // namespace ddk
