#include "solver/dpl.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <sstream>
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

// Runs the test body in its own temporary directory, where "resultat.cnf" lands.
class Dpl : public testing::Test {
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
    int status = -1;
    vontra_test::Captured io;
  };

  static Outcome search(SolverFixture& fx, const Zdd& s) {
    Outcome r;
    r.io = vontra_test::capture([&] {
      try {
        essai_listeDPL(fx.run, s.id());
      } catch (const RunExit& e) {
        r.status = e.status;
      }
    });
    return r;
  }

  std::string home_, dir_;
};

// The units of "resultat.cnf" as an assignment of variables 1..n (entry v-1:
// 1 true, 0 false); every variable must appear exactly once.
bool read_model(const std::string& text, int n, std::vector<int>* a) {
  std::istringstream in(text);
  int lit, zero;
  a->assign(n, -1);
  int seen = 0;
  while (in >> lit >> zero) {
    int v = std::abs(lit);
    if (zero != 0 || v < 1 || v > n || (*a)[v - 1] >= 0) return false;
    (*a)[v - 1] = lit > 0;
    seen++;
  }
  return seen == n;
}

bool satisfies(const Family& f, const std::vector<int>& a) {
  for (const Clause& c : f) {
    bool sat = false;
    for (int l : c)
      if (a[std::abs(l) - 1] == (l > 0 ? 1 : 0)) sat = true;
    if (!sat) return false;
  }
  return true;
}

// The clauses of a DIMACS file without comments, one clause a line.
Family read_dimacs(const std::string& path, int* n) {
  std::istringstream in(vontra_test::read_file(path));
  std::string line;
  Family f;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == 'c') continue;
    std::istringstream words(line);
    if (line[0] == 'p') {
      std::string p, cnf;
      words >> p >> cnf >> *n;
      continue;
    }
    Clause c;
    for (int lit; words >> lit && lit != 0;) c.insert(lit);
    f.insert(c);
  }
  return f;
}

// Random subsumption-free sets in random orders: the verdict is the truth
// table's, and a satisfiable set's model file satisfies it.
TEST_F(Dpl, VerdictsAgreeWithBruteForce) {
  std::mt19937 rng(20);
  int sat = 0, unsat = 0;
  for (int round = 0; round < 400; round++) {
    int n = 1 + static_cast<int>(rng() % 8);
    Family f = vontra_test::minimal(vontra_test::random_family(rng, n, 14, 4));
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    std::remove("resultat.cnf");
    Outcome r;
    {
      Zdd s = fx.build(f);
      r = search(fx, s);
    }
    bool expected = !vontra_test::models(f, n).empty();
    ASSERT_EQ(r.status, expected ? 10 : 20) << "round " << round << "\n" << r.io.out << r.io.err;
    EXPECT_EQ(r.io.err, "");
    if (expected) {
      sat++;
      EXPECT_NE(r.io.out.find("Formule Satisfiable.\n["), std::string::npos);
      EXPECT_EQ(r.io.out.substr(r.io.out.size() - 4), "]\n1\n");
      std::vector<int> a;
      ASSERT_TRUE(read_model(vontra_test::read_file("resultat.cnf"), n, &a)) << "round " << round;
      EXPECT_TRUE(satisfies(f, a)) << "round " << round;
    } else {
      unsat++;
      EXPECT_NE(r.io.out.find("Formule Insatisfiable.\n0\n"), std::string::npos);
      EXPECT_NE(access("resultat.cnf", F_OK), 0) << "round " << round;
    }
  }
  EXPECT_GT(sat, 50);
  EXPECT_GT(unsat, 50);
}

// A 120-literal clause among 2,000 short ones: valh1 = 1000^119 overflows to
// inf, path weights underflow to 0 and scores turn into NaN, so only the
// exact facts find pure literals and a branching pair. Verdicts are minisat's.
TEST_F(Dpl, OverflowingWeightsKeepTheVerdict) {
  std::istringstream answers(vontra_test::read_file(vontra_test::data_path("dpl_long.minisat")));
  std::string file, verdict;
  int files = 0;
  while (answers >> file >> verdict) {
    files++;
    int n = 0;
    Family f = read_dimacs(vontra_test::data_path(file), &n);
    ASSERT_EQ(f.size(), 2001u) << file;
    SolverFixture fx(n);
    std::remove("resultat.cnf");
    Outcome r;
    {
      Zdd s = fx.build(f);
      r = search(fx, s);
    }
    EXPECT_NE(r.io.out.find("Longueur de la clause la plus longue : 120\n"), std::string::npos) << file;
    EXPECT_NE(r.io.out.find("initial = inf"), std::string::npos) << file;
    EXPECT_EQ(r.io.err, "") << file;
    ASSERT_EQ(r.status, verdict == "SATISFIABLE" ? 10 : 20) << file;
    if (r.status == 10) {
      std::vector<int> a;
      ASSERT_TRUE(read_model(vontra_test::read_file("resultat.cnf"), n, &a)) << file;
      EXPECT_TRUE(satisfies(f, a)) << file;
    }
  }
  EXPECT_EQ(files, 2);
}

// Exactly one of v1, v2: both pairs score alike, so the lowest goes first,
// and false since its literals score alike too; then v2 is a unit.
TEST_F(Dpl, TiesGoToTheLowestPairAndToFalse) {
  SolverFixture fx(2);
  Outcome r;
  {
    Zdd s = fx.build({{1, 2}, {-1, -2}});
    r = search(fx, s);
  }
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(r.io.out,
            "Longueur de la clause la plus longue : 2\n"
            "Heuristiques (pour nbc=2 et gamma=1) : initial = 1, pas = 1\n"
            "Construction de la table de listes...Done. D\351coration des chemins...\n"
            "0 backtracks.\nFormule Satisfiable.\n[~v1 v2 ]\n1\n");
  EXPECT_EQ(vontra_test::read_file("resultat.cnf"), "-1 0\n2 0\n");
}

// A terminal set is answered at once; variables eliminated before the search
// are shown in braces and left out of the model file.
TEST_F(Dpl, TerminalSetsAreAnsweredAtOnce) {
  {
    SolverFixture fx(3);
    fx.run.tabvars[1] = 0;
    Zdd s(fx.m(), fx.m().zero());
    Outcome r = search(fx, s);
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(r.io.out, "0 backtracks.\nFormule Satisfiable.\n[v1 {v2} v3 ]\n1\n");
    EXPECT_EQ(vontra_test::read_file("resultat.cnf"), "1 0\n3 0\n");
  }
  std::remove("resultat.cnf");
  {
    SolverFixture fx(3);
    Outcome r = search(fx, fx.run.zbdd_clause_vide);
    EXPECT_EQ(r.status, 20);
    EXPECT_EQ(r.io.out, "0 backtracks.\nFormule Insatisfiable.\n0\n");
    EXPECT_NE(access("resultat.cnf", F_OK), 0);
  }
}

// {empty clause, {a}} holds a subsumed clause: its root has the base family
// as else-child, which the search does not take.
TEST_F(Dpl, SubsumedClauseIsRefused) {
  SolverFixture fx(1);
  Outcome r;
  {
    Zdd s = fx.build({{}, {1}});
    r = search(fx, s);
  }
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.io.err, "DPL search: broken invariant: a node has the base family as else-child.\n");
  EXPECT_EQ(r.io.out.find("Formule"), std::string::npos);
}

// A model file that cannot be written is reported; the verdict stands.
TEST_F(Dpl, UnwritableModelFileKeepsTheVerdict) {
  ASSERT_EQ(mkdir("resultat.cnf", 0700), 0);
  SolverFixture fx(2);
  Outcome r;
  {
    Zdd s = fx.build({{1}, {-2}});
    r = search(fx, s);
  }
  EXPECT_EQ(r.status, 10);
  EXPECT_NE(r.io.out.find("Formule Satisfiable.\n[v1 ~v2 ]\n1\n"), std::string::npos) << r.io.out;
  EXPECT_EQ(r.io.err.rfind("Cannot write the model file resultat.cnf: ", 0), 0u) << r.io.err;
  rmdir("resultat.cnf");
  // Writes that fail (the full device) are reported in the same way.
  ASSERT_EQ(symlink("/dev/full", "resultat.cnf"), 0);
  {
    Zdd s = fx.build({{1}, {-2}});
    r = search(fx, s);
  }
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(r.io.err, "Cannot write the model file resultat.cnf: No space left on device\n") << r.io.err;
  unlink("resultat.cnf");
}

}  // namespace
}  // namespace vontra
