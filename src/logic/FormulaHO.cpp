/*
 * Translates formulas into higher-order terms and back. One direction takes a formula apart with
 * view, converts the subformulas and applies the matching connective constant; the other compares
 * a term's head with those same constants and rebuilds through the Base constructors, so their
 * folding applies to the result. Quantifier bodies cross over in de Bruijn form, with no shift
 * made here. A subformula that cannot be read back makes the whole backward translation return
 * none.
 */
#include <optional>
#include <vector>

#include "src/terms/Exn.h"
#include "src/logic/Formula.h"
#include "src/terms/HOTerm.h"

namespace tavrin::Formula::FO {

namespace HT = HOTerm::TPTP;

HOTerm::t to_hoterm(t f) {
  const view_t v = FO::view(f);
  const auto list = [](std::span<const t> l) {
    std::vector<HOTerm::t> out;
    out.reserve(l.size());
    for (const t& x : l) out.push_back(to_hoterm(x));
    return out;
  };
  // The operands go into named locals because C++ leaves the evaluation order of call arguments
  // open, while creation order is observable: mk(to_hoterm(a), to_hoterm(b)) could build b first.
  const auto two = [](t a, t b, HOTerm::t (*mk)(HOTerm::t, HOTerm::t)) {
    const HOTerm::t x = to_hoterm(a);
    const HOTerm::t y = to_hoterm(b);
    return mk(x, y);
  };
  const auto equation = [](term l, term r, HOTerm::t (*mk)(HOTerm::t, HOTerm::t)) {
    const HOTerm::t x = HOTerm::curry(l);
    const HOTerm::t y = HOTerm::curry(r);
    return mk(x, y);
  };
  const auto quant = [](HOTerm::t q, Type::t ty, t body) {
    const HOTerm::t b = to_hoterm(body);
    const HOTerm::t lam = HOTerm::_mk_lambda(ty, b);
    return HOTerm::at(q, lam);
  };
  if (std::holds_alternative<True>(v)) return HT::true_();
  if (std::holds_alternative<False>(v)) return HT::false_();
  if (auto* a = std::get_if<Atom>(&v)) return HOTerm::curry(a->t);
  if (auto* c = std::get_if<And>(&v)) return HT::mk_and_list(list(c->l));
  if (auto* o = std::get_if<Or>(&v)) return HT::mk_or_list(list(o->l));
  if (auto* n = std::get_if<Not>(&v)) return HOTerm::at(HT::not_(), to_hoterm(n->f));
  if (auto* i = std::get_if<Imply>(&v)) return two(i->a, i->b, HT::mk_imply);
  if (auto* e = std::get_if<Equiv>(&v)) return two(e->a, e->b, HT::mk_equiv);
  if (auto* x = std::get_if<Xor>(&v)) return two(x->a, x->b, HT::mk_xor);
  if (auto* e = std::get_if<Eq>(&v)) return equation(e->l, e->r, HT::mk_eq);
  if (auto* e = std::get_if<Neq>(&v)) return equation(e->l, e->r, HT::mk_neq);
  if (auto* q = std::get_if<Forall>(&v)) return quant(HT::forall(), q->ty, q->body);
  if (auto* q = std::get_if<Exists>(&v)) return quant(HT::exists(), q->ty, q->body);
  // ForallTy is the one alternative left here, so a type quantifier at any depth makes the whole
  // conversion throw.
  throw Failure("TavrinHOTerm doesn't support dependent types");
}

std::optional<t> of_hoterm(HOTerm::t u) {
  // Tested before the constant case below, which would turn a truth constant into an atom.
  if (u == HT::true_()) return Base::true_();
  if (u == HT::false_()) return Base::false_();
  const HOTerm::view_t v = HOTerm::view(u);
  if (std::holds_alternative<HOTerm::Var>(v) || std::holds_alternative<HOTerm::BVar>(v) ||
      std::holds_alternative<HOTerm::Lambda>(v))
    return std::nullopt;
  if (auto* c = std::get_if<HOTerm::Const>(&v)) return Base::atom(FOTerm::const_(HOTerm::ty(u), c->symbol));
  // Matched as a single application, before open_at. The lambda's body already has its variable as
  // index 0, so _mk_forall and _mk_exists, which do not shift, can bind it directly.
  if (auto* a = std::get_if<HOTerm::At>(&v); a != nullptr && (a->fn == HT::forall() || a->fn == HT::exists())) {
    const HOTerm::view_t arg = HOTerm::view(a->arg);
    const auto* lam = std::get_if<HOTerm::Lambda>(&arg);
    if (lam == nullptr) return std::nullopt;
    const std::optional<t> body = of_hoterm(lam->body);
    if (!body) return std::nullopt;
    return a->fn == HT::forall() ? Base::_mk_forall(lam->varty, *body) : Base::_mk_exists(lam->varty, *body);
  }
  const HOTerm::OpenAt o = HOTerm::open_at(u);
  const auto list = [&]() -> std::optional<std::vector<t>> {
    std::vector<t> out;
    for (const HOTerm::t& x : o.args) {
      std::optional<t> g = of_hoterm(x);
      if (!g) return std::nullopt;
      out.push_back(*g);
    }
    return out;
  };
  // Any number of arguments is accepted, and a single one comes back as itself. Nesting is kept: a
  // ∧ b ∧ c, encoded to the right, returns as the two-element conjunction a ∧ (b ∧ c).
  if (o.head == HT::and_() || o.head == HT::or_()) {
    const auto l = list();
    if (!l) return std::nullopt;
    return o.head == HT::and_() ? Base::and_(*l) : Base::or_(*l);
  }
  if (o.head == HT::not_() && o.args.size() == 1) {
    const std::optional<t> g = of_hoterm(o.args[0]);
    if (!g) return std::nullopt;
    return Base::not_(*g);
  }
  if (o.args.size() == 2) {
    if (o.head == HT::equiv() || o.head == HT::xor_() || o.head == HT::imply()) {
      const std::optional<t> a = of_hoterm(o.args[0]);
      if (!a) return std::nullopt;
      const std::optional<t> b = of_hoterm(o.args[1]);
      if (!b) return std::nullopt;
      if (o.head == HT::equiv()) return Base::equiv(*a, *b);
      if (o.head == HT::xor_()) return Base::xor_(*a, *b);
      return Base::imply(*a, *b);
    }
    if (o.head == HT::eq() || o.head == HT::neq()) {
      // The sides are terms, not formulas, hence uncurry. Base::eq throws when their types differ;
      // Base::neq does not check.
      const std::optional<term> a = HOTerm::uncurry(o.args[0]);
      if (!a) return std::nullopt;
      const std::optional<term> b = HOTerm::uncurry(o.args[1]);
      if (!b) return std::nullopt;
      return o.head == HT::eq() ? Base::eq(*a, *b) : Base::neq(*a, *b);
    }
  }
  // A connective with an unexpected number of arguments also gets here, and becomes an atom if
  // uncurry accepts it.
  const std::optional<term> a = HOTerm::uncurry(u);
  if (!a) return std::nullopt;
  return Base::atom(*a);
}

}  // namespace tavrin::Formula::FO
