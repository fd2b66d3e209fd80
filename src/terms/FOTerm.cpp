// First-order terms: view, constructors, tests and start-up.
#include "src/terms/FOTerm.h"

#include <algorithm>

#include "src/terms/UtilProfile.h"

namespace tavrin::FOTerm {

namespace {

using ScopedTerm::Node;

// Null until init() sets it; app dereferences it, so init() has to run before the first
// application is built.
Util::profiler* mk_node_prof = nullptr;

// The type arguments gathered down the At chain from g, in application order, and
// the first node that is not an At.
t collect_tyargs(t g, std::vector<Type::t>& tyargs) {
  while (g.node() == Node::At) {
    tyargs.push_back(Type::of_term_exn(g.arg()));
    g = g.fn();
  }
  // The outermost At holds the argument applied last: for f applied to A and then B the loop
  // gathers B, A, and the reversal restores A, B.
  std::reverse(tyargs.begin(), tyargs.end());
  return g;
}

}  // namespace

// Opens one layer only. For f applied to type A and then to x, the App view has the At node as its
// head and x as its argument; open_app goes on down to f itself.
view_t view(t u) {
  switch (u.node()) {
    case Node::Var:
      return Var{u.index()};
    case Node::BVar:
      return BVar{u.index()};
    case Node::Const:
      return Const{u.symbol()};
    case Node::At:
      return TyApp{u.fn(), Type::of_term_exn(u.arg())};
    case Node::App:
      TAVRIN_ASSERT(!u.args().empty());
      return App{u.head(), u.args()};
    default:
      TAVRIN_ASSERT(false && "not a first-order node");
  }
  // The failed assertion above has already thrown; this only gives the function a value on its
  // last path.
  return Var{0};
}

// Splits u into head, type arguments and term arguments. App(At(At(f, A), B), [x, y]) gives f, [A,
// B] and [x, y]. An App found beneath an At is not opened but becomes the head, and any other node
// is its own head with both lists empty.
OpenApp open_app(t u) {
  OpenApp o{u, {}, {}};
  if (u.node() == Node::App) {
    o.head = collect_tyargs(u.head(), o.tyargs);
    o.args = u.args();
  } else if (u.node() == Node::At) {
    o.head = collect_tyargs(u, o.tyargs);
  }
  return o;
}

namespace Classic {

// A constant is always seen as App, with empty lists when it stands alone, so callers need no
// separate case for it. A variable that is applied to types or terms gives NonFO, as does a head
// that open_app could not open further.
view_t view(t u) {
  OpenApp o = open_app(u);
  const bool bare = o.tyargs.empty() && o.args.empty();
  switch (o.head.node()) {
    case Node::Var:
      if (bare) return Var{o.head.index()};
      return NonFO{};
    case Node::BVar:
      if (bare) return BVar{o.head.index()};
      return NonFO{};
    case Node::Const:
      return App{o.head.symbol(), std::move(o.tyargs), o.args};
    default:
      return NonFO{};
  }
}

}  // namespace Classic

// Reflexive search, head before arguments, stopping at the first match. It descends through App
// nodes only: an At node can match as a whole, but neither its function nor its type argument is
// searched. Recursion goes as deep as the term.
bool subterm(t sub, t u) {
  if (u == sub) return true;
  if (u.node() != Node::App) return false;
  if (subterm(sub, u.head())) return true;
  for (t a : u.args())
    if (subterm(sub, a)) return true;
  return false;
}

Type::t ty(t u) { return Type::of_term_exn(u.type()); }

t var(Type::t ty, std::int64_t i) {
  TAVRIN_ASSERT(i >= 0);
  return ScopedTerm::var(kind, ty, i);
}

t bvar(Type::t ty, std::int64_t i) {
  TAVRIN_ASSERT(i >= 0);
  return ScopedTerm::bvar(kind, ty, i);
}

t const_(Type::t ty, Symbol::t s) { return ScopedTerm::const_(kind, ty, s); }

// The result type comes from applying f's type to tau, and it is computed before the node is built
// because the node stores it.
t tyapp(t f, Type::t tau) {
  Type::t res = Type::apply(FOTerm::ty(f), tau);
  return ScopedTerm::at(kind, res, f, tau);
}

t app(t f, std::span<const t> args) {
  // Explicit enter/exit: a type error leaves the profiler entered.
  Util::enter_prof(*mk_node_prof);
  // Each argument's type is applied in turn: with f of type a → b → c and two arguments, res goes
  // from b → c to c, which becomes the type of the whole node.
  Type::t res = FOTerm::ty(f);
  for (t a : args) res = Type::apply(res, FOTerm::ty(a));
  t r = ScopedTerm::app(kind, res, f, args);
  Util::exit_prof(*mk_node_prof);
  return r;
}

t app(t f, std::initializer_list<t> args) { return app(f, std::span<const t>(args.begin(), args.size())); }

// Type arguments go first because they instantiate the quantifiers of f's type, which the term
// arguments are then checked against. For sum at int with x and y, the head gets type int → int →
// int and the result type int.
t app_full(t f, std::span<const Type::t> tyargs, std::span<const t> args) {
  t head = f;
  for (Type::t tau : tyargs) head = tyapp(head, tau);
  return app(head, args);
}

t cast(Type::t ty, t u) {
  // Only variables may change type, since tyapp and app derive a node's type from its parts;
  // constants are refused too.
  if (u.node() != Node::Var && u.node() != Node::BVar) throw InvalidArgument("TavrinFOTerm.cast");
  return ScopedTerm::cast(ty, u);
}

bool is_var(t u) { return u.node() == Node::Var; }
bool is_bvar(t u) { return u.node() == Node::BVar; }
bool is_const(t u) { return u.node() == Node::Const; }
// A bare constant counts as an application without arguments, in line with Classic::view. An At
// node does not, even when its head is a constant.
bool is_app(t u) { return u.node() == Node::Const || u.node() == Node::App; }
bool is_tyapp(t u) { return u.node() == Node::At; }
// Tests the kind tag alone, not the node's shape.
bool is_term(t u) { return u.kind() == kind; }

std::optional<t> of_term(t u) {
  if (is_term(u)) return u;
  return std::nullopt;
}

t of_term_exn(t u) {
  if (!is_term(u)) throw InvalidArgument("Term.of_term_exn");
  return u;
}

namespace TPTP {

namespace {
// Both stay default-constructed until FOTerm::init() fills them, so true_() and false_() are
// meaningful only afterwards.
t true_c;
t false_c;
}  // namespace

t true_() { return true_c; }
t false_() { return false_c; }

namespace Arith {

namespace {

struct Constants {
  t floor, ceiling, truncate, round, prec, succ, sum, difference, uminus, product, quotient;
  t quotient_e, quotient_t, quotient_f, remainder_e, remainder_t, remainder_f;
  t less, lesseq, greater, greatereq;
};
// Filled once by init() below and handed out by the accessors.
Constants k;

// ∀α. α → res(α), α being the type variable 0.
template <class Res>
Type::t poly(Res res) {
  Type::t a = Type::var(0);
  // res receives the variable and returns what follows the first argument, so returning α → α
  // yields ∀α. α → α → α.
  Type::t r = res(a);
  Type::t body = Type::arrow(a, r);
  return Type::forall({a}, body);
}

Type::t poly_to_int() {
  return poly([](Type::t) { return Type::TPTP::int_(); });
}
Type::t poly_unary() {
  return poly([](Type::t a) { return a; });
}
Type::t poly_binary() {
  return poly([](Type::t a) { return Type::arrow(a, a); });
}
// ∀α. α → α → o: two arguments of the same type, giving a proposition.
Type::t poly_pred() {
  return poly([](Type::t a) { return Type::arrow(a, Type::TPTP::o()); });
}
Type::t int_unary() { return Type::arrow(Type::TPTP::int_(), Type::TPTP::int_()); }
Type::t int_binary() {
  Type::t r = int_unary();
  return Type::arrow(Type::TPTP::int_(), r);
}

// The type first, then the constant.
t mk(Type::t (*make_type)(), Symbol::t s) {
  Type::t tau = make_type();
  return const_(tau, s);
}

void init() {
  namespace S = Symbol::TPTP::Arith;
  k.floor = mk(poly_to_int, S::floor());
  k.ceiling = mk(poly_to_int, S::ceiling());
  k.truncate = mk(poly_to_int, S::truncate());
  k.round = mk(poly_to_int, S::round());
  k.prec = mk(int_unary, S::prec());
  k.succ = mk(int_unary, S::succ());
  k.sum = mk(poly_binary, S::sum());
  k.difference = mk(poly_binary, S::difference());
  // Unary minus takes one argument, as in the arithmetic signature.
  k.uminus = mk(poly_unary, S::uminus());
  k.product = mk(poly_binary, S::product());
  k.quotient = mk(poly_binary, S::quotient());
  // The suffixed quotients and remainders exist on integers only, so they take no type argument,
  // unlike the polymorphic quotient above.
  k.quotient_e = mk(int_binary, S::quotient_e());
  k.quotient_t = mk(int_binary, S::quotient_t());
  k.quotient_f = mk(int_binary, S::quotient_f());
  k.remainder_e = mk(int_binary, S::remainder_e());
  k.remainder_t = mk(int_binary, S::remainder_t());
  k.remainder_f = mk(int_binary, S::remainder_f());
  k.less = mk(poly_pred, S::less());
  k.lesseq = mk(poly_pred, S::lesseq());
  k.greater = mk(poly_pred, S::greater());
  k.greatereq = mk(poly_pred, S::greatereq());
}

}  // namespace

// The accessors return what init() stored; a polymorphic constant comes back uninstantiated, and
// the caller supplies its type through tyapp or app_full.
t floor() { return k.floor; }
t ceiling() { return k.ceiling; }
t truncate() { return k.truncate; }
t round() { return k.round; }
t prec() { return k.prec; }
t succ() { return k.succ; }
t sum() { return k.sum; }
t difference() { return k.difference; }
t uminus() { return k.uminus; }
t product() { return k.product; }
t quotient() { return k.quotient; }
t quotient_e() { return k.quotient_e; }
t quotient_t() { return k.quotient_t; }
t quotient_f() { return k.quotient_f; }
t remainder_e() { return k.remainder_e; }
t remainder_t() { return k.remainder_t; }
t remainder_f() { return k.remainder_f; }
t less() { return k.less; }
t lesseq() { return k.lesseq; }
t greater() { return k.greater; }
t greatereq() { return k.greatereq; }

}  // namespace Arith

}  // namespace TPTP

// Start-up for this module, needed before app and before the TPTP constants are read. The profiler
// is set first, so that app is already usable in the steps that follow.
void init() {
  mk_node_prof = &Util::mk_profiler("Term.mk_node");
  detail::ac_init();
  TPTP::true_c = const_(Type::TPTP::o(), Symbol::Base::true_);
  TPTP::false_c = const_(Type::TPTP::o(), Symbol::Base::false_);
  TPTP::Arith::init();
}

}  // namespace tavrin::FOTerm
