#include "solver/stalmarck.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "model.h"
#include "solver/global.h"
#include "support.h"

namespace vontra {
namespace {

using vontra_test::Clause;
using vontra_test::Family;
using vontra_test::SolverFixture;

// Runs the test body in its own temporary directory, where "essai.dot" lands.
class Stalmarck : public testing::Test {
 protected:
  void SetUp() override {
    option_init();
    char buf[PATH_MAX];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    home_ = buf;
    dir_ = vontra_test::temp_path("");
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override { EXPECT_EQ(chdir(home_.c_str()), 0); }

  struct Outcome {
    int status = -1;  // -1: the saturation returned
    Family result;
    vontra_test::Captured io;
  };

  static Outcome saturate(SolverFixture& fx, const Family& f) {
    Outcome r;
    r.io = vontra_test::capture([&] {
      try {
        Zdd s = fx.build(f);
        Zdd t = essai_stalmarck(fx.run, s);
        r.result = fx.read(t);
      } catch (const RunExit& e) {
        r.status = e.status;
      }
    });
    return r;
  }

  std::string home_, dir_;
};

// Fixed sets, each with the family the saturation must give (empty: only
// equivalence is checked), in every order of their variables.
TEST_F(Stalmarck, FixedCases) {
  struct Case {
    const char* what;
    int n;
    Family f;
    bool exact;
    Family expected;
  };
  const Case cases[] = {
      {"complementary units", 1, {{1}, {-1}}, true, {{}}},
      {"complementary units among others", 3, {{1}, {-1}, {2, 3}}, false, {}},
      {"a tautological clause alone is valid", 2, {{1, -1, 2}}, true, {}},
      // With variable 1 on top, the gate w ^ -w is learned false first; the
      // rebuild then keeps +v1 with -v1 as its then-child.
      {"a tautology kept through a rebuild", 4, {{1, -1, 2}, {1, 3, 4}, {1, 3, -4}}, false, {}},
      {"nothing to learn", 2, {{1, 2}}, true, {{1, 2}}},
      {"the empty family", 2, {}, true, {}},
      {"the empty clause", 2, {{}}, true, {{}}},
  };
  for (const Case& c : cases) {
    std::vector<int> order(c.n);
    for (int i = 0; i < c.n; i++) order[i] = i;
    do {
      SolverFixture fx(c.n, order);
      Outcome r = saturate(fx, c.f);
      ASSERT_EQ(r.status, -1) << c.what << "\n" << r.io.out << r.io.err;
      EXPECT_EQ(r.io.err, "") << c.what;
      EXPECT_EQ(vontra_test::models(r.result, c.n), vontra_test::models(c.f, c.n)) << c.what;
      if (c.exact) {
        EXPECT_EQ(r.result, c.expected) << c.what;
      }
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

// The printed row: a set to learn from shows a dot per learning pass and the
// new node count, one without shows "- --".
TEST_F(Stalmarck, PrintedRow) {
  {
    SolverFixture fx(1);
    Outcome r = saturate(fx, {{1}, {-1}});
    EXPECT_EQ(r.io.out, " | 4 .> 1 ");
  }
  {
    SolverFixture fx(2);
    Outcome r = saturate(fx, {{1, 2}});
    EXPECT_EQ(r.io.out, " | 4 - --");
  }
}

// Random sets in random orders: the result has the truth table of the input,
// and the fixture sees every reference given back. Some rounds must learn.
TEST_F(Stalmarck, RandomSetsKeepTheirTruthTable) {
  std::mt19937 rng(124);
  int learned = 0;
  for (int round = 0; round < 300; round++) {
    int n = 1 + static_cast<int>(rng() % 6);
    Family f = vontra_test::minimal(vontra_test::random_family(rng, n, 10, 3));
    if (round % 3 == 0) {
      // A tautological clause among them.
      int v = 1 + static_cast<int>(rng() % n);
      f.insert({v, -v});
      f = vontra_test::minimal(f);
    }
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    Outcome r = saturate(fx, f);
    ASSERT_EQ(r.status, -1) << "round " << round << "\n" << r.io.out << r.io.err;
    EXPECT_EQ(vontra_test::models(r.result, n), vontra_test::models(f, n)) << "round " << round;
    EXPECT_EQ(r.result, vontra_test::minimal(r.result)) << "round " << round;
    if (r.io.out.find('.') != std::string::npos) learned++;
  }
  EXPECT_GT(learned, 20);
}

// The clauses of f with variable v set to b, subsumed ones removed.
Family restrict(const Family& f, int v, bool b) {
  Family r;
  int truelit = b ? v : -v;
  for (const Clause& c : f) {
    if (c.count(truelit)) continue;
    Clause d = c;
    d.erase(-truelit);
    r.insert(d);
  }
  return vontra_test::minimal(r);
}

// The rebuild paths of facts that a pass cannot learn on sound diagrams
// (the root is never asserted, so no literal gets a value): a variable given
// a value leaves the restricted set; a root known true or false gives a
// terminal.
TEST_F(Stalmarck, RebuildPaths) {
  std::mt19937 rng(3721);
  for (int round = 0; round < 300; round++) {
    int n = 1 + static_cast<int>(rng() % 6);
    Family f = vontra_test::minimal(vontra_test::random_family(rng, n, 10, 4));
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    Zdd s = fx.build(f);
    int v = 1 + static_cast<int>(rng() % n);
    bool b = rng() % 2;
    int k = static_cast<int>(fx.m().levelOf(vontra_test::diagram_var(v))) / 2;
    // Gates above the fixed variable keep their own subsumed clauses.
    EXPECT_EQ(vontra_test::minimal(fx.read(rebuild_with_facts(fx.run, s.id(), {}, {{k, b}}))), restrict(f, v, b))
        << "round " << round;
    if (fx.m().isConstant(s.id())) continue;
    EXPECT_EQ(fx.read(rebuild_with_facts(fx.run, s.id(), {{s.id(), false}}, {})), Family{{}});
    EXPECT_EQ(fx.read(rebuild_with_facts(fx.run, s.id(), {{s.id(), true}}, {})), Family{});
  }
  // Without facts a set comes back as it was, the empty clause as an
  // else-child included.
  SolverFixture fx(2);
  const Family f = {{}, {1, 2}, {-2}};
  Zdd s = fx.build(f);
  EXPECT_EQ(fx.read(rebuild_with_facts(fx.run, s.id(), {}, {})), f);
}

// "essai.dot" is written in the current directory; when it cannot be, a
// message says so and the saturation goes on.
TEST_F(Stalmarck, DotFile) {
  {
    SolverFixture fx(2);
    Outcome r = saturate(fx, {{1, 2}});
    EXPECT_EQ(r.status, -1);
    EXPECT_NE(vontra_test::read_file("essai.dot").find("digraph"), std::string::npos);
  }
  ASSERT_EQ(std::remove("essai.dot"), 0);
  ASSERT_EQ(mkdir("essai.dot", 0700), 0);
  {
    SolverFixture fx(1);
    Outcome r = saturate(fx, {{1}, {-1}});
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.result, Family{{}});
    EXPECT_NE(r.io.err.find("essai.dot"), std::string::npos) << r.io.err;
  }
  EXPECT_EQ(rmdir("essai.dot"), 0);
}

}  // namespace
}  // namespace vontra
