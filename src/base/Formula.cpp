/*
 * Builds first-order formulas as scoped terms of their own kind and reads them back as a variant.
 * An atom is the bare term without a wrapper, so the kind alone tells it from a connective. The
 * constructors in Base end in node() or binder(), which give each result the type prop from the
 * shared state. init() fills that state and so has to run before any constructor that uses it.
 */
#include "src/base/Formula.h"

#include "src/base/Exn.h"
#include "src/base/FormulaState.h"

namespace tavrin::Formula::FO {

namespace SB = Symbol::Base;
using ScopedTerm::Node;

namespace detail {

State& state() {
  static State s;
  return s;
}

t node(Symbol::t s, std::span<const t> args) { return ScopedTerm::simple_app(kind(), state().prop, s, args); }

t binder(Symbol::t s, Type::t ty, t body) { return ScopedTerm::bind(kind(), state().prop, ty, s, body); }

}  // namespace detail

using detail::binder;
using detail::node;
using detail::state;

ScopedTerm::Kind::t kind() {
  static const ScopedTerm::Kind::t k = ScopedTerm::Kind::Formula(FOTerm::kind);
  return k;
}

// Atoms are told by kind before any symbol is looked at. Conjunction and disjunction are accepted
// with any number of arguments, negation with one, and the other connectives with exactly two; a
// symbol with another arity drops out of the switch to the assertion.
view_t view(t f) {
  if (f.kind() == FOTerm::kind) return Atom{FOTerm::of_term_exn(f)};
  if (!(f.kind() == kind())) throw Failure("wrong kind for formula");
  switch (f.node()) {
    case Node::Const:
      if (f.symbol() == SB::true_) return True{};
      if (f.symbol() == SB::false_) return False{};
      break;
    case Node::SimpleApp: {
      const Symbol::t s = f.symbol();
      std::span<const t> args = f.args();
      if (s == SB::not_ && args.size() == 1) return Not{args[0]};
      if (s == SB::and_) return And{args};
      if (s == SB::or_) return Or{args};
      if (args.size() != 2) break;
      if (s == SB::imply) return Imply{args[0], args[1]};
      if (s == SB::equiv) return Equiv{args[0], args[1]};
      if (s == SB::xor_) return Xor{args[0], args[1]};
      if (s == SB::eq || s == SB::neq) {
        const term r = FOTerm::of_term_exn(args[1]);
        const term l = FOTerm::of_term_exn(args[0]);
        if (s == SB::eq) return Eq{l, r};
        return Neq{l, r};
      }
      break;
    }
    case Node::Bind: {
      const Symbol::t s = f.symbol();
      if (s == SB::forall) return Forall{Type::of_term_exn(f.varty()), f.body()};
      if (s == SB::exists) return Exists{Type::of_term_exn(f.varty()), f.body()};
      // A type quantifier must bind a variable of type tType, which is what forall_ty and
      // _mk_forall_ty give it.
      if (s == SB::forall_ty && f.varty() == ScopedTerm::tType()) return ForallTy{f.body()};
      break;
    }
    default:
      break;
  }
  TAVRIN_ASSERT(false && "ill-formed formula");
  return True{};
}

std::optional<t> of_term(ScopedTerm::t u) {
  if (u.kind() == FOTerm::kind || u.kind() == kind()) return u;
  return std::nullopt;
}

t of_term_exn(ScopedTerm::t u) {
  if (auto f = of_term(u)) return *f;
  throw InvalidArgument("TavrinFormula.of_term_exn");
}

// Stricter than of_term: a bare atom has the term kind, so it gives false here although of_term
// accepts it.
bool is_form(ScopedTerm::t u) { return u.kind() == kind(); }

namespace Base {

t true_() { return state().true_; }
t false_() { return state().false_; }
t atom(term u) { return u; }

// Simplifies at the root only: negating twice gives back the first formula, and a negated equation
// becomes a disequation and the reverse. A conjunction or disjunction is wrapped as it is, with
// nothing pushed inwards.
t not_(t f) {
  const view_t v = FO::view(f);
  if (std::holds_alternative<True>(v)) return false_();
  if (std::holds_alternative<False>(v)) return true_();
  if (auto* n = std::get_if<Not>(&v)) return n->f;
  if (auto* e = std::get_if<Eq>(&v)) return Base::neq(e->l, e->r);
  if (auto* e = std::get_if<Neq>(&v)) return Base::eq(e->l, e->r);
  return node(SB::not_, {&f, 1});
}

namespace {
// An empty list gives the unit, true for a conjunction and false for a disjunction, and a single
// formula stands for itself. Longer lists keep their order and duplicates, and nested ones are not
// flattened.
t nary(Symbol::t s, t unit, std::span<const t> l) {
  if (l.empty()) return unit;
  if (l.size() == 1) return l[0];
  return node(s, l);
}
t binary(Symbol::t s, t a, t b) {
  const t args[2] = {a, b};
  return node(s, args);
}
}  // namespace

t and_(std::span<const t> l) { return nary(SB::and_, true_(), l); }
t and_(std::initializer_list<t> l) { return and_(std::span<const t>(l.begin(), l.size())); }
t or_(std::span<const t> l) { return nary(SB::or_, false_(), l); }
t or_(std::initializer_list<t> l) { return or_(std::span<const t>(l.begin(), l.size())); }
t imply(t a, t b) { return binary(SB::imply, a, b); }
t equiv(t a, t b) { return binary(SB::equiv, a, b); }
t xor_(t a, t b) { return binary(SB::xor_, a, b); }

// The types are compared before anything is built; a mismatch throws Type::Error with both terms
// and both types in the message.
t eq(term s, term u) {
  const Type::t ts = FOTerm::ty(s);
  const Type::t tu = FOTerm::ty(u);
  if (!(ts == tu)) {
    auto pp_term = [](Buffer& b, const term& x) { FOTerm::pp_depth(0, b, x); };
    auto pp_type = [](Buffer& b, const Type::t& x) { Type::pp(b, x); };
    throw Type::Error(format("TavrinFormula.Base.eq: expect same types for %a and %a, got %a and %a",
                             pp_arg(pp_term, s), pp_arg(pp_term, u), pp_arg(pp_type, ts), pp_arg(pp_type, tu)));
  }
  return binary(SB::eq, s, u);
}

t neq(term s, term u) { return binary(SB::neq, s, u); }
t mk_eq(bool sign, term s, term u) { return sign ? Base::eq(s, u) : Base::neq(s, u); }
// A term views as an atom, so the negative case wraps it in a negation node.
t mk_atom(bool sign, term u) { return sign ? u : not_(u); }

namespace {
// Abstracts each variable of vars over f, the last one first.
template <class Ty>
t quantify(const std::vector<ScopedTerm::t>& vars, t f, Ty binder_ty, Symbol::t s) {
  // Going from last to first makes vars[0] the outermost binder: for x, y the body is closed over
  // y, then over x, giving "for all x, for all y". An empty list returns f itself. If a variable
  // is listed twice, the inner binder takes its occurrences.
  t body = f;
  for (std::size_t i = vars.size(); i-- > 0;) {
    // Shifting leaves a closed body as it is.
    const t shifted = ScopedTerm::DB::closed(body) ? body : ScopedTerm::DB::shift(1, body);
    // The shift has freed index 0 for the new binder; without it, an index already loose in the
    // body would be captured.
    const t abstracted = ScopedTerm::DB::replace(shifted, vars[i]);
    body = binder(s, binder_ty(vars[i]), abstracted);
  }
  return body;
}
}  // namespace

t forall(const std::vector<term>& vars, t f) { return quantify(vars, f, FOTerm::ty, SB::forall); }
t exists(const std::vector<term>& vars, t f) { return quantify(vars, f, FOTerm::ty, SB::exists); }
t forall_ty(const std::vector<Type::t>& vars, t f) {
  return quantify(vars, f, [](Type::t) { return ScopedTerm::tType(); }, SB::forall_ty);
}

// These three take a body that already refers to the bound variable by its index, so they neither
// shift nor abstract.
t _mk_forall(Type::t ty, t body) { return binder(SB::forall, ty, body); }
t _mk_exists(Type::t ty, t body) { return binder(SB::exists, ty, body); }
t _mk_forall_ty(t body) { return binder(SB::forall_ty, ScopedTerm::tType(), body); }

}  // namespace Base

// The order matters: prop is made first because the constants true and false take it as their
// type.
void init() {
  detail::State& s = state();
  s.simplify_prof = &Util::mk_profiler("formula.simplify");
  const Symbol::t prop = Symbol::of_string("prop");
  s.prop = ScopedTerm::const_(kind(), ScopedTerm::tType(), prop);
  s.true_ = ScopedTerm::const_(kind(), s.prop, SB::true_);
  s.false_ = ScopedTerm::const_(kind(), s.prop, SB::false_);
  s.simplified = ScopedTerm::new_flag();
}

}  // namespace tavrin::Formula::FO
