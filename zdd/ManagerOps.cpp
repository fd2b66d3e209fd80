// ZDD set operations and counts.
//
// Every recursive core follows one skeleton: terminal cases; canonical
// operand order for commutative operations; computed-table look-up;
// cofactor on the top variable; recurse, referencing each partial result at
// once; find or add the node; drop the partial references without freeing;
// computed-table insert. kNull from a recursion or from node creation
// releases what is held and unwinds.
#include <algorithm>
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
  NodeId r;
  if (cache_.lookup2(tagMinus_, p, q, r)) return r;
  const std::uint32_t lp = level(p), lq = level(q);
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
