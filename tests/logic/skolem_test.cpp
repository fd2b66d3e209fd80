/*
 * Checks the context that hands out Skolem symbols, definition predicates and fresh variables.
 * Each test creates a context, asks it for names, and reads back the printed result, the declared
 * type or the counters. Skolem symbols, definition predicates and type constants draw on one
 * counter, while fresh variables use var_index. New definitions queue up in the context until
 * pop_new_definitions takes them out, so the order of get_definition and pop calls matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula_fixture.h"
#include "src/terms/Signature.h"
#include "src/logic/Skolem.h"
#include "src/terms/Symbol.h"
#include "support/thrown.h"

namespace {

using namespace formula_fixture;
namespace Sk = tavrin::Skolem;
namespace Sig = tavrin::Signature;
using test_support::thrown;

std::string tptp(form f) { return F::TPTP::to_string(f); }
// Reads the type from the context's current signature, so it also sees symbols declared since the
// context was created. A missing name gives "undeclared" instead of failing.
std::string ty_of(const Sk::ctx& c, const std::string& name) {
  auto ty = Sig::find(Sk::to_signature(c), tavrin::Symbol::of_string(name));
  return ty ? Ty::to_string(*ty) : "undeclared";
}

TEST(Skolem, SymbolsAndDefinitionsShareOneCounter) {
  Sk::ctx c = Sk::create(Sig::empty(), std::nullopt, "sk");
  EXPECT_EQ(tptp(Sk::skolem_form(c, i(), pred("p", {bvar(0)}))), "p(sk0)");
  EXPECT_EQ(ty_of(c, "sk0"), "$i");
  const form def = B::and_({prop("a"), prop("b")});
  // The Skolem symbol sk0 used number 0, so the definition gets 1 and the next Skolem symbol 2.
  // The numbers within one prefix therefore have gaps.
  EXPECT_EQ(FT::TPTP::to_string(Sk::get_definition(c, Sk::polarity::Pos, def)), "tavrin_prop__1");
  EXPECT_EQ(ty_of(c, "tavrin_prop__1"), "$o");
  EXPECT_EQ(tptp(Sk::skolem_form(c, i(), pred("r", {bvar(0)}))), "r(sk2)");
  EXPECT_EQ(c.counter, 3);
}

TEST(Skolem, NamesTheSignatureHoldsArePassedOver) {
  // A user symbol sk0 of another type, and one of the same type: neither is shared.
  Sig::t sig = Sig::declare(Sig::empty(), tavrin::Symbol::of_string("sk0"), Ty::arrow(i(), i()));
  sig = Sig::declare(sig, tavrin::Symbol::of_string("sk1"), i());
  Sk::ctx c = Sk::create(sig, std::nullopt, "sk");
  // Numbers 0 and 1 are skipped because sk0 and sk1 are declared, even though sk1 has the very
  // type wanted here. The symbol becomes sk2 and the counter ends at 3.
  EXPECT_EQ(tptp(Sk::skolem_form(c, i(), pred("p", {bvar(0)}))), "p(sk2)");
  EXPECT_EQ(ty_of(c, "sk0"), "$i → $i");
  EXPECT_EQ(c.counter, 3);
  // The type constant takes the 3 left by the previous call.
  EXPECT_EQ(tavrin::Symbol::to_string(Sk::fresh_ty_const(c)), "__tavrin_ty3");
}

TEST(Skolem, SkolemTermsTakeTheFreeVariablesByIdentity) {
  Sk::ctx c = Sk::create(Sig::empty(), std::nullopt, "sk");
  // The expected Skolem term lists X5 before X1, which follows neither the indices nor the order
  // in the body. It matches the order in which the two variables are made here, so keep these two
  // lines as they are.
  const term x5 = var(5);
  const term x1 = var(1);
  const form body = pred("p3", {x1, x5, bvar(0)});
  EXPECT_EQ(tptp(Sk::skolem_form(c, i(), body)), "p3(X1, X5, sk0(X5, X1))");
  EXPECT_EQ(ty_of(c, "sk0"), "$i → $i → $i");
}

TEST(Skolem, PolymorphicSkolemSymbolsQuantifyTheirTypeVariables) {
  Sk::ctx c = Sk::create(Sig::empty(), std::nullopt, "sk");
  const term x = var(0, Ty::var(3));
  const term head = FT::const_(Ty::arrow_list({Ty::var(3), Ty::var(3)}, o()), tavrin::Symbol::of_string("poly_eq"));
  const form body = FT::app(head, {x, bvar(0, Ty::var(3))});
  // The free type variable T3 becomes a leading type argument of sk0, ahead of the term variable
  // X0.
  EXPECT_EQ(tptp(Sk::skolem_form(c, Ty::var(3), body)), "poly_eq(X0:T3, sk0(T3, X0:T3))");
  // In the declared type the variable is bound and renumbered, so T3 appears as T0.
  EXPECT_EQ(ty_of(c, "sk0"), "Λ T0. (T0 → T0)");
}

TEST(Skolem, VariantBodiesReuseTheSkolemSymbol) {
  Sk::ctx c = Sk::create(Sig::empty(), std::nullopt, "sk");
  EXPECT_EQ(tptp(Sk::skolem_form(c, i(), pred("p2", {var(1), bvar(0)}))), "p2(X1, sk0(X1))");
  // Kept to show that the second call declares nothing: the signature must still be the same
  // object, and the counter must stay at 1.
  const Sig::t before = Sk::to_signature(c);
  EXPECT_EQ(tptp(Sk::skolem_form(c, i(), pred("p2", {var(7), bvar(0)}))), "p2(X7, sk0(X7))");
  EXPECT_EQ(c.counter, 1);
  EXPECT_TRUE(Sk::to_signature(c).same(before));
  // Variants up to the order of a disjunction; a different body makes a new symbol.
  const form d1 = B::or_({pred("p", {var(1)}), pred("q", {bvar(0)})});
  const form d2 = B::or_({pred("q", {bvar(0)}), pred("p", {var(3)})});
  EXPECT_EQ(tptp(Sk::skolem_form(c, i(), d1)), "p(X1) | q(sk1(X1))");
  EXPECT_EQ(tptp(Sk::skolem_form(c, i(), d2)), "p(X3) | q(sk1(X3))");
  // The same predicate with its arguments swapped is no variant of the first body, so it gets sk2
  // and not sk0.
  EXPECT_EQ(tptp(Sk::skolem_form(c, i(), pred("p2", {bvar(0), var(1)}))), "p2(sk2(X1), X1)");
  EXPECT_EQ(c.counter, 3);
}

// The new index is one more than the greatest of 0, the old index and every variable index in the
// term, type variables included. From 2 with X9 it becomes 10, from 12 with X9 it becomes 13, and
// from -3 with a ground term it becomes 1.
TEST(Skolem, UpdateVarAlwaysAdvances) {
  struct Case {
    std::int64_t start;
    term u;
    std::int64_t after;
  };
  const std::vector<Case> cases = {
      {5, cst("a"), 6},
      {2, app("f", {var(9)}), 10},
      {0, var(3, Ty::var(7)), 8},
      {12, app("f", {var(9)}), 13},
      // The greatest index below a ground argument, and a type variable in the type
      // of an argument only.
      {0, app("g", {app("f", {cst("a")}), app("f", {var(4)})}), 5},
      {1, FT::app(FT::const_(Ty::arrow(Ty::var(11), i()), tavrin::Symbol::of_string("h")), {var(2, Ty::var(11))}), 12},
      {-3, cst("a"), 1},
  };
  for (const Case& k : cases) {
    Sk::ctx c = Sk::create(Sig::empty());
    c.var_index = k.start;
    Sk::update_var(c, k.u);
    EXPECT_EQ(c.var_index, k.after) << FT::to_string(k.u);
  }
  Sk::ctx c = Sk::create(Sig::empty());
  c.var_index = 4;
  // fresh_var returns the current index and then advances it, so 4 comes back and 5 is stored.
  EXPECT_EQ(Sk::fresh_var(c), 4);
  EXPECT_EQ(c.var_index, 5);
  Sk::clear_var(c);
  EXPECT_EQ(c.var_index, 0);
}

TEST(Skolem, PolarityWidensInBothTwins) {
  Sk::ctx c = Sk::create(Sig::empty());
  const form def = B::or_({prop("a"), prop("b")});
  const term q1 = Sk::get_definition(c, Sk::polarity::Pos, def);
  const term q2 = Sk::get_definition(c, Sk::polarity::Neg, def);
  // Asking again for the same formula with the other polarity returns the existing proxy. The
  // pending entry is widened from Pos to Both, and no second one is queued.
  EXPECT_EQ(q1, q2);
  EXPECT_TRUE(Sk::has_definition(c, def));
  EXPECT_TRUE(Sk::has_new_definitions(c));
  const std::vector<Sk::definition> popped = Sk::pop_new_definitions(c);
  ASSERT_EQ(popped.size(), 1u);
  EXPECT_EQ(*popped[0].polarity, Sk::polarity::Both);
  // A closed formula's entry leaves with the pop; the next use makes a new predicate.
  EXPECT_FALSE(Sk::has_definition(c, def));
  EXPECT_TRUE(Sk::pop_new_definitions(c).empty());
  EXPECT_FALSE(Sk::has_new_definitions(c));
  // The pop does not give numbers back: the first proxy took 0, so this one is number 1.
  EXPECT_EQ(FT::TPTP::to_string(Sk::get_definition(c, Sk::polarity::Pos, def)), "tavrin_prop__1");
}

TEST(Skolem, DefinitionsOfOpenFormulasTakeTheirLooseIndices) {
  Sk::ctx c = Sk::create(Sig::empty());
  // Sets the index that the pop will use for the loose bound variable, so X7 is expected below.
  c.var_index = 7;
  const form open = B::and_({pred("p", {bvar(0)}), pred("q", {var(2)})});
  const term proxy = Sk::get_definition(c, Sk::polarity::Neg, open);
  // The proxy takes the free variable X2 and the loose index 0, which the printer shows as Y-1.
  // Both are of type $i, hence the two arguments in its declared type.
  EXPECT_EQ(FT::TPTP::to_string(proxy), "tavrin_prop__0(X2, Y-1)");
  EXPECT_EQ(ty_of(c, "tavrin_prop__0"), "$i → $i → $o");
  std::vector<Sk::definition> popped = Sk::pop_new_definitions(c);
  ASSERT_EQ(popped.size(), 1u);
  // Popping puts the fresh variable X7 in place of the loose index in both the formula and the
  // proxy, so the two still share their variables. That uses up index 7 and leaves 8.
  EXPECT_EQ(tptp(popped[0].form), "p(X7) & q(X2)");
  EXPECT_EQ(FT::TPTP::to_string(popped[0].proxy), "tavrin_prop__0(X2, X7)");
  EXPECT_EQ(c.var_index, 8);
  // The entry keyed by the open formula stays: the old proxy, no new definition.
  EXPECT_EQ(Sk::get_definition(c, Sk::polarity::Neg, open), proxy);
  EXPECT_FALSE(Sk::has_new_definitions(c));
  int n = 0;
  Sk::all_definitions(c)([&](const Sk::definition&) { ++n; });
  EXPECT_EQ(n, 1);
  // The record passed for removal carries a null polarity, and the entry is still found and
  // dropped.
  Sk::remove_def(c, Sk::definition{open, proxy, nullptr});
  EXPECT_FALSE(Sk::has_definition(c, open));
}

TEST(Skolem, PopReturnsTheNewestFirst) {
  Sk::ctx c = Sk::create(Sig::empty());
  // Called for its effect on the queue; the returned proxies are read from the popped records
  // instead.
  Sk::get_definition(c, Sk::polarity::Pos, B::and_({prop("a"), prop("b")}));
  Sk::get_definition(c, Sk::polarity::Pos, B::and_({prop("c"), prop("d")}));
  const std::vector<Sk::definition> popped = Sk::pop_new_definitions(c);
  ASSERT_EQ(popped.size(), 2u);
  EXPECT_EQ(FT::TPTP::to_string(popped[0].proxy), "tavrin_prop__1");
  EXPECT_EQ(FT::TPTP::to_string(popped[1].proxy), "tavrin_prop__0");
}

TEST(Skolem, InstantiateFillsIndexZeroAndLowersTheRest) {
  const form body = pred("p2", {bvar(0), bvar(1)});
  // Index 0 becomes a, and the old index 1 drops to 0 because one binder level is gone. With p2(0,
  // 1) the result is p2(a, 0).
  EXPECT_EQ(F::to_string(Sk::instantiate(body, cst("a"))), F::to_string(pred("p2", {cst("a"), bvar(0)})));
  EXPECT_EQ(thrown([] {
              Sk::ctx c = Sk::create(Sig::empty());
              Sk::skolem_ho(c, i(), tavrin::HOTerm::t());
            }),
            "Failure(\"TavrinSkolem_ho: not implemented\")");
}

}  // namespace
