/*
 * Remembers operation results in sets of three and drops the oldest when a set is full, so callers
 * must cope with a miss. An insert may first grow the table, then hashes into whichever array is
 * current. Resizing rehashes entries by their stored keys, stale generations included.
 */
#include "zdd/ComputedTable.h"

#include <sys/mman.h>

#include <bit>
#include <cstring>
#include <new>

namespace ddk {

namespace {

constexpr std::size_t kHugePage = std::size_t(1) << 21;

}  // namespace

// Sets for about n entries: a power of two, at least 32.
std::size_t ComputedTable::setsFor(std::size_t n) { return std::bit_ceil(std::max<std::size_t>(n, 64) / 2); }

ComputedTable::SetArray ComputedTable::allocSets(std::size_t n) {
  const std::size_t bytes = n * sizeof(Set);
  // Look-ups hit random lines: huge pages spare a page walk on most of them.
  const std::size_t align = bytes >= kHugePage ? kHugePage : alignof(Set);
  // aligned_alloc wants a size that is a multiple of the alignment; a power-of-two count of
  // 64-byte sets gives that, with huge pages from 32768 sets on.
  void* p = std::aligned_alloc(align, bytes);
  if (!p) return nullptr;
  if (align == kHugePage) madvise(p, bytes, MADV_HUGEPAGE);
  std::memset(p, 0, bytes);
  return SetArray(static_cast<Set*>(p));
}

ComputedTable::ComputedTable(std::size_t slots)
    : sets_ptr_(allocSets(setsFor(slots))), sets_(setsFor(slots)), gens_(1, 0), names_(1) {
  if (!sets_ptr_) throw std::bad_alloc();
  // The set index is the top bits of the 64-bit hash: 1024 slots give 512 sets, so the shift is
  // 55.
  shift_ = 64 - std::countr_zero(sets_);
}

Tag ComputedTable::registerTag(const std::string& name) {
  for (Tag t = 1; t < names_.size(); ++t)
    if (names_[t] == name) return t;
  if (names_.size() >= kMaxTags) return 0;
  names_.push_back(name);
  gens_.push_back(0);
  return static_cast<Tag>(names_.size() - 1);
}

const std::string& ComputedTable::tagName(Tag tag) const { return names_[tag < names_.size() ? tag : 0]; }

// Skips the duplicate check of insert, as a rehash moves keys that are already distinct.
void ComputedTable::place(const Entry& e) {
  Set& s = sets_ptr_[setOf(e.key, e.f, e.g, e.h)];
  for (unsigned w = kWays - 1; w > 0; --w) s.way[w] = s.way[w - 1];
  s.way[0] = e;
}

void ComputedTable::insert(Tag tag, NodeId f, NodeId g, NodeId h, NodeId r) {
  if (tag == 0 || tag >= gens_.size() || r == kNull) return;
  ++inserts_;
  // Must precede setOf, since growing replaces both the array and the shift.
  maybeGrow();
  empty_ = false;
  const Entry e{keyOf(tag), f, g, h, r};
  Set& s = sets_ptr_[setOf(e.key, f, g, h)];
  // Replace an entry with the same key in place, so that the set keeps others.
  for (Entry& old : s.way) {
    if (old.key == e.key && old.f == f && old.g == g && old.h == h) {
      old.r = r;
      return;
    }
  }
  for (unsigned w = kWays - 1; w > 0; --w) s.way[w] = s.way[w - 1];
  s.way[0] = e;
}

void ComputedTable::maybeGrow() {
  const std::uint64_t l = lookups_ - lookupsAtResize_;
  // With maxSlots_ still 0 this returns every time, so growth waits for setMaxSlots.
  if (l <= slots() || slots() * 2 > maxSlots_) return;
  const std::uint64_t h = hits_ - hitsAtResize_;
  lookupsAtResize_ = lookups_;
  hitsAtResize_ = hits_;
  if (h * 10 >= l * 3) resize(slots() * 2);
}

bool ComputedTable::resize(std::size_t n) {
  const std::size_t sets = setsFor(n);
  if (sets == sets_) return true;
  // Restarted before the allocation, so a failed attempt is not retried on the very next insert.
  lookupsAtResize_ = lookups_;
  hitsAtResize_ = hits_;
  SetArray fresh = allocSets(sets);
  if (!fresh) return false;
  SetArray old = std::move(sets_ptr_);
  const std::size_t oldSets = sets_;
  sets_ptr_ = std::move(fresh);
  sets_ = sets;
  shift_ = 64 - std::countr_zero(sets_);
  if (empty_) return true;
  // Oldest ways first, so that way-0 entries stay most recent.
  for (std::size_t s = 0; s < oldSets; ++s)
    for (unsigned w = kWays; w-- > 0;)
      if (old[s].way[w].key != 0) place(old[s].way[w]);
  return true;
}

void ComputedTable::invalidate(Tag tag) {
  if (tag == 0 || tag >= gens_.size()) return;
  // Without this sweep, entries left from generation 0 would match again after 2^20 invalidations.
  if (gens_[tag] == kGenMask) {
    // Generation wraps: drop the tag's entries for real.
    for (std::size_t s = 0; s < sets_; ++s)
      for (Entry& e : sets_ptr_[s].way)
        if (e.key >> kGenBits == tag) e.key = 0;
    gens_[tag] = 0;
    return;
  }
  ++gens_[tag];
}

void ComputedTable::flush() {
  if (empty_) return;
  empty_ = true;
  for (std::size_t s = 0; s < sets_; ++s)
    for (Entry& e : sets_ptr_[s].way) e.key = 0;
}

}  // namespace ddk
