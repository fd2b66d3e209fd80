// Typing read statements, extracting their formulas and putting them into clauses.
#include "support/suite_paths.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "src/logic/Cnf.h"
#include "src/logic/Formula.h"
#include "src/terms/LexBuf.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/Signature.h"
#include "src/logic/Skolem.h"
#include "src/terms/Symbol.h"
#include "src/terms/Type.h"
#include "src/logic/TypeInference.h"
#include "src/parsers/Util_tptp.h"
#include "support/thrown.h"

namespace {

namespace A = tavrin::Ast_tptp;
namespace T = tavrin::Ast_tptp::Typed;
namespace UT = tavrin::Util_tptp;
namespace F = tavrin::Formula::FO;
namespace Sg = tavrin::Signature;
using test_support::thrown;

std::string data(const std::string& f) { return suite_test::source_dir() + "/tests/parsers/data/" + f; }

// Collects the statements into a vector and returns a sequence over that, so a caller can walk it
// after the local buffer is gone. On a parse error the test is marked as failed and an empty
// sequence is returned, which lets the caller carry on.
UT::untyped_seq seq(const std::string& text) {
  auto b = tavrin::LexBuf::of_string(text);
  auto r = UT::parse_lexbuf(std::nullopt, b);
  EXPECT_TRUE(r.ok()) << r.error();
  return r.ok() ? tavrin::seq_of_vector(tavrin::seq_to_vector(r.value())) : UT::untyped_seq(
                                                                                 [](const auto&) {});
}

// Gives each inference a new start from the predefined TPTP symbols, so declarations made in one
// call are not seen by the next.
UT::init base() { return UT::init::sign(Sg::TPTP::base()); }

// Types the text and keeps the statements, the second half of the pair; the first half is the
// signature. As in seq, a failure is recorded and an empty sequence stands in.
UT::typed_seq typed(const std::string& text) {
  auto r = UT::infer_types(base(), seq(text));
  EXPECT_TRUE(r.ok()) << r.error();
  return r.ok() ? r.value().second : UT::typed_seq([](const auto&) {});
}

std::vector<std::string> lines(const UT::typed_seq& s) {
  std::vector<std::string> out;
  s([&](const T::declaration& d) { out.push_back(T::to_string(d)); });
  return out;
}

std::vector<std::string> tptp(const tavrin::Seq<F::t>& s) {
  std::vector<std::string> out;
  s([&](const F::t& f) { out.push_back(F::TPTP::to_string(f)); });
  return out;
}

// Looks a symbol up by name in the signature. A symbol without an entry gives "undeclared", so a
// check can also assert that something was not added.
std::string type_of(const Sg::t& sig, const std::string& name) {
  auto ty = Sg::find(sig, tavrin::Symbol::of_string(name));
  return ty ? tavrin::Type::to_string(*ty) : "undeclared";
}

// The first case declares f twice with types that disagree. In the second, the inner g(e) has type
// $o where g wants $i. Each error is compared only over the length of the expected text, so "at "
// checks just how the message opens.
TEST(UtilTptpTyping, TypeErrorsBecomeMessages) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"tff(a, type, f: $i > $i). tff(b, type, f: $i > $o).",
       "type error for f: $i → $o and $i → $i are incompatible"},
      {"tff(c, type, g: $i > $o). fof(b, axiom, g(g(e))).", "at "},
  };
  for (const Case& k : cases) {
    auto r = UT::infer_types(base(), seq(k.text));
    ASSERT_FALSE(r.ok()) << k.text;
    EXPECT_EQ(r.error().substr(0, k.error.size()), k.error) << r.error();
  }
  // A declared type that is not a type, in a type or a new-type declaration.
  const tavrin::PrologTerm::t three = tavrin::PrologTerm::of_int(3);
  // The statements are built by hand with the integer 3 in the place of a type. Both kinds of
  // declaration must be refused, and by annotate_types as well as infer_types.
  for (const A::Untyped::declaration& d :
       {A::Untyped::declaration(A::Untyped::TypeDecl{A::NameString{"a"}, "f", three, {}}),
        A::Untyped::declaration(A::Untyped::NewType{A::NameString{"a"}, "t", three, {}})}) {
    auto r = UT::infer_types(base(), tavrin::seq_of_vector(std::vector<A::Untyped::declaration>{d}));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "expected type, got 3");
    EXPECT_FALSE(UT::annotate_types(base(), tavrin::seq_of_vector(std::vector<A::Untyped::declaration>{d})).ok());
  }
  // Other exceptions pass through.
  EXPECT_EQ(thrown([] { UT::infer_types(base(), seq("tff(c, axiom, p(X: $int) | q(X: $i)).")); })
                .substr(0, 34),
            "Failure(\"type mismatch for var X: ");
}

// Repeating a declaration with the same type is accepted. q takes its argument type from the
// declared c, while nothing fixes the X in p(X), so it falls back to $i.
TEST(UtilTptpTyping, DeclarationsAreSeenByLaterStatements) {
  auto r = UT::infer_types(base(), seq("tff(t, type, c: $int). tff(u, type, c: $int). tff(n, type, nat: $tType). "
                                       "tff(a, axiom, q(c)). fof(b, axiom, p(X))."));
  ASSERT_TRUE(r.ok()) << r.error();
  const Sg::t sig = r.value().first;
  EXPECT_EQ(type_of(sig, "c"), "$int");
  EXPECT_EQ(type_of(sig, "q"), "$int → $o");
  EXPECT_EQ(type_of(sig, "p"), "$i → $o");
  // A new type is kept among the statements but does not enter the signature as a symbol.
  EXPECT_EQ(type_of(sig, "nat"), "undeclared");
  EXPECT_EQ(lines(r.value().second),
            (std::vector<std::string>{"tff(t, type, (c : $int)).", "tff(u, type, (c : $int)).",
                                      "tff(n, type, (nat: $tType)).", "tff(a, axiom, (q(c))).",
                                      "fof(b, axiom, (p(X0)))."}));
  auto empty = UT::infer_types(base(), seq(""));
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(lines(empty.value().second).empty());
  // With no statements, nothing is added to the starting signature.
  EXPECT_EQ(Sg::cardinal(empty.value().first), Sg::cardinal(Sg::TPTP::base()));
}

// The second declaration of f conflicts with the first and the call fails, yet the caller's
// context still holds the first type. A failed inference does not roll the context back, so a
// context reused after an error contains whatever was typed before it.
TEST(UtilTptpTyping, AnExistingContextKeepsWhatWasAdded) {
  tavrin::TypeInference::Ctx::t ctx = tavrin::TypeInference::Ctx::create(Sg::TPTP::base());
  auto r = UT::infer_types(UT::init::ctx(ctx), seq("tff(a, type, f: $i > $i). tff(b, type, f: $o)."));
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(type_of(ctx.signature, "f"), "$i → $i");
}

// A fresh context and a caller's context over the same signature give the same
// results on a long problem, where a fresh context sheds the bindings it no longer
// needs: free variables shared across statements, named type variables and symbols
// met early keep their types.
TEST(UtilTptpTyping, LongProblemsTypeAsInACallersContext) {
  // Clauses end the scope of free variables; formula statements share them.
  std::string text;
  // In these 300 clauses X and Y belong to one clause each, so their types must not leak into the
  // formulas that follow.
  for (int k = 0; k < 300; ++k) text += "cnf(c" + std::to_string(k) + ", axiom, ~ p1(X, Y) | u(Y)).";
  // W and the type variable A are introduced here and used again only after the 600 formulas
  // below. X = 3 forces A to be $int.
  text += "fof(w, axiom, W = W). tff(t, axiom, ![X: A]: (X = X & X = 3)).";
  // The names repeat, with p0 to p9 and c0 to c19: k = 23 uses p3 and c3. Symbols met early
  // therefore keep coming back, and the whole text has 905 statements.
  for (int k = 0; k < 600; ++k) {
    text += "fof(f" + std::to_string(k) + ", axiom, ![X, Y]: (p" + std::to_string(k % 10) + "(f(X), Y) | X = g(Y, c" +
            std::to_string(k % 20) + "))).";
  }
  // These statements need what was learnt at the start: s(W) takes the type of W, and q(Y) takes
  // $int through A.
  text += "fof(v, axiom, s(W)). tff(z, axiom, ![Y: A]: q(Y)). fof(x, axiom, c3 = e).";
  struct Case {
    std::string tail;
    std::string error;
  };
  const std::vector<Case> cases = {{"", ""}, {" fof(bad, axiom, c1 = 3).", "could not unify types $i and $int"}};
  for (const Case& k : cases) {
    auto fresh = UT::infer_types(base(), seq(text + k.tail));
    // The context is made anew for each case, so the symbols of the first reading do not reach the
    // second.
    tavrin::TypeInference::Ctx::t ctx = tavrin::TypeInference::Ctx::create(Sg::TPTP::base());
    auto given = UT::infer_types(UT::init::ctx(ctx), seq(text + k.tail));
    ASSERT_EQ(fresh.ok(), k.error.empty()) << (fresh.ok() ? "" : fresh.error());
    ASSERT_EQ(given.ok(), fresh.ok());
    if (!fresh.ok()) {
      // The expected text is compared with the end of the message, and the next check then
      // requires both messages to be equal in full.
      EXPECT_EQ(fresh.error().substr(fresh.error().size() - k.error.size()), k.error);
      EXPECT_EQ(fresh.error(), given.error());
      continue;
    }
    EXPECT_EQ(Sg::to_string(fresh.value().first), Sg::to_string(given.value().first));
    EXPECT_EQ(lines(fresh.value().second), lines(given.value().second));
    EXPECT_EQ(type_of(fresh.value().first, "s"), "$i → $o");
    // $int can come only from X = 3 in the early statement t, through the shared type variable A.
    EXPECT_EQ(type_of(fresh.value().first, "q"), "$int → $o");
    EXPECT_EQ(lines(fresh.value().second).back(), "fof(x, axiom, (c3 = e)).");
  }
}

// Statement b is ill-typed, as g(g(e)) passes $o where $i is wanted, but the pass carries on to
// the next statement. Errors in declarations are not dropped: the two types given to g at the end
// make the call fail.
TEST(UtilTptpTyping, SignaturePassDropsErrorsInFormulas) {
  auto r = UT::infer_signature(
      base(), seq("tff(c, type, g: $i > $o). fof(a, axiom, p(a)). fof(b, axiom, g(g(e))). fof(d, axiom, q(e))."));
  ASSERT_TRUE(r.ok()) << r.error();
  // Nothing is defaulted: p stays polymorphic.
  EXPECT_EQ(type_of(r.value(), "p"), "Λ T0. (T0 → $o)");
  // Unlike p, q gets a definite argument type: e also occurs as the argument of g in the rejected
  // formula, and g takes $i.
  EXPECT_EQ(type_of(r.value(), "q"), "$i → $o");
  auto bad = UT::infer_signature(base(), seq("tff(c, type, g: $i > $o). tff(d, type, g: $o)."));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().substr(0, 15), "type error for ");
}

// The type declaration yields no formula, so six statements give five. By default the conjecture g
// is negated to ~ q, while the negated_conjecture n is taken as already negated and stays q.
TEST(UtilTptpTyping, Formulas) {
  const UT::typed_seq s = typed(
      "cnf(c1, axiom, p(X)). cnf(c2, axiom, p(a) | ~q). fof(g, conjecture, q). fof(n, negated_conjecture, q). "
      "tff(t, type, e: $i). tff(h, hypothesis, r(e)).");
  EXPECT_EQ(tptp(UT::Typed::formulas(s)),
            (std::vector<std::string>{"p(X0)", "p(a) | ~ q", "~ q", "q", "r(e)"}));
  // The predicate selects the roles whose formulas are negated. Here it selects none, so the
  // conjecture comes out as q.
  EXPECT_EQ(tptp(UT::Typed::formulas(s, [](const A::role&) { return false; })),
            (std::vector<std::string>{"p(X0)", "p(a) | ~ q", "q", "q", "r(e)"}));
  std::vector<std::string> sourced;
  // With every role selected, a clause is negated as a whole disjunction. The conjecture mark
  // follows the statement's role and not the predicate, so it appears on g alone.
  UT::Typed::sourced_formulas(s, [](const A::role&) { return true; }, "f.p")([&](const auto& x) {
    sourced.push_back(F::TPTP::to_string(x.content) + " " + x.name + " " + x.file + (x.is_conjecture ? " conj" : ""));
  });
  EXPECT_EQ(sourced, (std::vector<std::string>{"~ p(X0) c1 f.p", "~ (p(a) | ~ q) c2 f.p", "~ q g f.p conj",
                                               "~ q n f.p", "~ r(e) h f.p"}));
  // A clause without literals is an empty disjunction, which is false.
  const T::declaration empty = T::CNF{A::NameString{"e"}, A::role{A::RoleKind::axiom, ""}, {}, {}};
  EXPECT_EQ(tptp(UT::Typed::formulas(tavrin::seq_of_vector(std::vector<T::declaration>{empty}))),
            (std::vector<std::string>{"$false"}));
  std::vector<std::string> untyped;
  UT::Untyped::sourced_formulas(seq("cnf(c1, axiom, p). fof(g, conjecture, q)."))([&](const auto& x) {
    untyped.push_back(tavrin::PrologTerm::to_string(x.content) + " " + x.file);
  });
  ASSERT_EQ(untyped.size(), 2u);
  EXPECT_NE(untyped[0].find("p"), std::string::npos);
  // No file name was passed, so the default appears; it is 12 characters long.
  EXPECT_EQ(untyped[0].substr(untyped[0].size() - 12), "unknown_file");
  // The untyped form keeps a disjunction node around one literal.
  UT::Untyped::formulas(seq("cnf(c1, axiom, p)."))([&](const tavrin::PrologTerm::t& f) {
    EXPECT_EQ(tavrin::PrologTerm::to_string(f),
              tavrin::PrologTerm::to_string(tavrin::PrologTerm::syntactic(
                  tavrin::Symbol::Base::or_, {tavrin::PrologTerm::const_(tavrin::Symbol::of_string("p"))})));
  });
}

// The existential X of ex becomes the constant tavrin_sk__0. The conjecture is negated first: not
// all X satisfy p and r, so some X fails one of them, and that X becomes tavrin_sk__1 in a single
// clause with the role negated_conjecture. The type declaration and the clause k pass through.
TEST(UtilTptpTyping, ClausalForm) {
  const UT::typed_seq s = typed(
      "tff(t, type, e: $i). fof(ex, axiom, ? [X] : p(X)). cnf(k, axiom, q(Y)). "
      "fof(g, conjecture, ! [X] : (p(X) & r(X))).");
  const auto [sig, out] = UT::to_cnf({}, Sg::TPTP::base(), s);
  // The returned signature includes the Skolem constants, which the starting one did not have.
  EXPECT_EQ(type_of(sig, "tavrin_sk__0"), "$i");
  EXPECT_EQ(lines(out), (std::vector<std::string>{"tff(t, type, (e : $i)).", "cnf(ex, axiom, (p(tavrin_sk__0))).",
                                                  "cnf(k, axiom, (q(X0))).",
                                                  "cnf(g, negated_conjecture, (~ r(tavrin_sk__1) | ~ p(tavrin_sk__1)))."}));
}

TEST(UtilTptpTyping, HigherOrderStatements) {
  // The grammar reads no thf statement: one made by hand.
  const A::role axiom{A::RoleKind::axiom, ""};
  const A::Untyped::declaration h =
      A::Untyped::THF{A::NameString{"h"}, axiom, tavrin::PrologTerm::const_(tavrin::Symbol::of_string("hp")), {}};
  auto r = UT::infer_types(base(), tavrin::seq_of_vector(std::vector<A::Untyped::declaration>{h}));
  ASSERT_TRUE(r.ok()) << r.error();
  const UT::typed_seq s = r.value().second;
  EXPECT_EQ(lines(s).size(), 1u);
  EXPECT_EQ(type_of(r.value().first, "hp"), "$o");
  // to_cnf refuses during the call itself, before its result is walked.
  EXPECT_EQ(thrown([&] { UT::to_cnf({}, Sg::TPTP::base(), s); }),
            "Failure(\"cnf_of_tptp cannot deal with HO terms right now.\")");
  // Erasing is lazy: building the sequence here raises nothing, and the error appears only when it
  // is walked in the check below.
  const UT::untyped_seq erased = UT::erase_types(s);
  EXPECT_EQ(thrown([&] { erased([](const auto&) {}); }),
            "Failure(\"type conversion for HO Term: not implemented\")");
}

TEST(UtilTptpTyping, AnnotatedTreesCarryTheInferredTypes) {
  auto r = UT::annotate_types(base(), seq("tff(t, type, e: $int). tff(a, axiom, ! [X: $int] : p(X, e))."));
  ASSERT_TRUE(r.ok()) << r.error();
  std::vector<std::string> out;
  r.value()([&](const UT::Untyped::declaration& d) { out.push_back(A::Untyped::to_string(d)); });
  // Asserted before out[1] is read; the axiom is the second statement.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_NE(out[1].find("$int"), std::string::npos) << out[1];
}

// The main road: read with includes, type, extract the formulas and clausify them
// under a Skolem context with the prefix "sk".
TEST(UtilTptpTyping, ReadTypeAndClausifyAProblem) {
  auto read = UT::parse_file(true, data("road.p"));
  ASSERT_TRUE(read.ok()) << read.error();
  auto r = UT::infer_types(base(), read.value());
  ASSERT_TRUE(r.ok()) << r.error();
  // The context starts from the inferred signature, so the problem's symbols are known to it
  // before Skolem symbols are added.
  tavrin::Skolem::ctx c = tavrin::Skolem::create(r.value().first, std::nullopt, "sk");
  const std::vector<F::t> forms = tavrin::seq_to_vector(UT::Typed::formulas(r.value().second));
  std::vector<std::string> got;
  // The context is passed by address, so sk0, made while clausifying, is recorded in c and can be
  // looked up after the loop.
  for (const tavrin::Cnf::clause& cl : tavrin::Cnf::cnf_of_list(forms, {}, &c)) {
    std::string line;
    for (const F::t& lit : cl) line += (line.empty() ? "" : " | ") + F::TPTP::to_string(lit);
    got.push_back(line);
  }
  // The clauses are compared in order. In the third, the Skolem term depends on the two universal
  // variables X8 and X13, so sk0 takes two arguments, which the type checked below confirms.
  const std::vector<std::string> golden = {
      "select(store(a, i, v), j) != select(a, X4)",
      "i != j",
      "X8 = X13 | select(X8, sk0(X8, X13)) != select(X13, sk0(X8, X13))",
      "X13 = X18 | select(store(X8, X13, X21), X18) = select(X8, X18)",
      "select(store(X4, X7, X10), X7) = X10",
  };
  EXPECT_EQ(got, golden);
  EXPECT_EQ(type_of(tavrin::Skolem::to_signature(c), "sk0"), "$i → $i → $i");
}

}  // namespace
