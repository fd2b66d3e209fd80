#include "solver/filters.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "model.h"
#include "solver/boucle.h"
#include "solver/global.h"
#include "solver/manip.h"
#include "support.h"

namespace vontra {
namespace {

using vontra_test::capture;
using vontra_test::Clause;
using vontra_test::Family;
using vontra_test::minimal;
using vontra_test::SolverFixture;
using vontra_test::subsumes;

class Filters : public testing::Test {
 protected:
  void SetUp() override { option_init(); }
};

// The deleted variables of a test, as the run's tabvars holds them.
struct Deleted {
  std::vector<bool> del;  // by 1-based variable
  bool lit(int l) const { return del[std::abs(l)]; }
  int count(const Clause& c) const {
    int k = 0;
    for (int l : c) k += lit(l);
    return k;
  }
  int negatives(const Clause& c) const {
    int k = 0;
    for (int l : c) k += l < 0 && lit(l);
    return k;
  }
  int alive(const Clause& c) const { return static_cast<int>(c.size()) - count(c); }
  void apply(vontra::Run& run) const {
    for (int v = 1; v < static_cast<int>(del.size()); v++) run.tabvars[v - 1] = del[v] ? 0 : 1;
  }
};

Deleted random_deleted(std::mt19937& rng, int n) {
  Deleted d{std::vector<bool>(n + 1, false)};
  for (int v = 1; v <= n; v++) d.del[v] = rng() % 3 == 0;
  return d;
}

Family keep(const Family& f, const std::function<bool(const Clause&)>& p) {
  Family r;
  for (const Clause& c : f)
    if (p(c)) r.insert(c);
  return r;
}

// The clauses with x, x removed, whose rest passes p.
Family side(const Family& f, int x, const std::function<bool(const Clause&)>& p) {
  Family r;
  for (Clause c : f)
    if (c.erase(x) && p(c)) r.insert(c);
  return r;
}

// Every filter against the naive model, on random families over random
// orders and random deleted sets; each family meets three deleted sets in a
// row on one manager, so a stale memo would show.
TEST_F(Filters, EachFilterAgreesWithTheNaiveModel) {
  std::mt19937 rng(1234);
  const int n = 6;
  for (int round = 0; round < 6; round++) {
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    vontra::Run& run = fx.run;
    for (int trial = 0; trial < 25; trial++) {
      Family f = vontra_test::random_family(rng, n, 14, 4);
      Zdd s = fx.build(f);
      for (int k = 0; k < 3; k++) {
        Deleted d = random_deleted(rng, n);
        d.apply(run);
        sf_begin_step(run, trial % n);
        struct Rule {
          const char* name;
          NodeId (*filter)(vontra::Run&, NodeId);
          std::function<bool(const Clause&)> keeps;
        };
        const Rule rules[] = {
            {"without_deleted_var", without_deleted_var, [&](const Clause& c) { return d.count(c) == 0; }},
            {"AtLeastOneAlive", AtLeastOneAlive, [&](const Clause& c) { return d.alive(c) >= 1; }},
            {"AtLeastOneDeleted", AtLeastOneDeleted, [&](const Clause& c) { return d.count(c) >= 1; }},
            {"only_with_deleted", only_with_deleted, [&](const Clause& c) { return d.alive(c) == 0; }},
            {"AtMostOneAlive", AtMostOneAlive, [&](const Clause& c) { return d.alive(c) <= 1; }},
            {"AtLeastOneNegativeDeleted", AtLeastOneNegativeDeleted,
             [&](const Clause& c) { return d.negatives(c) >= 1; }},
            {"AtLeastTwoNegativeDeleted", AtLeastTwoNegativeDeleted,
             [&](const Clause& c) { return d.negatives(c) >= 2; }},
        };
        for (const Rule& r : rules) EXPECT_EQ(fx.take(r.filter(run, s.id())), keep(f, r.keeps)) << r.name;
        for (int maxdepth = 0; maxdepth <= 4; maxdepth++)
          for (int depth = 0; depth <= maxdepth + 1; depth++)
            EXPECT_EQ(fx.take(AtLeastkDeleted(run, s.id(), depth, maxdepth)),
                      keep(f, [&](const Clause& c) { return d.count(c) >= maxdepth - depth; }))
                << depth << " of " << maxdepth;
        for (int x = -n; x <= n; x++) {
          if (x == 0) continue;
          unsigned lit = vontra_test::diagram_var(x);
          EXPECT_EQ(fx.take(filter_bucket(run, s.id(), lit, 1)),
                    side(f, x, [&](const Clause& c) { return d.count(c) == 0; }))
              << "filter_DR " << x;
          EXPECT_EQ(fx.take(filter_bucket(run, s.id(), lit, 2)),
                    side(f, x, [&](const Clause& c) { return d.alive(c) >= 1; }))
              << "filter_max " << x;
        }
        sf_end_step(run);
      }
    }
  }
}

TEST_F(Filters, OnlyTheFirstTwoHaveABucket) {
  SolverFixture fx(2);
  Zdd s = fx.build({{1, 2}});
  sf_begin_step(fx.run, 0);
  for (int num : {0, 3, 4}) EXPECT_EQ(filter_bucket(fx.run, s.id(), 0, num), ddk::kNull) << num;
  sf_end_step(fx.run);
}

// Naive steps (the resolvents are vontra_test::product of the two sides).
Family united(const Family& a, const Family& b) {
  Family r = a;
  r.insert(b.begin(), b.end());
  return minimal(r);
}

// Whether the dead-clause rule of filter num kills c.
bool dies(int num, const Clause& c, const Deleted& d, int depth) {
  switch (num) {
    case 1:
      return d.count(c) >= 1;
    case 2:
      return d.alive(c) <= 1;
    case 3:
      return d.count(c) >= depth - 1 || d.alive(c) == 0;
    default:
      return d.negatives(c) >= 2;
  }
}

// Sequences of steps on random families, each step checked against the
// naive model: the living set, the dead set and what the run remembers.
TEST_F(Filters, StepsAgreeWithTheNaiveModel) {
  std::mt19937 rng(77);
  const int n = 5;
  for (int style : {1, 2})
    for (int num = 1; num <= 4; num++)
      for (int depth : {1, 2, 3, 5}) {
        if (num != 3 && depth != 5) continue;
        if (style == 2 && num > 2) continue;
        filter_style = style;
        sfres = num;
        sfdepth = depth;
        for (int trial = 0; trial < 15; trial++) {
          SolverFixture fx(n, vontra_test::random_order(rng, n));
          vontra::Run& run = fx.run;
          sf_setup(run);
          Family living = minimal(vontra_test::random_family(rng, n, 12, 3)), dead;
          Deleted d{std::vector<bool>(n + 1, false)};
          Zdd s = fx.build(living);
          for (int v : vontra_test::random_order(rng, n)) {
            Zdd r;
            std::string out = capture([&] { r = sf_step(run, s.id(), v); }).out;
            Family pos = side(living, v + 1, [](const Clause&) { return true; });
            Family neg = side(living, -(v + 1), [](const Clause&) { return true; });
            if (style == 1) {
              Family u = united(living, vontra_test::product(pos, neg));
              d.del[v + 1] = true;
              Family killed = keep(u, [&](const Clause& c) { return dies(num, c, d, depth); });
              dead = united(dead, killed);
              living = keep(u, [&](const Clause& c) { return !killed.count(c); });
              if (num == 2 || num == 3)
                living = keep(living, [&](const Clause& c) {
                  for (const Clause& k : dead)
                    if (subsumes(k, c)) return false;
                  return true;
                });
              EXPECT_EQ(fx.read(run.dead_clauses), dead);
              EXPECT_EQ(run.tabvars[v], 0);
              EXPECT_EQ(out.substr(0, 1), " ");
            } else {
              auto rule = [&](const Clause& c) { return num == 1 ? d.count(c) == 0 : d.alive(c) >= 1; };
              living = united(living, vontra_test::product(side(living, v + 1, rule), side(living, -(v + 1), rule)));
              d.del[v + 1] = true;
              run.tabvars[v] = 0;
              EXPECT_EQ(out.substr(0, 5), "p v" + std::to_string(v + 1) + " ");
            }
            EXPECT_EQ(fx.read(r), living) << "style " << style << " filter " << num << " depth " << depth;
            EXPECT_FALSE(run.markup_node.valid());
            s = r;
          }
          run.dead_clauses = Zdd();
          run.markup_depth.clear();
        }
      }
}

// With dead clauses, filter 1 keeps the living set of the plain step.
TEST_F(Filters, DirectionalFilterLivesAsThePlainStep) {
  std::mt19937 rng(5);
  const int n = 6;
  sfres = 1;
  for (int trial = 0; trial < 40; trial++) {
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    vontra::Run& run = fx.run;
    sf_setup(run);
    Zdd plain = fx.build(minimal(vontra_test::random_family(rng, n, 14, 3)));
    Zdd filtered = plain;
    for (int v : vontra_test::random_order(rng, n)) {
      capture([&] {
        plain = coupe(run, plain.id(), v);
        filtered = sf_res_WithDeadClauses(run, filtered.id(), v, 1);
      });
      EXPECT_EQ(plain, filtered);
    }
    run.dead_clauses = Zdd();
  }
}

// The cases worth a look, each with its expected living and dead sets; the
// variables are v = 1, a = 2, b = 3 (eliminated: v, at the step).
TEST_F(Filters, EdgeCases) {
  struct Case {
    const char* what;
    int style, num, depth;
    std::vector<int> deleted_before;  // 1-based
    Family in, living, dead;
  };
  const Case cases[] = {
      {"a variable in no clause, no dead clauses", 2, 1, 5, {}, {{2, 3}, {-2}}, {{2, 3}, {-2}}, {}},
      {"a variable in no clause, filter 1", 1, 1, 5, {2}, {{3}}, {{3}}, {}},
      // The unit {v} puts the empty clause on the v side: each clause of the
      // other side yields its rest.
      {"a unit under filter 1, no dead clauses", 2, 1, 5, {}, {{1}, {-1, 2}, {-1, 3}}, {{1}, {2}, {3}}, {}},
      // Nothing alive remains of {v} once v is taken out.
      {"a unit under filter 2, no dead clauses", 2, 2, 5, {}, {{1}, {-1, 2}}, {{1}, {-1, 2}}, {}},
      {"a derived empty clause lives under filter 1", 1, 1, 5, {}, {{1}, {-1}}, {{}}, {}},
      {"a derived empty clause lives under filter 4", 1, 4, 5, {}, {{1}, {-1}}, {{}}, {}},
      {"a derived empty clause dies under filter 2", 1, 2, 5, {}, {{1}, {-1}, {2, 3}}, {}, {{}}},
      {"a derived empty clause dies under filter 3", 1, 3, 5, {}, {{1}, {-1}, {2, 3}}, {}, {{}}},
      {"depth 1 kills every clause", 1, 3, 1, {}, {{2, 3}, {-2, 3}, {1, 2}}, {}, {{2, 3}, {-2, 3}, {1, 2}}},
      // With the default depth, four deleted literals kill a clause, three do not.
      {"depth 5 kills at four deleted literals",
       1,
       3,
       5,
       {2, 3, 4},
       {{1, 2, 3, 4, 5}, {1, -2, 3, 5}},
       {{1, -2, 3, 5}},
       {{1, 2, 3, 4, 5}}},
      {"filter 4 keeps one negative and positive deleted literals",
       1,
       4,
       5,
       {2, 3},
       {{-1, 2, 3, 5}, {-1, -2, 5}, {1, 4}},
       {{-1, 2, 3, 5}, {1, 4}, {2, 3, 4, 5}, {-2, 4, 5}},
       {{-1, -2, 5}}},
  };
  for (const Case& c : cases) {
    option_init();
    filter_style = c.style;
    sfres = c.num;
    sfdepth = c.depth;
    SolverFixture fx(5);
    vontra::Run& run = fx.run;
    sf_setup(run);
    for (int v : c.deleted_before) run.tabvars[v - 1] = 0;
    Zdd s = fx.build(c.in), r;
    capture([&] { r = sf_step(run, s.id(), 0); });
    EXPECT_EQ(fx.read(r), c.living) << c.what;
    EXPECT_EQ(run.dead_clauses ? fx.read(run.dead_clauses) : Family{}, c.dead) << c.what;
    run.dead_clauses = Zdd();
    run.markup_depth.clear();
  }
}

// The verdict of a run with filtering functions against a truth table: a
// decided verdict never contradicts it, and so no clause that the run keeps
// (living or dead) is false in a model of the input.
TEST_F(Filters, VerdictsNeverContradictBruteForce) {
  std::mt19937 rng(4242);
  const int n = 5;
  int decided = 0, runs = 0;
  for (int style : {1, 2})
    for (int num = 1; num <= 4; num++)
      for (int depth : {1, 2, 3, 5}) {
        if (num != 3 && depth != 5) continue;
        if (style == 2 && num > 2) continue;
        for (int trial = 0; trial < 30; trial++) {
          option_init();
          filter_style = style;
          sfres = num;
          sfdepth = depth;
          SolverFixture fx(n, vontra_test::random_order(rng, n));
          vontra::Run& run = fx.run;
          sf_setup(run);
          Family f = minimal(vontra_test::random_family(rng, n, 16, 3));
          std::vector<unsigned> models = vontra_test::models(f, n);
          Zdd s;
          capture([&] { s = main_boucle(run, fx.build(f), 1); });
          int status = s.id() == fx.m().base() ? 20 : s.id() == fx.m().zero() ? 10 : 0;
          if (style == 1) status = sf_verdict(run, s.id());
          runs++;
          if (status != 0) decided++;
          if (status != 0) {
            EXPECT_EQ(status == 10, !models.empty()) << "filter " << num << " style " << style;
          }
          Family kept = fx.read(s);
          if (run.dead_clauses) {
            Family dead = fx.read(run.dead_clauses);
            kept.insert(dead.begin(), dead.end());
          }
          for (const Clause& c : kept)
            for (unsigned a : models) {
              bool holds = false;
              for (int l : c) holds |= ((a >> (std::abs(l) - 1)) & 1) == (l > 0 ? 1u : 0u);
              EXPECT_TRUE(holds) << "a kept clause is false in model " << a;
            }
          run.dead_clauses = Zdd();
          run.markup_depth.clear();
        }
      }
  EXPECT_GT(decided, runs / 2);
}

// The worked case {a,b},{-a,b},{a,-b},{-a,-b}: filter 2 kills the units that
// b's step needs, and so does filter 3 at depth 1; filter 3 at depth 3 keeps
// them, derives the empty clause, and its death decides.
TEST_F(Filters, DeadSetVerdicts) {
  struct Case {
    int num, depth, status;
    Family living, dead;
  };
  const Case cases[] = {
      {1, 5, 20, {{}}, {}}, {2, 5, 0, {}, {{2}, {-2}}}, {3, 1, 0, {}, {{2}, {-2}}},
      {3, 3, 20, {}, {{}}}, {4, 5, 20, {{}}, {}},
  };
  for (const Case& c : cases) {
    option_init();
    sfres = c.num;
    sfdepth = c.depth;
    SolverFixture fx(2);
    vontra::Run& run = fx.run;
    sf_setup(run);
    Zdd s;
    capture([&] { s = main_boucle(run, fx.build({{1, 2}, {-1, 2}, {1, -2}, {-1, -2}}), 1); });
    EXPECT_EQ(fx.read(s), c.living) << c.num << " " << c.depth;
    EXPECT_EQ(fx.read(run.dead_clauses), c.dead) << c.num << " " << c.depth;
    EXPECT_EQ(sf_verdict(run, s.id()), c.status) << c.num << " " << c.depth;
    run.dead_clauses = Zdd();
    run.markup_depth.clear();
  }
}

// Row pieces of both styles; the step names its variable by number.
TEST_F(Filters, RowPieces) {
  SolverFixture fx(3);
  vontra::Run& run = fx.run;
  sfres = 1;
  sf_setup(run);
  Zdd s = fx.build({{1, 2}, {-1, 3}}), r;
  std::string out = capture([&] { r = sf_res_WithDeadClauses(run, s.id(), 0, 1); }).out;
  EXPECT_EQ(out, "       0 C (0n) |p v1 |       1C+ (1n) /       1C- (1n) |       1C (2n) a");
  out = capture([&] { r = sf_res_WithDeadClauses(run, r.id(), 1, 1); }).out;
  EXPECT_EQ(out, "       2 C (4n) |p v2 |       1C+ (1n) /       0C- (0n) |       0C (0n) a");
  r = Zdd();
  run.tabvars.assign(4, 1);
  out = capture([&] { r = sf_resolution(run, s.id(), 0, 2); }).out;
  EXPECT_EQ(out, "p v1 |       1C+ (1n) /       1C- (1n) |       1C (2n) a");
  run.dead_clauses = Zdd();
}

}  // namespace
}  // namespace vontra

namespace vontra {
namespace {

// With a tiny memory bound a filtered step gets no diagram: the run ends
// with the manager's error code and status 1, in both styles.
TEST(FiltersMemory, ExhaustedMemoryEndsTheRunWithOne) {
  for (int style : {1, 2}) {
    option_init();
    sfres = 1;
    filter_style = style;
    const int n = 40;
    const ddk::Config cfg = SolverFixture::tight_config(n);
    SolverFixture fx(cfg, n);
    if (!fx.run.manager) GTEST_SKIP() << "no manager within 1 MiB";
    sf_setup(fx.run);
    int status = -1;
    auto c = capture([&] {
      try {
        const Zdd s = vontra_test::resolvents_outgrow_memory(fx, n);
        sf_step(fx.run, s.id(), 0);
      } catch (const RunExit& e) {
        status = e.status;
      }
    });
    EXPECT_EQ(status, 1) << style;
    EXPECT_EQ(c.err, "Internal Error(1).\n") << style;
    EXPECT_EQ(c.out.substr(0, 1), style == 1 ? " " : "p") << style;  // the set was built; the step ran out
    fx.run.dead_clauses = Zdd();
    fx.run.markup_node = Zdd();
  }
}

}  // namespace
}  // namespace vontra
