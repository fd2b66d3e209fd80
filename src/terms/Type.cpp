/*
 * Builds, inspects and applies types by passing a fixed kind and the type of types to the general
 * term constructors. Reading goes mostly through view, which turns a node into a variant that the
 * shape tests, expected_args, depth and open_fun take apart. arity and apply look at the nodes
 * directly instead. The only state kept here is the set of built-in types, which init fills from
 * the built-in symbols and the TPTP accessors return unchecked, so init has to run before them.
 */
#include "src/terms/Type.h"

#include <algorithm>

#include "src/terms/DBEnv.h"

namespace tavrin::Type {

namespace ST = ScopedTerm;

namespace {

struct Builtins {
  t i, o, int_, rat, real;
};
Builtins builtins;

// The size test matters: an arrow symbol over any other number of arguments is treated as an
// ordinary application.
bool is_arrow2(t u) {
  return u.node() == ST::Node::SimpleApp && u.symbol() == Symbol::Base::arrow && u.args().size() == 2;
}

}  // namespace

t tType() { return ST::tType(); }

// The App and Record results hold spans, which do not own their elements.
view_t view(t ty) {
  if (ty.kind() != kind) throw InvalidArgument("TavrinType.view");
  switch (ty.node()) {
    case ST::Node::Var:
      return Var{ty.index()};
    case ST::Node::BVar:
      return BVar{ty.index()};
    case ST::Node::Const:
      return App{ty.symbol(), {}};
    case ST::Node::Record:
      return Record{ty.fields(), ty.rest()};
    case ST::Node::SimpleApp:
      // Must come before the general case, or function types would be seen as App and the walks
      // below would stop at them.
      if (is_arrow2(ty)) return Fun{ty.args()[0], ty.args()[1]};
      return App{ty.symbol(), ty.args()};
    case ST::Node::Bind:
      if (ty.symbol() != Symbol::Base::forall_ty) throw Failure("TavrinType.view");
      TAVRIN_ASSERT(ty.varty() == ST::tType());
      return Forall{ty.body()};
    default:
      throw Failure("TavrinType.view");
  }
}

// These tests go through view, so a term that is not a type throws instead of giving false. Use
// is_type first when the kind is unknown.
bool is_var(t ty) { return std::holds_alternative<Var>(Type::view(ty)); }
bool is_bvar(t ty) { return std::holds_alternative<BVar>(Type::view(ty)); }
bool is_app(t ty) { return std::holds_alternative<App>(Type::view(ty)); }
bool is_fun(t ty) { return std::holds_alternative<Fun>(Type::view(ty)); }
bool is_forall(t ty) { return std::holds_alternative<Forall>(Type::view(ty)); }

bool is_type(t u) { return u.kind() == kind; }

std::optional<t> of_term(t u) {
  if (!is_type(u)) return std::nullopt;
  return u;
}

t of_term_exn(t u) {
  if (!is_type(u)) throw InvalidArgument("TavrinType.of_term_exn");
  return u;
}

t var(std::int64_t i) { return ST::var(kind, tType(), i); }
t const_(Symbol::t s) { return ST::const_(kind, tType(), s); }
t app(Symbol::t s, std::span<const t> args) { return ST::simple_app(kind, tType(), s, args); }
t app(Symbol::t s, std::initializer_list<t> args) { return app(s, std::span<const t>(args.begin(), args.size())); }
t arrow(t arg, t ret) { return ST::simple_app(kind, tType(), Symbol::Base::arrow, {arg, ret}); }

t arrow_list(std::span<const t> args, t ret) {
  t r = ret;
  // Works from the last argument back: for [a, b] and r it makes b → r, then a → (b → r).
  for (size_t k = args.size(); k > 0; --k) r = arrow(args[k - 1], r);
  return r;
}
t arrow_list(std::initializer_list<t> args, t ret) {
  return arrow_list(std::span<const t>(args.begin(), args.size()), ret);
}

t multiset(t elem) { return ST::simple_app(kind, tType(), Symbol::Base::multiset, {elem}); }

t record(std::span<const ST::Field> fields, std::optional<t> rest) {
  return ST::record(kind, tType(), fields, rest);
}
t record(std::initializer_list<ST::Field> fields, std::optional<t> rest) {
  return record(std::span<const ST::Field>(fields.begin(), fields.size()), rest);
}

t forall(const std::vector<t>& vars, t body) {
  return ST::bind_vars(kind, tType(), Symbol::Base::forall_ty, vars, body);
}
t _bvar(std::int64_t i) { return ST::bvar(kind, tType(), i); }
// One of the two tType() arguments is the type of the bound variable, which view asserts.
t _forall(t body) { return ST::bind(kind, tType(), tType(), Symbol::Base::forall_ty, body); }
t fresh_var() { return ST::fresh_var(kind, tType()); }
t ret_list(t result, std::span<const t> args) { return arrow_list(args, result); }
t ret(t result, t arg) { return arrow(arg, result); }

namespace Seq {

::tavrin::Seq<t> vars(t ty) { return seq_filter(ST::Seq::vars(ty), is_type); }

::tavrin::Seq<t> sub(t ty) { return seq_filter(ST::Seq::subterms(ty), is_type); }

}  // namespace Seq

Set vars_set(Set s, t ty) { return Seq::add_set(std::move(s), Seq::vars(ty)); }

std::vector<t> vars(t ty) {
  // The set drops repeats and orders by identity number, so the quantifier order in close_forall
  // does not depend on where the variables occur.
  Set s = vars_set(Set{}, ty);
  return std::vector<t>(s.begin(), s.end());
}

t close_forall(t ty) { return forall(vars(ty), ty); }

// Walks down the results, counting as it goes: ∀a. a → $int → $o gives 1 quantifier and 2
// arguments.
arity_result arity(t ty) {
  std::int64_t q = 0;
  std::int64_t a = 0;
  t u = ty;
  while (true) {
    switch (u.node()) {
      case ST::Node::Bind:
        TAVRIN_ASSERT(u.symbol() == Symbol::Base::forall_ty);
        ++q;
        u = u.body();
        break;
      case ST::Node::SimpleApp:
        if (!is_arrow2(u)) return Arity{q, a};
        ++a;
        u = u.args()[1];
        break;
      case ST::Node::Var:
      // A variable at the end could still be replaced by a function type, so no count would be
      // final. RigidVar is accepted here although view fails on it.
      case ST::Node::RigidVar:
        return NoArity{};
      // A bound variable does end the count: ∀a. a → a gives 1 and 1.
      case ST::Node::BVar:
      case ST::Node::Const:
      case ST::Node::Record:
      case ST::Node::App:
        return Arity{q, a};
      default:
        TAVRIN_ASSERT(false);
    }
  }
}

// Also passes quantifiers found below an arrow. Each index is relative to the quantifiers around
// its own place, so in ∀a. a → ∀b. a → b the variable a is returned first as BVar 0 and then as
// BVar 1.
std::vector<t> expected_args(t ty) {
  std::vector<t> out;
  t u = ty;
  while (true) {
    view_t v = Type::view(u);
    if (auto* f = std::get_if<Forall>(&v)) {
      u = f->body;
    } else if (auto* fn = std::get_if<Fun>(&v)) {
      out.push_back(fn->arg);
      u = fn->ret;
    } else {
      return out;
    }
  }
}

// A chain of arrows deepens with each argument: $int → $int → $o has depth 3, as the inner arrow
// has depth 2.
std::int64_t depth(t ty) {
  view_t v = Type::view(ty);
  struct Visitor {
    std::int64_t operator()(const Var&) const { return 1; }
    std::int64_t operator()(const BVar&) const { return 1; }
    std::int64_t operator()(const App& a) const {
      std::int64_t m = 0;
      for (t x : a.args) m = std::max(m, Type::depth(x));
      return 1 + m;
    }
    std::int64_t operator()(const Fun& f) const { return 1 + std::max(Type::depth(f.arg), Type::depth(f.ret)); }
    std::int64_t operator()(const Forall& f) const { return 1 + Type::depth(f.body); }
    std::int64_t operator()(const Record& r) const {
      std::int64_t m = r.rest ? Type::depth(*r.rest) : 0;
      for (const ST::Field& f : r.fields) m = std::max(m, Type::depth(f.value));
      // No level is added for the record, so {f: $int} has depth 1, like $int alone.
      return m;
    }
  };
  return std::visit(Visitor{}, v);
}

std::pair<std::vector<t>, t> open_fun(t ty) {
  std::vector<t> args;
  t u = ty;
  while (true) {
    view_t v = Type::view(u);
    auto* fn = std::get_if<Fun>(&v);
    // Any other shape ends the split. Unlike expected_args it stops at a quantifier, so $int → ∀a.
    // a → $o gives [$int] and the quantified rest.
    if (fn == nullptr) return {std::move(args), u};
    args.push_back(fn->arg);
    u = fn->ret;
  }
}

t apply(t ty, t arg) {
  // The one-entry environment puts arg in place of BVar 0: ∀a. a → a applied to $int becomes $int
  // → $int. The kind of arg is not tested here.
  if (ty.node() == ST::Node::Bind && ty.symbol() == Symbol::Base::forall_ty)
    return ST::DB::eval(DBEnv::singleton<t>(arg), ty.body());
  if (is_arrow2(ty)) {
    t expected = ty.args()[0];
    // Compares records, so a type variable is refused where $int is expected, even though it could
    // be instantiated to it.
    if (expected == arg) return ty.args()[1];
    throw Error(format("TavrinType.apply: wrong argument type, expected %a but got %a", pp_arg(ST::pp, expected),
                       pp_arg(ST::pp, arg)));
  }
  throw Error(format("TavrinType.apply: expected quantified or function type, but got %a", pp_arg(ST::pp, ty)));
}

// Type arguments come before the argument types that depend on them: [$int, $int] on ∀a. a → a
// gives first $int → $int, then $int. An error at any step leaves by exception, with no partial
// result.
t apply_list(t ty, std::span<const t> args) {
  t r = ty;
  for (t a : args) r = apply(r, a);
  return r;
}
t apply_list(t ty, std::initializer_list<t> args) {
  return apply_list(ty, std::span<const t>(args.begin(), args.size()));
}

namespace TPTP {
t i() { return builtins.i; }
t o() { return builtins.o; }
t int_() { return builtins.int_; }
t rat() { return builtins.rat; }
t real() { return builtins.real; }
}  // namespace TPTP

// The order of these assignments decides the identity numbers of the five types, so no other term
// should be built between them.
void init() {
  builtins.i = const_(Symbol::TPTP::i());
  builtins.o = const_(Symbol::TPTP::o());
  builtins.int_ = const_(Symbol::TPTP::int_());
  builtins.rat = const_(Symbol::TPTP::rat());
  builtins.real = const_(Symbol::TPTP::real());
}

}  // namespace tavrin::Type
