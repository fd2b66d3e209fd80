#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terms/hoterm_fixture.h"
#include "src/logic/CongruenceTerms.h"
#include "src/terms/HOTerm.h"

namespace {

using namespace ho_fixture;
namespace CC = tavrin::Congruence;

// After a = b, every shape that has a or b as an immediate subterm is congruent to
// its twin, except records, which are leaves.
TEST(CongruenceHO, SubtermsOfEachShape) {
  t a = c("ha"), b = c("hb"), cc = c("hc");
  t g = fn("hg", {i()});
  struct Case {
    const char* what;
    t x;
    t y;
    bool eq;
  };
  std::vector<Case> cases{
      {"application", H::at(g, a), H::at(g, b), true},
      {"lambda body", H::_mk_lambda(i(), H::at(g, a)), H::_mk_lambda(i(), H::at(g, b)), true},
      {"type application", H::at(H::tyat(poly_p(), i()), a), H::at(H::tyat(poly_p(), i()), b), true},
      {"multiset", H::multiset(i(), {a, cc}), H::multiset(i(), {cc, b}), true},
      {"record", H::record({{"x", a}}), H::record({{"x", b}}), false},
      {"other constant", H::at(g, a), H::at(g, cc), false},
  };
  for (const Case& k : cases) {
    CC::HO::t cl = CC::HO::create();
    CC::HO::mk_eq(cl, a, b);
    EXPECT_EQ(CC::HO::is_eq(cl, k.x, k.y), k.eq) << k.what;
  }
}

// The representative of a's class is an integer: g applied to it is ill-typed.
TEST(CongruenceHO, IllTypedRebuildIsNotCongruent) {
  t a = c("ja"), b = c("jb"), n = c("jn", int_());
  t g = fn("jg", {i()});
  CC::HO::t cl = CC::HO::create();
  CC::HO::mk_eq(cl, b, n);
  CC::HO::mk_eq(cl, a, b);
  EXPECT_FALSE(CC::HO::is_eq(cl, H::at(g, a), H::at(g, b)));
}

}  // namespace
