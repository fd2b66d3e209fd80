/*
 * Instantiation puts index constants in place of a clause's single variable, and these tests
 * follow its stages: collecting arrays and indices from select equations, building the instances,
 * and writing them as text. Collected terms go into accumulators passed in by the caller, and
 * comparing them as text checks their order too. Where two routes lead to one result, the tests
 * run both and demand equal output.
 */
#include <algorithm>
#include <cstdio>
#include <optional>

#include <gtest/gtest.h>

#include "arrays_fixture.h"
#include "csp_modules/ClauseFunArrays.h"
#include "csp_modules/LitFunSelect.h"

namespace {

using namespace arrays_fixture;

std::vector<std::string> names(const std::vector<t>& ts) {
  std::vector<std::string> out;
  for (t u : ts) out.push_back(F::TPTP::to_string(u));
  return out;
}

TEST(Instantiation, ScansSelectSidesForIndices) {
  struct Case {
    const char* name;
    std::vector<std::string> arrays;
    std::function<L::t()> lit;
    std::vector<std::string> indices;
  };
  // When both constants of a select are arrays, the first is taken as the index, so select(x, y)
  // gives x for {x, y} as well as for {y} alone.
  const std::vector<Case> cases = {
      {"index beside an array", {"e3"}, [] { return eql(select(c("e3"), c("e4")), c("e5")); }, {"e4"}},
      {"no array constant", {}, [] { return eql(select(c("e3"), c("e4")), c("e5")); }, {}},
      {"both sides, left first",
       {"e1", "e3"},
       [] { return eql(select(c("e1"), c("e2")), select(c("e3"), c("e4"))); },
       {"e2", "e4"}},
      {"constants under a function count", {"e1"}, [] { return eql(select(f("f", {c("e1")}), c("e2")), c("e5")); },
       {"e2"}},
      {"a repeated constant", {"e1"}, [] { return eql(select(c("e1"), c("e1")), c("e5")); }, {"e1"}},
      {"two arrays: the first argument", {"x", "y"}, [] { return eql(select(c("x"), c("y")), c("e5")); }, {"x"}},
      {"the index beside the array read second", {"y"}, [] { return eql(select(c("x"), c("y")), c("e5")); }, {"x"}},
      {"disequations give nothing", {"e3"}, [] { return neq(select(c("e3"), c("e4")), c("e5")); }, {}},
      {"false gives nothing", {"e3"}, [] { return L::false_(); }, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<t> arrays;
    for (const std::string& a : k.arrays) arrays.push_back(c(a));
    std::vector<t> acc;
    L::find_indices_in_select(arrays, acc, k.lit());
    EXPECT_EQ(names(acc), k.indices);
    // The same indices from the pairs scanned before the arrays are known.
    std::vector<std::pair<t, t>> pairs;
    EXPECT_TRUE(L::select_constant_pairs(pairs, k.lit()));
    std::vector<t> from_pairs;
    const auto is_array = [&arrays](t u) { return std::find(arrays.begin(), arrays.end(), u) != arrays.end(); };
    // index_of_pair gives no value when neither constant of the pair is an array, as in the row
    // with no arrays.
    for (const auto& p : pairs)
      if (const auto i = L::index_of_pair(p, is_array)) from_pairs.push_back(*i);
    EXPECT_EQ(names(from_pairs), k.indices);
  }
  std::vector<t> acc;
  // The left side holds three constants, e1, e6 and e2, so they do not form a pair: one route
  // throws, the other returns false and leaves pairs empty.
  const L::t bad = eql(select(f("f", {c("e1"), c("e6")}), c("e2")), c("e5"));
  EXPECT_EQ(thrown([&] { L::find_indices_in_select({c("e1")}, acc, bad); }),
            "Failure(\"LitFun.find_indices_in_select : unexpected literal\")");
  std::vector<std::pair<t, t>> pairs;
  EXPECT_FALSE(L::select_constant_pairs(pairs, bad));
  EXPECT_TRUE(pairs.empty());
}

TEST(Instantiation, FindsArraysInSelectEquations) {
  std::vector<t> acc;
  // The equation with a select on both sides adds its arrays, right before left: m, then a0. The
  // clause scanned next has a select on one side only, so b is not collected.
  C::find_arrays_in_select(acc, cl({eql(c("k"), X(0)), eql(select(c("a0"), X(0)), select(c("m"), X(0)))}));
  C::find_arrays_in_select(acc, cl({eql(select(c("b"), X(0)), c("v"))}));
  EXPECT_EQ(names(acc), (std::vector<std::string>{"m", "a0"}));
  // A constant standing as a side counts, a function applied to a variable does not, and a
  // tautology is reported as having one.
  EXPECT_TRUE(C::has_cst(cl({eql(c("k"), X(0))})));
  EXPECT_FALSE(C::has_cst(cl({eql(f("f", {X(0)}), X(1))})));
  EXPECT_TRUE(C::has_cst(C::Tautology{}));
}

TEST(Instantiation, InstancesComeLastClauseFirstIndicesDescending) {
  // The last clause comes first and, within it, j before i, giving i=j and i=i ahead of the
  // instances of the first clause. The clauses use different variables, X(0) and X(3), and both
  // are replaced.
  const C::clauses cs = {cl({eql(select(c("b"), X(0)), c("u"))}), cl({eql(c("i"), X(3))})};
  const C::clauses out = C::instanciate_all_with_all(cs, {c("i"), c("j")});
  EXPECT_EQ(texts(out), (std::vector<std::string>{"i=j", "i=i", "select(b, j)=u", "select(b, i)=u"}));
  EXPECT_TRUE(C::instanciate_all_with_all(cs, {}).empty());
  EXPECT_EQ(thrown([] { C::instanciate_all_with_all({C::Tautology{}}, {c("i")}); }),
            "Invalid_argument(\"Unexpected clause\")");
  EXPECT_EQ(thrown([] { C::instanciate_all_with_all({cl({L::true_()})}, {c("i")}); }),
            "Invalid_argument(\"Non-equational literal do not have a right-hand term.\")");
}

// An instance's text made from the clause's text cut at its variable is the text
// of the instance built and printed; shapes it cannot cut give none.
TEST(Instantiation, InstanceTextIsTheTextOfTheBuiltInstance) {
  const t v = X(3);
  struct Case {
    const char* name;
    std::function<C::t()> clause;
    bool cut;
  };
  const std::vector<Case> cases = {
      {"index of a read", [&] { return cl({eql(select(c("b1"), v), select(c("b0"), v)), eql(c("k1"), v)}); }, true},
      {"both sides and a disequation",
       [&] { return cl({neq(v, select(store(c("m"), v, c("e")), v)), eql(f("g", {f("h", {v, c("a")})}), v)}); }, true},
      {"quoted names", [&] { return cl({eql(select(c("M x"), v), c("'v'"))}); }, true},
      {"a unit of the variable alone", [&] { return cl({neq(v, c("k"))}); }, true},
      {"a typed variable", [] { return cl({eql(f("p", {X(3, int_())}), c("a"))}); }, true},
      {"type arguments",
       [] {
         const t nil_int = F::tyapp(nil(), int_());
         return cl({eql(F::app_full(cons(), std::vector<T::t>{int_()}, std::vector<t>{X(3, int_()), nil_int}),
                        nil_int)});
       },
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const C::t clause = k.clause();
    const t var = L::find_var(C::get_litlist(clause));
    // A shape that cannot be cut, such as the row with type arguments, gives no value, and the
    // rest of the loop body is then skipped.
    const std::optional<C::InstanceText> text = C::InstanceText::of(clause, var);
    ASSERT_EQ(text.has_value(), k.cut);
    if (!text) continue;
    // One cut text serves all three indices. K x needs quotes in the output, so append has to
    // quote as the printer does.
    for (const t index : {c("i"), c("K x"), c("e1")}) {
      C::clauses built;
      C::detail::instanciate_one_with_one(clause, built, index);
      std::string line;
      text->append(line, index);
      EXPECT_EQ(line, C::to_tptp_string(built.front()));
    }
  }
}

TEST(Instantiation, ReportsClausesWithoutExactlyOneVariable) {
  const C::clauses two = {cl({eql(X(0), X(1)), eql(select(c("a0"), X(0)), select(c("m"), X(1)))})};
  // With no indices the variables are not counted, so the clause that fails below passes here.
  EXPECT_TRUE(C::instanciate_all_with_all(two, {}).empty());
  // The count is printed before the exception is thrown, so the capture has to surround the call.
  testing::internal::CaptureStdout();
  const std::string err = thrown([&] { C::instanciate_all_with_all(two, {c("k")}); });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "nb of variables: 2\n");
  EXPECT_EQ(err, "Failure(\"Unexpected number of variables found in input\")");
  testing::internal::CaptureStdout();
  EXPECT_EQ(thrown([] { C::instanciate_all_with_all({cl({eql(c("a"), c("b"))})}, {c("k")}); }),
            "Failure(\"Unexpected number of variables found in input\")");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "nb of variables: 0\n");
}

TEST(Instantiation, LiteralMeasures) {
  // true_() counts as positive, giving two together with a=b, against the single disequation.
  EXPECT_EQ(L::pos_neg_nb({eql(c("a"), c("b")), neq(c("c"), c("d")), L::true_()}), std::make_pair(2, 1));
  EXPECT_EQ(L::fold_depth(0, eql(c("a"), c("b"))), 0);
  // Constants have depth 0, so f(g(a)) gives 2 and b adds nothing.
  EXPECT_EQ(L::fold_depth(0, neq(f("f", {f("g", {c("a")})}), c("b"))), 2);
  EXPECT_EQ(L::depth(L::false_()), 0);
}

}  // namespace
