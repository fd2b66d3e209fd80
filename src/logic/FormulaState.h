// Internal to Formula: the module's start-up values and node builders, shared by its sources.
#pragma once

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

// f with each immediate subformula g replaced by sub(depth of g, g), rebuilt through
// Base; leaves come back unchanged. List elements go in order, the two operands of a
// binary connective left then right.
template <class Sub>
t map_children(t f, std::int64_t d, Sub sub) {
  const view_t v = FO::view(f);
  auto list = [&](std::span<const t> l) {
    std::vector<t> out;
    out.reserve(l.size());
    for (const t& x : l) out.push_back(sub(d, x));
    return out;
  };
  auto two = [&](t a, t b, t (*mk)(t, t)) {
    const t x = sub(d, a);
    const t y = sub(d, b);
    return mk(x, y);
  };
  if (auto* a = std::get_if<And>(&v)) return Base::and_(list(a->l));
  if (auto* o = std::get_if<Or>(&v)) return Base::or_(list(o->l));
  if (auto* n = std::get_if<Not>(&v)) return Base::not_(sub(d, n->f));
  if (auto* i = std::get_if<Imply>(&v)) return two(i->a, i->b, Base::imply);
  if (auto* e = std::get_if<Equiv>(&v)) return two(e->a, e->b, Base::equiv);
  if (auto* x = std::get_if<Xor>(&v)) return two(x->a, x->b, Base::xor_);
  if (auto* q = std::get_if<Forall>(&v)) return Base::_mk_forall(q->ty, sub(d + 1, q->body));
  if (auto* q = std::get_if<Exists>(&v)) return Base::_mk_exists(q->ty, sub(d + 1, q->body));
  if (auto* q = std::get_if<ForallTy>(&v)) return Base::_mk_forall_ty(sub(d + 1, q->body));
  return f;
}

}  // namespace tavrin::Formula::FO::detail
