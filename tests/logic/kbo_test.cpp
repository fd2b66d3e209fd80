/*
 * Checks the Knuth-Bendix ordering in K with tables of term pairs and with a simple reference
 * model. The hand-made cases pin the roles of weight, variable counts, precedence and argument
 * status, and the errors raised on uneven argument lists or zero weights. Textbook then restates
 * the definition by plain recursion, and two random tests draw pairs of terms under shuffled
 * precedences and demand the same verdict from both. Names given to prec run from greatest to
 * smallest.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "logic/ordering_fixture.h"
#include "src/terms/Exn.h"
#include "src/terms/FOTerm.h"
#include "src/logic/KBO.h"

namespace {

using namespace ord_fixture;
using namespace fo_fixture;
namespace K = tavrin::KBO;

TEST(KBO, WeightsVariablesAndPrecedence) {
  P::t p = prec({"kf", "kg", "kh", "ka", "kb", "kc"});
  t x = X(0), y = X(1), a = c("ka"), b = c("kb");
  t B = F::bvar(i(), 0);
  // In the row weighed in full, counting one per symbol and bound variable gives 4 on both sides,
  // so the first differing pair, B against f(c), decides.
  std::vector<Case> cases{
      {"f(x) / x", f("kf", {x}), x, C::Gt},
      {"x / f(x)", x, f("kf", {x}), C::Lt},
      {"x / y", x, y, C::Incomparable},
      {"x / f(y)", x, f("kf", {y}), C::Incomparable},
      {"f(a) / a", f("kf", {a}), a, C::Gt},
      {"same term", f("kf", {x, y}), f("kf", {x, y}), C::Eq},
      {"f(x,y) / f(y,x)", f("kf", {x, y}), f("kf", {y, x}), C::Incomparable},
      {"g(x) / f(y): variable condition", f("kg", {x}), f("kf", {y}), C::Incomparable},
      {"g(x) / f(x): precedence", f("kg", {x}), f("kf", {x}), C::Lt},
      {"ground, equal weight, f > g", f("kf", {a}), f("kg", {b}), C::Gt},
      {"heavier wins over precedence", f("kg", {f("kg", {a})}), f("kf", {a}), C::Gt},
      {"bound variable / application", B, a, C::Lt},
      {"application / bound variable", a, B, C::Gt},
      {"bound variables, same index", B, F::bvar(int_(), 0), C::Eq},
      {"bound variables, other index", B, F::bvar(i(), 1), C::Incomparable},
      {"h(B, f(c)) / h(f(c), c): weighed in full", f("kh", {B, f("kf", {c("kc")})}),
       f("kh", {f("kf", {c("kc")}), c("kc")}), C::Lt},
      {"nil($int) / nil($i): type arguments ignored", F::tyapp(nil(), int_()), F::tyapp(nil(), i()), C::Eq},
      {"variable applied to arguments", F::app(X(2, T::arrow(i(), i())), {a}), a, C::Incomparable},
  };
  for (const Case& k : cases) EXPECT_EQ(show(K::compare_terms(p, k.a, k.b)), show(k.expected)) << k.what;

  // Swapping kf and kg turns g(x) against f(x) round, but g(x) against f(y) stays incomparable,
  // since precedence is no help when the variables differ.
  P::t q = prec({"kg", "kf", "kh", "ka", "kb", "kc"});
  EXPECT_EQ(K::kbo(q, f("kg", {x}), f("kf", {x})), C::Gt);
  EXPECT_EQ(K::kbo(q, f("kg", {x}), f("kf", {y})), C::Incomparable);
}

TEST(KBO, MultisetStatus) {
  P::t p = P::declare_status(prec({"mf", "mg"}), S::of_string("mf"), tavrin::Precedence::status_t::Multiset);
  t x = X(0), y = X(1);
  // As multisets the arguments are equal, so two different terms compare as Eq, where the
  // lexicographic table above has Incomparable.
  EXPECT_EQ(K::kbo(p, f("mf", {x, y}), f("mf", {y, x})), C::Eq);
  EXPECT_EQ(K::kbo(p, f("mf", {f("mg", {x}), y}), f("mf", {y, x})), C::Gt);
}

TEST(KBO, ArgumentListsOfDifferentLengths) {
  P::t p = prec({"af", "aa", "ab", "ac"});
  t a = c("aa"), b = c("ab"), cc = c("ac");
  EXPECT_EQ(thrown([&] { K::kbo(p, f("af", {a, b}), f("af", {a, b, cc})); }),
            "Failure(\"different arities in lexicographic comparison\")");
  // An earlier pair differs: the rest is only weighed and the weights decide.
  EXPECT_EQ(K::kbo(p, f("af", {a, b}), f("af", {b, a, cc})), C::Lt);
  // A tie of weights then is an internal error.
  EXPECT_THROW(K::kbo(p, f("af", {f("af", {a}), b}), f("af", {b, a, cc})), tavrin::AssertFailure);
}

TEST(KBO, NonPositiveWeightIsInternalError) {
  P::t p = P::set_weight(prec({"wf", "wa"}), [](const S::t&) { return 0; });
  EXPECT_THROW(K::kbo(p, f("wf", {c("wa")}), c("wa")), tavrin::AssertFailure);
}

TEST(KBO, BalanceCoversNegativeAndLargeIndices) {
  P::t p = prec({"nf"});
  t lo = F::of_term_exn(tavrin::ScopedTerm::_var(F::kind, i(), -3));
  t hi = X(9);
  K::Make<P::Default>::balance bal = K::Make<P::Default>::mk_balance(f("nf", {lo}), hi);
  EXPECT_EQ(bal.offset, -3);
  // One slot per index from -3 to 9 makes 9 + 3 + 1 = 13, and offset maps the lowest index to slot
  // 0.
  EXPECT_EQ(bal.counts.size(), 13u);
  EXPECT_TRUE(K::Make<P::Default>::mk_balance(c("na"), c("nb")).counts.empty());
  EXPECT_EQ(K::kbo(p, f("nf", {lo, hi}), lo), C::Gt);
}

// Textbook Knuth-Bendix ordering with lexicographic status, variables weighing 1.
struct Textbook {
  // Held by reference, so the precedence must outlive this object; the tests declare both in the
  // same loop body, precedence first.
  const P::t& p;

  static void count_vars(t u, int sign, std::map<std::int64_t, int>& n) {
    F::Seq::vars(u)([&](const t& v) { n[v.index()] += sign; });
  }
  std::int64_t weight(t u) const {
    if (F::is_var(u)) return 1;
    // std::get throws on a view that is not an application, so terms given here must be free of
    // bound variables.
    auto v = std::get<F::Classic::App>(F::Classic::view(u));
    std::int64_t w = P::weight(p, v.symbol);
    for (t a : v.args) w += weight(a);
    return w;
  }
  bool gt(t s, t u) const {
    if (s == u) return false;
    std::map<std::int64_t, int> n;
    count_vars(s, 1, n);
    count_vars(u, -1, n);
    // A variable that occurs more often in u rules out s > u whatever the weights, since a
    // substitution could make u the heavier.
    for (auto& [k, d] : n)
      if (d < 0) return false;
    std::int64_t ws = weight(s), wu = weight(u);
    if (ws != wu) return ws > wu;
    // Has to come before the views below, which need applications on both sides.
    if (F::is_var(s) || F::is_var(u)) return false;
    auto vs = std::get<F::Classic::App>(F::Classic::view(s));
    auto vu = std::get<F::Classic::App>(F::Classic::view(u));
    int c = P::compare(p, vs.symbol, vu.symbol);
    if (c != 0) return c > 0;
    // The first differing pair settles it. The loop is bounded by the length of vs.args alone, so
    // a symbol must keep one arity, as the generators ensure.
    for (std::size_t k = 0; k < vs.args.size(); ++k)
      if (vs.args[k] != vu.args[k]) return gt(vs.args[k], vu.args[k]);
    return false;
  }
  C::t compare(t s, t u) const {
    if (s == u) return C::Eq;
    if (gt(s, u)) return C::Gt;
    if (gt(u, s)) return C::Lt;
    return C::Incomparable;
  }
};

TEST(KBO, AgreesWithTextbookDefinitionOnRandomTerms) {
  std::mt19937 rng(7);
  const std::vector<std::string> names{"rf", "rg", "ra", "rb"};
  std::function<t(int)> gen = [&](int depth) -> t {
    // At depth 0 the draw stays below 5, which leaves variables and constants and so ends the
    // recursion.
    int r = static_cast<int>(rng() % (depth == 0 ? 5 : 7));
    if (r < 3) return X(r);
    if (r == 3) return c("ra");
    if (r == 4) return c("rb");
    if (r == 5) {
      t arg = gen(depth - 1);
      return f("rf", {arg});
    }
    t l = gen(depth - 1);
    t rr = gen(depth - 1);
    return f("rg", {l, rr});
  };
  for (int round = 0; round < 4; ++round) {
    std::vector<std::string> order = names;
    std::shuffle(order.begin(), order.end(), rng);
    P::t p = prec(order);
    Textbook tb{p};
    for (int n = 0; n < 500; ++n) {
      t s = gen(3);
      t u = gen(3);
      ASSERT_EQ(show(K::kbo(p, s, u)), show(tb.compare(s, u))) << F::to_string(s) << " / " << F::to_string(u);
    }
  }
}

// Ground pairs, half of them alike but for one argument deep down, so that the
// lexicographic walk and the weighing of what follows it both count.
TEST(KBO, AgreesWithTextbookDefinitionOnGroundTerms) {
  std::mt19937 rng(11);
  const std::vector<std::string> names{"gf", "gg", "gh", "ga", "gb", "gc"};
  std::function<t(int)> gen = [&](int depth) -> t {
    const int r = static_cast<int>(rng() % (depth == 0 ? 3 : 6));
    // names keeps the constants from index 3 on; the shuffle works on the copy in order, so this
    // lookup stays valid.
    if (r < 3) return c(names[3 + r]);
    if (r == 3) return f("gf", {gen(depth - 1)});
    if (r == 4) return f("gg", {gen(depth - 1), gen(depth - 1)});
    return f("gh", {gen(depth - 1), gen(depth - 1), gen(depth - 1)});
  };
  std::function<t(t)> mutate = [&](t u) -> t {
    const auto v = F::Classic::view(u);
    const auto* app = std::get_if<F::Classic::App>(&v);
    // Stops at a constant, or one time in four earlier, and puts a fresh term there; otherwise one
    // argument is changed and the rest is kept.
    if (app == nullptr || app->args.empty() || rng() % 4 == 0) return gen(2);
    std::vector<t> args(app->args.begin(), app->args.end());
    const std::size_t k = rng() % args.size();
    args[k] = mutate(args[k]);
    return f(S::to_string(app->symbol), args);
  };
  for (int round = 0; round < 4; ++round) {
    std::vector<std::string> order = names;
    std::shuffle(order.begin(), order.end(), rng);
    P::t p = prec(order);
    Textbook tb{p};
    for (int n = 0; n < 500; ++n) {
      const t s = gen(4);
      const t u = n % 2 == 0 ? gen(4) : mutate(s);
      ASSERT_EQ(show(K::kbo(p, s, u)), show(tb.compare(s, u))) << F::to_string(s) << " / " << F::to_string(u);
    }
  }
}

}  // namespace
