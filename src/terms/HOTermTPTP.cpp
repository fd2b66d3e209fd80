// Higher-order terms: formulas as terms of type $o.
#include "src/terms/HOTerm.h"

namespace tavrin::HOTerm {

namespace TPTP {

namespace {

struct Constants {
  t true_, false_, not_, and_, or_, imply, equiv, xor_, eq, neq, forall, exists;
};
// Filled by init. Until then the accessors and the mk functions work on default-constructed terms
// instead of the logical constants.
Constants k;

// This and the type builders below run only when init calls them through mk, so no type is built
// during static initialisation.
Type::t o() { return Type::TPTP::o(); }

Type::t unary() { return Type::arrow(o(), o()); }
// Curried, which is why binary_app applies the constant to one argument at a time.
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

namespace {

t binary_app(t c, t a, t b) {
  t ca = HOTerm::at(c, a);
  return HOTerm::at(ca, b);
}

t eq_app(t c, t a, t b) {
  // The equality constants are polymorphic and take their type argument before the two sides. It
  // is read from a alone, so b has to be of that same type.
  t ct = HOTerm::tyat(c, HOTerm::ty(a));
  return binary_app(ct, a, b);
}

// Nested to the right, the innermost pair first.
t fold_right(t (*mk)(t, t), t empty, std::span<const t> l) {
  // A single element comes back as it is, without the connective. For p, q, r the result is mk(p,
  // mk(q, r)).
  if (l.empty()) return empty;
  t acc = l.back();
  // The test lowers i before the body uses it, so with three elements i takes the values 1 and 0,
  // and the unsigned index never wraps inside the body.
  for (std::size_t i = l.size() - 1; i-- > 0;) acc = mk(l[i], acc);
  return acc;
}

// A body already in de Bruijn form.
t quantify_db(t q, Type::t varty, t body) {
  // Index 0 in the body refers to the new binder; nothing is abstracted here, unlike in quantify.
  t lam = HOTerm::_mk_lambda(varty, body);
  return HOTerm::at(q, lam);
}

t quantify(t q, const std::vector<t>& vars, t body) {
  // Going backwards makes the first variable the outermost: for x, y the result is q (λx. q (λy.
  // body)). With no variables the body is returned unchanged.
  for (auto it = vars.rbegin(); it != vars.rend(); ++it) {
    t lam = HOTerm::mk_lambda({*it}, body);
    body = HOTerm::at(q, lam);
  }
  return body;
}

std::vector<t> sorted_vars(t u) {
  // The variables come back once each and in the order of the set, not of occurrence, and that
  // order fixes the nesting of the quantifiers in close_forall and close_exists. Type variables
  // are filtered out, so closing a term leaves them free.
  Set vs = HOTerm::vars(::tavrin::seq_of_vector(std::vector<t>{u}));
  return Set::to_list(vs);
}

}  // namespace

t mk_not(t a) { return HOTerm::at(k.not_, a); }
t mk_and(t a, t b) { return binary_app(k.and_, a, b); }
t mk_or(t a, t b) { return binary_app(k.or_, a, b); }
t mk_imply(t a, t b) { return binary_app(k.imply, a, b); }
t mk_equiv(t a, t b) { return binary_app(k.equiv, a, b); }
t mk_xor(t a, t b) { return binary_app(k.xor_, a, b); }
t mk_eq(t a, t b) { return eq_app(k.eq, a, b); }
t mk_neq(t a, t b) { return eq_app(k.neq, a, b); }

// The empty conjunction is true and the empty disjunction false, the neutral element of each
// connective.
t mk_and_list(std::span<const t> l) { return fold_right(mk_and, k.true_, l); }
// The span only borrows the list's array, which lives until the call has returned.
t mk_and_list(std::initializer_list<t> l) { return mk_and_list(std::span<const t>(l.begin(), l.size())); }
t mk_or_list(std::span<const t> l) { return fold_right(mk_or, k.false_, l); }
t mk_or_list(std::initializer_list<t> l) { return mk_or_list(std::span<const t>(l.begin(), l.size())); }

t _mk_forall(Type::t varty, t body) { return quantify_db(k.forall, varty, body); }
t _mk_exists(Type::t varty, t body) { return quantify_db(k.exists, varty, body); }

t mk_forall(const std::vector<t>& vars, t body) { return quantify(k.forall, vars, body); }
t mk_exists(const std::vector<t>& vars, t body) { return quantify(k.exists, vars, body); }
t close_forall(t u) { return mk_forall(sorted_vars(u), u); }
t close_exists(t u) { return mk_exists(sorted_vars(u), u); }

}  // namespace TPTP

// Must run before any of the functions above is used, and after the Symbol::Base symbols it reads
// have been set.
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
