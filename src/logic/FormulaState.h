// Internal to Formula: the module's start-up values and node builders, shared by its sources.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "src/logic/Formula.h"
#include "src/terms/UtilProfile.h"

namespace tavrin::Formula::FO::detail {

struct State {
  Util::profiler* simplify_prof = nullptr;
  t prop;
  t true_;
  t false_;
  std::int64_t simplified = 0;  // the flag bit of simplified formulas
};

State& state();

// A connective node of type prop over args.
t node(Symbol::t s, std::span<const t> args);
// A binder of type prop over a body in de Bruijn form.
t binder(Symbol::t s, Type::t ty, t body);

// f is a connective or binder node of the proposition type: built again by Base
// from its own operands (a list of two or more, a negated formula that Base::not_
// does not fold) it is the same record, so the term table need not be asked.
inline bool is_prop_node(t f) { return f.kind() == kind() && f.type() == state().prop; }
inline bool same_list(std::span<const t> l, const std::vector<t>& out) {
  return l.size() >= 2 && std::equal(l.begin(), l.end(), out.begin(), out.end());
}
// Base::not_ gives a negation node of g.
inline bool negates_plainly(t g) {
  const view_t v = FO::view(g);
  return !(std::holds_alternative<True>(v) || std::holds_alternative<False>(v) || std::holds_alternative<Not>(v) ||
           std::holds_alternative<Eq>(v) || std::holds_alternative<Neq>(v));
}

// f with each immediate subformula g replaced by sub(depth of g, g), rebuilt through
// Base; leaves come back unchanged. List elements go in order, the two operands of a
// binary connective left then right. A node whose operands all come back as they
// were is f itself.
template <class Sub>
t map_children(t f, std::int64_t d, Sub sub) {
  const view_t v = FO::view(f);
  auto list = [&](std::span<const t> l, t (*mk)(std::span<const t>)) {
    std::vector<t> out;
    out.reserve(l.size());
    for (const t& x : l) out.push_back(sub(d, x));
    if (same_list(l, out) && is_prop_node(f)) return f;
    return mk(out);
  };
  auto two = [&](t a, t b, t (*mk)(t, t)) {
    const t x = sub(d, a);
    const t y = sub(d, b);
    if (x == a && y == b && is_prop_node(f)) return f;
    return mk(x, y);
  };
  auto bound = [&](t body, auto mk) {
    const t b = sub(d + 1, body);
    if (b == body && is_prop_node(f)) return f;
    return mk(b);
  };
  if (auto* a = std::get_if<And>(&v)) return list(a->l, Base::and_);
  if (auto* o = std::get_if<Or>(&v)) return list(o->l, Base::or_);
  if (auto* n = std::get_if<Not>(&v)) {
    const t g = sub(d, n->f);
    if (g == n->f && is_prop_node(f) && negates_plainly(g)) return f;
    return Base::not_(g);
  }
  if (auto* i = std::get_if<Imply>(&v)) return two(i->a, i->b, Base::imply);
  if (auto* e = std::get_if<Equiv>(&v)) return two(e->a, e->b, Base::equiv);
  if (auto* x = std::get_if<Xor>(&v)) return two(x->a, x->b, Base::xor_);
  if (auto* q = std::get_if<Forall>(&v)) return bound(q->body, [&](t b) { return Base::_mk_forall(q->ty, b); });
  if (auto* q = std::get_if<Exists>(&v)) return bound(q->body, [&](t b) { return Base::_mk_exists(q->ty, b); });
  if (auto* q = std::get_if<ForallTy>(&v)) return bound(q->body, [](t b) { return Base::_mk_forall_ty(b); });
  return f;
}

}  // namespace tavrin::Formula::FO::detail
