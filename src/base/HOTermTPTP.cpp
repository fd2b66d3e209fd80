// Higher-order terms: formulas as terms of type $o.
#include "src/base/HOTerm.h"

namespace tavrin::HOTerm {

namespace TPTP {

namespace {

struct Constants {
  t true_, false_, not_, and_, or_, imply, equiv, xor_, eq, neq, forall, exists;
};
Constants k;

Type::t o() { return Type::TPTP::o(); }

Type::t unary() { return Type::arrow(o(), o()); }
Type::t binary() { return Type::arrow_list({o(), o()}, o()); }
// ∀α. α → α → $o, α being the type variable 0.
Type::t poly_pred() {
  Type::t a = Type::var(0);
  Type::t body = Type::arrow_list({a, a}, o());
  return Type::forall({a}, body);
}
// ∀α. (α → $o) → $o.
Type::t quant() {
  Type::t a = Type::var(0);
  Type::t pred = Type::arrow(a, o());
  Type::t body = Type::arrow(pred, o());
  return Type::forall({a}, body);
}

// The type first, then the constant.
t mk(Type::t (*make_type)(), Symbol::t s) {
  Type::t tau = make_type();
  return HOTerm::const_(tau, s);
}

}  // namespace

t true_() { return k.true_; }
t false_() { return k.false_; }
t not_() { return k.not_; }
t and_() { return k.and_; }
t or_() { return k.or_; }
t imply() { return k.imply; }
t equiv() { return k.equiv; }
t xor_() { return k.xor_; }
t eq() { return k.eq; }
t neq() { return k.neq; }
t forall() { return k.forall; }
t exists() { return k.exists; }

}  // namespace TPTP

void init() {
  using namespace TPTP;
  namespace B = Symbol::Base;
  k.true_ = mk(o, B::true_);
  k.false_ = mk(o, B::false_);
  k.not_ = mk(unary, B::not_);
  k.and_ = mk(binary, B::and_);
  k.or_ = mk(binary, B::or_);
  k.imply = mk(binary, B::imply);
  k.equiv = mk(binary, B::equiv);
  k.xor_ = mk(binary, B::xor_);
  k.eq = mk(poly_pred, B::eq);
  k.neq = mk(poly_pred, B::neq);
  k.forall = mk(quant, B::forall);
  k.exists = mk(quant, B::exists);
}

}  // namespace tavrin::HOTerm
