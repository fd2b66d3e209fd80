#include "solver/manip.h"

#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

#include "zdd/Zdd.h"

namespace vontra {

using ddk::Hold;
using ddk::kBase;
using ddk::kNull;
using ddk::kZero;

// Takes a reference on a recursive result, or unwinds.
#define VONTRA_SET(h, expr) \
  if (!(h).set(expr)) return false

namespace {

// The recursive cores share one context: the manager and their cache tags.
// Each follows one skeleton: terminal cases, cache look-up, levels, recursion
// with referenced partial results, node creation, cache insert.
class Algebra {
 public:
  // With `free_operands`, unite() takes its operands to be free of subsumed
  // clauses (as every sub-diagram of such a family is).
  explicit Algebra(Manager& m, bool free_operands = false)
      : m_(m),
        free_(free_operands),
        tdiff_(m.registerTag("vontra.mydiff")),
        tunion_(m.registerTag(free_operands ? "vontra.myunion.free" : "vontra.myunion")),
        tprod_(m.registerTag("vontra.myproduct")),
        tnosub_(m.registerTag("vontra.nosub")),
        tcontra_(m.registerTag("vontra.contradiction")),
        ttauto_(m.registerTag("vontra.tautology")),
        tdelete_(m.registerTag("vontra.deletesubtree")),
        tbelow_(m.registerTag("vontra.below")) {}

  NodeId diff(NodeId p, NodeId q);
  // The terminal cases of diff, after narrowing q to the part that counts:
  // true with the result in r, or false with (p, q) the pair to look up.
  bool diff_terminal(NodeId& p, NodeId& q, NodeId& r);
  NodeId diff_keyed(NodeId p, NodeId q);
  NodeId unite(NodeId p, NodeId q);
  NodeId product(NodeId p, NodeId q);
  NodeId nosub(NodeId p);
  // With `empty_rule`, a sub-family holding the empty clause collapses too.
  NodeId contradiction(NodeId p, bool empty_rule = true);
  NodeId delete_subtree(NodeId p, NodeId q);

 private:
  // Bodies below the terminal cases and the cache: each puts its result in
  // `out` (false when memory ran out).
  bool diff_node(Hold& out, NodeId p, NodeId q);
  NodeId below(NodeId q, std::uint32_t l);
  bool unite_node(Hold& out, NodeId p, NodeId q);
  bool product_node(Hold& out, NodeId p, NodeId q);
  bool nosub_node(Hold& out, NodeId p);
  bool contradiction_node(Hold& out, NodeId p, bool empty_rule);
  bool delete_node(Hold& out, NodeId p, NodeId q);

  // Node (v, t, e) from two held children into `out`, held there so that the
  // caller's other holds can go first; the children's holds give up their
  // references without freeing, since the node (or the reduced result) keeps
  // them.
  bool make(Hold& out, std::uint32_t v, Hold& t, Hold& e) {
    if (!out.set(m_.getNode(v, t.get(), e.get()))) return false;
    t.dropNoFree();
    e.dropNoFree();
    return true;
  }
  // Caches a held result and hands it back unreferenced.
  NodeId finish2(ddk::Tag tag, NodeId p, NodeId q, Hold& r, bool ok) {
    if (!ok) return kNull;
    m_.cache().insert2(tag, p, q, r.get());
    return r.dropNoFree();
  }
  NodeId finish1(ddk::Tag tag, NodeId p, Hold& r, bool ok) {
    if (!ok) return kNull;
    m_.cache().insert1(tag, p, r.get());
    return r.dropNoFree();
  }
  bool isConst(NodeId n) const { return m_.isConstant(n); }

  // The parts of a diagram rooted at a positive literal x+: A1 the clauses
  // with x+, An those with x-, A0 those with neither (literals removed).
  struct Parts {
    NodeId a1, an, a0;
  };
  Parts parts(NodeId a) const {
    NodeId lo = m_.lo(a);
    if (!isConst(lo) && m_.level(lo) == m_.level(a) + 1) return {m_.hi(a), m_.hi(lo), m_.lo(lo)};
    return {m_.hi(a), kZero, lo};
  }

  // The product's cases. A pair (p, q) stands for the product p x q; F0, the
  // part without the variable, comes first, since every difference needs it.
  // Products of a part holding x+ with one holding x- are never formed: they
  // would all be tautologies.
  using Pair = std::pair<NodeId, NodeId>;
  using Pairs = std::initializer_list<Pair>;
  // D(union of the products, f0).
  bool resolvents(Hold& out, Pairs pairs, NodeId f0);
  // node(v, D(with, F0), F0) with F0 = base.
  bool one_level(Hold& out, std::uint32_t v, Pair base, Pairs with);
  // node(vpos, D(pos, F0), node(vneg, D(neg, F0), F0)) with F0 = base.
  bool two_levels(Hold& out, std::uint32_t vpos, std::uint32_t vneg, Pair base, Pairs neg, Pairs pos);
  bool cas_x_D(Hold& out, NodeId a, NodeId b);
  bool cas_xpxn_D(Hold& out, NodeId a, NodeId b);
  bool cas_xp_xp(Hold& out, NodeId a, NodeId b);
  bool cas_xp_xn(Hold& out, NodeId a, NodeId b);
  bool cas_xpxn_xpxn(Hold& out, NodeId a, NodeId b);
  bool cas_xpxn_xn(Hold& out, NodeId a, NodeId b);
  bool cas_xpxn_xp(Hold& out, NodeId a, NodeId b);

  Manager& m_;
  bool free_;
  ddk::Tag tdiff_, tunion_, tprod_, tnosub_, tcontra_, ttauto_, tdelete_, tbelow_;
  std::vector<NodeId> path_;  // scratch of below()
};

NodeId Algebra::diff(NodeId p, NodeId q) {
  NodeId r;
  if (diff_terminal(p, q, r)) return r;
  return diff_keyed(p, q);
}

bool Algebra::diff_terminal(NodeId& p, NodeId& q, NodeId& r) {
  if (p == kZero) return r = kZero, true;
  if (p == kBase) return r = q == kBase ? kZero : kBase, true;
  // No clause with a literal above p's top subsumes one of p: only the end
  // of q's else-chain from p's level down counts.
  const std::uint32_t lp = m_.level(p);
  if (q != kZero && q != kBase && m_.level(q) < lp) q = below(q, lp);
  if (q == kZero) return r = p, true;
  if (p == q) return r = kZero, true;
  if (q == kBase) return r = kZero, true;  // the empty clause subsumes every clause
  // Every node of p lies above q's top: the walk below would rebuild p as it is.
  if (lp < m_.level(q) && m_.deepBelow(p) <= m_.level(q)) return r = p, true;
  return false;
}

NodeId Algebra::diff_keyed(NodeId p, NodeId q) {
  NodeId r;
  if (m_.cache().lookup2(tdiff_, p, q, r)) return r;
  Hold h(m_);
  return finish2(tdiff_, p, q, h, diff_node(h, p, q));
}

// The first node of q's else-chain at or below level l (q above l). Past a
// few steps the chain is long, and later walks to the same level cross it:
// the end is cached at landmarks, about one node in 16 picked by id, so that
// a walk meets one soon without filling the cache.
NodeId Algebra::below(NodeId q, std::uint32_t l) {
  for (int k = 0; k < 16; ++k) {
    q = m_.lo(q);
    if (m_.level(q) >= l) return q;
  }
  auto landmark = [](NodeId x) { return (x * 0x9E3779B9u) >> 28 == 0; };
  const NodeId key = ddk::ComputedTable::nonNode(l);
  path_.clear();
  NodeId r = q;
  for (; m_.level(r) < l; r = m_.lo(r)) {
    if (!landmark(r)) continue;
    NodeId end;
    if (m_.cache().lookup2(tbelow_, r, key, end)) {
      r = end;
      break;
    }
    path_.push_back(r);
  }
  for (NodeId x : path_) m_.cache().insert2(tbelow_, x, key, r);
  return r;
}

bool Algebra::diff_node(Hold& out, NodeId p, NodeId q) {
  std::uint32_t lp = m_.level(p), lq = m_.level(q);
  // Both sub-walks' pairs are known before the first starts: their cache
  // sets load together.
  NodeId p1 = m_.hi(p), q1 = lp < lq ? q : m_.hi(q), p0 = m_.lo(p), q0 = lp < lq ? q : m_.lo(q);
  NodeId r1, r0;
  const bool end1 = diff_terminal(p1, q1, r1), end0 = diff_terminal(p0, q0, r0);
  if (!end1) m_.cache().prefetch2(tdiff_, p1, q1);
  if (!end0) m_.cache().prefetch2(tdiff_, p0, q0);
  Hold t(m_), e(m_);
  VONTRA_SET(t, end1 ? r1 : diff_keyed(p1, q1));
  // A clause with the root literal falls to a clause of q with it or without it.
  if (lp == lq) VONTRA_SET(t, diff(t.get(), m_.lo(q)));
  VONTRA_SET(e, end0 ? r0 : diff_keyed(p0, q0));
  return make(out, m_.var(p), t, e);
}

NodeId Algebra::unite(NodeId p, NodeId q) {
  if (p == kZero) return q;
  if (q == kZero || p == q) return p;
  if (p == kBase || q == kBase) return kBase;  // the empty clause subsumes every clause
  if (p > q) std::swap(p, q);                  // the union is symmetric
  Hold h(m_);
  if (free_) {
    // Down a long else-chain above the other operand, only about one node in
    // 16 (picked by id) goes through the cache: a second walk soon meets one.
    const std::uint32_t lp = m_.level(p), lq = m_.level(q);
    const NodeId top = lp < lq ? p : lq < lp ? q : kNull;
    if (top != kNull && (top * 0x9E3779B9u) >> 28 != 0) return unite_node(h, p, q) ? h.dropNoFree() : kNull;
  }
  NodeId r;
  if (m_.cache().lookup2(tunion_, p, q, r)) return r;
  return finish2(tunion_, p, q, h, unite_node(h, p, q));
}

bool Algebra::unite_node(Hold& out, NodeId p, NodeId q) {
  std::uint32_t lp = m_.level(p), lq = m_.level(q);
  // Only a clause without the root literal can subsume one with it. Of free
  // operands, no clause of lo(p) subsumes one of p with the root literal, so
  // only q's clauses can (and whatever lo(p) ∪ q subsumes, its minimal part
  // subsumes too): the difference need not wait for the new else-part.
  Hold t(m_), e(m_);
  if (lp < lq) {
    VONTRA_SET(e, unite(m_.lo(p), q));
    VONTRA_SET(t, diff(m_.hi(p), free_ ? q : e.get()));
    return make(out, m_.var(p), t, e);
  }
  if (lp == lq) {
    Hold t1(m_);
    VONTRA_SET(t1, unite(m_.hi(p), m_.hi(q)));
    VONTRA_SET(e, unite(m_.lo(p), m_.lo(q)));
    VONTRA_SET(t, diff(t1.get(), e.get()));
    t1.reset();
    return make(out, m_.var(p), t, e);
  }
  VONTRA_SET(e, unite(p, m_.lo(q)));
  VONTRA_SET(t, diff(m_.hi(q), free_ ? p : e.get()));
  return make(out, m_.var(q), t, e);
}

NodeId Algebra::product(NodeId p, NodeId q) {
  if (p == kZero || q == kZero) return kZero;
  if (p == kBase) return q;
  if (q == kBase) return p;
  std::uint32_t lp = m_.level(p), lq = m_.level(q);
  if (lp > lq || (lp == lq && p > q)) return product(q, p);
  NodeId r;
  if (m_.cache().lookup2(tprod_, p, q, r)) return r;
  Hold h(m_);
  return finish2(tprod_, p, q, h, product_node(h, p, q));
}

// Chooses the case by the two top levels lp <= lq.
bool Algebra::product_node(Hold& out, NodeId p, NodeId q) {
  std::uint32_t lp = m_.level(p), lq = m_.level(q);
  NodeId plo = m_.lo(p), qlo = m_.lo(q);
  auto holds_neg = [&](NodeId lo, std::uint32_t l) { return !isConst(lo) && m_.level(lo) == l + 1; };
  if (lp / 2 != lq / 2) {
    bool pn = !isConst(plo) && m_.level(plo) / 2 == lp / 2;
    return pn ? cas_xpxn_D(out, p, q) : cas_x_D(out, p, q);
  }
  if (lp != lq) return holds_neg(plo, lp) ? cas_xpxn_xn(out, p, q) : cas_xp_xn(out, p, q);
  if (lp % 2 == 0) {
    bool pn = holds_neg(plo, lp), qn = holds_neg(qlo, lq);
    if (pn && qn) return cas_xpxn_xpxn(out, p, q);
    if (pn) return cas_xpxn_xp(out, p, q);
    if (qn) return cas_xpxn_xp(out, q, p);
    return cas_xp_xp(out, p, q);
  }
  return cas_xp_xp(out, p, q);  // both rooted at x-
}

bool Algebra::resolvents(Hold& out, Pairs pairs, NodeId f0) {
  Hold s(m_), x(m_), u(m_);
  for (auto [p, q] : pairs) {
    VONTRA_SET(x, product(p, q));
    if (s.get() == kNull) {
      s.set(x.get());
    } else {
      VONTRA_SET(u, unite(s.get(), x.get()));
      s.set(u.get());
    }
  }
  return out.set(diff(s.get(), f0));
}

bool Algebra::one_level(Hold& out, std::uint32_t v, Pair base, Pairs with) {
  Hold f0(m_), t(m_);
  VONTRA_SET(f0, product(base.first, base.second));
  if (!resolvents(t, with, f0.get())) return false;
  return make(out, v, t, f0);
}

bool Algebra::two_levels(Hold& out, std::uint32_t vpos, std::uint32_t vneg, Pair base, Pairs neg, Pairs pos) {
  Hold f0(m_), n(m_), f0m(m_), mm(m_), p(m_);
  VONTRA_SET(f0, product(base.first, base.second));
  if (!resolvents(n, neg, f0.get())) return false;
  f0m.set(f0.get());
  if (!make(mm, vneg, n, f0m)) return false;
  if (!resolvents(p, pos, f0.get())) return false;
  return make(out, vpos, p, mm);
}

// b holds no literal of a's root variable.
bool Algebra::cas_x_D(Hold& out, NodeId a, NodeId b) {
  return one_level(out, m_.var(a), {m_.lo(a), b}, {{m_.hi(a), b}});
}

// As above, a holding both x+ and x-.
bool Algebra::cas_xpxn_D(Hold& out, NodeId a, NodeId b) {
  Parts pa = parts(a);
  return two_levels(out, m_.var(a), m_.var(a) + 1, {pa.a0, b}, {{pa.an, b}}, {{pa.a1, b}});
}

// Same root literal, neither holding the other literal of the variable.
bool Algebra::cas_xp_xp(Hold& out, NodeId a, NodeId b) {
  NodeId a0 = m_.lo(a), a1 = m_.hi(a), b0 = m_.lo(b), b1 = m_.hi(b);
  return one_level(out, m_.var(a), {a0, b0}, {{a1, b1}, {a1, b0}, {a0, b1}});
}

// a rooted at x+ without x-, b rooted at x-.
bool Algebra::cas_xp_xn(Hold& out, NodeId a, NodeId b) {
  NodeId a0 = m_.lo(a), a1 = m_.hi(a), b0 = m_.lo(b), bn = m_.hi(b);
  return two_levels(out, m_.var(a), m_.var(b), {a0, b0}, {{a0, bn}}, {{a1, b0}});
}

// Both rooted at x+, both holding x-.
bool Algebra::cas_xpxn_xpxn(Hold& out, NodeId a, NodeId b) {
  Parts pa = parts(a), pb = parts(b);
  return two_levels(out, m_.var(a), m_.var(a) + 1, {pa.a0, pb.a0}, {{pa.an, pb.a0}, {pa.an, pb.an}, {pa.a0, pb.an}},
                    {{pa.a1, pb.a0}, {pa.a1, pb.a1}, {pa.a0, pb.a1}});
}

// a rooted at x+ holding x-, b rooted at x-.
bool Algebra::cas_xpxn_xn(Hold& out, NodeId a, NodeId b) {
  Parts pa = parts(a);
  NodeId b0 = m_.lo(b), bn = m_.hi(b);
  return two_levels(out, m_.var(a), m_.var(a) + 1, {pa.a0, b0}, {{bn, pa.an}, {bn, pa.a0}, {b0, pa.an}},
                    {{pa.a1, b0}});
}

// Both rooted at x+, only a holding x-.
bool Algebra::cas_xpxn_xp(Hold& out, NodeId a, NodeId b) {
  Parts pa = parts(a);
  NodeId b0 = m_.lo(b), b1 = m_.hi(b);
  return two_levels(out, m_.var(a), m_.var(a) + 1, {pa.a0, b0}, {{pa.an, b0}}, {{b1, pa.a1}, {b1, pa.a0}, {pa.a1, b0}});
}

NodeId Algebra::nosub(NodeId p) {
  NodeId r;
  if (m_.cache().lookup1(tnosub_, p, r)) return r;
  if (isConst(p)) return p;
  Hold h(m_);
  return finish1(tnosub_, p, h, nosub_node(h, p));
}

bool Algebra::nosub_node(Hold& out, NodeId p) {
  // Each clause with the root literal is a superset of the same clause without it.
  if (m_.hi(p) == m_.lo(p)) return out.set(nosub(m_.lo(p)));
  Hold e(m_), t1(m_), t(m_);
  VONTRA_SET(e, nosub(m_.lo(p)));
  VONTRA_SET(t1, nosub(m_.hi(p)));
  VONTRA_SET(t, m_.retryWhileReordered([&] { return diff(t1.get(), e.get()); }));  // the rerunning form
  t1.reset();
  return make(out, m_.var(p), t, e);
}

NodeId Algebra::contradiction(NodeId p, bool empty_rule) {
  if (isConst(p)) return p;
  NodeId lo = m_.lo(p);
  if (empty_rule && lo == kBase) {
    std::printf("$");
    return kBase;
  }
  ddk::Tag tag = empty_rule ? tcontra_ : ttauto_;
  NodeId r;
  if (m_.cache().lookup1(tag, p, r)) return r;
  Hold h(m_);
  return finish1(tag, p, h, contradiction_node(h, p, empty_rule));
}

bool Algebra::contradiction_node(Hold& out, NodeId p, bool empty_rule) {
  NodeId lo = m_.lo(p), hi = m_.hi(p);
  Hold t(m_), e(m_);
  if (isConst(hi) && m_.var(p) % 2 == 0) {
    // The unit clause x+; with the unit x- beside it the family is contradictory.
    if (!isConst(lo) && m_.var(lo) == m_.var(p) + 1 && isConst(m_.hi(lo))) {
      std::printf("#");
      return out.set(kBase);
    }
    t.set(hi);
    VONTRA_SET(e, isConst(lo) ? lo : contradiction(lo, empty_rule));
  } else {
    VONTRA_SET(t, contradiction(hi, empty_rule));
    VONTRA_SET(e, contradiction(lo, empty_rule));
  }
  return make(out, m_.var(p), t, e);
}

NodeId Algebra::delete_subtree(NodeId p, NodeId q) {
  if (p == kZero) return kZero;
  if (q == kZero) return p;
  if (p == q) return kZero;
  if (m_.level(p) >= m_.level(q)) return p;  // q cannot lie below p
  NodeId r;
  if (m_.cache().lookup2(tdelete_, p, q, r)) return r;
  Hold h(m_);
  return finish2(tdelete_, p, q, h, delete_node(h, p, q));
}

bool Algebra::delete_node(Hold& out, NodeId p, NodeId q) {
  Hold t(m_), e(m_);
  VONTRA_SET(e, m_.lo(p) == q ? kBase : delete_subtree(m_.lo(p), q));
  VONTRA_SET(t, m_.hi(p) == q ? kBase : delete_subtree(m_.hi(p), q));
  return make(out, m_.var(p), t, e);
}

// The resolvent product of two sets that hold neither a tautology nor a
// subsumed clause: there it is the minimal family of the non-tautological
// unions p u q, and each variable's part comes from one product. With
// X = x+.X1 u x-.Xn u X0 for both operands, at the top variable x:
//   R0 = A0 x B0,
//   R1 = D((A1 u A0) x (B1 u B0), R0),
//   Rn = D((An u A0) x (Bn u B0), R0),
// since a union with x+ comes from A1 x B1, A1 x B0 or A0 x B1, and those of
// A0 x B0 that the wider product adds are all subsumed by R0. When one side
// has no x+ the other side's plain part A1 x B0 (or A0 x B1) is enough.
class Projection {
 public:
  Projection(Manager& m, Algebra& a) : m_(m), a_(a), tag_(m.registerTag("vontra.myproduct.projection")) {}

  NodeId product(NodeId p, NodeId q) {
    if (p == kZero || q == kZero) return kZero;
    if (p == kBase) return q;
    if (q == kBase || p == q) return p;
    if (p > q) std::swap(p, q);
    NodeId r;
    if (m_.cache().lookup2(tag_, p, q, r)) return r;
    Hold h(m_);
    if (!product_node(h, p, q)) return kNull;
    m_.cache().insert2(tag_, p, q, h.get());
    return h.dropNoFree();
  }

  // Whether p holds a clause with both literals of a variable.
  bool holds_tautology(NodeId p) {
    seen_.assign(m_.nodeCapacity(), false);
    stack_.assign(1, p);
    while (!stack_.empty()) {
      const NodeId n = stack_.back();
      stack_.pop_back();
      if (m_.isConstant(n) || seen_[n]) continue;
      seen_[n] = true;
      const NodeId hi = m_.hi(n);
      if (m_.var(n) % 2 == 0 && !m_.isConstant(hi) && m_.var(hi) == m_.var(n) + 1) return true;
      stack_.push_back(m_.lo(n));
      stack_.push_back(hi);
    }
    return false;
  }

 private:
  // The three parts of x by x's positive literal xp.
  struct Parts {
    NodeId with_p, with_n, without;
  };
  Parts parts(NodeId a, std::uint32_t xp) const {
    if (m_.isConstant(a)) return {kZero, kZero, a};
    const std::uint32_t v = m_.var(a);
    if (v == xp + 1) return {kZero, m_.hi(a), m_.lo(a)};
    if (v != xp) return {kZero, kZero, a};
    const NodeId lo = m_.lo(a);
    if (!m_.isConstant(lo) && m_.var(lo) == xp + 1) return {m_.hi(a), m_.hi(lo), m_.lo(lo)};
    return {m_.hi(a), kZero, lo};
  }

  // The minimal family of X1 u X0, for the parts with and without a literal
  // of one set: no clause of X0 subsumes one of X1 (the set would hold both),
  // so the clauses of X0 that no clause of X1 subsumes join X1 as they are.
  bool dropped(Hold& out, NodeId x1, NodeId x0) {
    Hold rest(m_);
    VONTRA_SET(rest, a_.diff(x0, x1));
    return out.set(m_.unite(x1, rest.get()));
  }

  // The part of one literal: D of the wider product (or the plain one) by f0.
  bool literal_part(Hold& out, NodeId a_lit, NodeId a0, NodeId b_lit, NodeId b0, NodeId f0) {
    Hold x(m_);
    if (a_lit != kZero && b_lit != kZero) {
      Hold wa(m_), wb(m_);
      if (!dropped(wa, a_lit, a0) || !dropped(wb, b_lit, b0)) return false;
      VONTRA_SET(x, product(wa.get(), wb.get()));
    } else if (a_lit != kZero) {
      VONTRA_SET(x, product(a_lit, b0));
    } else if (b_lit != kZero) {
      VONTRA_SET(x, product(a0, b_lit));
    } else {
      return out.set(kZero);
    }
    return out.set(a_.diff(x.get(), f0));
  }

  bool product_node(Hold& out, NodeId p, NodeId q) {
    // The positive literal of the top variable (even index, level just above its negative one).
    const NodeId top = m_.level(p) <= m_.level(q) ? p : q;
    const std::uint32_t xp = m_.var(top) & ~1u;
    const Parts a = parts(p, xp), b = parts(q, xp);
    Hold f0(m_), rn(m_), r1(m_), mid(m_);
    VONTRA_SET(f0, product(a.without, b.without));
    if (!literal_part(rn, a.with_n, a.without, b.with_n, b.without, f0.get())) return false;
    if (!literal_part(r1, a.with_p, a.without, b.with_p, b.without, f0.get())) return false;
    VONTRA_SET(mid, m_.getNode(xp + 1, rn.get(), f0.get()));
    VONTRA_SET(out, m_.getNode(xp, r1.get(), mid.get()));
    return true;
  }

  Manager& m_;
  Algebra& a_;
  ddk::Tag tag_;
  std::vector<bool> seen_;  // nodes met by holds_tautology
  std::vector<NodeId> stack_;
};

}  // namespace

NodeId zdd_mydiff(Manager& m, NodeId p, NodeId q) {
  Algebra a(m);
  return m.retryWhileReordered([&] { return a.diff(p, q); });
}

NodeId zdd_myunion(Manager& m, NodeId p, NodeId q) {
  Algebra a(m);
  return m.retryWhileReordered([&] { return a.unite(p, q); });
}

NodeId zdd_myunion_free(Manager& m, NodeId p, NodeId q) {
  Algebra a(m, true);
  return m.retryWhileReordered([&] { return a.unite(p, q); });
}

NodeId zdd_myproduct(Manager& m, NodeId p, NodeId q) {
  Algebra a(m);
  return m.retryWhileReordered([&] { return a.product(p, q); });
}

namespace {

// A set without subsumed clauses is its own minimal form.
bool minimal_set(Manager& m, Algebra& a, Projection& x, NodeId s) {
  if (x.holds_tautology(s)) return false;
  Hold h(m);
  return h.set(m.retryWhileReordered([&] { return a.nosub(s); })) && h.get() == s;
}

}  // namespace

bool zdd_is_free(Manager& m, NodeId s) {
  Algebra a(m);
  Hold h(m);
  return h.set(m.retryWhileReordered([&] { return a.nosub(s); })) && h.get() == s;
}

bool zdd_is_minimal(Manager& m, NodeId s) {
  Algebra a(m);
  Projection x(m, a);
  return minimal_set(m, a, x, s);
}

NodeId zdd_resolvents(Manager& m, NodeId p, NodeId q, bool minimal) {
  Algebra a(m);
  Projection x(m, a);
  if (!minimal && (!minimal_set(m, a, x, p) || !minimal_set(m, a, x, q)))
    return m.retryWhileReordered([&] { return a.product(p, q); });
  return m.retryWhileReordered([&] { return x.product(p, q); });
}

NodeId zdd_Nosub(Manager& m, NodeId p) {
  Algebra a(m);
  return m.retryWhileReordered([&] { return a.nosub(p); });
}

NodeId simplifie_contradiction(Manager& m, NodeId p) {
  Algebra a(m);
  return m.retryWhileReordered([&] { return a.contradiction(p); });
}

NodeId recupere_tauto(Manager& m, NodeId) { return m.zero(); }

NodeId recupere_tauto_aux(Manager& m, NodeId p) {
  Algebra a(m);
  return m.retryWhileReordered([&] { return a.contradiction(p, false); });
}

NodeId filtre_tautologie(Manager&, NodeId p) { return p; }

NodeId zdd_DeleteSubTree(Manager& m, NodeId p, NodeId q) {
  Algebra a(m);
  return m.retryWhileReordered([&] { return a.delete_subtree(p, q); });
}

}  // namespace vontra
