// Higher-order terms: view, constructors and tests.
#include "src/terms/HOTerm.h"

#include <algorithm>

namespace tavrin::HOTerm {

namespace {

using ScopedTerm::Node;

// The element type of a multiset type.
Type::t multiset_elem(Type::t mty) {
  Type::view_t v = Type::view(mty);
  const Type::App* a = std::get_if<Type::App>(&v);
  TAVRIN_ASSERT(a != nullptr && a->symbol == Symbol::Base::multiset && a->args.size() == 1);
  return a->args[0];
}

}  // namespace

view_t view(t u) {
  switch (u.node()) {
    case Node::Var:
      return Var{u.index()};
    case Node::RigidVar:
      return RigidVar{u.index()};
    case Node::BVar:
      return BVar{u.index()};
    case Node::Bind:
      // Other binders share the Bind node, so the symbol must be checked before the node is shown
      // as a lambda.
      TAVRIN_ASSERT(u.symbol() == Symbol::Base::lambda);
      return Lambda{Type::of_term_exn(u.varty()), u.body()};
    case Node::Const:
      return Const{u.symbol()};
    case Node::Record:
      return Record{u.fields(), u.rest()};
    case Node::Multiset:
      // The element type is read back from the node's own type, not from an element, so an empty
      // multiset has one too.
      return Multiset{multiset_elem(HOTerm::ty(u)), u.args()};
    case Node::At:
      // Both kinds of application are stored as At nodes; whether the argument is a type is all
      // that tells them apart.
      if (Type::is_type(u.arg())) return TyAt{u.fn(), u.arg()};
      return At{u.fn(), u.arg()};
    default:
      TAVRIN_ASSERT(false && "not a higher-order node");
  }
  // Not reached, because the failed assertion throws; it only gives the function a value to return
  // on this path.
  return Var{0};
}

Type::t ty(t u) { return Type::of_term_exn(u.type()); }

bool is_term(t u) { return u.kind() == kind; }

std::optional<t> of_term(t u) {
  if (is_term(u)) return u;
  return std::nullopt;
}

t of_term_exn(t u) {
  if (!is_term(u)) throw InvalidArgument("of_term_exn");
  return u;
}

OpenAt open_at(t u) {
  // Walks from the outermost application inwards, so arguments are met last first. For ((f int) a)
  // b it collects b, a and then int, and leaves f as the head; the reversals below restore a, b.
  OpenAt o{u, {}, {}};
  while (o.head.node() == Node::At) {
    t a = o.head.arg();
    if (Type::is_type(a)) {
      o.tyargs.push_back(a);
    } else {
      o.args.push_back(a);
    }
    o.head = o.head.fn();
  }
  std::reverse(o.tyargs.begin(), o.tyargs.end());
  std::reverse(o.args.begin(), o.args.end());
  return o;
}

Type::t lambda_var_ty(t u) {
  if (u.node() != Node::Bind || !(u.symbol() == Symbol::Base::lambda))
    throw InvalidArgument("lambda_var_ty: expected lambda term");
  return Type::of_term_exn(u.varty());
}

bool subterm(t sub, t u) { return sub == u; }

t cast(Type::t ty, t u) { return ScopedTerm::cast(ty, u); }

// This and the next three builders fix the kind, which is what is_term later tests.
t var(Type::t ty, std::int64_t i) { return ScopedTerm::var(kind, ty, i); }
t rigid_var(Type::t ty, std::int64_t i) { return ScopedTerm::rigid_var(kind, ty, i); }
t bvar(Type::t ty, std::int64_t i) { return ScopedTerm::bvar(kind, ty, i); }
t const_(Type::t ty, Symbol::t s) { return ScopedTerm::const_(kind, ty, s); }

t at(t f, t a) {
  Type::t fty = HOTerm::ty(f);
  Type::t aty = HOTerm::ty(a);
  // Computed before the node is built, so a misfit throws without creating a term. An f of type a
  // → b with an argument of type a gives b.
  Type::t res = Type::apply(fty, aty);
  return ScopedTerm::at(kind, res, f, a);
}

t at_list(t f, std::span<const t> args) {
  // Each step's result is the next step's function, so every argument is checked against the type
  // left over by those before it.
  for (t a : args) f = HOTerm::at(f, a);
  return f;
}
t at_list(t f, std::initializer_list<t> args) { return at_list(f, std::span<const t>(args.begin(), args.size())); }

t tyat(t f, Type::t tau) {
  // The type argument itself is passed to apply, where at passes the type of its argument; this
  // instantiates the quantified variable of f's type.
  Type::t res = Type::apply(HOTerm::ty(f), tau);
  return ScopedTerm::at(kind, res, f, tau);
}

t tyat_list(t f, std::span<const Type::t> tys) {
  for (Type::t tau : tys) f = HOTerm::tyat(f, tau);
  return f;
}
t tyat_list(t f, std::initializer_list<Type::t> tys) {
  return tyat_list(f, std::span<const Type::t>(tys.begin(), tys.size()));
}

t at_full(t f, std::span<const Type::t> tyargs, std::span<const t> args) {
  // Type arguments go first so that a polymorphic head is instantiated before its term arguments
  // are checked, as for a constant of type ∀α. α → α → $o.
  t head = tyat_list(f, tyargs);
  return at_list(head, args);
}
t at_full(t f, std::span<const t> args) { return at_list(f, args); }

t multiset(Type::t elem, std::span<const t> elements) {
  // An empty list passes, which is why the caller has to supply elem rather than have it derived
  // from the elements.
  for (t e : elements)
    if (HOTerm::ty(e) != elem) throw Type::Error("type mismatch when building a multiset");
  Type::t mty = Type::multiset(elem);
  return ScopedTerm::multiset(kind, mty, elements);
}
t multiset(Type::t elem, std::initializer_list<t> elements) {
  return multiset(elem, std::span<const t>(elements.begin(), elements.size()));
}

t record(std::span<const Field> fields, std::optional<t> rest) {
  // Types are terms too, so the same Field struct can pair each name with the type of its value.
  std::vector<Field> field_tys;
  field_tys.reserve(fields.size());
  for (const Field& f : fields) field_tys.push_back(Field{f.name, HOTerm::ty(f.value)});
  std::optional<Type::t> rest_ty;
  if (rest) {
    Type::t rho = HOTerm::ty(*rest);
    if (!std::holds_alternative<Type::Record>(Type::view(rho)))
      throw Type::Error("the type of a row in a record must be a record type");
    rest_ty = rho;
  }
  Type::t rty = Type::record(field_tys, rest_ty);
  return ScopedTerm::record(kind, rty, fields, rest);
}
t record(std::initializer_list<Field> fields, std::optional<t> rest) {
  return record(std::span<const Field>(fields.begin(), fields.size()), rest);
}

t _mk_lambda(Type::t varty, t body) {
  // The body's type is used unchanged: BVar 0 in the body already refers to the binder being
  // added, so nothing is shifted here.
  Type::t fty = Type::arrow(varty, HOTerm::ty(body));
  return ScopedTerm::bind(kind, fty, varty, Symbol::Base::lambda, body);
}

t mk_lambda(const std::vector<t>& vars, t body) {
  // Going backwards makes the first variable the outermost binder: for x, y and the body (f x) y
  // the result is λ. λ. (f BVar 1) BVar 0.
  for (auto it = vars.rbegin(); it != vars.rend(); ++it) {
    // Shifting must come before replacing. It moves loose bound variables past the new binder, so
    // a loose BVar 0 becomes BVar 1 and cannot be captured; done afterwards, it would also move
    // the BVar 0 put in for the variable.
    t b1 = ScopedTerm::DB::shift(1, body);
    t b2 = ScopedTerm::DB::replace(b1, *it);
    body = _mk_lambda(HOTerm::ty(*it), b2);
  }
  return body;
}

bool is_var(t u) { return u.node() == Node::Var; }
bool is_bvar(t u) { return u.node() == Node::BVar; }
bool is_const(t u) { return u.node() == Node::Const; }
bool is_lambda(t u) { return u.node() == Node::Bind; }
bool is_multiset(t u) { return u.node() == Node::Multiset; }
bool is_record(t u) { return u.node() == Node::Record; }
// Together with is_tyat this splits the At nodes: exactly one of the two holds for each.
bool is_at(t u) { return u.node() == Node::At && !Type::is_type(u.arg()); }
bool is_tyat(t u) { return u.node() == Node::At && Type::is_type(u.arg()); }

}  // namespace tavrin::HOTerm
