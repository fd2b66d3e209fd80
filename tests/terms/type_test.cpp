/*
 * Checks types from construction to output: building and viewing them, applying them to arguments,
 * measuring them, printing them and converting them to and from parse trees. Types are shared
 * terms, so comparing two handles tests whether their shapes are equal. Failures are compared as
 * printed text through the thrown helper. Conversion tests pass a context that keeps the numbering
 * of variable names from one call to the next. Expected term ids and fresh indices rely on
 * process-wide state, so they depend on what ran before.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/ScopedTerm.h"
#include "src/terms/Type.h"
#include "support/thrown.h"

namespace {

namespace T = tavrin::Type;
namespace ST = tavrin::ScopedTerm;
namespace Sym = tavrin::Symbol;
using T::t;

t i() { return T::TPTP::i(); }
t o() { return T::TPTP::o(); }
t con(const std::string& name) { return T::const_(Sym::of_string(name)); }

using test_support::thrown;

std::string dbg(t ty) { return T::to_string(ty); }
std::string tptp(t ty) { return T::TPTP::to_string(ty); }

}  // namespace

// The type of types takes term id 0, which moves the builtins up by one: $i at index 0 has id 1
// and $real at index 4 has id 5.
TEST(Type, BuiltinsAreTheFirstTermsAfterTheTypeOfTypes) {
  std::vector<t> b = {T::TPTP::i(), T::TPTP::o(), T::TPTP::int_(), T::TPTP::rat(), T::TPTP::real()};
  std::vector<std::string> names = {"$i", "$o", "$int", "$rat", "$real"};
  for (size_t k = 0; k < b.size(); ++k) {
    EXPECT_EQ(b[k].id(), static_cast<int64_t>(k + 1));
    EXPECT_EQ(tptp(b[k]), names[k]);
    EXPECT_EQ(b[k], con(names[k]));
    EXPECT_TRUE(T::is_type(b[k]));
  }
  EXPECT_EQ(T::tType().id(), 0);
  EXPECT_FALSE(T::is_type(T::tType()));
  // The hashes of the terms 0, 1 and 2.
  EXPECT_EQ(ST::hash(T::tType()), 1740067258255157625);
  // These are the same values that symbols with ids 1 and 2 hash to, so $i as a type and $i as a
  // symbol hash differently.
  EXPECT_EQ(ST::hash(i()), 4278139003525548931);
  EXPECT_EQ(ST::hash(o()), 3376615508734673376);
}

TEST(Type, ConstructorsShareAndViewAsTheirShape) {
  t a = con("a");
  t list = con("list");
  Sym::t list_s = Sym::of_string("list");
  // With no arguments the result type itself comes back, not an arrow. Longer lists nest to the
  // right, as the next line spells out.
  EXPECT_EQ(T::arrow_list({}, i()), i());
  EXPECT_EQ(T::arrow_list({a, o()}, i()), T::arrow(a, T::arrow(o(), i())));
  EXPECT_EQ(T::ret_list(i(), std::vector<t>{a, o()}), T::arrow_list({a, o()}, i()));
  EXPECT_EQ(T::ret(i(), a), T::arrow(a, i()));

  // app s [] and const s are different types with the same view.
  t app0 = T::app(list_s, {});
  EXPECT_NE(app0, list);
  for (t u : {app0, list}) {
    auto v = T::view(u);
    ASSERT_TRUE(std::holds_alternative<T::App>(v));
    EXPECT_EQ(std::get<T::App>(v).symbol, list_s);
    EXPECT_TRUE(std::get<T::App>(v).args.empty());
  }

  // The arrow symbol on two types is the function type; on three an application.
  EXPECT_EQ(T::app(Sym::Base::arrow, {a, i()}), T::arrow(a, i()));
  EXPECT_TRUE(T::is_fun(T::arrow(a, i())));
  EXPECT_TRUE(T::is_app(T::app(Sym::Base::arrow, {a, i(), o()})));
  auto mv = T::view(T::multiset(i()));
  ASSERT_TRUE(std::holds_alternative<T::App>(mv));
  EXPECT_EQ(std::get<T::App>(mv).symbol, Sym::Base::multiset);

  EXPECT_TRUE(T::is_var(T::var(3)));
  EXPECT_TRUE(T::is_bvar(T::_bvar(0)));
  EXPECT_TRUE(T::is_forall(T::forall({T::var(0)}, T::var(0))));
  EXPECT_EQ(T::forall({}, a), a);
  // Binding replaces the variable by an index that counts binders outwards, so 0 is the nearest
  // one. The chosen variable therefore leaves no trace in the quantified type.
  EXPECT_EQ(T::forall({T::var(0)}, T::var(0)), T::_forall(T::_bvar(0)));
  auto f = T::view(T::arrow(a, i()));
  EXPECT_EQ(std::get<T::Fun>(f).arg, a);
  EXPECT_EQ(std::get<T::Fun>(f).ret, i());
}

TEST(Type, ViewAndCoercionFailures) {
  t fo = ST::const_(ST::Kind::FOTerm, i(), Sym::of_string("c"));
  // This term and the next have the kind of a type but a shape that view does not know. They raise
  // Failure, whereas terms that are not types raise Invalid_argument.
  t get = ST::record_get(T::kind, T::tType(), T::record({}, std::nullopt), "f");
  t other_binder = ST::bind(T::kind, T::tType(), T::tType(), Sym::Base::forall, T::_bvar(0));
  struct Case {
    std::function<void()> run;
    std::string printed;
  } cases[] = {
      {[] { T::view(T::tType()); }, "Invalid_argument(\"TavrinType.view\")"},
      {[&] { T::view(fo); }, "Invalid_argument(\"TavrinType.view\")"},
      {[&] { T::is_var(fo); }, "Invalid_argument(\"TavrinType.view\")"},
      {[&] { T::depth(fo); }, "Invalid_argument(\"TavrinType.view\")"},
      {[&] { T::view(get); }, "Failure(\"TavrinType.view\")"},
      {[&] { T::view(other_binder); }, "Failure(\"TavrinType.view\")"},
      {[&] { T::of_term_exn(fo); }, "Invalid_argument(\"TavrinType.of_term_exn\")"},
      {[] { T::var(-1); }, "TavrinScopedTerm.IllFormedTerm(\"var\")"},
      {[&] { T::to_string(fo); }, "Invalid_argument(\"TavrinType.view\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(thrown(c.run), c.printed);
  // of_term reports a term that is not a type by an empty result; of_term_exn throws for the same
  // input.
  EXPECT_FALSE(T::of_term(T::tType()).has_value());
  EXPECT_FALSE(T::of_term(fo).has_value());
  EXPECT_EQ(T::of_term(i()), i());
  EXPECT_EQ(T::of_term_exn(i()), i());
}

TEST(Type, ApplyInstantiatesQuantifiersAndChecksArgumentsByIdentity) {
  t a = con("a");
  t v = T::var(0);
  // For a quantified type the argument replaces the bound variable; for an arrow it is checked and
  // dropped. Applying this type to $i gives $i > $i, and applying that to $i gives $i, which is
  // why one list can mix both sorts of argument.
  t poly = T::forall({v}, T::arrow(v, v));
  t inst = T::apply(poly, i());
  EXPECT_EQ(inst, T::arrow(i(), i()));
  EXPECT_EQ(T::apply(inst, i()), i());
  EXPECT_EQ(T::apply_list(poly, {i(), i()}), i());
  EXPECT_EQ(T::apply_list(poly, {}), poly);
  EXPECT_EQ(T::apply(T::arrow(a, o()), a), o());

  EXPECT_EQ(thrown([&] { T::apply(T::arrow(a, o()), i()); }),
            "TavrinType.Error(\"TavrinType.apply: wrong argument type, expected a but got $i\")");
  EXPECT_EQ(thrown([&] { T::apply(i(), v); }),
            "TavrinType.Error(\"TavrinType.apply: expected quantified or function type, but got $i\")");
  // The first failing application stops the list.
  EXPECT_EQ(thrown([&] { T::apply_list(T::arrow(a, o()), {a, a}); }),
            "TavrinType.Error(\"TavrinType.apply: expected quantified or function type, but got $o\")");
}

TEST(Type, ArityExpectedArgsOpenFunAndDepth) {
  t a = con("a");
  t b = con("b");
  t c = con("c");
  t x = T::var(0);
  using A = T::Arity;
  // Arity pairs the number of quantifiers with the number of arguments, gathered along the result
  // side. An arrow inside an argument adds nothing, so (a > b) > c has one argument. A quantifier
  // met after an argument still counts, which gives {1, 2} for $i followed by a quantified x > $o.
  // A free variable as the result gives NoArity.
  struct Case {
    t ty;
    T::arity_result arity;
  } cases[] = {
      {i(), A{0, 0}},
      {x, T::NoArity{}},
      {T::arrow(a, T::arrow(b, c)), A{0, 2}},
      {T::arrow(T::arrow(a, b), c), A{0, 1}},
      {T::forall({x}, T::arrow(T::arrow(x, o()), T::arrow(x, o()))), A{1, 2}},
      {T::arrow(i(), x), T::NoArity{}},
      {T::arrow(i(), T::forall({x}, T::arrow(x, o()))), A{1, 2}},
      {T::record({}, std::nullopt), A{0, 0}},
  };
  for (const auto& k : cases) EXPECT_EQ(T::arity(k.ty), k.arity) << dbg(k.ty);

  t poly = T::forall({x}, T::arrow(x, T::arrow(i(), x)));
  // The quantifier is passed over without instantiation, so the first argument is a bare bound
  // index that means nothing outside its binder.
  EXPECT_EQ(T::expected_args(poly), (std::vector<t>{T::_bvar(0), i()}));
  EXPECT_TRUE(T::expected_args(T::record({{"f", i()}}, std::nullopt)).empty());
  EXPECT_EQ(T::open_fun(T::arrow(a, T::arrow(b, c))), (std::pair<std::vector<t>, t>({a, b}, c)));
  // open_fun stops at a quantifier, unlike expected_args, and returns the whole type with no
  // arguments.
  EXPECT_EQ(T::open_fun(poly), (std::pair<std::vector<t>, t>({}, poly)));

  // A leaf has depth 1, and arrows, quantifiers and applications add 1 to their deepest part:
  // list($i > $i) is 1 + 2 = 3. A record adds no level of its own, so an empty one has depth 0 and
  // one whose deepest field is an arrow has depth 2.
  struct Depth {
    t ty;
    int64_t depth;
  } depths[] = {
      {i(), 1},
      {x, 1},
      {T::arrow(i(), i()), 2},
      {T::app(Sym::of_string("list"), {T::arrow(i(), i())}), 3},
      {T::app(Sym::of_string("list"), {}), 1},
      {T::forall({x}, x), 2},
      {T::record({}, std::nullopt), 0},
      {T::record({{"f", T::arrow(i(), i())}, {"g", i()}}, x), 2},
  };
  for (const auto& k : depths) EXPECT_EQ(T::depth(k.ty), k.depth) << dbg(k.ty);
}

TEST(Type, VariablesAndClosure) {
  // vars lists variables by age and not by index or position, so index 5 has to be created before
  // index 2. If an earlier test had already made var(2), the shared term would be the older one
  // and the expected order would flip.
  t y = T::var(5);  // older
  t x = T::var(2);
  t ty = T::arrow(x, T::arrow(y, x));
  EXPECT_EQ(T::vars(ty), (std::vector<t>{y, x}));
  T::Set s = T::vars_set(T::Set{i()}, ty);
  EXPECT_EQ(s.size(), 3u);
  // Subterms come with repeats, the whole type first: x > y > x gives itself, x, y > x, y and x
  // again, five in all.
  std::vector<t> subs = tavrin::seq_to_vector(T::Seq::sub(ty));
  EXPECT_EQ(subs.size(), 5u);
  EXPECT_EQ(subs.front(), ty);

  EXPECT_EQ(T::close_forall(T::arrow(i(), o())), T::arrow(i(), o()));
  // Quantifiers follow the order of vars, so the older y takes the outer one, T0, and x takes T1.
  t closed = T::close_forall(ty);
  EXPECT_EQ(dbg(closed), "Λ T0. Λ T1. (T1 → T0 → T1)");
  EXPECT_TRUE(ST::DB::closed(closed));
}

// Negative indices belong to fresh variables, and T::var refuses them, so the two sorts cannot
// clash. The values -1 and -2 require that nothing has drawn a fresh variable before, not even the
// conversion of a wildcard.
TEST(Type, FreshVariablesCountDown) {
  t a = T::fresh_var();
  t b = T::fresh_var();
  EXPECT_EQ(std::get<T::Var>(T::view(a)).index, -1);
  EXPECT_EQ(std::get<T::Var>(T::view(b)).index, -2);
  EXPECT_EQ(dbg(b), "A-2");
  EXPECT_EQ(tptp(b), "T-2");
}

// Arrows associate to the right, so parentheses appear around an arrow on the left of another one
// and around an arrow under a quantifier, but not around one that is an application's argument.
// Free and bound variables have separate names: T3 and Tb0 in TPTP, A3 and T0 in the debug form.
TEST(TypePrint, TextsInBothForms) {
  t x = T::var(0);
  t y = T::var(1);
  t list_fun = T::app(Sym::of_string("list"), {T::arrow(i(), i())});
  struct Case {
    t ty;
    std::string tptp;
    std::string debug;
  } cases[] = {
      {T::var(3), "T3", "A3"},
      {T::arrow(T::arrow(i(), i()), i()), "($i > $i) > $i", "($i → $i) → $i"},
      {T::arrow(i(), T::arrow(i(), i())), "$i > $i > $i", "$i → $i → $i"},
      {T::forall({x}, T::arrow(x, x)), "!>[Tb0:$tType]: (Tb0 > Tb0)", "Λ T0. (T0 → T0)"},
      {T::forall({x}, x), "!>[Tb0:$tType]: Tb0", "Λ T0. T0"},
      {T::forall({x, y}, T::arrow(x, y)), "!>[Tb0:$tType]: !>[Tb1:$tType]: (Tb0 > Tb1)",
       "Λ T0. Λ T1. (T0 → T1)"},
      {list_fun, "list($i > $i)", "list($i → $i)"},
      {T::app(Sym::of_string("pair"), {i(), o()}), "pair($i, $o)", "pair($i, $o)"},
      {T::app(Sym::of_string("unit"), {}), "unit", "unit"},
      {con("Big type"), "'Big type'", "Big type"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tptp(c.ty), c.tptp);
    EXPECT_EQ(dbg(c.ty), c.debug);
  }
}

TEST(TypePrint, DebugOnlyShapesAndDepths) {
  t x = T::var(0);
  struct Case {
    t ty;
    std::string debug;
    std::string tptp_error;
  } cases[] = {
      {T::multiset(i()), "[$i]", "Failure(\"cannot print this symbol in TPTP\")"},
      {T::record({{"b", i()}, {"a", i()}}, std::nullopt), "{a: $i, b: $i}",
       "Failure(\"cannot print record types in TPTP\")"},
      {T::record({{"a", i()}, {"b", i()}}, x), "{a: $i, b: $i| A0}", "Failure(\"cannot print record types in TPTP\")"},
      {T::record({}, std::nullopt), "{}", "Failure(\"cannot print record types in TPTP\")"},
      {T::record({}, x), "{| A0}", "Failure(\"cannot print record types in TPTP\")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dbg(c.ty), c.debug);
    EXPECT_EQ(thrown([&] { tptp(c.ty); }), c.tptp_error);
  }
  // Text appended before the failure stays.
  tavrin::Buffer b;
  EXPECT_THROW(T::TPTP::pp(b, T::arrow(i(), T::record({}, std::nullopt))), tavrin::Failure);
  // The arrow's left side and operator are written before the record is reached, so a caller that
  // catches the failure finds partial text in its buffer.
  EXPECT_EQ(b, "$i > ");

  tavrin::Buffer s;
  // Only the arrow gets parentheses here; the constant below stays bare.
  T::pp_surrounded(s, T::arrow(i(), o()));
  s += ' ';
  T::pp_surrounded(s, i());
  EXPECT_EQ(s, "($i → $o) $i");

  tavrin::Buffer d;
  // A bound variable prints as depth - 1 - index. At depth 2, index 0 gives T1. The quantifier on
  // the next line names its own variable Tb2 and raises the depth to 3, so index 2 inside it gives
  // 3 - 1 - 2 = 0, hence Tb0.
  T::pp_depth(2, d, T::_bvar(0));
  d += ' ';
  T::TPTP::pp_depth(2, d, T::_forall(T::_bvar(2)));
  EXPECT_EQ(d, "T1 !>[Tb2:$tType]: Tb0");

  tavrin::Buffer fb;
  tavrin::Formatter fm(fb);
  T::fmt(fm, T::arrow(i(), o()));
  T::TPTP::fmt(fm, T::arrow(i(), o()));
  EXPECT_EQ(fb, "$i → $o$i > $o");
}

namespace {
namespace PT = tavrin::PrologTerm;
PT::t pv(const std::string& name) { return PT::var(name); }
PT::t pc(const std::string& name) { return PT::const_(Sym::of_string(name)); }
// Takes a symbol directly, so a tree can hold a connective such as the wildcard, which pc cannot
// produce from a name.
PT::t pk(Sym::t s) { return PT::const_(s); }
}  // namespace

TEST(TypeConv, OfPrologNumbersNamesInOrderOfFirstMeeting) {
  T::Conv::ctx c = T::Conv::create();
  // The arrow's result is converted, and numbered, first.
  EXPECT_EQ(T::Conv::of_prolog(c, PT::TPTP::mk_fun_ty({pv("X")}, pv("Y"))), T::arrow(T::var(1), T::var(0)));
  // The same context keeps the numbers; a new name takes the next one.
  EXPECT_EQ(T::Conv::of_prolog(c, PT::app(pc("pair"), {pv("X"), pv("Z")})),
            T::app(Sym::of_string("pair"), {T::var(1), T::var(2)}));
  EXPECT_EQ(c.size(), 3u);

  // The copy has its own numbering: after c is cleared, Z starts again at 0 there but keeps 2 in
  // d.
  T::Conv::ctx d = T::Conv::copy(c);
  T::Conv::clear(c);
  EXPECT_EQ(T::Conv::of_prolog(c, pv("Z")), T::var(0));
  EXPECT_EQ(T::Conv::of_prolog(d, pv("Z")), T::var(2));
}

TEST(TypeConv, OfPrologShapes) {
  t x0 = T::var(0);
  PT::t ttype = PT::TPTP::tType();
  // An empty result means that the tree is not a type. An arrow node with a single child is just
  // that child, and a column is accepted when its right side is the type of types. Refused are
  // numbers, lists, an empty arrow, a variable as the head of an application and the quantifier
  // for formulas.
  struct Case {
    PT::t tree;
    std::optional<t> want;
  } cases[] = {
      {pk(Sym::TPTP::i()), i()},
      {PT::syntactic(Sym::Base::arrow, {pk(Sym::TPTP::o())}), o()},
      {PT::TPTP::mk_fun_ty({pk(Sym::TPTP::i()), pk(Sym::TPTP::o())}, pk(Sym::TPTP::i())),
       T::arrow_list({i(), o()}, i())},
      {PT::column(pv("A"), ttype), x0},
      {PT::TPTP::forall_ty({PT::var("A", std::nullopt, ttype)}, PT::TPTP::mk_fun_ty({pv("A")}, pv("A"))),
       T::forall({x0}, T::arrow(x0, x0))},
      {PT::record({{"b", pk(Sym::TPTP::i())}, {"a", pv("A")}}, nullptr), T::record({{"a", x0}, {"b", i()}}, std::nullopt)},
      {PT::of_int(3), std::nullopt},
      {PT::list_({pk(Sym::TPTP::i())}), std::nullopt},
      {PT::syntactic(Sym::Base::arrow, {}), std::nullopt},
      {PT::syntactic(Sym::Base::and_, {pk(Sym::TPTP::o())}), std::nullopt},
      {PT::app(pv("F"), {pk(Sym::TPTP::i())}), std::nullopt},
      {PT::TPTP::forall({pv("A")}, pv("A")), std::nullopt},
      {PT::column(pv("A"), pk(Sym::TPTP::i())), std::nullopt},
      {PT::TPTP::forall_ty({pk(Sym::TPTP::i())}, pk(Sym::TPTP::i())), std::nullopt},
      {PT::app(pc("list"), {PT::of_int(1)}), std::nullopt},
  };
  for (const auto& k : cases) {
    // A new context for each tree restarts the numbering, so the name A is variable 0 in every
    // case.
    T::Conv::ctx c;
    EXPECT_EQ(T::Conv::of_prolog(c, k.tree), k.want) << PT::to_string(k.tree);
  }

  T::Conv::ctx c;
  // Each wildcard becomes its own fresh variable, even within one context, while a named variable
  // would be shared.
  t w1 = *T::Conv::of_prolog(c, pk(Sym::Base::wildcard));
  t w2 = *T::Conv::of_prolog(c, pk(Sym::Base::wildcard));
  EXPECT_NE(w1, w2);
  EXPECT_LT(std::get<T::Var>(T::view(w1)).index, 0);
  t lw = *T::Conv::of_prolog(c, PT::app(pc("list"), {pk(Sym::Base::wildcard)}));
  EXPECT_TRUE(T::is_var(std::get<T::App>(T::view(lw)).args[0]));

  // Entries made before the failure stay.
  T::Conv::ctx e;
  EXPECT_FALSE(T::Conv::of_prolog(e, PT::app(pc("pair"), {pv("X"), PT::of_int(1)})).has_value());
  EXPECT_EQ(e.size(), 1u);
}

TEST(TypeConv, ToPrologNamesAndArrows) {
  t a = con("a");
  t b = con("b");
  t c = con("c");
  t x = T::var(0);
  // Bound variables are named B followed by their depth. The last argument of to_prolog sets the
  // starting depth, so 2 yields B2. The flag before it chooses between nested arrows and one arrow
  // with all its arguments.
  PT::t forall_b0 = PT::bind(Sym::Base::forall_ty, {pv("B0")}, pv("B0"));
  PT::t forall_b2 = PT::bind(Sym::Base::forall_ty, {pv("B2")}, pv("B2"));
  PT::t curried = PT::TPTP::mk_fun_ty({pc("a")}, PT::TPTP::mk_fun_ty({pc("b")}, pc("c")));
  PT::t flat = PT::TPTP::mk_fun_ty({pc("a"), pc("b")}, pc("c"));
  struct Case {
    PT::t got;
    PT::t want;
  } cases[] = {
      {T::Conv::to_prolog(T::forall({x}, x)), forall_b0},
      {T::Conv::to_prolog(T::forall({x}, x), true, 2), forall_b2},
      {T::Conv::to_prolog(T::arrow(a, T::arrow(b, c))), curried},
      {T::Conv::to_prolog(T::arrow(a, T::arrow(b, c)), false), flat},
      {T::Conv::to_prolog(T::var(4)), pv("A4")},
      {T::Conv::to_prolog(T::app(Sym::of_string("list"), {a})), PT::app(pc("list"), {pc("a")})},
      {T::Conv::to_prolog(T::app(Sym::of_string("list"), {})), pc("list")},
      {T::Conv::to_prolog(T::record({{"f", a}}, x)), PT::record({{"f", pc("a")}}, pv("A0"))},
  };
  for (const auto& k : cases) EXPECT_TRUE(PT::eq(k.got, k.want)) << PT::to_string(k.got) << " vs " << PT::to_string(k.want);
}

// New types come into existence in the conversion's order: an arrow's result before
// its arguments, application arguments left to right, a record's rest before its fields.
TEST(TypeConv, OfPrologCreationOrder) {
  struct Case {
    PT::t tree;
    std::string first;
    std::string second;
  } cases[] = {
      {PT::TPTP::mk_fun_ty({pc("co_arg")}, pc("co_res")), "co_res", "co_arg"},
      {PT::app(pc("co_pair"), {pc("co_left"), pc("co_right")}), "co_left", "co_right"},
      {PT::record({{"f", pc("co_field")}}, pc("co_rest")), "co_rest", "co_field"},
  };
  for (const auto& k : cases) {
    T::Conv::ctx c;
    ASSERT_TRUE(T::Conv::of_prolog(c, k.tree).has_value());
    // con returns the term that the conversion has already made, so comparing ids reveals which
    // came first. The co_ names must not serve as types elsewhere, or their ids would date from
    // that earlier use.
    EXPECT_LT(con(k.first).id(), con(k.second).id()) << k.first;
  }
}
