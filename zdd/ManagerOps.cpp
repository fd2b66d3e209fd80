// ZDD set operations and counts.
//
// Every recursive core follows one skeleton: terminal cases; canonical
// operand order for commutative operations; computed-table look-up;
// cofactor on the top variable; recurse, referencing each partial result at
// once; find or add the node; drop the partial references without freeing;
// computed-table insert. kNull from a recursion or from node creation
// releases what is held and unwinds.
#include <algorithm>
#include <bit>
#include <new>

#include "zdd/Manager.h"

namespace ddk {

namespace {
inline NodeId varKey(std::uint32_t v) { return ComputedTable::nonNode(v); }
}  // namespace

// ---- Union ----------------------------------------------------------------

NodeId Manager::uniteRec(NodeId p, NodeId q) {
  if (p == kZero) return q;
  if (q == kZero || p == q) return p;
  if (p > q) std::swap(p, q);
  NodeId r;
  if (cache_.lookup2(tagUnion_, p, q, r)) return r;
  const std::uint32_t lp = level(p), lq = level(q);
  if (lp != lq) {
    // The higher operand keeps its then-child; the other joins its else side.
    const NodeId top = lp < lq ? p : q;
    const NodeId other = lp < lq ? q : p;
    r = branchHeld(var(top), hi(top), [&] { return uniteRec(lo(top), other); });
  } else {
    r = branch(var(p), false, [&] { return uniteRec(hi(p), hi(q)); }, [&] { return uniteRec(lo(p), lo(q)); });
  }
  if (r == kNull) return kNull;
  cache_.insert2(tagUnion_, p, q, r);
  return r;
}

NodeId Manager::unite(NodeId p, NodeId q) {
  if (p == kNull || q == kNull) return kNull;
  return retryWhileReordered([&] { return uniteRec(p, q); });
}

// ---- Difference -----------------------------------------------------------

NodeId Manager::minusRec(NodeId p, NodeId q) {
  if (p == kZero || p == q) return kZero;
  if (q == kZero) return p;
  const std::uint32_t lp = level(p), lq = level(q);
  // Same top and then-child (a set and its successor along their long
  // else-chains): the result is that of the else-children. Only about one
  // such pair in 16, picked by id, goes through the computed table, so that
  // a walk down the chains fills it little and a second walk soon meets an
  // entry.
  if (lp == lq && hi(p) == hi(q) && (p * 0x9E3779B9u) >> 28 != 0) return minusRec(lo(p), lo(q));
  NodeId r;
  if (cache_.lookup2(tagMinus_, p, q, r)) return r;
  if (lp > lq) {
    // No member of p holds q's top variable.
    r = minusRec(p, lo(q));
  } else if (lp < lq) {
    r = branchHeld(var(p), hi(p), [&] { return minusRec(lo(p), q); });
  } else {
    r = branch(var(p), false, [&] { return minusRec(hi(p), hi(q)); }, [&] { return minusRec(lo(p), lo(q)); });
  }
  if (r == kNull) return kNull;
  cache_.insert2(tagMinus_, p, q, r);
  return r;
}

NodeId Manager::minus(NodeId p, NodeId q) {
  if (p == kNull || q == kNull) return kNull;
  return retryWhileReordered([&] { return minusRec(p, q); });
}

// ---- Intersection ---------------------------------------------------------

NodeId Manager::intersectRec(NodeId p, NodeId q) {
  if (p == kZero || q == kZero) return kZero;
  if (p == q) return p;
  if (p > q) std::swap(p, q);
  NodeId r;
  if (cache_.lookup2(tagIntersect_, p, q, r)) return r;
  const std::uint32_t lp = level(p), lq = level(q);
  if (lp != lq) {
    // The higher top variable appears in no member of the other operand.
    r = lp < lq ? intersectRec(lo(p), q) : intersectRec(p, lo(q));
  } else {
    r = branch(var(p), false, [&] { return intersectRec(hi(p), hi(q)); },
               [&] { return intersectRec(lo(p), lo(q)); });
  }
  if (r == kNull) return kNull;
  cache_.insert2(tagIntersect_, p, q, r);
  return r;
}

NodeId Manager::intersect(NodeId p, NodeId q) {
  if (p == kNull || q == kNull) return kNull;
  return retryWhileReordered([&] { return intersectRec(p, q); });
}

// ---- Subsets and change ---------------------------------------------------

NodeId Manager::subset1Rec(NodeId p, std::uint32_t v, std::uint32_t lv) {
  const std::uint32_t lp = level(p);
  if (lp > lv) return kZero;
  if (lp == lv) return hi(p);
  NodeId r;
  if (cache_.lookup2(tagSubset1_, p, varKey(v), r)) return r;
  r = branch(var(p), false, [&] { return subset1Rec(hi(p), v, lv); }, [&] { return subset1Rec(lo(p), v, lv); });
  if (r == kNull) return kNull;
  cache_.insert2(tagSubset1_, p, varKey(v), r);
  return r;
}

NodeId Manager::subset0Rec(NodeId p, std::uint32_t v, std::uint32_t lv) {
  const std::uint32_t lp = level(p);
  if (lp > lv) return p;
  if (lp == lv) return lo(p);
  NodeId r;
  if (cache_.lookup2(tagSubset0_, p, varKey(v), r)) return r;
  r = branch(var(p), false, [&] { return subset0Rec(hi(p), v, lv); }, [&] { return subset0Rec(lo(p), v, lv); }, p);
  if (r == kNull) return kNull;
  cache_.insert2(tagSubset0_, p, varKey(v), r);
  return r;
}

NodeId Manager::changeRec(NodeId p, std::uint32_t v, std::uint32_t lv) {
  const std::uint32_t lp = level(p);
  if (lp > lv) return getNode(v, p, kZero);
  if (lp == lv) return getNode(v, lo(p), hi(p));
  NodeId r;
  if (cache_.lookup2(tagChange_, p, varKey(v), r)) return r;
  r = branch(var(p), false, [&] { return changeRec(hi(p), v, lv); }, [&] { return changeRec(lo(p), v, lv); });
  if (r == kNull) return kNull;
  cache_.insert2(tagChange_, p, varKey(v), r);
  return r;
}

NodeId Manager::subset1(NodeId p, std::uint32_t v) {
  if (p == kNull || v >= zddVarCount()) return kNull;
  return retryWhileReordered([&] { return subset1Rec(p, v, levelOf(v)); });
}

NodeId Manager::subset0(NodeId p, std::uint32_t v) {
  if (p == kNull || v >= zddVarCount()) return kNull;
  return retryWhileReordered([&] { return subset0Rec(p, v, levelOf(v)); });
}

NodeId Manager::change(NodeId p, std::uint32_t v) {
  if (p == kNull || v >= zddVarCount()) return kNull;
  return retryWhileReordered([&] { return changeRec(p, v, levelOf(v)); });
}

// ---- Split by two variables ----------------------------------------------

Manager::SplitEntry* Manager::splitFind(NodeId q) {
  if (splitMemo_.empty()) return nullptr;
  const std::size_t mask = splitMemo_.size() - 1;
  for (std::size_t i = hashOf(q, 0, 64 - std::countr_zero(splitMemo_.size())) & mask;; i = (i + 1) & mask) {
    SplitEntry& e = splitMemo_[i];
    if (e.key == q) return &e;
    if (e.key == kNull) return nullptr;
  }
}

bool Manager::splitInsert(NodeId q, const Split& parts) {
  if (2 * (splitUsed_ + 1) > splitMemo_.size()) {
    std::vector<SplitEntry> old;
    try {
      old.assign(std::max<std::size_t>(1024, 2 * splitMemo_.size()), SplitEntry{kNull, {}});
    } catch (const std::bad_alloc&) {
      return false;
    }
    old.swap(splitMemo_);
    splitUsed_ = 0;
    for (const SplitEntry& e : old)
      if (e.key != kNull) splitInsert(e.key, e.parts);
  }
  const std::size_t mask = splitMemo_.size() - 1;
  std::size_t i = hashOf(q, 0, 64 - std::countr_zero(splitMemo_.size())) & mask;
  while (splitMemo_[i].key != kNull) i = (i + 1) & mask;
  splitMemo_[i] = SplitEntry{q, parts};
  ++splitUsed_;
  return true;
}

// Releases what the memo holds; a memo far larger than this call needed
// shrinks, so that the next clear stays cheap.
void Manager::splitClear() {
  for (SplitEntry& e : splitMemo_) {
    if (e.key == kNull) continue;
    release(e.parts.none);
    release(e.parts.onlyA);
    release(e.parts.onlyB);
    e.key = kNull;
  }
  if (splitMemo_.size() > 1024 && splitUsed_ * 16 < splitMemo_.size())
    std::vector<SplitEntry>(std::max<std::size_t>(1024, std::bit_ceil(4 * splitUsed_)), SplitEntry{kNull, {}})
        .swap(splitMemo_);
  splitUsed_ = 0;
}

bool Manager::splitRec(NodeId q, std::uint32_t a, std::uint32_t b, Split& out, bool thenChild) {
  const std::uint32_t la = levelOf(a), lb = levelOf(b), lq = level(q);
  // Nothing to split below both levels, nor in a sub-diagram ending above
  // them. That is asked of then-children only: an else-child on a long
  // else-chain is new after each step, and its depth would cost a walk down
  // the chain.
  if (lq > std::max(la, lb) || (thenChild && deepBelow(q) <= std::min(la, lb))) {
    out = {q, kZero, kZero};
    ref(q);
    return true;
  }
  // A node with one reference has one parent in p (or is p): it is met as
  // often as that parent is computed, once, and needs no memo entry. The
  // walk only adds references to p's nodes while it runs.
  const bool once = refCount(q) == 1;
  if (const SplitEntry* e = once ? nullptr : splitFind(q)) {
    out = e->parts;
    ref(out.none);
    ref(out.onlyA);
    ref(out.onlyB);
    return true;
  }
  // Each part is referenced as soon as it exists; kNull releases the others.
  Split r{kNull, kNull, kNull};
  auto fail = [&] {
    for (NodeId x : {r.none, r.onlyA, r.onlyB})
      if (x != kNull) release(x);
    return false;
  };
  auto keep = [&](NodeId& slot, NodeId x) {
    if (x == kNull) return false;
    ref(x);
    slot = x;
    return true;
  };
  if (lq == la) {
    if (!keep(r.none, subset0Rec(lo(q), b, lb)) || !keep(r.onlyA, subset0Rec(hi(q), b, lb)) ||
        !keep(r.onlyB, subset1Rec(lo(q), b, lb)))
      return fail();
  } else if (lq == lb) {
    if (!keep(r.none, subset0Rec(lo(q), a, la)) || !keep(r.onlyA, subset1Rec(lo(q), a, la)) ||
        !keep(r.onlyB, subset0Rec(hi(q), a, la)))
      return fail();
  } else {
    Split t, e;
    if (!splitRec(hi(q), a, b, t, true)) return false;
    if (!splitRec(lo(q), a, b, e, false)) {
      for (NodeId x : {t.none, t.onlyA, t.onlyB}) release(x);
      return false;
    }
    const std::uint32_t v = var(q);
    const bool ok = keep(r.none, t.none == hi(q) && e.none == lo(q) ? q : getNode(v, t.none, e.none)) &&
                    keep(r.onlyA, getNode(v, t.onlyA, e.onlyA)) && keep(r.onlyB, getNode(v, t.onlyB, e.onlyB));
    for (NodeId x : {t.none, t.onlyA, t.onlyB, e.none, e.onlyA, e.onlyB}) release(x);
    if (!ok) return fail();
  }
  if (once) {
    out = r;  // the caller takes the references
    return true;
  }
  // The memo takes one reference of each part, the caller the other.
  if (!splitInsert(q, r)) return fail();
  ref(r.none);
  ref(r.onlyA);
  ref(r.onlyB);
  out = r;
  return true;
}

std::optional<Manager::Split> Manager::splitBy(NodeId p, std::uint32_t a, std::uint32_t b) {
  if (p == kNull || a >= zddVarCount() || b >= zddVarCount() || a == b) {
    if (p != kNull) error_ = kInvalidArgument;
    return std::nullopt;
  }
  Split r;
  bool ok;
  do {
    reordered_ = false;
    ok = splitRec(p, a, b, r, false);
    splitClear();
    if (ok && reordered_) {
      for (NodeId x : {r.none, r.onlyA, r.onlyB}) release(x);
    }
  } while (ok && reordered_);
  if (!ok) return std::nullopt;
  derefNoFree(r.none);
  derefNoFree(r.onlyA);
  derefNoFree(r.onlyB);
  return r;
}

std::uint32_t& Manager::deepOf(NodeId n) {
  const std::size_t page = n >> kPageBits;
  if (page >= deep_.size()) deep_.resize(pages_.size());
  if (!deep_[page]) deep_[page] = std::make_unique<std::uint32_t[]>(std::size_t(1) << kPageBits);
  return deep_[page][n & kPageMask];
}

std::uint32_t Manager::deepBelow(NodeId p) {
  if (!isInternal(p)) return 0;
  try {
    if (deepEpoch_ != swapEpoch_) {
      deep_.clear();
      deepEpoch_ = swapEpoch_;
    }
    if (const std::uint32_t known = deepOf(p); known != 0) return known;
    // Post-order without recursion: else-chains run as deep as the levels.
    auto value = [&](NodeId c) { return isInternal(c) ? deepOf(c) : 0u; };
    deepStack_.push_back(p);
    while (!deepStack_.empty()) {
      const NodeId x = deepStack_.back();
      std::uint32_t& slot = deepOf(x);
      if (slot != 0) {
        deepStack_.pop_back();
        continue;
      }
      const Node& d = node(x);
      const std::uint32_t th = value(d.hi), el = value(d.lo);
      const bool ready = (th != 0 || !isInternal(d.hi)) && (el != 0 || !isInternal(d.lo));
      if (!ready) {
        if (th == 0 && isInternal(d.hi)) deepStack_.push_back(d.hi);
        if (el == 0 && isInternal(d.lo)) deepStack_.push_back(d.lo);
        continue;
      }
      deepStack_.pop_back();
      slot = std::max({level(x) + 1, th, el});
    }
    return deepOf(p);
  } catch (const std::bad_alloc&) {
    deepStack_.clear();
    return kConstIndex;
  }
}

// ---- Counts ---------------------------------------------------------------

double Manager::countRec(NodeId p, std::uint32_t epoch) {
  if (p == kZero) return 0;
  if (p == kBase) return 1;
  if (stamps_[p] == epoch) return dscratch_[p];
  const double c = countRec(hi(p), epoch) + countRec(lo(p), epoch);
  stamps_[p] = epoch;
  dscratch_[p] = c;
  return c;
}

double Manager::count(NodeId p) {
  if (p == kNull) return -1;
  try {
    const std::uint32_t epoch = nextEpoch();
    if (dscratch_.size() < nodeCapacity()) dscratch_.resize(nodeCapacity());
    return countRec(p, epoch);
  } catch (const std::bad_alloc&) {
    error_ = kMemoryOut;
    return -1;
  }
}

std::size_t Manager::dagSize(NodeId p) const {
  std::size_t n = 0;
  walk(std::span<const NodeId>(&p, 1), [&](NodeId x) { n += x >= kFirstInternal; });
  return n;
}

std::size_t Manager::dagSizeWithConstants(NodeId p) const { return sharingSize(std::span<const NodeId>(&p, 1)); }

std::size_t Manager::sharingSize(std::span<const NodeId> roots) const {
  std::size_t n = 0;
  walk(roots, [&](NodeId) { ++n; });
  return n;
}

std::optional<std::vector<std::uint32_t>> Manager::support(NodeId p) {
  if (p == kNull) return std::nullopt;
  try {
    std::vector<bool> seen(zddVarCount(), false);
    walk(std::span<const NodeId>(&p, 1), [&](NodeId x) {
      if (x >= kFirstInternal && !isBdd(x)) seen[var(x)] = true;
    });
    std::vector<std::uint32_t> out;
    for (std::uint32_t v = 0; v < seen.size(); ++v)
      if (seen[v]) out.push_back(v);
    return out;
  } catch (const std::bad_alloc&) {
    error_ = kMemoryOut;
    return std::nullopt;
  }
}

}  // namespace ddk
