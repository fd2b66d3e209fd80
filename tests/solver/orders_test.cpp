// Orders imposed in one move: the pigeon-hole order and the frequency and
// random orders, and the pigeon-hole mode's runs.
#include "solver/orders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include "model.h"
#include "solver/driver.h"
#include "solver/global.h"
#include "support.h"

namespace vontra {
namespace {

using vontra_test::capture;
using vontra_test::Family;
using vontra_test::SolverFixture;

class Orders : public testing::Test {
 protected:
  void SetUp() override { option_init(); }
  void TearDown() override { option_init(); }
};

// The 1-based variables from the top level down; fails unless every pair
// sits side by side, positive literal first.
std::vector<int> order_of(ddk::Manager& m) {
  std::vector<int> r;
  for (unsigned l = 0; l < m.zddVarCount(); l += 2) {
    unsigned v = m.varAt(l);
    EXPECT_EQ(v % 2, 0u) << "level " << l;
    EXPECT_EQ(m.varAt(l + 1), v + 1) << "level " << l;
    r.push_back(static_cast<int>(v / 2) + 1);
  }
  return r;
}

TEST_F(Orders, PigeonHoleOrder) {
  struct Case {
    int nbv, pigeons, holes;  // counts given (0: computed)
    int want_pigeons, want_holes;
    std::vector<int> order;  // empty: only the counts are checked
    bool warning;
  };
  std::vector<int> o42;
  for (int h = 1; h <= 6; h++)
    for (int p = 0; p < 7; p++) o42.push_back(p * 6 + h);
  const Case cases[] = {
      {42, 0, 0, 7, 6, o42, false},
      {30, 0, 0, 6, 5, {}, false},
      {20, 5, 4, 5, 4, {1, 5, 9, 13, 17, 2, 6, 10, 14, 18, 3, 7, 11, 15, 19, 4, 8, 12, 16, 20}, false},
      // 4 x 3 places more variables than there are: those above 10 are left out.
      {10, 0, 0, 4, 3, {1, 4, 7, 10, 2, 5, 8, 3, 6, 9}, true},
      // 2 x 2 covers 4 of 6: the other two follow in input order.
      {6, 2, 2, 2, 2, {1, 3, 2, 4, 5, 6}, true},
  };
  for (const Case& c : cases) {
    option_init();
    nbpigeons = c.pigeons;
    nbtrous = c.holes;
    SolverFixture fx(c.nbv);
    vontra_test::Captured out = capture([&] { EXPECT_EQ(Reorder_ForHole(fx.run), 1); });
    EXPECT_EQ(nbpigeons, c.want_pigeons);
    EXPECT_EQ(nbtrous, c.want_holes);
    EXPECT_EQ(out.out, "Reordering heuristic for " + std::to_string(c.want_pigeons) + " pigeons and " +
                           std::to_string(c.want_holes) + " holes.\n");
    EXPECT_EQ(out.err.find("Warning: ") == 0, c.warning) << c.nbv << out.err;
    std::vector<int> got = order_of(fx.m());
    if (!c.order.empty()) {
      EXPECT_EQ(got, c.order) << c.nbv;
    }
  }
}

TEST_F(Orders, FrequencyOrders) {
  // Literal frequencies: +1: 3, -1: 0; +2: 1, -2: 1; +3: 0, -3: 1; +4: 2, -4: 2.
  Family f = {{1, 2, 4}, {1, -2, -4}, {1, -3, 4}, {-4}};
  SolverFixture fx(4);
  Zdd s = fx.build(f);
  std::string out = capture([&] { EXPECT_EQ(Reorder_ByFreqMax(fx.m(), s.id()), 1); }).out;
  // Smallest single literal first: -1 (0), +3 (0), then +2 (1), then +4 (2).
  EXPECT_EQ(order_of(fx.m()), (std::vector<int>{1, 3, 2, 4}));
  EXPECT_EQ(out.rfind("Myreorder max : from ", 0), 0u) << out;
  EXPECT_EQ(fx.read(s), f);

  out = capture([&] { EXPECT_EQ(Reorder_ByFreqMoy(fx.m(), s.id()), 1); }).out;
  // Sums: 1: 3, 2: 2, 3: 1, 4: 4.
  EXPECT_EQ(order_of(fx.m()), (std::vector<int>{3, 2, 1, 4}));
  EXPECT_EQ(out.rfind("Myreorder moy : from ", 0), 0u) << out;

  capture([&] { Reorder_ByFreqMax(fx.m(), s.id()); });  // back to 1 3 2 4
  out = capture([&] { EXPECT_EQ(Reorder_ByNFreq(fx.m(), s.id(), 1), 1); }).out;
  EXPECT_EQ(order_of(fx.m()), (std::vector<int>{3, 1, 2, 4}));  // 3 first, the rest as they were
  EXPECT_EQ(out.rfind("Myreorder N(1) : from ", 0), 0u) << out;
  for (int n : {0, -5}) {
    capture([&] { EXPECT_EQ(Reorder_ByNFreq(fx.m(), s.id(), n), 1); });
    EXPECT_EQ(order_of(fx.m()), (std::vector<int>{3, 1, 2, 4})) << n;
  }
  capture([&] { EXPECT_EQ(Reorder_ByNFreq(fx.m(), s.id(), 99), 1); });
  EXPECT_EQ(order_of(fx.m()), (std::vector<int>{3, 2, 1, 4}));  // all of them, as by the sums
  EXPECT_EQ(fx.read(s), f);
}

TEST_F(Orders, RandomOrderKeepsPairsAndTheSet) {
  std::mt19937 rng(5);
  Family f = vontra_test::random_family(rng, 8, 12, 4);
  SolverFixture fx(8);
  Zdd s = fx.build(f);
  std::vector<int> before = order_of(fx.m());
  for (int n : {0, -1}) {
    EXPECT_EQ(Reorder_Alea(fx.m(), n), 1);
    EXPECT_EQ(order_of(fx.m()), before) << n;
  }
  for (int n : {1, 3, 8, 50}) {
    EXPECT_EQ(Reorder_Alea(fx.m(), n), 1);
    std::vector<int> o = order_of(fx.m());
    std::sort(o.begin(), o.end());
    EXPECT_EQ(o, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8})) << n;
    EXPECT_EQ(fx.read(s), f) << n;
  }
}

using vontra_test::Outcome;
using vontra_test::run_vontra;

// n+1 pigeons in n holes; pigeon p, hole h is p*n + h + 1.
std::string php(int n) {
  std::string t = "p cnf " + std::to_string((n + 1) * n) + " " + std::to_string(n + 1 + n * n * (n + 1) / 2) + "\n";
  for (int p = 0; p <= n; p++) {
    for (int h = 0; h < n; h++) t += std::to_string(p * n + h + 1) + " ";
    t += "0\n";
  }
  for (int h = 0; h < n; h++)
    for (int p = 0; p <= n; p++)
      for (int q = p + 1; q <= n; q++)
        t += "-" + std::to_string(p * n + h + 1) + " -" + std::to_string(q * n + h + 1) + " 0\n";
  return t;
}

TEST_F(Orders, PigeonHoleRuns) {
  std::string path = vontra_test::write_temp("php4.cnf", php(4));
  Outcome o = run_vontra({"-hole", "-trace", "-rd", "0", path});
  EXPECT_EQ(o.status, 20);  // PHP is unsatisfiable
  EXPECT_EQ(o.err, "");
  EXPECT_NE(o.out.find("Done.\nHole special order is selected.\nCUDD manager initialization..."
                       "Reordering heuristic for 5 pigeons and 4 holes.\nDone.\n"),
            std::string::npos)
      << o.out;
  EXPECT_EQ(o.out.find("Order suggested"), std::string::npos);  // -rd is ignored
  EXPECT_NE(o.out.find("No reordering...\nDone.\n"), std::string::npos);
  EXPECT_EQ(o.out.find("ZDD reordering with"), std::string::npos);  // no trigger in the loop
  // Heuristic 7 takes the variables by number.
  EXPECT_NE(o.out.find(" v1 |"), std::string::npos);
  for (int v = 1; v < 20; v++)
    EXPECT_LT(o.out.find(" v" + std::to_string(v) + " |"), o.out.find(" v" + std::to_string(v + 1) + " |")) << v;
  // One graph per step: 20 variables, 20 steps.
  struct stat st;
  for (int step = 1; step <= 20; step++) {
    std::string dot = path + "." + std::to_string(step) + ".dot";
    EXPECT_EQ(stat(dot.c_str(), &st), 0) << dot;
  }
  EXPECT_NE(stat((path + ".21.dot").c_str(), &st), 0);
  EXPECT_NE(vontra_test::read_file(path + ".1.dot").find("digraph"), std::string::npos);

  // The counts do not fit: a warning, and the run goes on to its verdict.
  o = run_vontra({"-hole", "-nbpig", "4", "-nbhol", "4", path});
  EXPECT_EQ(o.status, 20);
  EXPECT_EQ(o.err.rfind("Warning: 4 pigeons and 4 holes do not make the 20 variables", 0), 0u) << o.err;

  for (const char* sw : {"-nbpig", "-nbhol"}) {
    o = run_vontra({"-hole", sw, "-1", path});
    EXPECT_EQ(o.status, 1) << sw;
    EXPECT_EQ(o.err, "The counts of -nbpig and -nbhol cannot be negative.\n") << sw;
  }
}

}  // namespace
}  // namespace vontra
