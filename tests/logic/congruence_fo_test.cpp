#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "terms/foterm_fixture.h"
#include "src/logic/CongruenceTerms.h"
#include "src/terms/FOTerm.h"

namespace {

using namespace fo_fixture;
namespace CC = tavrin::Congruence;

std::vector<t> table_terms(CC::FO::t& cc) {
  std::vector<t> out;
  CC::FO::iter(cc, [&out](const t& u, const t&) { out.push_back(u); });
  return out;
}

TEST(CongruenceFO, EqualArgumentsMakeEqualApplications) {
  t a = c("ea"), b = c("eb"), cc = c("ec");
  CC::FO::t cl = CC::FO::create();
  CC::FO::mk_eq(cl, a, b);
  EXPECT_EQ(CC::FO::find(cl, f("ef", {a})), CC::FO::find(cl, f("ef", {b})));
  EXPECT_EQ(CC::FO::find(cl, a), b);

  CC::FO::t cl2 = CC::FO::create();
  CC::FO::mk_eq(cl2, f("ef", {a}), cc);
  CC::FO::mk_eq(cl2, a, b);
  EXPECT_TRUE(CC::FO::is_eq(cl2, f("ef", {b}), cc));
  EXPECT_FALSE(CC::FO::is_eq(cl2, f("eg", {b}), cc));
}

// p : !>[A]: $i > $i, applied to a type and then to a term.
TEST(CongruenceFO, TypeArgumentsAreNotSubterms) {
  t a = c("ta"), b = c("tb");
  T::t alpha = T::var(0);
  t p = F::const_(T::forall({alpha}, T::arrow(i(), i())), sym("tp"));
  t p_int = F::tyapp(p, int_());
  t p_rat = F::tyapp(p, T::TPTP::rat());
  CC::FO::t cl = CC::FO::create();
  t pa = F::app(p_int, {a});
  CC::FO::find(cl, pa);
  EXPECT_EQ(table_terms(cl), (std::vector<t>{pa, a}));
  CC::FO::mk_eq(cl, a, b);
  EXPECT_TRUE(CC::FO::is_eq(cl, pa, F::app(p_int, {b})));
  EXPECT_FALSE(CC::FO::is_eq(cl, pa, F::app(p_rat, {b})));
}

// a and b share a class whose representative n is an integer: f(n) is ill-typed.
TEST(CongruenceFO, IllTypedRebuildIsNotCongruent) {
  t a = c("ia"), b = c("ib"), n = c("in", int_());
  CC::FO::t cl = CC::FO::create();
  CC::FO::mk_eq(cl, b, n);
  CC::FO::mk_eq(cl, a, b);
  EXPECT_TRUE(CC::FO::is_eq(cl, a, b));
  EXPECT_FALSE(CC::FO::is_eq(cl, f("if", {a}), f("if", {b})));
}

TEST(CongruenceFO, PopRestoresClassesAndTable) {
  t a = c("pa"), b = c("pb"), fa = f("pf", {a});
  CC::FO::t cl = CC::FO::create();
  CC::FO::find(cl, fa);
  CC::FO::push(cl);
  CC::FO::mk_eq(cl, a, b);
  EXPECT_TRUE(CC::FO::is_eq(cl, fa, f("pf", {b})));
  CC::FO::pop(cl);
  EXPECT_EQ(table_terms(cl), (std::vector<t>{fa, a}));
  EXPECT_FALSE(CC::FO::is_eq(cl, a, b));
  EXPECT_EQ(thrown([&] { CC::FO::pop(cl); }), "Invalid_argument(\"Congruence.pop\")");
  EXPECT_EQ(CC::FO::stack_size(cl), 0);
  EXPECT_TRUE(table_terms(cl).empty());
}

// Classes of a term pool from the active equations alone: union-find over the
// pool's subterms, then congruent applications merged until nothing changes.
struct Scratch {
  std::vector<t> terms;
  std::map<t, std::size_t> index;
  std::vector<std::size_t> parent;

  void add(t u) {
    if (index.contains(u)) return;
    auto v = F::Classic::view(u);
    if (auto* app = std::get_if<F::Classic::App>(&v))
      for (t arg : app->args) add(arg);
    index[u] = terms.size();
    terms.push_back(u);
    parent.push_back(parent.size());
  }
  std::size_t root(std::size_t x) {
    while (parent[x] != x) x = parent[x];
    return x;
  }
  bool unite(t x, t y) {
    std::size_t rx = root(index.at(x)), ry = root(index.at(y));
    if (rx == ry) return false;
    parent[rx] = ry;
    return true;
  }
  bool same(t x, t y) { return root(index.at(x)) == root(index.at(y)); }
  void close(const std::vector<std::pair<t, t>>& eqs) {
    for (auto [x, y] : eqs) unite(x, y);
    for (bool changed = true; changed;) {
      changed = false;
      for (t x : terms)
        for (t y : terms) {
          auto vx = F::Classic::view(x), vy = F::Classic::view(y);
          auto* ax = std::get_if<F::Classic::App>(&vx);
          auto* ay = std::get_if<F::Classic::App>(&vy);
          if (ax == nullptr || ay == nullptr || !tavrin::Symbol::eq(ax->symbol, ay->symbol) || ax->args.size() != ay->args.size() ||
              ax->args.empty() || same(x, y))
            continue;
          bool all = true;
          for (std::size_t k = 0; k < ax->args.size(); ++k) all = all && same(ax->args[k], ay->args[k]);
          if (all) changed = unite(x, y) || changed;
        }
    }
  }
};

TEST(CongruenceFO, RandomSequencesMatchClosureFromScratch) {
  std::mt19937 rng(11);
  std::vector<t> leaves{c("ra"), c("rb"), c("rc")};
  std::vector<t> pool = leaves;
  for (int n = 0; n < 12; ++n) {
    t x = pool[rng() % pool.size()];
    t y = pool[rng() % pool.size()];
    pool.push_back(rng() % 2 == 0 ? f("rf", {x}) : f("rg", {x, y}));
  }
  for (int run = 0; run < 20; ++run) {
    CC::FO::t cl = CC::FO::create();
    std::vector<std::vector<std::pair<t, t>>> levels(1);
    for (int step = 0; step < 30; ++step) {
      unsigned op = rng() % 5;
      if (op == 0) {
        CC::FO::push(cl);
        levels.emplace_back();
      } else if (op == 1 && levels.size() > 1) {
        CC::FO::pop(cl);
        levels.pop_back();
      } else {
        t x = pool[rng() % pool.size()];
        t y = pool[rng() % pool.size()];
        CC::FO::mk_eq(cl, x, y);
        levels.back().emplace_back(x, y);
      }
      Scratch s;
      for (t u : pool) s.add(u);
      std::vector<std::pair<t, t>> active;
      for (const auto& l : levels) active.insert(active.end(), l.begin(), l.end());
      s.close(active);
      for (t x : pool)
        for (t y : pool)
          ASSERT_EQ(CC::FO::is_eq(cl, x, y), s.same(x, y)) << F::to_string(x) << " = " << F::to_string(y);
    }
  }
}

}  // namespace
