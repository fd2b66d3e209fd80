// Declarations of the higher-order syntax and the builders of its connectives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/terms/ParseLocation.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/Seq.h"
#include "src/terms/Symbol.h"
#include "src/parsers/Ast_ho.h"
#include "support/ho_trees.h"

namespace {

namespace PT = tavrin::PrologTerm;
namespace A = tavrin::Ast_ho;
namespace Tm = tavrin::Ast_ho::Term;
using test_support::dump;

PT::Loc at(long a, long b) { return tavrin::ParseLocation::mk("", 1, a, 1, b); }
// Without a location the constant is printed bare, so a location added by a builder would show in
// the dump.
PT::t c(const std::string& s, const PT::Loc& l = std::nullopt) { return PT::const_(tavrin::Symbol::of_string(s), l); }

}  // namespace

// Only the outer application (and the head of an infix application) carries the
// location; operands keep theirs.
TEST(AstHo, Builders) {
  // Each operand has a range of its own, different from the outer 0-9, so a location lost or put
  // on the wrong node changes the text.
  PT::t a = c("a", at(0, 1)), b = c("b", at(4, 5)), x = PT::var("X", at(6, 7));
  PT::Loc l = at(0, 9);
  struct Row {
    PT::t built;
    std::string want;
  };
  // Equations have a slot for the type, filled with the wildcard when none is given or it is null.
  // Among the infix symbols here, --> alone gets a wildcard as an extra first argument. Empty
  // lists differ by builder: a conjunction of nothing stays and([]), whereas a quantifier without
  // variables or an application without arguments returns the inner term with its own location.
  // Nested conjunctions are not flattened.
  std::vector<Row> rows = {
      {Tm::and_(l, {a, b, x}), "and([a@0-1,b@4-5,X@6-7])@0-9"},
      {Tm::and_(l, {}), "and([])@0-9"},
      {Tm::or_(l, {a}), "or([a@0-1])@0-9"},
      {Tm::not_(l, a), "not(a@0-1)@0-9"},
      {Tm::imply(l, a, b), "imply(a@0-1,b@4-5)@0-9"},
      {Tm::equiv(l, a, b), "equiv([a@0-1,b@4-5])@0-9"},
      {Tm::xor_(l, a, b), "xor([a@0-1,b@4-5])@0-9"},
      {Tm::eq(l, a, b), "eq(_,[a@0-1,b@4-5])@0-9"},
      {Tm::eq(l, nullptr, a, b), "eq(_,[a@0-1,b@4-5])@0-9"},
      {Tm::neq(l, c("ty"), a, b), "neq(ty,[a@0-1,b@4-5])@0-9"},
      {Tm::app_infix(l, "-->", a, b), "-->@0-9(_,a@0-1,b@4-5)@0-9"},
      {Tm::app_infix(l, "--->", a, b), "--->@0-9(a@0-1,b@4-5)@0-9"},
      {Tm::app_infix(l, "-->>", a, b), "-->>@0-9(a@0-1,b@4-5)@0-9"},
      {Tm::app_infix(l, "+", a, b), "+@0-9(a@0-1,b@4-5)@0-9"},
      {Tm::forall(l, {x}, a), "forall[X@6-7]:a@0-1@0-9"},
      {Tm::exists(std::nullopt, {x}, a), "exists[X@6-7]:a@0-1"},
      {Tm::forall_ty(l, {PT::var("A")}, a), "forall_ty[A]:a@0-1@0-9"},
      {Tm::forall(l, {}, a), "a@0-1"},
      {Tm::app(a, {}, l), "a@0-1"},
      {Tm::mk_fun_ty({a}, b, l), "(a@0-1 -> b@4-5)@0-9"},
      {Tm::and_(std::nullopt, {Tm::and_(std::nullopt, {a, b}), x}), "and([and([a@0-1,b@4-5]),X@6-7])"},
  };
  for (const Row& r : rows) EXPECT_EQ(dump(r.built), r.want);
  // The constants of the connectives, the wildcard included, are the shared ones.
  EXPECT_EQ(Tm::wildcard().get(), PT::wildcard().get());
  // One shared node serves many terms, so it can't hold the location of any single use.
  EXPECT_FALSE(Tm::wildcard()->loc);
  // Kept in a variable because eq_args refers into this term's node.
  PT::t e = Tm::eq(l, a, b);
  const auto& eq_args = std::get<PT::App>(PT::view(e)).args;
  EXPECT_EQ(eq_args[0].get(), PT::wildcard().get());
  // The list of the two sides gets no location, although the equation around it has one.
  EXPECT_FALSE(eq_args[1]->loc);
  EXPECT_EQ(dump(Tm::true_()) + dump(Tm::false_()) + dump(Tm::tType()), "truefalsetType");
}

TEST(AstHo, PrintsDeclarations) {
  PT::t p = PT::app(c("p"), {PT::var("X")});
  struct Row {
    A::declaration d;
    std::string want;
  };
  // A clause without a body ends right after its head. With a body, each goal stands on its own
  // line, indented by two spaces, with commas between and a period after the last. A type
  // declaration ends without a period.
  std::vector<Row> rows = {
      {A::Clause{p, {}}, "p(X).\n"},
      {A::Clause{p, {PT::app(c("q"), {PT::var("X")}), c("r")}}, "p(X) <-\n  q(X),\n  r.\n"},
      {A::Clause{p, {c("r")}}, "p(X) <-\n  r.\n"},
      {A::Type{"f", Tm::mk_fun_ty({c("a")}, c("b"))}, "val f : a -> b\n"},
      {A::Clause{Tm::and_(std::nullopt, {c("a"), c("b")}), {}}, "∧([a,b]).\n"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(A::to_string(r.d), r.want);
    // The buffer starts with a character of its own, which shows that pp appends and does not
    // overwrite.
    tavrin::Buffer b = "<";
    A::pp(b, r.d);
    EXPECT_EQ(b, "<" + r.want);
  }
}

TEST(AstHo, SequencesOfTermsAndVariables) {
  PT::t x = PT::var("X"), y = PT::var("Y");
  A::declaration cl = A::Clause{PT::app(c("p"), {x, y}), {PT::app(c("q"), {x}), c("r")}};
  // Each element ends with a semicolon, so the number of elements and their order can both be read
  // from the string.
  auto names = [](const tavrin::Seq<PT::t>& s) {
    std::string out;
    s([&](const PT::t& t) { out += PT::to_string(t) + ";"; });
    return out;
  };
  EXPECT_EQ(names(A::Seq::terms(cl)), "p(X,Y);q(X);r;");
  // Variables come head first, then goal by goal, and repeats are kept: X and Y from p(X,Y), then
  // X again from q(X).
  EXPECT_EQ(names(A::Seq::vars(cl)), "X;Y;X;");
  // A sequence runs again with the same elements.
  auto vars = A::Seq::vars(cl);
  EXPECT_EQ(names(vars), names(vars));
  A::declaration ty = A::Type{"f", Tm::mk_fun_ty({PT::var("A")}, PT::var("A"))};
  // The type is the one term of a type declaration; the declared name f is not part of the
  // sequence.
  EXPECT_EQ(names(A::Seq::terms(ty)), "A -> A;");
  EXPECT_EQ(names(A::Seq::vars(ty)), "A;A;");
}
