#include "zdd/ComputedTable.h"

#include <bit>
#include <new>

namespace ddk {

namespace {
std::size_t roundSlots(std::size_t n) {
  if (n < 64) n = 64;
  return std::bit_ceil(n);
}
}  // namespace

ComputedTable::ComputedTable(std::size_t slots)
    : slots_(roundSlots(slots), Entry{0, 0, 0, 0, 0}), maxSlots_(slots_.size()), gens_(1, 0), names_(1) {
  shift_ = 64 - std::countr_zero(slots_.size() / 2);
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

bool ComputedTable::lookup(Tag tag, NodeId f, NodeId g, NodeId h, NodeId& r) {
  ++lookups_;
  if (tag == 0 || tag >= gens_.size()) return false;
  const std::uint32_t key = keyOf(tag);
  const std::size_t s = setOf(key, f, g, h);
  for (std::size_t w = s; w < s + 2; ++w) {
    const Entry& e = slots_[w];
    if (e.key == key && e.f == f && e.g == g && e.h == h) {
      ++hits_;
      r = e.r;
      return true;
    }
  }
  return false;
}

void ComputedTable::place(const Entry& e) {
  const std::size_t s = setOf(e.key, e.f, e.g, e.h);
  slots_[s + 1] = slots_[s];
  slots_[s] = e;
}

void ComputedTable::insert(Tag tag, NodeId f, NodeId g, NodeId h, NodeId r) {
  if (tag == 0 || tag >= gens_.size() || r == kNull) return;
  ++inserts_;
  maybeGrow();
  const Entry e{keyOf(tag), f, g, h, r};
  const std::size_t s = setOf(e.key, f, g, h);
  // Replace an entry with the same key in place, so that way 1 keeps another.
  if (slots_[s].key == e.key && slots_[s].f == f && slots_[s].g == g && slots_[s].h == h) {
    slots_[s].r = r;
    return;
  }
  slots_[s + 1] = slots_[s];
  slots_[s] = e;
}

// Doubles the table while its hit rate is high (over 30% since the last
// resize, after at least as many look-ups as slots).
void ComputedTable::maybeGrow() {
  const std::uint64_t l = lookups_ - lookupsAtResize_;
  if (l <= slots_.size() || slots_.size() * 2 > maxSlots_) return;
  const std::uint64_t h = hits_ - hitsAtResize_;
  lookupsAtResize_ = lookups_;
  hitsAtResize_ = hits_;
  if (h * 10 < l * 3) return;
  std::vector<Entry> old;
  try {
    old.assign(slots_.size() * 2, Entry{0, 0, 0, 0, 0});
  } catch (const std::bad_alloc&) {
    return;
  }
  old.swap(slots_);
  shift_ = 64 - std::countr_zero(slots_.size() / 2);
  // Way 1 first, so that way-0 entries stay most recent.
  for (std::size_t s = 0; s < old.size(); s += 2) {
    if (old[s + 1].key != 0) place(old[s + 1]);
    if (old[s].key != 0) place(old[s]);
  }
}

void ComputedTable::invalidate(Tag tag) {
  if (tag == 0 || tag >= gens_.size()) return;
  if (gens_[tag] == kGenMask) {
    // Generation wraps: drop the tag's entries for real.
    for (Entry& e : slots_)
      if (e.key >> kGenBits == tag) e.key = 0;
    gens_[tag] = 0;
    return;
  }
  ++gens_[tag];
}

void ComputedTable::flush() {
  for (Entry& e : slots_) e.key = 0;
}

}  // namespace ddk
