/*
 * Checks signatures as immutable maps from symbols to types: declare, merge, diff and filter
 * return a signature and leave their inputs usable. Conflicting types raise errors whose exact
 * text is compared, including which type is named first. Later tests look at iteration order,
 * printing, arity and groundness, then at the predefined base and arithmetic tables that user
 * declarations can extend.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/Signature.h"
#include "src/terms/Type.h"
#include "support/thrown.h"

namespace {

namespace Sg = tavrin::Signature;
namespace T = tavrin::Type;
namespace Sym = tavrin::Symbol;

Sym::t sym(const std::string& name) { return Sym::of_string(name); }
T::t i() { return T::TPTP::i(); }
T::t o() { return T::TPTP::o(); }

using test_support::thrown;

Sg::t sig(const std::vector<Sg::binding>& l) { return Sg::of_list(l); }

}  // namespace

TEST(Signature, DeclareKeepsOneTypePerSymbol) {
  Sym::t p = sym("p");
  Sg::t s1 = Sg::declare(Sg::empty(), p, o());
  Sg::t s2 = Sg::declare(s1, p, o());
  // Declaring p again with the type it already has gives back s1 itself, not an enlarged copy.
  EXPECT_TRUE(s2.same(s1));
  // The message names the newly offered type $i first and the recorded type $o second.
  EXPECT_EQ(thrown([&] { Sg::declare(s1, p, i()); }),
            "TavrinType.Error(\"type error for p: $i and $o are incompatible\")");
  // A bound variable with no enclosing quantifier makes the type non-closed, and declare refuses
  // it even for a new symbol.
  EXPECT_EQ(thrown([&] { Sg::declare(s1, sym("q"), T::_bvar(0)); }),
            "Invalid_argument(\"TavrinSignature.declare: non-closed type\")");

  // Free type variables are allowed; older versions stay as they were.
  Sg::t s3 = Sg::declare(s1, sym("r"), T::arrow(T::var(0), o()));
  EXPECT_EQ(Sg::cardinal(s3), 2);
  EXPECT_EQ(Sg::cardinal(s1), 1);
  EXPECT_FALSE(Sg::mem(s1, sym("r")));
  EXPECT_EQ(Sg::find(s3, sym("r")), T::arrow(T::var(0), o()));
  // find reports a missing symbol as an empty optional, whereas find_exn throws NotFound.
  EXPECT_FALSE(Sg::find(s3, sym("absent")).has_value());
  EXPECT_THROW(Sg::find_exn(s3, sym("absent")), tavrin::NotFound);

  Sg::t base = Sg::TPTP::base();
  EXPECT_TRUE(Sg::declare(base, Sym::Base::not_, T::arrow(o(), o())).same(base));
  EXPECT_TRUE(Sg::is_empty(Sg::empty()));
  // singleton accepts the loose bound variable that declare rejects above, so it does not enforce
  // closed types.
  EXPECT_FALSE(Sg::is_empty(Sg::singleton(p, T::_bvar(0))));
}

TEST(Signature, MergeAndDiff) {
  Sym::t p = sym("p");
  Sym::t q = sym("q");
  Sym::t r = sym("r");
  Sg::t s = sig({{p, o()}, {q, i()}});
  Sg::t m = Sg::merge(s, s);
  EXPECT_EQ(Sg::to_list(m), Sg::to_list(s));
  // to_list runs in the opposite direction to iter, fold and the Seq functions.
  EXPECT_EQ(Sg::to_list(Sg::merge(s, sig({{r, o()}}))), (std::vector<Sg::binding>{{r, o()}, {q, i()}, {p, o()}}));

  // The error names the first signature's type first, whichever is larger.
  std::string want = "TavrinType.Error(\"TavrinSignature.merge: incompatible types for p: $i and $o\")";
  // These two calls swap which side holds more bindings. The expected text stays the same, so a
  // merge that folds the smaller signature into the larger must still report the types in argument
  // order.
  EXPECT_EQ(thrown([&] { Sg::merge(sig({{p, i()}}), sig({{p, o()}, {q, i()}})); }), want);
  EXPECT_EQ(thrown([&] { Sg::merge(sig({{p, i()}, {q, i()}}), sig({{p, o()}})); }), want);

  EXPECT_TRUE(Sg::is_empty(Sg::diff(s, s)));
  EXPECT_EQ(Sg::to_list(Sg::diff(s, Sg::empty())), Sg::to_list(s));
  // Only the symbol matters to diff: p is removed although its type is $o on the left and $i on
  // the right.
  EXPECT_EQ(Sg::to_list(Sg::diff(s, sig({{p, i()}}))), (std::vector<Sg::binding>{{q, i()}}));
  EXPECT_EQ(Sg::to_list(Sg::filter(s, [](Sym::t, T::t ty) { return ty == i(); })),
            (std::vector<Sg::binding>{{q, i()}}));
}

TEST(Signature, OrdersConversionsAndPrinting) {
  Sym::t f = sym("order_f");
  Sym::t p = sym("order_p");
  T::t fty = T::arrow(i(), i());
  Sg::t s = sig({{p, o()}, {f, fty}, {p, i()}});  // a later binding replaces
  EXPECT_EQ(Sg::to_list(s), (std::vector<Sg::binding>{{p, i()}, {f, fty}}));
  EXPECT_EQ(tavrin::seq_to_vector(Sg::Seq::symbols(s)), (std::vector<Sym::t>{f, p}));
  EXPECT_EQ(tavrin::seq_to_vector(Sg::Seq::types(s)), (std::vector<T::t>{fty, i()}));
  EXPECT_EQ(Sg::to_list(Sg::Seq::of_seq(Sg::Seq::to_seq(s))), Sg::to_list(s));
  EXPECT_EQ(Sg::to_set(s), (Sym::Set{f, p}));
  std::vector<Sym::t> seen;
  Sg::iter(s, [&](Sym::t x, T::t) { seen.push_back(x); });
  EXPECT_EQ(seen, (std::vector<Sym::t>{f, p}));
  // Folding visits f before p, the same order as iter and Seq::symbols.
  EXPECT_EQ(Sg::fold(s, std::string(), [](std::string acc, Sym::t x, T::t) { return acc + Sym::to_string(x); }), "order_forder_p");

  EXPECT_EQ(Sg::to_string(Sg::empty()), "{}");
  EXPECT_EQ(Sg::to_string(s), "{order_f: $i → $i, order_p: $i}");
  tavrin::Buffer b;
  // The base declarations are dropped from the output, leaving just the binding added on top of
  // them.
  Sg::TPTP::pp_no_base(b, Sg::declare(Sg::TPTP::base(), p, o()));
  EXPECT_EQ(b, "{order_p: $o}");
}

TEST(Signature, ArityGroundnessAndWellFoundedness) {
  Sym::t f = sym("f");
  Sym::t c = sym("c");
  Sym::t x = sym("x");
  Sg::t s = sig({{f, T::arrow_list({i(), i()}, o())}, {c, i()}, {x, T::var(0)}});
  // The pair holds the number of type parameters and then the number of arguments. f of type $i →
  // $i → $o gives {0, 2}; eq quantifies over one type and takes two arguments, hence {1, 2}.
  EXPECT_EQ(Sg::arity(s, f), (std::pair<int64_t, int64_t>{0, 2}));
  EXPECT_EQ(Sg::arity(s, c), (std::pair<int64_t, int64_t>{0, 0}));
  EXPECT_EQ(Sg::arity(Sg::TPTP::base(), Sym::Base::eq), (std::pair<int64_t, int64_t>{1, 2}));
  // A bare type variable could stand for a function type, so x has no definite arity and raises a
  // Failure instead of counting as a constant.
  EXPECT_EQ(thrown([&] { Sg::arity(s, x); }), "Failure(\"symbol x has ill-formed type A0\")");
  EXPECT_THROW(Sg::arity(s, sym("absent")), tavrin::NotFound);

  EXPECT_TRUE(Sg::well_founded(Sg::TPTP::base()));
  // f alone needs an $i to build an $i, so no term can ever be started. The signature s passes
  // because it contains the constant c; the empty signature fails for lack of symbols.
  EXPECT_FALSE(Sg::well_founded(sig({{f, T::arrow(i(), i())}})));
  EXPECT_FALSE(Sg::well_founded(Sg::empty()));
  EXPECT_TRUE(Sg::well_founded(s));

  EXPECT_TRUE(Sg::is_ground(sig({{f, T::arrow(i(), o())}})));
  // The free type variable of x makes s non-ground. The base signature also fails, as it has
  // quantified types such as that of eq.
  EXPECT_FALSE(Sg::is_ground(s));
  EXPECT_FALSE(Sg::is_ground(Sg::TPTP::base()));
}

TEST(Signature, TptpBaseAndArithmetic) {
  namespace A = Sym::TPTP::Arith;
  const Sg::t& base = Sg::TPTP::base();
  EXPECT_EQ(Sg::cardinal(base), 13);
  EXPECT_EQ(Sg::TPTP::base_symbols().size(), 13u);
  EXPECT_TRUE(Sg::TPTP::is_base_symbol(Sym::Base::not_));
  EXPECT_FALSE(Sg::TPTP::is_base_symbol(Sym::TPTP::i()));
  EXPECT_EQ(Sg::cardinal(Sg::TPTP::Arith::arith()), 23);
  EXPECT_EQ(Sg::TPTP::Arith::operators().size(), 23u);
  // 13 base symbols plus 23 arithmetic ones make 36, so the two tables share no symbol. Adding a
  // symbol to either means updating its own count and this sum.
  EXPECT_EQ(Sg::cardinal(Sg::TPTP::Arith::full()), 36);
  EXPECT_TRUE(Sg::TPTP::Arith::is_operator(A::sum()));
  // prec and succ exist as arithmetic symbols but are not declared in the operator table.
  EXPECT_FALSE(Sg::TPTP::Arith::is_operator(A::prec()));
  EXPECT_FALSE(Sg::TPTP::Arith::is_operator(A::succ()));

  struct Case {
    Sym::t s;
    std::string type;
  } cases[] = {
      {Sym::Base::true_, "$o"},
      {Sym::Base::eq, "Λ T0. (T0 → T0 → $o)"},
      {Sym::Base::forall, "Λ T0. ((T0 → $o) → $o)"},
      {Sym::Base::and_, "$o → $o → $o"},
      {Sym::Base::wildcard, "Λ T0. T0"},
      {A::uminus(), "Λ T0. (T0 → T0)"},
      {A::product(), "Λ T0. (T0 → T0 → T0)"},
      {A::remainder_f(), "$int → $int → $int"},
      {A::truncate(), "Λ T0. (T0 → $int)"},
      {A::to_rat(), "Λ T0. (T0 → $rat)"},
      {A::is_int(), "Λ T0. (T0 → $o)"},
  };
  // full holds both tables, so one lookup serves the base rows and the arithmetic rows alike.
  const Sg::t& full = Sg::TPTP::Arith::full();
  for (const auto& k : cases) EXPECT_EQ(T::to_string(Sg::find_exn(full, k.s)), k.type) << Sym::to_string(k.s);
  // The tables share their types.
  EXPECT_EQ(Sg::find_exn(base, Sym::Base::eq), Sg::find_exn(full, A::less()));

  Sg::t s = Sg::declare(Sg::declare(base, sym("f"), T::arrow(i(), o())), sym("c"), i());
  // The result type decides: eq and f count as boolean because they return $o after their
  // arguments. The wildcard's type is its own quantified variable, which does not count as $o.
  struct Bool {
    Sym::t s;
    bool is_bool;
  } bools[] = {{Sym::Base::true_, true}, {Sym::Base::eq, true}, {sym("f"), true}, {sym("c"), false},
               {Sym::Base::wildcard, false}};
  for (const auto& k : bools) {
    EXPECT_EQ(Sg::TPTP::is_bool(s, k.s), k.is_bool) << Sym::to_string(k.s);
    EXPECT_EQ(Sg::TPTP::is_not_bool(s, k.s), !k.is_bool);
  }
  // An undeclared symbol throws instead of being reported as not boolean.
  EXPECT_THROW(Sg::TPTP::is_bool(s, sym("absent")), tavrin::NotFound);
}
