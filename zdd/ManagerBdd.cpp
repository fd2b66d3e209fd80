// BDD side: projections, conjunction, disjunction, negation, model counts,
// and conversions between BDDs and ZDDs. BDD variables keep their index
// order; BDD nodes carry no complement marks.
#include <cmath>
#include <new>

#include "zdd/Manager.h"

namespace ddk {

// Each operation checks its operands for kNull, then runs a recursive core through
// retryWhileReordered. The cores look results up in the computed table, split on the top variable
// and build nodes bottom-up, and a kNull from a step unwinds to the caller. The conversions map
// BDD variable i to ZDD variables 2i (true) and 2i+1 (false), so enough ZDD variables must exist
// before zddFromBdd runs. Model counting creates no nodes and memoizes in per-node scratch arrays
// instead of the computed table.
NodeId Manager::bddVar(unsigned i) {
  if (i >= bddVarCount()) {
    error_ = kInvalidArgument;
    return kNull;
  }
  // The projection is built on first use and stored only on success, so a failed call can be
  // repeated. The reference taken here keeps the stored id alive.
  if (bddVars_[i] == kNull) {
    const NodeId n = bddNode(i, kBddTrue, kBddFalse);
    if (n == kNull) return kNull;
    ref(n);
    bddVars_[i] = n;
  }
  return bddVars_[i];
}

NodeId Manager::bddApplyRec(bool isOr, NodeId f, NodeId g) {
  const NodeId absorb = isOr ? kBddTrue : kBddFalse;
  const NodeId neutral = isOr ? kBddFalse : kBddTrue;
  if (f == absorb || g == absorb) return absorb;
  if (f == neutral) return g;
  if (g == neutral || f == g) return f;
  if (f > g) std::swap(f, g);
  const Tag tag = isOr ? tagBddOr_ : tagBddAnd_;
  NodeId r;
  if (cache_.lookup2(tag, f, g, r)) return r;
  // Neither operand is a terminal here. One whose top variable lies below v does not depend on v
  // and serves as both of its own cofactors: with tops 2 and 5, v is 2 and g goes unchanged into
  // both branches.
  const std::uint32_t vf = var(f), vg = var(g);
  const std::uint32_t v = vf < vg ? vf : vg;
  const NodeId f1 = vf == v ? hi(f) : f, f0 = vf == v ? lo(f) : f;
  const NodeId g1 = vg == v ? hi(g) : g, g0 = vg == v ? lo(g) : g;
  r = branch(v, true, [&] { return bddApplyRec(isOr, f1, g1); }, [&] { return bddApplyRec(isOr, f0, g0); });
  if (r == kNull) return kNull;
  cache_.insert2(tag, f, g, r);
  return r;
}

NodeId Manager::bddAnd(NodeId f, NodeId g) {
  if (f == kNull || g == kNull) return kNull;
  return retryWhileReordered([&] { return bddApplyRec(false, f, g); });
}

NodeId Manager::bddOr(NodeId f, NodeId g) {
  if (f == kNull || g == kNull) return kNull;
  return retryWhileReordered([&] { return bddApplyRec(true, f, g); });
}

NodeId Manager::bddNotRec(NodeId f) {
  if (f == kBddTrue) return kBddFalse;
  if (f == kBddFalse) return kBddTrue;
  NodeId r;
  if (cache_.lookup1(tagBddNot_, f, r)) return r;
  // Negation keeps the shape of f and swaps the terminals at the bottom.
  r = branch(var(f), true, [&] { return bddNotRec(hi(f)); }, [&] { return bddNotRec(lo(f)); });
  if (r == kNull) return kNull;
  cache_.insert1(tagBddNot_, f, r);
  return r;
}

NodeId Manager::bddNot(NodeId f) {
  if (f == kNull) return kNull;
  return retryWhileReordered([&] { return bddNotRec(f); });
}

// Fraction of all assignments that satisfy f.
double Manager::bddCountRec(NodeId f, std::uint32_t epoch) {
  if (f == kBddTrue) return 1;
  if (f == kBddFalse) return 0;
  if (stamps_[f] == epoch) return dscratch_[f];
  // A fraction needs no correction for skipped variables. For x0 AND x1 the lower node gives
  // (1+0)/2 = 0.5 and the upper (0.5+0)/2 = 0.25; times 2^2 that is one model.
  const double c = (bddCountRec(hi(f), epoch) + bddCountRec(lo(f), epoch)) / 2;
  stamps_[f] = epoch;
  dscratch_[f] = c;
  return c;
}

double Manager::bddCountModels(NodeId f, unsigned n) {
  if (f == kNull) return -1;
  try {
    const std::uint32_t epoch = nextEpoch();
    if (dscratch_.size() < nodeCapacity()) dscratch_.resize(nodeCapacity());
    return bddCountRec(f, epoch) * std::ldexp(1.0, static_cast<int>(n));
  } catch (const std::bad_alloc&) {
    error_ = kMemoryOut;
    return -1;
  }
}

// Returns 1 on success and 0 on failure. Only the missing variables are added, so a repeated call
// adds nothing; the product is widened first so that it cannot wrap in 32 bits.
int Manager::makeZddVarsFromBdd(unsigned mult) {
  if (mult == 0) return 0;
  const std::size_t want = std::size_t(mult) * bddVarCount();
  if (want > kIndexMask) return 0;
  try {
    if (zddVarCount() < want) addZddVars(static_cast<unsigned>(want - zddVarCount()));
  } catch (const std::bad_alloc&) {
    error_ = kMemoryOut;
    return 0;
  }
  return 1;
}

// The models of f restricted to BDD variables i.., each as the set of its
// literals (2j true, 2j+1 false).
NodeId Manager::zddFromBddRec(NodeId f, unsigned i) {
  if (f == kBddFalse) return kZero;
  if (i == bddVarCount()) return kBase;
  NodeId r;
  // The key includes i because the same f yields different families at different depths: with two
  // variables, constant true gives four sets at i = 0 but two at i = 1.
  if (cache_.lookup2(tagZddFromBdd_, f, ComputedTable::nonNode(i), r)) return r;
  const bool splits = f != kBddTrue && var(f) == i;
  const NodeId a = zddFromBddRec(splits ? hi(f) : f, i + 1);
  if (a == kNull) return kNull;
  ref(a);
  // When f does not test variable i, b is the same node as a and gets its own reference, so the
  // two releases below stay balanced.
  const NodeId b = splits ? zddFromBddRec(lo(f), i + 1) : a;
  if (b == kNull) {
    release(a);
    return kNull;
  }
  ref(b);
  // a and b hold only literals of later variables, so toggling this literal adds it to each set.
  const NodeId pos = changeRec(a, 2 * i, levelOf(2 * i));
  if (pos != kNull) ref(pos);
  const NodeId neg = pos == kNull ? kNull : changeRec(b, 2 * i + 1, levelOf(2 * i + 1));
  if (neg != kNull) ref(neg);
  r = neg == kNull ? kNull : uniteRec(pos, neg);
  if (r != kNull) ref(r);
  release(a);
  release(b);
  if (pos != kNull) release(pos);
  if (neg != kNull) release(neg);
  if (r == kNull) return kNull;
  derefNoFree(r);
  cache_.insert2(tagZddFromBdd_, f, ComputedTable::nonNode(i), r);
  return r;
}

NodeId Manager::zddFromBdd(NodeId f) {
  if (f == kNull) return kNull;
  if (zddVarCount() < 2 * std::size_t(bddVarCount())) {
    error_ = kInvalidArgument;
    return kNull;
  }
  return retryWhileReordered([&] { return zddFromBddRec(f, 0); });
}

// Each node becomes (literal AND then-part) OR else-part, so {{0,3}} becomes x0 AND NOT x1. A
// variable with neither literal in a set stays free in the result.
NodeId Manager::bddFromZddRec(NodeId p) {
  if (p == kZero) return kBddFalse;
  if (p == kBase) return kBddTrue;
  NodeId r;
  if (cache_.lookup1(tagBddFromZdd_, p, r)) return r;
  const std::uint32_t v = var(p);
  NodeId lit = bddVar(v / 2);
  if (lit == kNull) return kNull;
  if (v % 2) lit = bddNotRec(lit);
  if (lit == kNull) return kNull;
  ref(lit);
  const NodeId t = bddFromZddRec(hi(p));
  if (t != kNull) ref(t);
  const NodeId withLit = t == kNull ? kNull : bddApplyRec(false, lit, t);
  if (withLit != kNull) ref(withLit);
  const NodeId e = withLit == kNull ? kNull : bddFromZddRec(lo(p));
  if (e != kNull) ref(e);
  r = e == kNull ? kNull : bddApplyRec(true, withLit, e);
  if (r != kNull) ref(r);
  for (NodeId x : {lit, t, withLit, e})
    if (x != kNull) release(x);
  if (r == kNull) return kNull;
  derefNoFree(r);
  cache_.insert1(tagBddFromZdd_, p, r);
  return r;
}

NodeId Manager::bddFromZdd(NodeId p) {
  if (p == kNull) return kNull;
  if (zddVarCount() > 2 * std::size_t(bddVarCount())) {
    // Every ZDD variable must name a literal of a BDD variable.
    for (std::uint32_t v : support(p).value_or(std::vector<std::uint32_t>{}))
      if (v / 2 >= bddVarCount()) {
        error_ = kInvalidArgument;
        return kNull;
      }
  }
  return retryWhileReordered([&] { return bddFromZddRec(p); });
}

}  // namespace ddk
