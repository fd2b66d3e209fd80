// Type inference on inputs read by the TPTP grammar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/FOTerm.h"
#include "src/logic/Formula.h"
#include "src/terms/ParseLocation.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/Signature.h"
#include "src/terms/Type.h"
#include "src/logic/TypeInferenceFO.h"
#include "src/logic/TypeInferenceHO.h"
#include "src/parsers/Ast_tptp.h"
#include "src/parsers/Lex_tptp.h"
#include "src/parsers/Parse_tptp.h"
#include "support/typing_trees.h"

namespace {

namespace FO = tavrin::TypeInference::FO;
namespace C = tavrin::TypeInference::Ctx;
namespace T = tavrin::Type;
namespace Sg = tavrin::Signature;
namespace Sym = tavrin::Symbol;
namespace PT = tavrin::PrologTerm;
namespace FT = tavrin::FOTerm;
namespace F = tavrin::Formula::FO;
namespace P = tavrin::Parse_tptp;
namespace U = tavrin::Ast_tptp::Untyped;

T::t i() { return test_support::ty_i(); }
T::t o() { return test_support::ty_o(); }
T::t int_() { return test_support::ty_int(); }
using test_support::sym;

// Naming the buffer "t.p" is what makes errors from parsed terms start with "at file 't.p'" in
// FormulaErrors.
PT::t form(const std::string& s) {
  auto b = tavrin::LexBuf::of_string(s);
  tavrin::ParseLocation::set_file(b, "t.p");
  return P::parse_formula(tavrin::Lex_tptp::token, b);
}

// The literals of each clause of the cnf statements in s.
std::vector<std::vector<PT::t>> clauses(const std::string& s) {
  auto b = tavrin::LexBuf::of_string(s);
  tavrin::ParseLocation::set_file(b, "t.p");
  std::vector<std::vector<PT::t>> out;
  // std::get throws std::bad_variant_access when a statement is not cnf, so s must hold cnf
  // statements alone.
  for (const U::declaration& d : P::parse_declarations(tavrin::Lex_tptp::token, b)) out.push_back(std::get<U::CNF>(d).clause);
  return out;
}

std::vector<PT::t> forms(const std::vector<std::string>& l) {
  std::vector<PT::t> out;
  for (const std::string& s : l) out.push_back(form(s));
  return out;
}

// The k-th argument of an atom.
FT::t arg(F::t atom, std::size_t k) {
  auto args = FT::open_app(atom).args;
  // Failing here keeps an atom with too few arguments from turning into a read past the end of
  // args.
  if (k >= args.size()) throw tavrin::Failure("no such argument");
  return args[k];
}
FT::t first_arg(F::t atom) { return arg(atom, 0); }

}  // namespace

// Numbers follow first occurrence within one clause. In p(X) | q(Y, X), X becomes 0 and Y becomes
// 1; in r(Z, X), Z becomes 0 and X becomes 1, so the number X had in the first clause is not
// carried over.
TEST(TypeInferenceTPTP, ClausesNumberTheirVariablesFromZero) {
  C::t ctx = C::create(Sg::TPTP::base());
  auto cs = clauses("cnf(a, axiom, p(X) | q(Y, X)). cnf(b, axiom, r(Z, X)).");
  std::vector<F::t> c1 = FO::convert_clause_exn(ctx, cs[0]);
  std::vector<F::t> c2 = FO::convert_clause_exn(ctx, cs[1]);
  ASSERT_EQ(c1.size(), 2u);
  EXPECT_EQ(first_arg(c1[0]), FT::var(i(), 0));
  EXPECT_EQ(arg(c1[1], 1), FT::var(i(), 0));
  EXPECT_EQ(first_arg(c1[1]), FT::var(i(), 1));
  ASSERT_EQ(c2.size(), 1u);
  EXPECT_EQ(first_arg(c2[0]), FT::var(i(), 0));
  EXPECT_EQ(arg(c2[0], 1), FT::var(i(), 1));
  // Clause variables are local: converting two clauses leaves no free variable registered in the
  // context.
  EXPECT_EQ(ctx.vars.count, 0);

  // A new context is needed because r took two arguments above and takes one below; the type
  // already inferred for r would clash with the new use.
  ctx = C::create(Sg::TPTP::base());
  auto same = clauses("cnf(c, axiom, p(X) | q(X)). cnf(d, axiom, r(X)).");
  std::vector<F::t> d1 = FO::convert_clause_exn(ctx, same[0]);
  std::vector<F::t> d2 = FO::convert_clause_exn(ctx, same[1]);
  EXPECT_EQ(first_arg(d1[0]), FT::var(i(), 0));
  EXPECT_EQ(first_arg(d1[1]), FT::var(i(), 0));
  EXPECT_EQ(first_arg(d2[0]), FT::var(i(), 0));
  // A clause's leftover type variables are numbered from 0 as well.
  auto poly = clauses("cnf(e, axiom, X = Y). cnf(f, axiom, Z = W).");
  // Passing true keeps type variables instead of defaulting them to $i. Nothing constrains X = Y,
  // so its sides keep a type variable, and Z = W gets number 0 again although it shares the
  // context.
  std::vector<F::t> e1 = FO::convert_clause_exn(ctx, poly[0], true);
  std::vector<F::t> e2 = FO::convert_clause_exn(ctx, poly[1], true);
  EXPECT_EQ(FT::ty(std::get<tavrin::Formula::Eq>(F::view(e1[0])).l), T::var(0));
  EXPECT_EQ(FT::ty(std::get<tavrin::Formula::Eq>(F::view(e2[0])).l), T::var(0));
}

TEST(TypeInferenceTPTP, ExtractedSignatures) {
  struct Case {
    std::vector<std::string> input;
    std::string symbol;
    T::t type;
  };
  // Unannotated variables and otherwise unconstrained terms come out as $i, while integer literals
  // give $int. For q(X) & r(X, 2) that makes r take $i and $int and return $o.
  const std::vector<Case> cases = {
      {{"! [X] : p(X)"}, "p", T::arrow(i(), o())},
      {{"! [X : $int] : p2(X)"}, "p2", T::arrow(int_(), o())},
      {{"p3(1)"}, "p3", T::arrow(int_(), o())},
      {{"p4"}, "p4", o()},
      {{"f(a) = b"}, "f", T::arrow(i(), i())},
      {{"f(a) = b"}, "b", i()},
      {{"q(X) & r(X, 2)"}, "r", T::arrow_list({i(), int_()}, o())},
  };
  for (const Case& k : cases) {
    // A context per row keeps the types inferred for one input from constraining the next.
    C::t ctx = C::create(Sg::TPTP::base());
    // The conversion works on the caller's context, which is why the inferred types can be read
    // back from ctx afterwards.
    FO::convert_seq_exn(FO::seq_init::ctx(ctx), tavrin::seq_of_vector(forms(k.input)));
    EXPECT_EQ(Sg::find(C::to_signature(ctx), sym(k.symbol)), k.type) << k.input[0];
  }
  // Without defaulting, leftover variables are quantified.
  Sg::t sig = FO::signature_forms_exn(Sg::TPTP::base(), tavrin::seq_of_vector(forms({"! [X] : p(X)", "g(c) = d"})));
  EXPECT_EQ(Sg::find(sig, sym("p")), T::arrow(i(), o()));
  // Stops the test before the lookup result is dereferenced. Nothing in g(c) = d fixes a type, so
  // g ends up polymorphic, whereas the quantified X without annotation still gives p the argument
  // type $i.
  ASSERT_TRUE(Sg::find(sig, sym("g")).has_value());
  EXPECT_TRUE(T::is_forall(*Sg::find(sig, sym("g"))));
  // Here p is used with one, two and no arguments, which no single type allows; this variant
  // returns the error in its result rather than throwing.
  EXPECT_FALSE(FO::signature_forms(Sg::TPTP::base(), tavrin::seq_of_vector(forms({"p(a)", "p(a, b) & p"}))).ok());
}

TEST(TypeInferenceTPTP, EquationsDefaultToIndividuals) {
  C::t ctx = C::create(Sg::TPTP::base());
  F::t eq = FO::convert_form_exn(ctx, form("f(a) = b"));
  auto e = std::get<tavrin::Formula::Eq>(F::view(eq));
  EXPECT_EQ(FT::ty(e.l), i());
  EXPECT_EQ(FT::ty(e.r), i());
  // The first equation has no variables, so X and Y take the numbers 0 and 1 in the shared
  // context.
  F::t xy = FO::convert_form_exn(ctx, form("X != Y"));
  auto n = std::get<tavrin::Formula::Neq>(F::view(xy));
  EXPECT_EQ(n.l, FT::var(i(), 0));
  EXPECT_EQ(n.r, FT::var(i(), 1));
  // The type written with an equation is ignored: the sides decide.
  PT::t typed = PT::TPTP::eq(PT::of_int(1), PT::of_int(2), std::nullopt, PT::const_(Sym::TPTP::o()));
  F::t e2 = FO::convert_form_exn(ctx, typed);
  EXPECT_EQ(FT::ty(std::get<tavrin::Formula::Eq>(F::view(e2)).l), int_());
}

TEST(TypeInferenceTPTP, FormulaErrors) {
  struct Case {
    std::vector<PT::t> input;
    std::string prefix;
  };
  PT::t px = PT::app(PT::const_(sym("p")), {PT::var("X")});
  // Inputs run in order within a row, so an earlier formula can fix the type a later one violates:
  // "! [X : $int] : p(X)" makes p take $int, and p(Y) at columns 8 to 12 then fails with $i. In "a
  // = 1 & a = b & b = 2/3", $int passes from a to b before meeting $rat, and the location covers
  // the whole conjunction. Terms built by hand give messages without a location.
  const std::vector<Case> cases = {
      {forms({"p(a, b)", "p(a, b, c)"}), "at file 't.p': line 1, col 0 to 10: could not unify types "},
      {{PT::var("X")}, "expected formula, got X"},
      {{PT::of_int(1)}, "expected formula, got 1"},
      {{PT::list_({px})}, "expected formula, got [p(X)]"},
      {{PT::syntactic(Sym::Base::not_, {px, px})}, "expected formula, got "},
      {{PT::syntactic(Sym::Base::eq, {px})}, "expected formula, got "},
      {{PT::syntactic(Sym::Base::arrow, {px, px})}, "expected formula, got "},
      {{PT::bind(Sym::Base::lambda, {PT::var("X")}, px)}, "expected formula, got "},
      {forms({"! [X : $int] : p(X)", "! [Y] : p(Y)"}), "at file 't.p': line 1, col 8 to 12: could not unify types $int → $o and $i → A"},
      {forms({"p(1) & p(2/3)"}), "at file 't.p': line 1, col 7 to 13: could not unify types $int → $o and $rat → A"},
      {forms({"a = 1 & a = b & b = 2/3"}), "at file 't.p': line 1, col 0 to 23: could not unify types $int and $rat"},
      {{PT::TPTP::forall({PT::var("X", std::nullopt, PT::of_int(3))}, px)}, "expected type, got 3"},
      {{PT::TPTP::forall_ty({PT::const_(sym("c"))}, px)}, "expected type variables"},
      {{PT::TPTP::forall_ty({PT::var("A", std::nullopt, PT::const_(Sym::TPTP::i()))}, px)}, "expected type variables"},
      {forms({"!>[A : $tType] : ! [X : A] : p(X)"}), "ok"},
      {forms({"p(a) => q", "$true | ~ $false", "q <=> (p(b) <~> q)"}), "ok"},
  };
  for (const Case& k : cases) {
    auto r = FO::convert_seq(FO::seq_init::sign(Sg::TPTP::base()), tavrin::seq_of_vector(k.input));
    std::string got = r.ok() ? "ok" : r.error();
    // rfind with position 0 can match only at the start, so this is a prefix test; a row expecting
    // "ok" fails if an error text comes back.
    EXPECT_EQ(got.rfind(k.prefix, 0), 0u) << "got: " << got << "\nwanted: " << k.prefix;
  }
}

// The free X from q(X) stays registered as variable 0 with type $i throughout. The failing formula
// binds another X of type $int, and its body breaks on p having one argument and then two.
TEST(TypeInferenceTPTP, QuantifierScopesAreRestored) {
  C::t ctx = C::create(Sg::TPTP::base());
  FO::convert_form_exn(ctx, form("q(X)"));
  // The bound X shadows the free one and is out of scope after an error in the body.
  EXPECT_FALSE(FO::convert_form(ctx, form("! [X : $int] : (p(X) & p(a, b))")).ok());
  // One variable means that the bound X was removed even though conversion stopped midway; the
  // empty locs below shows the same for the location stack.
  EXPECT_EQ(ctx.vars.count, 1);
  EXPECT_TRUE(ctx.locs.empty());
  // If the $int binding had survived the error, q(X) would no longer give variable 0 of type $i.
  F::t again = FO::convert_form_exn(ctx, form("q(X)"));
  EXPECT_EQ(first_arg(again), FT::var(i(), 0));
  // A free variable name denotes one variable across conversions of the context.
  std::vector<F::t> both = FO::convert_seq_exn(FO::seq_init::ctx(ctx), tavrin::seq_of_vector(forms({"r(X, Y)", "s(Y)"})));
  EXPECT_EQ(first_arg(both[0]), FT::var(i(), 0));
  EXPECT_EQ(first_arg(both[1]), arg(both[0], 1));
}

// The same kind of equation defaults to $i without the flag; with true both sides share one type
// variable, numbered 0.
TEST(TypeInferenceTPTP, GeneralizedFormulasKeepTypeVariables) {
  C::t ctx = C::create(Sg::TPTP::base());
  F::t f = FO::convert_form_exn(ctx, form("X = Y"), true);
  auto e = std::get<tavrin::Formula::Eq>(F::view(f));
  EXPECT_EQ(FT::ty(e.l), T::var(0));
  EXPECT_EQ(FT::ty(e.r), T::var(0));
}
