/*
 * Checks the typed TPTP declarations, whose formulas, types and higher-order terms come from the
 * typed term libraries, against the exact statements they should print. The first test builds a
 * few shared terms, prints a table of declarations, then reuses rows of that table for the
 * sequence and map checks. The second goes from declarations to a signature and back again:
 * statements are collected into a signature, merged with the base one, and turned into fresh type
 * declarations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/terms/FOTerm.h"
#include "src/logic/Formula.h"
#include "src/terms/HOTerm.h"
#include "src/terms/Signature.h"
#include "src/terms/Symbol.h"
#include "src/terms/Type.h"
#include "src/parsers/Ast_tptpTyped.h"
#include "src/parsers/Util_tptp.h"
#include "support/thrown.h"

namespace A = tavrin::Ast_tptp;
namespace T = tavrin::Ast_tptp::Typed;
namespace UT = tavrin::Util_tptp::Typed;
namespace F = tavrin::Formula::FO;
namespace FB = tavrin::Formula::FO::Base;
namespace Ty = tavrin::Type;
namespace Sig = tavrin::Signature;
using tavrin::Symbol::of_string;

namespace {

Ty::t i() { return Ty::TPTP::i(); }
Ty::t o() { return Ty::TPTP::o(); }
tavrin::FOTerm::t cst(const char* n, Ty::t ty) { return tavrin::FOTerm::const_(ty, of_string(n)); }
A::role role(const char* r) { return A::role_of_string(r); }

}  // namespace

TEST(AstTptpTyped, StatementsPrintWithTheTypedPrinters) {
  const auto a = cst("a", i());
  const auto q = cst("q", Ty::arrow(i(), o()));
  const F::t p = FB::atom(cst("p", o()));
  const auto qa_term = tavrin::FOTerm::app(q, {a});
  const F::t qa = FB::atom(qa_term);
  const F::t not_qa = FB::not_(qa);
  const auto x = tavrin::FOTerm::var(i(), 0);
  const auto qx_term = tavrin::FOTerm::app(q, {x});
  const F::t qx = FB::atom(qx_term);
  // The binder takes the variable with index 0, which the printer shows as Y0 in both the
  // quantifier and the body.
  const F::t all = FB::forall({x}, qx);
  const auto arrow = Ty::arrow(i(), o());
  const auto array = Ty::const_(of_string("array"));
  const auto hq = tavrin::HOTerm::const_(Ty::arrow(i(), o()), of_string("q"));
  const auto ha = tavrin::HOTerm::const_(i(), of_string("a"));
  const auto hqa = tavrin::HOTerm::at(hq, ha);

  // Later checks pick rows by position (0, 2, 4 and 7), so a row inserted in the middle shifts
  // what they test.
  struct Case {
    T::declaration d;
    std::string want;
  } cases[] = {
      {T::CNF{A::NameString{"c1"}, role("axiom"), {p, not_qa}, {}}, "cnf(c1, axiom, (p | ~ q(a)))."},
      {T::CNF{A::NameInt{3}, role("plain"), {}, {}}, "cnf(3, plain, ())."},
      {T::FOF{A::NameString{"f"}, role("conjecture"), all, {A::general_data::gstring("x")}},
       "fof(f, conjecture, (![Y0]: q(Y0)), x)."},
      {T::TFF{A::NameString{"t x"}, role("axiom"), FB::and_({p, qa}), {}}, "tff('t x', axiom, (p & q(a)))."},
      {T::TypeDecl{A::NameString{"q_t"}, "q", arrow, {}}, "tff(q_t, type, (q : $i > $o))."},
      {T::NewType{A::NameString{"array_t"}, "array", Ty::const_(tavrin::Symbol::Base::tType), {}}, "tff(array_t, type, (array: $tType))."},
      {T::TypeDecl{A::NameString{"s_t"}, "S s", array, {}}, "tff(s_t, type, ('S s' : array))."},
      {T::THF{A::NameString{"h"}, role("axiom"), hqa, {}}, "thf(h, axiom, (q @ a))."},
      {T::Include{"Axioms/a.ax"}, "include('Axioms/a.ax')."},
  };
  for (const auto& c : cases) EXPECT_EQ(T::to_string(c.d), c.want);

  // An atom and a negated atom count as two forms, one for each literal of the clause.
  EXPECT_EQ(tavrin::seq_to_vector(T::Seq::forms(cases[0].d)).size(), 2u);
  EXPECT_EQ(tavrin::seq_to_vector(T::Seq::hoterms(cases[7].d)), std::vector<T::hoterm>{hqa});
  const auto mapped = T::map(cases[2].d, [&](const F::t&) { return p; });
  EXPECT_EQ(T::to_string(mapped), "fof(f, conjecture, (p), x).");
  // A type declaration holds no formula, so mapping over formulas must leave its text unchanged.
  EXPECT_EQ(T::to_string(T::map(cases[4].d, [&](const F::t&) { return p; })), cases[4].want);
}

TEST(AstTptpTyped, SignaturesAndTypeDeclarations) {
  const auto f = of_string("zf");
  const auto g = of_string("ag");
  const auto arrow = Ty::arrow(i(), o());
  std::vector<T::declaration> ds = {
      T::TypeDecl{A::NameString{"f_t"}, "zf", arrow, {}},
      T::NewType{A::NameString{"t_t"}, "t", Ty::const_(tavrin::Symbol::Base::tType), {}},
      T::TypeDecl{A::NameString{"g_t"}, "ag", i(), {}},
  };
  // Three statements give two entries, because introducing the type t adds no symbol to the
  // signature.
  const auto sig = UT::declared_signature(tavrin::seq_of_vector(ds));
  EXPECT_EQ(Sig::cardinal(sig), 2);
  EXPECT_EQ(Sig::find(sig, f), arrow);
  EXPECT_FALSE(UT::has_includes(tavrin::seq_of_vector(ds)));
  ds.push_back(T::Include{"x.ax"});
  EXPECT_TRUE(UT::has_includes(tavrin::seq_of_vector(ds)));

  EXPECT_EQ(Sig::find(sig, g), i());
  // Gives ag the type $o after it was declared with $i; the clash must raise. The signature
  // computed above stays as it was and is used again below.
  ds.push_back(T::TypeDecl{A::NameInt{1}, "ag", o(), {}});
  // Searching backwards from position 0 can match only at the start, so this tests a prefix and
  // leaves the rest of the message open.
  EXPECT_EQ(test_support::thrown([&] { UT::declared_signature(tavrin::seq_of_vector(ds)); }).rfind("TavrinType.Error(", 0),
            0u);

  const auto all = Sig::merge(Sig::TPTP::base(), sig);
  const auto decls = tavrin::seq_to_vector(UT::declare_symbols(nullptr, all));
  // The merged signature also holds the base symbols, yet just the two declared ones come out, so
  // the base ones need no declaration.
  ASSERT_EQ(decls.size(), 2u);
  EXPECT_EQ(std::get<T::TypeDecl>(decls[0]).ty, arrow);
  tavrin::Buffer b;
  UT::print_into_buf(b, UT::declare_symbols(nullptr, all));
  // Generated names join a counter from 0 with the symbol, and zf precedes ag, so the order is not
  // alphabetical.
  EXPECT_EQ(b, "tff('ty_decl_0_zf', type, (zf : $i > $o)).\ntff('ty_decl_1_ag', type, (ag : $i)).\n");
}
