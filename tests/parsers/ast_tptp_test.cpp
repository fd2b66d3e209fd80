/*
 * Pins the exact text of the untyped TPTP syntax tree by building roles, names, annotation terms
 * and declarations by hand and comparing what the printers give with literal strings. No parser
 * runs, so a change in spacing, quoting or brackets shows up directly as a failed comparison. The
 * last test folds, maps and flattens one shared list of declarations and judges most results
 * through U::to_string, so it leans on the printing that the earlier tests check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/Symbol.h"
#include "src/parsers/Ast_tptp.h"

namespace A = tavrin::Ast_tptp;
namespace U = tavrin::Ast_tptp::Untyped;
namespace PT = tavrin::PrologTerm;
using G = A::general_data;

namespace {
PT::t c(const char* n) { return PT::const_(tavrin::Symbol::of_string(n)); }
A::role axiom() { return A::role_of_string("axiom"); }
}  // namespace

TEST(AstTptp, Roles) {
  const char* words[] = {"axiom",      "hypothesis",         "definition", "assumption", "lemma",
                         "theorem",    "conjecture",         "negated_conjecture", "plain", "question",
                         "type",       "unknown",            "fi_domain",  "fi_functors", "fi_predicates"};
  // The printer has to put back the prefix that parsing strips: "fi_domain" is held as fi equal to
  // "domain" and must still print as "fi_domain".
  for (const char* w : words) EXPECT_EQ(A::string_of_role(A::role_of_string(w)), w);
  EXPECT_EQ(A::role_of_string("fi_domain").fi, "domain");
  // The rejected words cover a capital letter, a leading blank, the prefix with nothing after it,
  // an unknown word after the prefix, and no text at all.
  for (const char* bad : {"Axiom", " axiom", "fi_", "fi_other", ""}) {
    try {
      A::role_of_string(bad);
      // Reached when no exception was thrown; without it an accepted bad word would pass
      // unnoticed.
      ADD_FAILURE() << bad;
    } catch (const tavrin::Failure& e) {
      EXPECT_EQ(e.text(), std::string("not a proper TPTP role: ") + bad);
    }
  }
}

TEST(AstTptp, NamesPrintSoTheyReadBack) {
  struct Case {
    A::name n;
    std::string want;
  } cases[] = {
      {A::NameInt{42}, "42"},
      {A::NameInt{-1}, "-1"},
      {A::NameString{"c1"}, "c1"},
      {A::NameString{"my name"}, "'my name'"},
      {A::NameString{"X1"}, "'X1'"},
      {A::NameString{"'ty_decl_0_f'"}, "'ty_decl_0_f'"},
  };
  // A name that reads as a lower-case word stays bare, others get single quotes, and one that
  // already carries its quotes is not quoted again.
  for (const auto& k : cases) EXPECT_EQ(A::string_of_name(k.n), k.want);

  struct Sym {
    std::string sym, want;
  } syms[] = {
      {"f", "f"}, {"$f", "$f"}, {"$$f", "$$f"}, {"\"d\"", "\"d\""}, {"'q'", "'q'"},
      {"q w", "'q w'"}, {"F", "'F'"}, {"$F", "'$F'"}, {"1", "'1'"},
  };
  // A dollar prefix needs a lower-case letter after it to stay bare: "$f" prints as it is, while
  // "$F" and "1" are quoted. Text already in double quotes is left alone.
  for (const auto& k : syms) EXPECT_EQ(tavrin::Util::on_buffer(A::pp_decl_symbol, k.sym), k.want);
}

TEST(AstTptp, GeneralData) {
  G item = G::gnode("inference", {G::gstring("r"), G::glist({G::gnode("status", {G::gstring("thm")})}),
                                  G::gcolumn(G::gvar("X"), G::gint(3))});
  tavrin::Buffer b;
  A::pp_general(b, item);
  EXPECT_EQ(b, "inference(r, [status(thm)], X: 3)");
  // The printers append to the buffer, so it must be emptied between checks.
  b.clear();
  A::pp_general_debug(b, item);
  EXPECT_EQ(b, "GNode(inference[GSstr r, [GNode(status[GSstr thm])], GVar X: GInt 3])");
  b.clear();
  A::pp_generals(b, {});
  EXPECT_EQ(b, "");
  // No clear is needed here because the empty list wrote nothing. A non-empty list starts with its
  // own comma, which lets a declaration print it straight after the formula.
  A::pp_generals(b, {G::gstring("a"), G::gstring("x.p")});
  EXPECT_EQ(b, ", a, 'x.p'");
}

TEST(AstTptp, DeclarationTexts) {
  struct Case {
    U::declaration d;
    std::string want;
  } cases[] = {
      {U::CNF{A::NameString{"c1"}, axiom(), {c("p"), c("q")}, {}}, "cnf(c1, axiom, (p | q))."},
      {U::CNF{A::NameString{"c1"}, axiom(), {c("p"), c("q")}, {G::gnode("file", {G::gstring("f")})}},
       "cnf(c1, axiom, (p | q), file(f))."},
      {U::CNF{A::NameString{"c"}, axiom(), {}, {}}, "cnf(c, axiom, ())."},
      {U::FOF{A::NameInt{1}, A::role_of_string("conjecture"), c("p"), {}}, "fof(1, conjecture, (p))."},
      {U::THF{A::NameString{"h"}, axiom(), c("p"), {}}, "thf(h, axiom, (p))."},
      {U::TypeDecl{A::NameString{"t"}, "f", c("$i"), {}}, "tff(t, type, (f : $i))."},
      {U::NewType{A::NameString{"t"}, "s", PT::TPTP::tType(), {}}, "tff(t, type, (s: $tType))."},
      {U::Include{"f"}, "include('f')."},
      {U::IncludeOnly{"f", {}}, "include('f', [])."},
      {U::IncludeOnly{"f", {A::NameString{"a"}, A::NameInt{2}}}, "include('f', [a, 2])."},
  };
  for (const auto& k : cases) EXPECT_EQ(U::to_string(k.d), k.want);
}

TEST(AstTptp, VisitorMapAndSequences) {
  // Just any_form is overridden, so the count shows which declarations reach it by default: the
  // FOF and the TFF give 2, while the clause, the type declaration and the include add nothing.
  struct Forms : U::visitor<int> {
    int any_form(int a, const A::role&, const PT::t&) override { return a + 1; }
  } forms;
  U::visitor<int> plain;
  std::vector<U::declaration> ds = {
      U::CNF{A::NameString{"c"}, axiom(), {c("p"), c("q")}, {}}, U::FOF{A::NameString{"f"}, axiom(), c("p"), {}},
      U::TFF{A::NameString{"t"}, axiom(), c("p"), {}},           U::TypeDecl{A::NameString{"d"}, "f", c("$i"), {}},
      U::Include{"x"},
  };
  int n = 0, m = 0;
  for (const auto& d : ds) {
    n = forms.visit(n, d);
    m = plain.visit(m, d);
  }
  EXPECT_EQ(n, 2);
  EXPECT_EQ(m, 0);

  auto to_r = [](const PT::t&) { return c("r"); };
  EXPECT_EQ(U::to_string(U::map(ds[0], to_r)), "cnf(c, axiom, (r | r)).");
  EXPECT_EQ(U::to_string(U::map(ds[3], to_r)), "tff(d, type, (f : $i)).");
  // Unlike U::map, map_to takes a separate function for types, so here the type $i of f becomes r.
  auto mapped = A::map_to<PT::t, PT::t, PT::t>(ds[3], to_r, to_r, to_r);
  EXPECT_EQ(U::to_string(mapped), "tff(d, type, (f : r)).");
  EXPECT_EQ(tavrin::seq_to_vector(U::Seq::forms(ds[0])).size(), 2u);
  EXPECT_EQ(tavrin::seq_to_vector(U::Seq::forms(ds[3])).size(), 0u);
  EXPECT_EQ(tavrin::seq_to_vector(U::Seq::hoterms(U::THF{A::NameString{"h"}, axiom(), c("p"), {}})).size(), 1u);

  // Makes one clause per literal, so {p, q} becomes {p} and {q}.
  auto split = [](const std::vector<PT::t>& lits) {
    std::vector<std::vector<PT::t>> out;
    for (const auto& l : lits) out.push_back({l});
    return out;
  };
  auto twice = [](const PT::t& f) { return std::vector<PT::t>{f, f}; };
  // Five declarations give eight: the clause splits in two, the FOF and TFF are doubled, and the
  // type declaration and include stay single. Input order is kept.
  auto flat = A::flat_map<PT::t, PT::t, PT::t>(ds, split, twice, twice, to_r);
  std::vector<std::string> texts;
  for (const auto& d : flat) texts.push_back(U::to_string(d));
  EXPECT_EQ(texts, (std::vector<std::string>{"cnf(c, axiom, (p)).", "cnf(c, axiom, (q)).", "fof(f, axiom, (p)).",
                                             "fof(f, axiom, (p)).", "tff(t, axiom, (p)).", "tff(t, axiom, (p)).",
                                             "tff(d, type, (f : r)).", "include('x')."}));
}
