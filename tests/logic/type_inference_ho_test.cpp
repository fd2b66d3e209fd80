/*
 * Checks how parsed terms become typed higher-order terms: lambdas, curried applications, type
 * arguments, rigid variables, multisets, records and error messages. A test makes a context from a
 * signature, runs a conversion or inference on it, then compares the resulting type, the signature
 * read back from the context, or the error text. Inference hands back a type and a builder; the
 * tests that build a term settle open types in the context first and call the builder afterwards.
 * Types learnt by one call stay in the context and bind later calls, so statements sharing a
 * context depend on their order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/HOTerm.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/Signature.h"
#include "src/terms/Type.h"
#include "src/logic/TypeInferenceHO.h"
#include "support/typing_trees.h"

namespace {

namespace HO = tavrin::TypeInference::HO;
namespace C = tavrin::TypeInference::Ctx;
namespace T = tavrin::Type;
namespace Sg = tavrin::Signature;
namespace Sym = tavrin::Symbol;
namespace PT = tavrin::PrologTerm;
namespace HT = tavrin::HOTerm;

T::t i() { return test_support::ty_i(); }
T::t o() { return test_support::ty_o(); }
T::t int_() { return test_support::ty_int(); }
using test_support::sym;

using test_support::ap;
using test_support::c;
using test_support::v;
PT::t lam(std::vector<PT::t> vars, PT::t body) { return PT::TPTP::lambda(std::move(vars), std::move(body)); }

C::t base_ctx() { return C::create(Sg::TPTP::base()); }

// Gives "ok" on success, so a table of cases can demand success and failure through the same
// string comparison. The context is new on each call, which keeps a type inferred for f or X in
// one case from clashing with the next.
std::string error_of(const PT::t& t, const std::optional<T::t>& expected = std::nullopt) {
  C::t ctx = base_ctx();
  auto r = HO::convert(ctx, t, false, expected);
  return r.ok() ? "ok" : r.error();
}

}  // namespace

TEST(TypeInferenceHO, LambdasOverSeveralVariablesNestOneByOne) {
  T::t expected = T::arrow_list({i(), i()}, o());
  C::t c1 = base_ctx();
  // The expected type $i → $i → $o reaches p through the lambda: X and Y take the two $i and the
  // body takes $o, so p ends up with that same type.
  HT::t flat = HO::convert_exn(c1, lam({v("X"), v("Y")}, ap("p", {v("X"), v("Y")})), false, expected);
  C::t c2 = base_ctx();
  HT::t nested = HO::convert_exn(c2, lam({v("X")}, lam({v("Y")}, ap("p", {v("X"), v("Y")}))), false, expected);
  EXPECT_EQ(flat, nested);
  EXPECT_EQ(HT::ty(flat), expected);
  EXPECT_EQ(Sg::find(C::to_signature(c1), sym("p")), expected);
  // The lambda's variable is out of scope again, also after an error in the body.
  EXPECT_EQ(c1.vars.count, 0);
  // A quantifier is rejected as a higher-order term, so this conversion fails while X is still
  // bound by the enclosing lambda.
  EXPECT_FALSE(HO::convert(c1, lam({v("X")}, PT::TPTP::forall({v("Y")}, v("Y")))).ok());
  EXPECT_EQ(c1.vars.count, 0);

  // An annotated lambda variable takes its annotation.
  C::t c3 = base_ctx();
  HT::t id = HO::convert_exn(c3, lam({PT::var("X", std::nullopt, c("$int"))}, v("X")), false, T::arrow(int_(), int_()));
  EXPECT_TRUE(HT::is_lambda(id));
}

TEST(TypeInferenceHO, ApplicationsOfUndeclaredConstantsAreCurried) {
  C::t ctx = base_ctx();
  // Both applications share one f. If f a b has type R, f is A → B → R, and f a alone must then be
  // B → R.
  T::t full = HO::infer_exn(ctx, ap("f", {c("a"), c("b")})).first;
  T::t partial = HO::infer_exn(ctx, ap("f", {c("a")})).first;
  // Sets R to $o. The defaulting that follows gives $i to the argument types still open, so f
  // becomes $i → $i → $o and the partial application $i → $o.
  C::unify_and_set(ctx, full, o());
  C::bind_to_default(ctx);
  EXPECT_EQ(Sg::find(C::to_signature(ctx), sym("f")), T::arrow_list({i(), i()}, o()));
  EXPECT_EQ(C::eval_ty(ctx, partial), T::arrow(i(), o()));
}

TEST(TypeInferenceHO, TypeArgumentsOfPolymorphicHeads) {
  T::t a = T::var(0);
  Sg::t sig = Sg::declare(Sg::TPTP::base(), sym("pick"), T::forall({a}, T::arrow_list({a, a}, a)));
  C::t ctx = C::create(sig);
  // pick takes two term arguments, so with three given the first is read as its type argument: A
  // becomes $int, and 1 and 2 fill the two places of type A.
  HT::t t = HO::convert_exn(ctx, ap("pick", {c("$int"), PT::of_int(1), PT::of_int(2)}), false, int_());
  EXPECT_EQ(HT::ty(t), int_());
  EXPECT_EQ(HT::open_at(t).tyargs, std::vector<T::t>{int_()});
  // The same argument count puts the number 1 in the type position, which is an error even though
  // 1 would be a valid term argument.
  C::t bad = C::create(sig);
  EXPECT_EQ(HO::convert(bad, ap("pick", {PT::of_int(1), PT::of_int(1), PT::of_int(2)})).error(), "term 1 is not a type");
}

TEST(TypeInferenceHO, VariablesRigidAndAnnotated) {
  C::t ctx = base_ctx();
  // One context serves the whole sequence, so ?X in both terms is the same variable. The leading
  // question mark makes it rigid, while Y becomes an ordinary variable.
  std::vector<HT::t> ts = HO::convert_seq_exn(ctx, tavrin::seq_of_vector(std::vector<PT::t>{
                                                       ap("p", {v("?X")}), ap("q", {v("?X"), v("Y")})}));
  ASSERT_EQ(ts.size(), 2u);
  HT::t rx = HT::open_at(ts[0]).args.at(0);
  EXPECT_TRUE(tavrin::ScopedTerm::is_rigid_var(rx));
  EXPECT_EQ(HT::open_at(ts[1]).args.at(0), rx);
  EXPECT_TRUE(HT::is_var(HT::open_at(ts[1]).args.at(1)));
  EXPECT_EQ(HT::ty(rx), i());
}

TEST(TypeInferenceHO, MultisetsAndRecords) {
  C::t ctx = base_ctx();
  T::t ms = T::multiset(int_());
  // The multiset type has to be passed in, because without it the conversion would expect $o and
  // fail to unify.
  HT::t m = HO::convert_exn(ctx, PT::list_({PT::of_int(2), PT::of_int(1)}), false, ms);
  EXPECT_EQ(HT::ty(m), ms);
  // An empty multiset's element type is on no pending list: it stays a variable.
  auto [ty_e, b_e] = HO::infer_exn(ctx, PT::list_({}));
  C::bind_to_default(ctx);
  HT::t empty = b_e(ctx);
  EXPECT_TRUE(T::is_var(std::get<T::App>(T::view(HT::ty(empty))).args[0]));

  // A record's rest is forced to be a record itself.
  C::t rc = base_ctx();
  // The fields are given as b, a but are expected back in name order: a with $int from the number,
  // then b with the $i that X gets by default.
  auto [ty_r, b_r] = HO::infer_exn(rc, PT::record({{"b", v("X")}, {"a", PT::of_int(1)}}, v("R")));
  C::bind_to_default(rc);
  HT::t rec = b_r(rc);
  EXPECT_TRUE(HT::is_record(rec));
  T::t rec_ty = C::eval_ty(rc, ty_r);
  auto fields = std::get<T::Record>(T::view(rec_ty)).fields;
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].name, "a");
  EXPECT_EQ(fields[0].value, int_());
  EXPECT_EQ(fields[1].value, i());
  EXPECT_TRUE(std::get<T::Record>(T::view(rec_ty)).rest.has_value());
}

TEST(TypeInferenceHO, Errors) {
  struct Case {
    PT::t term;
    std::optional<T::t> expected;
    // Only the start of the message is compared, so a case can stop before the parts that depend
    // on generated type variables.
    std::string prefix;
  };
  // Several clashes arise inside the term, before its own type matters: 1 and 1/2 cannot share one
  // element type, and 2 cannot be the rest of a record. An undeclared f, by contrast, may return
  // whatever type is expected, even a multiset.
  const std::vector<Case> cases = {
      {PT::TPTP::forall({v("X")}, ap("p", {v("X")})), std::nullopt, "expected higher-order term"},
      {PT::TPTP::exists({v("X")}, ap("p", {v("X")})), std::nullopt, "expected higher-order term"},
      {PT::column(c("a"), c("$i")), std::nullopt, "expected higher-order term"},
      {PT::var("X", std::nullopt, PT::of_int(1)), std::nullopt, "expected type, got 1"},
      {lam({PT::var("X", std::nullopt, PT::of_int(1))}, v("X")), std::nullopt, "expected type, got 1"},
      // The default expectation is $o.
      {c("a"), std::nullopt, "ok"},
      {ap("f", {PT::of_int(1)}), T::multiset(i()), "ok"},
      {PT::of_int(1), std::nullopt, "could not unify types $int and $o"},
      {PT::list_({PT::of_int(1), PT::rat(tavrin::Q(1, 2))}), std::nullopt, "could not unify types $int and $rat"},
      {PT::record({{"a", PT::of_int(1)}}, PT::of_int(2)), std::nullopt, "could not unify types $int and "},
      // Connectives are binary in the base signature; one list argument does not fit.
      {PT::app(PT::const_(Sym::Base::and_), {PT::list_({c("p"), c("q")})}), std::nullopt, "could not unify types "},
      {PT::syntactic(Sym::Base::and_, {c("p"), c("q")}), std::nullopt, "ok"},
      {PT::at_loc(tavrin::ParseLocation::mk("h.p", 4, 2, 4, 6), PT::syntactic(Sym::Base::not_, {PT::of_int(3)})),
       std::nullopt, "at file 'h.p': line 4, col 2 to 6: could not unify types $o → $o and $int → "},
  };
  for (const Case& k : cases) {
    std::string got = error_of(k.term, k.expected);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(got.rfind(k.prefix, 0), 0u) << "got: " << got << "\nwanted: " << k.prefix;
  }
}

TEST(TypeInferenceHO, ConstrainingOperationsAndSequences) {
  C::t ctx = base_ctx();
  EXPECT_TRUE(HO::constrain(ctx, ap("p", {v("X")})).ok());
  EXPECT_EQ(HO::constrain(ctx, PT::of_int(1)).error(), "could not unify types $int and $o");
  // Ties the type of X to that of a while both are still open. Setting a to $int on the next line
  // therefore fixes X as well, and the later attempt to equate X with a rational fails.
  EXPECT_TRUE(HO::constrain_term_term(ctx, v("X"), c("a")).ok());
  EXPECT_TRUE(HO::constrain_term_type(ctx, c("a"), int_()).ok());
  EXPECT_EQ(HO::constrain_term_term(ctx, v("X"), PT::rat(tavrin::Q(1, 2))).error(), "could not unify types $int and $rat");
  EXPECT_TRUE(HO::infer(ctx, lam({v("Y")}, v("Y"))).ok());
  EXPECT_FALSE(HO::infer(ctx, PT::TPTP::forall({v("Y")}, v("Y"))).ok());

  // One ill-typed element fails the whole sequence: p(X) fits $o, but 2 is $int, and its error is
  // returned in place of a list.
  auto seq = HO::convert_seq(ctx, tavrin::seq_of_vector(std::vector<PT::t>{ap("p", {v("X")}), PT::of_int(2)}));
  EXPECT_EQ(seq.error(), "could not unify types $int and $o");
  auto good = HO::convert_seq(ctx, tavrin::seq_of_vector(std::vector<PT::t>{ap("p", {v("X")}), c("q")}), true);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(good.value().size(), 2u);
  // With no expected type given, a sequence element is held to $o, so the undeclared constant q is
  // typed as a proposition rather than $i.
  EXPECT_EQ(HT::ty(good.value()[1]), o());
}
