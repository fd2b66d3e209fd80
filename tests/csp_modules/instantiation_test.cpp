#include <cstdio>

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
  }
  std::vector<t> acc;
  EXPECT_EQ(thrown([&] {
              L::find_indices_in_select({c("e1")}, acc, eql(select(f("f", {c("e1"), c("e6")}), c("e2")), c("e5")));
            }),
            "Failure(\"LitFun.find_indices_in_select : unexpected literal\")");
}

TEST(Instantiation, FindsArraysInSelectEquations) {
  std::vector<t> acc;
  C::find_arrays_in_select(acc, cl({eql(c("k"), X(0)), eql(select(c("a0"), X(0)), select(c("m"), X(0)))}));
  C::find_arrays_in_select(acc, cl({eql(select(c("b"), X(0)), c("v"))}));
  EXPECT_EQ(names(acc), (std::vector<std::string>{"m", "a0"}));
  EXPECT_TRUE(C::has_cst(cl({eql(c("k"), X(0))})));
  EXPECT_FALSE(C::has_cst(cl({eql(f("f", {X(0)}), X(1))})));
  EXPECT_TRUE(C::has_cst(C::Tautology{}));
}

TEST(Instantiation, InstancesComeLastClauseFirstIndicesDescending) {
  const C::clauses cs = {cl({eql(select(c("b"), X(0)), c("u"))}), cl({eql(c("i"), X(3))})};
  const C::clauses out = C::instanciate_all_with_all(cs, {c("i"), c("j")});
  EXPECT_EQ(texts(out), (std::vector<std::string>{"i=j", "i=i", "select(b, j)=u", "select(b, i)=u"}));
  EXPECT_TRUE(C::instanciate_all_with_all(cs, {}).empty());
  EXPECT_EQ(thrown([] { C::instanciate_all_with_all({C::Tautology{}}, {c("i")}); }),
            "Invalid_argument(\"Unexpected clause\")");
  EXPECT_EQ(thrown([] { C::instanciate_all_with_all({cl({L::true_()})}, {c("i")}); }),
            "Invalid_argument(\"Non-equational literal do not have a right-hand term.\")");
}

TEST(Instantiation, ReportsClausesWithoutExactlyOneVariable) {
  const C::clauses two = {cl({eql(X(0), X(1)), eql(select(c("a0"), X(0)), select(c("m"), X(1)))})};
  EXPECT_TRUE(C::instanciate_all_with_all(two, {}).empty());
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
  EXPECT_EQ(L::pos_neg_nb({eql(c("a"), c("b")), neq(c("c"), c("d")), L::true_()}), std::make_pair(2, 1));
  EXPECT_EQ(L::fold_depth(0, eql(c("a"), c("b"))), 0);
  EXPECT_EQ(L::fold_depth(0, neq(f("f", {f("g", {c("a")})}), c("b"))), 2);
  EXPECT_EQ(L::depth(L::false_()), 0);
}

}  // namespace
