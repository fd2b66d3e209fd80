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

// Takes a reference on a recursive result, or unwinds with kNull.
#define VONTRA_SET(h, expr) \
  if (!(h).set(expr)) return kNull

namespace {

// The recursive cores share one context: the manager and their cache tags.
// Each follows one skeleton: terminal cases, cache look-up, levels, recursion
// with referenced partial results, node creation, cache insert.
class Algebra {
 public:
  explicit Algebra(Manager& m)
      : m_(m),
        tdiff_(m.registerTag("vontra.mydiff")),
        tunion_(m.registerTag("vontra.myunion")),
        tprod_(m.registerTag("vontra.myproduct")),
        tnosub_(m.registerTag("vontra.nosub")),
        tcontra_(m.registerTag("vontra.contradiction")),
        ttauto_(m.registerTag("vontra.tautology")),
        tdelete_(m.registerTag("vontra.deletesubtree")),
        tbelow_(m.registerTag("vontra.below")) {}

  NodeId diff(NodeId p, NodeId q);
  NodeId unite(NodeId p, NodeId q);
  NodeId product(NodeId p, NodeId q);
  NodeId nosub(NodeId p);
  // With `empty_rule`, a sub-family holding the empty clause collapses too.
  NodeId contradiction(NodeId p, bool empty_rule = true);
  NodeId delete_subtree(NodeId p, NodeId q);

 private:
  // Bodies below the terminal cases and the cache: referenced results.
  NodeId diff_node(NodeId p, NodeId q);
  NodeId below(NodeId q, std::uint32_t l);
  NodeId unite_node(NodeId p, NodeId q);
  NodeId product_node(NodeId p, NodeId q);
  NodeId nosub_node(NodeId p);
  NodeId contradiction_node(NodeId p, bool empty_rule);
  NodeId delete_node(NodeId p, NodeId q);

  // Node (v, t, e) from two held children, returned referenced so that the
  // caller's other holds can go first; the holds give up their references
  // without freeing, since the node (or the reduced result) keeps them.
  NodeId make(std::uint32_t v, Hold& t, Hold& e) {
    NodeId r = m_.getNode(v, t.get(), e.get());
    if (r == kNull) return kNull;
    m_.ref(r);
    t.dropNoFree();
    e.dropNoFree();
    return r;
  }
  // Takes over the reference of a referenced result.
  bool adopt(Hold& h, NodeId referenced) {
    if (referenced == kNull) return false;
    h.set(referenced);
    m_.derefNoFree(referenced);
    return true;
  }
  // References a result that passes through unchanged.
  NodeId refd(NodeId r) {
    if (r != kNull) m_.ref(r);
    return r;
  }
  // Caches a referenced result and hands it back unreferenced.
  NodeId finish2(ddk::Tag tag, NodeId p, NodeId q, NodeId r) {
    if (r == kNull) return kNull;
    m_.cache().insert2(tag, p, q, r);
    m_.derefNoFree(r);
    return r;
  }
  NodeId finish1(ddk::Tag tag, NodeId p, NodeId r) {
    if (r == kNull) return kNull;
    m_.cache().insert1(tag, p, r);
    m_.derefNoFree(r);
    return r;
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
  // D(union of the products, f0), referenced.
  NodeId resolvents(Pairs pairs, NodeId f0);
  // node(v, D(with, F0), F0) with F0 = base.
  NodeId one_level(std::uint32_t v, Pair base, Pairs with);
  // node(vpos, D(pos, F0), node(vneg, D(neg, F0), F0)) with F0 = base.
  NodeId two_levels(std::uint32_t vpos, std::uint32_t vneg, Pair base, Pairs neg, Pairs pos);
  NodeId cas_x_D(NodeId a, NodeId b);
  NodeId cas_xpxn_D(NodeId a, NodeId b);
  NodeId cas_xp_xp(NodeId a, NodeId b);
  NodeId cas_xp_xn(NodeId a, NodeId b);
  NodeId cas_xpxn_xpxn(NodeId a, NodeId b);
  NodeId cas_xpxn_xn(NodeId a, NodeId b);
  NodeId cas_xpxn_xp(NodeId a, NodeId b);

  Manager& m_;
  ddk::Tag tdiff_, tunion_, tprod_, tnosub_, tcontra_, ttauto_, tdelete_, tbelow_;
  std::vector<NodeId> path_;  // scratch of below()
};

NodeId Algebra::diff(NodeId p, NodeId q) {
  if (p == kZero) return kZero;
  if (p == kBase) return q == kBase ? kZero : kBase;
  // No clause with a literal above p's top subsumes one of p: only the end
  // of q's else-chain from p's level down counts.
  const std::uint32_t lp = m_.level(p);
  if (q != kZero && q != kBase && m_.level(q) < lp) q = below(q, lp);
  if (q == kZero) return p;
  if (p == q) return kZero;
  if (q == kBase) return kZero;  // the empty clause subsumes every clause
  NodeId r;
  if (m_.cache().lookup2(tdiff_, p, q, r)) return r;
  return finish2(tdiff_, p, q, diff_node(p, q));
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

NodeId Algebra::diff_node(NodeId p, NodeId q) {
  std::uint32_t lp = m_.level(p), lq = m_.level(q);
  Hold t(m_), e(m_);
  if (lp < lq) {
    VONTRA_SET(e, diff(m_.lo(p), q));
    VONTRA_SET(t, diff(m_.hi(p), q));
  } else {
    // A clause with the root literal falls to a clause of q with it or without it.
    Hold t1(m_);
    VONTRA_SET(t1, diff(m_.hi(p), m_.hi(q)));
    VONTRA_SET(t, diff(t1.get(), m_.lo(q)));
    t1.reset();
    VONTRA_SET(e, diff(m_.lo(p), m_.lo(q)));
  }
  return make(m_.var(p), t, e);
}

NodeId Algebra::unite(NodeId p, NodeId q) {
  if (p == kZero) return q;
  if (q == kZero || p == q) return p;
  if (p == kBase || q == kBase) return kBase;  // the empty clause subsumes every clause
  if (p > q) std::swap(p, q);                  // the union is symmetric
  NodeId r;
  if (m_.cache().lookup2(tunion_, p, q, r)) return r;
  return finish2(tunion_, p, q, unite_node(p, q));
}

NodeId Algebra::unite_node(NodeId p, NodeId q) {
  std::uint32_t lp = m_.level(p), lq = m_.level(q);
  // Only a clause without the root literal can subsume one with it.
  Hold t(m_), e(m_);
  if (lp < lq) {
    VONTRA_SET(e, unite(m_.lo(p), q));
    VONTRA_SET(t, diff(m_.hi(p), e.get()));
    return make(m_.var(p), t, e);
  }
  if (lp == lq) {
    Hold t1(m_);
    VONTRA_SET(t1, unite(m_.hi(p), m_.hi(q)));
    VONTRA_SET(e, unite(m_.lo(p), m_.lo(q)));
    VONTRA_SET(t, diff(t1.get(), e.get()));
    t1.reset();
    return make(m_.var(p), t, e);
  }
  VONTRA_SET(e, unite(p, m_.lo(q)));
  VONTRA_SET(t, diff(m_.hi(q), e.get()));
  return make(m_.var(q), t, e);
}

NodeId Algebra::product(NodeId p, NodeId q) {
  if (p == kZero || q == kZero) return kZero;
  if (p == kBase) return q;
  if (q == kBase) return p;
  std::uint32_t lp = m_.level(p), lq = m_.level(q);
  if (lp > lq || (lp == lq && p > q)) return product(q, p);
  NodeId r;
  if (m_.cache().lookup2(tprod_, p, q, r)) return r;
  return finish2(tprod_, p, q, product_node(p, q));
}

// Chooses the case by the two top levels lp <= lq.
NodeId Algebra::product_node(NodeId p, NodeId q) {
  std::uint32_t lp = m_.level(p), lq = m_.level(q);
  NodeId r;
  NodeId plo = m_.lo(p), qlo = m_.lo(q);
  auto holds_neg = [&](NodeId lo, std::uint32_t l) { return !isConst(lo) && m_.level(lo) == l + 1; };
  if (lp / 2 != lq / 2) {
    bool pn = !isConst(plo) && m_.level(plo) / 2 == lp / 2;
    r = pn ? cas_xpxn_D(p, q) : cas_x_D(p, q);
  } else if (lp != lq) {
    r = holds_neg(plo, lp) ? cas_xpxn_xn(p, q) : cas_xp_xn(p, q);
  } else if (lp % 2 == 0) {
    bool pn = holds_neg(plo, lp), qn = holds_neg(qlo, lq);
    if (pn && qn)
      r = cas_xpxn_xpxn(p, q);
    else if (pn)
      r = cas_xpxn_xp(p, q);
    else if (qn)
      r = cas_xpxn_xp(q, p);
    else
      r = cas_xp_xp(p, q);
  } else {
    r = cas_xp_xp(p, q);  // both rooted at x-
  }
  return r;
}

NodeId Algebra::resolvents(Pairs pairs, NodeId f0) {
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
  return refd(diff(s.get(), f0));
}

NodeId Algebra::one_level(std::uint32_t v, Pair base, Pairs with) {
  Hold f0(m_), t(m_);
  VONTRA_SET(f0, product(base.first, base.second));
  if (!adopt(t, resolvents(with, f0.get()))) return kNull;
  return make(v, t, f0);
}

NodeId Algebra::two_levels(std::uint32_t vpos, std::uint32_t vneg, Pair base, Pairs neg, Pairs pos) {
  Hold f0(m_), n(m_), f0m(m_), mm(m_), p(m_);
  VONTRA_SET(f0, product(base.first, base.second));
  if (!adopt(n, resolvents(neg, f0.get()))) return kNull;
  f0m.set(f0.get());
  if (!adopt(mm, make(vneg, n, f0m))) return kNull;
  if (!adopt(p, resolvents(pos, f0.get()))) return kNull;
  return make(vpos, p, mm);
}

// b holds no literal of a's root variable.
NodeId Algebra::cas_x_D(NodeId a, NodeId b) { return one_level(m_.var(a), {m_.lo(a), b}, {{m_.hi(a), b}}); }

// As above, a holding both x+ and x-.
NodeId Algebra::cas_xpxn_D(NodeId a, NodeId b) {
  Parts pa = parts(a);
  return two_levels(m_.var(a), m_.var(a) + 1, {pa.a0, b}, {{pa.an, b}}, {{pa.a1, b}});
}

// Same root literal, neither holding the other literal of the variable.
NodeId Algebra::cas_xp_xp(NodeId a, NodeId b) {
  NodeId a0 = m_.lo(a), a1 = m_.hi(a), b0 = m_.lo(b), b1 = m_.hi(b);
  return one_level(m_.var(a), {a0, b0}, {{a1, b1}, {a1, b0}, {a0, b1}});
}

// a rooted at x+ without x-, b rooted at x-.
NodeId Algebra::cas_xp_xn(NodeId a, NodeId b) {
  NodeId a0 = m_.lo(a), a1 = m_.hi(a), b0 = m_.lo(b), bn = m_.hi(b);
  return two_levels(m_.var(a), m_.var(b), {a0, b0}, {{a0, bn}}, {{a1, b0}});
}

// Both rooted at x+, both holding x-.
NodeId Algebra::cas_xpxn_xpxn(NodeId a, NodeId b) {
  Parts pa = parts(a), pb = parts(b);
  return two_levels(m_.var(a), m_.var(a) + 1, {pa.a0, pb.a0}, {{pa.an, pb.a0}, {pa.an, pb.an}, {pa.a0, pb.an}},
                    {{pa.a1, pb.a0}, {pa.a1, pb.a1}, {pa.a0, pb.a1}});
}

// a rooted at x+ holding x-, b rooted at x-.
NodeId Algebra::cas_xpxn_xn(NodeId a, NodeId b) {
  Parts pa = parts(a);
  NodeId b0 = m_.lo(b), bn = m_.hi(b);
  return two_levels(m_.var(a), m_.var(a) + 1, {pa.a0, b0}, {{bn, pa.an}, {bn, pa.a0}, {b0, pa.an}},
                    {{pa.a1, b0}});
}

// Both rooted at x+, only a holding x-.
NodeId Algebra::cas_xpxn_xp(NodeId a, NodeId b) {
  Parts pa = parts(a);
  NodeId b0 = m_.lo(b), b1 = m_.hi(b);
  return two_levels(m_.var(a), m_.var(a) + 1, {pa.a0, b0}, {{pa.an, b0}}, {{b1, pa.a1}, {b1, pa.a0}, {pa.a1, b0}});
}

NodeId Algebra::nosub(NodeId p) {
  NodeId r;
  if (m_.cache().lookup1(tnosub_, p, r)) return r;
  if (isConst(p)) return p;
  return finish1(tnosub_, p, nosub_node(p));
}

NodeId Algebra::nosub_node(NodeId p) {
  // Each clause with the root literal is a superset of the same clause without it.
  if (m_.hi(p) == m_.lo(p)) return refd(nosub(m_.lo(p)));
  Hold e(m_), t1(m_), t(m_);
  VONTRA_SET(e, nosub(m_.lo(p)));
  VONTRA_SET(t1, nosub(m_.hi(p)));
  VONTRA_SET(t, m_.retryWhileReordered([&] { return diff(t1.get(), e.get()); }));  // the rerunning form
  t1.reset();
  return make(m_.var(p), t, e);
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
  return finish1(tag, p, contradiction_node(p, empty_rule));
}

NodeId Algebra::contradiction_node(NodeId p, bool empty_rule) {
  NodeId lo = m_.lo(p), hi = m_.hi(p);
  Hold t(m_), e(m_);
  if (isConst(hi) && m_.var(p) % 2 == 0) {
    // The unit clause x+; with the unit x- beside it the family is contradictory.
    if (!isConst(lo) && m_.var(lo) == m_.var(p) + 1 && isConst(m_.hi(lo))) {
      std::printf("#");
      return kBase;
    }
    t.set(hi);
    VONTRA_SET(e, isConst(lo) ? lo : contradiction(lo, empty_rule));
  } else {
    VONTRA_SET(t, contradiction(hi, empty_rule));
    VONTRA_SET(e, contradiction(lo, empty_rule));
  }
  return make(m_.var(p), t, e);
}

NodeId Algebra::delete_subtree(NodeId p, NodeId q) {
  if (p == kZero) return kZero;
  if (q == kZero) return p;
  if (p == q) return kZero;
  if (m_.level(p) >= m_.level(q)) return p;  // q cannot lie below p
  NodeId r;
  if (m_.cache().lookup2(tdelete_, p, q, r)) return r;
  return finish2(tdelete_, p, q, delete_node(p, q));
}

NodeId Algebra::delete_node(NodeId p, NodeId q) {
  Hold t(m_), e(m_);
  VONTRA_SET(e, m_.lo(p) == q ? kBase : delete_subtree(m_.lo(p), q));
  VONTRA_SET(t, m_.hi(p) == q ? kBase : delete_subtree(m_.hi(p), q));
  return make(m_.var(p), t, e);
}

}  // namespace

NodeId zdd_mydiff(Manager& m, NodeId p, NodeId q) {
  Algebra a(m);
  return m.retryWhileReordered([&] { return a.diff(p, q); });
}

NodeId zdd_myunion(Manager& m, NodeId p, NodeId q) {
  Algebra a(m);
  return m.retryWhileReordered([&] { return a.unite(p, q); });
}

NodeId zdd_myproduct(Manager& m, NodeId p, NodeId q) {
  Algebra a(m);
  return m.retryWhileReordered([&] { return a.product(p, q); });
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
