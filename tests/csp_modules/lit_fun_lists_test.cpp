/*
 * Operations on literals and literal lists are checked against a term order that LitFun holds as
 * shared state. The fixture installs a fixed precedence before each of its tests, while the
 * sorting test at the end installs a new order in every round. Most results are compared as
 * printed text, so the order of the literals, and of the two sides of an equation, is part of what
 * is checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "csp_modules/LitFun.h"
#include "csp_modules/lit_fixture.h"
#include "src/logic/Ordering.h"
#include "src/logic/Precedence.h"
#include "src/logic/Substs.h"

namespace {

using namespace lit_fixture;
namespace S = tavrin::Substs;

std::string terms(const std::vector<t>& ts) {
  std::string out;
  for (std::size_t i = 0; i < ts.size(); ++i) out += (i > 0 ? ", " : "") + F::to_string(ts[i]);
  return out;
}

// The debug text of what f returns, or the printed exception.
template <class Fn>
std::string run(Fn f) {
  // thrown gives "none" when the call completes, and only then is out the result; otherwise the
  // exception's text is.
  std::string out;
  const std::string e = thrown([&] { out = show(f()); });
  return e == "none" ? out : e;
}

// Precedence h > g > f > e > d > c > b > a.
class LitFunLists : public ::testing::Test {
 protected:
  void SetUp() override { order({"h", "g", "f", "e", "d", "c", "b", "a"}); }
  t a = c("a"), b = c("b"), cc = c("c"), d = c("d"), e = c("e");
  static t F1(t x) { return f("f", {x}); }
};

TEST_F(LitFunLists, SubstitutionScanningAndReplacement) {
  EXPECT_EQ(terms(L::scan_lits_for_terms({E(a, b), tt(), N(cc, d)})), "a, b, c, d");
  EXPECT_EQ(terms(L::scan_lits_for_terms({})), "");

  // X0 bound to a; X1 unbound, renamed to the renaming's first fresh variable.
  const S::t s = S::FO::bind(S::empty, X(0), 0, a, 0);
  // One renaming serves both calls below, so X1 becomes X0 in each.
  const S::Renaming::t r = S::Renaming::create();
  EXPECT_EQ(show(L::apply_subst(r, s, 0, E(X(1), F1(X(0))))), "X0=f a");
  EXPECT_EQ(show(L::apply_subst(r, s, 0, N(F1(X(1)), X(0)))), "f X0!=a");
  EXPECT_EQ(show(L::apply_subst(r, s, 0, tt())), "true");

  EXPECT_EQ(show(L::replace(E(F1(a), a), a, b)), "f b=b");
  EXPECT_EQ(show(L::replace_in_all_terms({ff(), N(a, cc), E(F1(cc), d)}, cc, e)), "false, a!=e, f e=d");
}

TEST_F(LitFunLists, TestsAndRemoval) {
  // Only a positive equation with equal sides counts: true and a!=a do not.
  EXPECT_FALSE(L::mem_tauto({tt(), E(a, b), N(a, a)}));
  EXPECT_TRUE(L::mem_tauto({E(a, b), E(cc, cc)}));
  // One occurrence is removed, not all, and only when sign and side order both match, so b=a
  // survives a request for a=b.
  EXPECT_EQ(show(L::rm_lit_from_list(E(a, b), {E(a, b), E(a, b)})), "a=b");
  EXPECT_EQ(show(L::rm_lit_from_list(E(a, b), {N(a, b), E(b, a)})), "a!=b, b=a");
  for (const L::t& l : {ff(), tt(), E(a, b), N(b, a)}) EXPECT_EQ(show(L::chg_sgn(L::chg_sgn(l))), show(l));
  EXPECT_EQ(show(L::chg_sgn(ff())), "true");
  EXPECT_EQ(show(L::chg_sgn(N(b, a))), "b=a");
}

TEST_F(LitFunLists, ProjectionOnEquations) {
  const L::lits hyps = {N(b, a), ff()};
  // The hypothesis b!=a rewrites b to a, so f b=f a becomes f a=f a, and a=c comes out with its
  // greater side first. false among the hypotheses has no effect, whereas true raises an exception
  // below.
  EXPECT_EQ(run([&] { return L::project_on_pos_lits(hyps, {E(F1(b), F1(a)), E(a, cc), tt()}); }),
            "f a=f a, c=a, true");
  // The first equation becomes an identity under the hypotheses and is dropped. Survivors keep
  // their sides as given: a=b below is not turned into b=a.
  EXPECT_EQ(run([&] { return L::rm_tauto(hyps, {E(F1(b), F1(a)), E(cc, a)}); }), "c=a");
  EXPECT_EQ(run([&] { return L::rm_tauto({}, {E(a, a), E(a, b), E(F1(cc), F1(cc))}); }), "a=b");
  EXPECT_EQ(run([&] { return L::rm_tauto({}, {E(a, b), N(a, b)}); }), "LitFun.Neg_lit_in_pos_lit_list");
  EXPECT_EQ(run([&] { return L::project_on_pos_lits({N(a, b), tt()}, {E(a, b)}); }),
            "LitFun.Tautology_detected_in_NF");
  EXPECT_EQ(run([] { return L::detail::locate_and_remove_tauto_proj({}, {}); }), "");
  EXPECT_EQ(run([&] { return L::detail::locate_and_remove_tauto_proj({E(a, b)}, {}); }),
            "Failure(\"In locate_and_remove_tauto_proj, the input lists should be of the same lenght\")");
}

TEST_F(LitFunLists, Splitting) {
  const L::lits hyps = {N(b, a)};
  const L::lits l = {E(cc, d), N(e, d), E(d, a)};
  // Gives both groups as text, or the exception. Each group comes out in reverse of the input
  // order: c=d, e!=d, d=a is returned as d=a, e!=d, c=d.
  auto split = [&](const L::t& goal, const L::lits& in) {
    std::string out;
    const std::string ex = thrown([&] {
      auto [redundant, others] = L::extract_redund_pos_lits(hyps, goal, in);
      out = "[" + show(redundant) + "] [" + show(others) + "]";
    });
    return ex == "none" ? out : ex;
  };
  // The goal is an identity under the hypotheses alone.
  EXPECT_EQ(split(E(F1(b), F1(a)), l), "[d=a, e!=d, c=d] []");
  // A disequation goal is never an identity.
  EXPECT_EQ(split(N(F1(b), F1(a)), l), "[] [d=a, e!=d, c=d]");
  // Only the equation e = c, assumed through its negation, makes f(e) = f(c) an identity.
  EXPECT_EQ(split(E(F1(e), F1(cc)), {E(cc, d), E(e, cc), N(e, d)}), "[e=c] [e!=d, c=d]");
  EXPECT_EQ(split(E(a, b), {E(cc, d), ff()}), "LitFun.Tautology_detected_in_NF");

  // The first slot takes the leading disequations and the second everything from the first other
  // literal on, both reversed. Thus b!=c, which follows e=a, lands in the second slot, and a
  // leading true leaves the first one empty.
  auto slots = [](const L::lits& in) {
    const auto r = L::split_rev(in);
    return "[" + show(r[0]) + "] [" + show(r[1]) + "]";
  };
  EXPECT_EQ(slots({}), "[] []");
  EXPECT_EQ(slots({N(a, b), N(cc, d), E(e, a), N(b, cc)}), "[c!=d, a!=b] [b!=c, e=a]");
  EXPECT_EQ(slots({N(a, b), N(cc, d)}), "[c!=d, a!=b] []");
  EXPECT_EQ(slots({tt(), N(a, b)}), "[] [a!=b, true]");
}

TEST_F(LitFunLists, RewritingThroughATable) {
  L::RwTbl::t none;
  L::RwTbl::t tbl;
  tbl.replace(a, e);
  EXPECT_EQ(show(L::lit_rw(none, E(a, b))), "b=a");
  EXPECT_EQ(show(L::lit_rw(tbl, N(a, b))), "e!=b");
  EXPECT_EQ(show(L::lit_rw(tbl, tt())), "true");

  struct Case {
    const char* what;
    const L::RwTbl::t& tbl;
    L::t x, y;
    int expected;
  };
  // Equations rank above disequations; after that the greater sides are compared, then the smaller
  // ones. In the last row the table turns a into e, so e against d gives 1; without it both
  // greater sides would be d, and a below c would give -1.
  const std::vector<Case> cases = {
      {"disequation below equation", none, N(e, d), E(a, b), -1},
      {"equation above disequation", none, E(a, b), N(e, d), 1},
      {"greater sides decide", none, E(a, d), E(cc, b), 1},
      {"then the smaller sides", none, E(d, a), E(b, d), -1},
      {"sides unordered", none, E(a, d), E(d, a), 0},
      {"rewritten sides", tbl, E(a, d), E(d, cc), 1},
  };
  for (const Case& k : cases) EXPECT_EQ(L::detail::relaxed_compare(k.tbl, k.x, k.y), k.expected) << k.what;
  // A tie returns the first argument. true and false have no sides to compare, and they fail in
  // either position.
  EXPECT_EQ(show(L::relaxed_min(none, E(a, d), E(d, a))), "a=d");
  EXPECT_EQ(show(L::relaxed_min(none, E(a, d), E(cc, b))), "c=b");
  EXPECT_EQ(thrown([&] { L::relaxed_min(none, tt(), E(a, b)); }), "Assert_failure(\"csp_modules/litFun\", 631, 18)");
  EXPECT_EQ(thrown([&] { L::relaxed_min(none, E(a, b), ff()); }), "Assert_failure(\"csp_modules/litFun\", 631, 18)");
}

TEST_F(LitFunLists, SortedInsertion) {
  const L::lits sorted = {ff(), N(b, a), E(b, a), E(d, a)};
  struct Case {
    L::t lit;
    const char* inserted;
  };
  // The sorted order is false, true, disequations, then equations by their greater side, so c=a
  // goes between b=a and d=a.
  const std::vector<Case> cases = {
      {tt(), "false, true, b!=a, b=a, d=a"},
      {E(cc, a), "false, b!=a, b=a, c=a, d=a"},
      {E(e, a), "false, b!=a, b=a, d=a, e=a"},
      {N(a, a), "false, a!=a, b!=a, b=a, d=a"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(show(L::insert_sort_lit(k.lit, sorted)), k.inserted);
    EXPECT_EQ(show(L::insert_sort_lit_rm_double(k.lit, sorted)), k.inserted);
  }
  EXPECT_EQ(show(L::insert_sort_lit(E(a, b), {})), "a=b");
  // For a literal already present, one variant throws and the other returns the list unchanged.
  EXPECT_EQ(thrown([&] { L::insert_sort_lit(E(b, a), sorted); }), "LitFun.Doublon_unexpected");
  EXPECT_EQ(show(L::insert_sort_lit_rm_double(E(b, a), sorted)), show(sorted));
}

}  // namespace

namespace {

// Random lists of ground terms with repeats, over a precedence by frequency as the
// preprocessor builds it, sorted both ways; a list with a variable, an order with a
// symbol of multiset status, or one that leaves a symbol of the list out, goes the
// plain way and agrees too. Deeper terms in the last round: many ties in size and
// head, decided far into the arguments.
TEST(LitFunSortTerms, SortUniqTermsIsSortUniqUnderTheTermOrder) {
  std::mt19937 rng(5);
  const std::vector<std::string> consts{"sa", "sb", "sc", "sd", "se"};
  std::function<t(int)> gen = [&](int depth) -> t {
    // At depth 0 the draw is limited to the five constants, which ends the recursion.
    const unsigned r = rng() % (depth == 0 ? 5 : 8);
    if (r < 5) return c(consts[r]);
    if (r == 5) return f("sf", {gen(depth - 1)});
    if (r == 6) return f("sg", {gen(depth - 1), gen(depth - 1)});
    return f("sh", {gen(depth - 1), c(consts[rng() % 5])});
  };
  std::vector<tavrin::Symbol::t> syms;
  for (const auto& n : consts) syms.push_back(sym(n));
  for (const char* n : {"sf", "sg", "sh"}) syms.push_back(sym(n));
  for (int round = 0; round < 8; ++round) {
    std::vector<tavrin::Symbol::t> occs;
    for (int k = 0; k < 12; ++k) occs.push_back(syms[rng() % syms.size()]);
    std::vector<tavrin::Symbol::t> ranked = syms;
    if (round == 6) ranked.erase(ranked.begin() + 2);  // "sc" has no place
    L::kbo_init({P::Constr::invfreq(tavrin::seq_of_vector(occs)), P::Constr::alpha}, ranked);
    // This has to follow kbo_init, which installs an order of its own; the next round's call
    // replaces this one again.
    if (round == 5)
      L::ordering() = tavrin::Ordering::kbo(P::declare_status(P::default_(syms), sym("sg"), P::status::Multiset));
    std::vector<t> v;
    // About one term in five is a copy of an earlier one, so there are duplicates to drop. The
    // test k > 0 keeps the first draw from picking out of an empty list.
    for (int k = 0; k < 300; ++k) v.push_back(k > 0 && rng() % 5 == 0 ? v[rng() % v.size()] : gen(round == 7 ? 6 : 3));
    if (round == 4) v.push_back(f("sg", {X(1), c("sa")}));
    // Every subterm of the list in it too (as the scanned terms of clauses are),
    // once in order of the list, once backwards.
    if (round == 1 || round == 2) {
      // Terms are gathered in a separate list because v is being walked meanwhile. Each term comes
      // before its arguments, and round 2 reverses that.
      std::vector<t> with_subterms;
      std::function<void(t)> add = [&](t u) {
        with_subterms.push_back(u);
        if (u.node() == tavrin::ScopedTerm::Node::App)
          for (const t& a : u.args()) add(a);
      };
      for (const t& u : v) add(u);
      if (round == 2) std::reverse(with_subterms.begin(), with_subterms.end());
      v = with_subterms;
    }
    // The reference result comes from a copy made before v is sorted in place. Equal text also
    // means that the same duplicates were dropped.
    std::vector<t> want = v;
    L::sort_uniq(want, L::kbo_cmp);
    L::sort_uniq_terms(v);
    ASSERT_EQ(terms(v), terms(want)) << "round " << round;
  }
}

}  // namespace
