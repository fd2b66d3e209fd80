/*
 * Checks how the RPO6 ordering ranks pairs of small first-order terms. Each test builds its own
 * precedence and terms, then compares the returned Gt, Lt, Eq or Incomparable with the expected
 * value. The table test goes through compare_terms, while the tests on argument status call rpo6
 * directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "logic/ordering_fixture.h"
#include "src/terms/Exn.h"
#include "src/terms/FOTerm.h"
#include "src/logic/RPO6.h"

namespace {

using namespace ord_fixture;
using namespace fo_fixture;
namespace R = tavrin::RPO6;

TEST(RPO6, Examples) {
  // Names listed earlier rank higher: pf before pg makes f(x) beat g(x), and pb before pc makes
  // f(a, b) beat f(a, c).
  P::t p = prec({"pf", "pg", "pa", "pb", "pc"});
  t x = X(0), y = X(1), a = c("pa"), b = c("pb"), cc = c("pc");
  t B = F::bvar(i(), 0);
  std::vector<Case> cases{
      {"f(x) / x", f("pf", {x}), x, C::Gt},
      {"x / f(x)", x, f("pf", {x}), C::Lt},
      {"x / y", x, y, C::Incomparable},
      {"x / f(y)", x, f("pf", {y}), C::Incomparable},
      {"x / x of another type", x, X(0, int_()), C::Incomparable},
      {"f(x) / g(x)", f("pf", {x}), f("pg", {x}), C::Gt},
      {"f(x) / g(y)", f("pf", {x}), f("pg", {y}), C::Incomparable},
      {"g(f(a)) / f(a): above its subterm", f("pg", {f("pf", {a})}), f("pf", {a}), C::Gt},
      {"f(a, b) / f(a, c)", f("pf", {a, b}), f("pf", {a, cc}), C::Gt},
      {"f(a, c) / f(a, b)", f("pf", {a, cc}), f("pf", {a, b}), C::Lt},
      {"f(x, y) / f(y, x)", f("pf", {x, y}), f("pf", {y, x}), C::Incomparable},
      {"f(g(x), y) / f(x, g(y)): greater pair, s above the rest", f("pf", {f("pg", {x}), y}),
       f("pf", {x, f("pg", {y})}), C::Gt},
      {"f(x, f(y, x)) / f(y, x): incomparable pair, a later argument reaches t", f("pf", {x, f("pf", {y, x})}),
       f("pf", {y, x}), C::Gt},
      {"f(x, a) / f(y, b)", f("pf", {x, a}), f("pf", {y, b}), C::Incomparable},
      {"g(f(x, x)) / f(x, x)", f("pg", {f("pf", {x, x})}), f("pf", {x, x}), C::Gt},
      {"nil($int) / nil($i): type arguments ignored", F::tyapp(nil(), int_()), F::tyapp(nil(), i()), C::Eq},
      {"bound variable / application", B, a, C::Incomparable},
      {"bound variables of another type", B, F::bvar(int_(), 0), C::Incomparable},
      {"application / variable applied", a, F::app(X(2, T::arrow(i(), i())), {a}), C::Incomparable},
      {"variable applied / its variable", F::app(X(2, T::arrow(i(), i())), {a}), X(2, T::arrow(i(), i())),
       C::Gt},
      {"same term", f("pf", {x, y}), f("pf", {x, y}), C::Eq},
  };
  for (const Case& k : cases) EXPECT_EQ(show(R::compare_terms(p, k.a, k.b)), show(k.expected)) << k.what;
}

TEST(RPO6, MultisetStatus) {
  // Only qf gets multiset status, so swapped arguments are equal here, while pf in the table above
  // finds f(x, y) and f(y, x) incomparable.
  P::t p = P::declare_status(prec({"qf", "qg"}), S::of_string("qf"), tavrin::Precedence::status_t::Multiset);
  t x = X(0), y = X(1);
  EXPECT_EQ(R::rpo6(p, f("qf", {x, y}), f("qf", {y, x})), C::Eq);
  // The shared y cancels, leaving g(x) against x.
  EXPECT_EQ(R::rpo6(p, f("qf", {f("qg", {x}), y}), f("qf", {y, x})), C::Gt);
}

TEST(RPO6, LexicographicArityMismatchIsInternalError) {
  P::t p = prec({"lf", "la", "lb"});
  t a = c("la"), b = c("lb");
  // The first arguments are equal, so the comparison runs on to the point where only the right
  // side has an argument left.
  EXPECT_THROW(R::rpo6(p, f("lf", {a}), f("lf", {a, b})), tavrin::AssertFailure);
  // Here a against b already decides at the first position, so the differing lengths do not
  // matter.
  EXPECT_EQ(R::rpo6(p, f("lf", {a}), f("lf", {b, a})), C::Gt);
}

}  // namespace
