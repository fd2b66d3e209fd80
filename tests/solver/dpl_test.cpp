#include "solver/dpl.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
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
class Dpl : public vontra_test::InTempDir {
 protected:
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

// ---- Debugging aids over the search's table ----------------------------

// Pair position of variable v (1-based) and the value of a literal under an
// assignment of pair positions (0 false, 1 true, 2 unassigned).
int position_of(ddk::Manager& m, int v) { return static_cast<int>(m.levelOf(vontra_test::diagram_var(v)) / 2); }
int literal_value(ddk::Manager& m, const std::vector<int>& a, int lit) {
  const int x = a[position_of(m, std::abs(lit))];
  return x == 2 ? 2 : (x == 1) == (lit > 0) ? 1 : 0;
}
int level_of(ddk::Manager& m, int lit) { return static_cast<int>(m.levelOf(vontra_test::diagram_var(lit))); }

// The remaining clauses (no true literal) and their unassigned literals,
// ordered by level.
std::vector<std::vector<int>> remaining(ddk::Manager& m, const Family& f, const std::vector<int>& a) {
  std::vector<std::vector<int>> r;
  for (const Clause& c : f) {
    std::vector<int> free;
    bool sat = false;
    for (int l : c) {
      const int v = literal_value(m, a, l);
      if (v == 1) sat = true;
      if (v == 2) free.push_back(l);
    }
    if (sat) continue;
    std::sort(free.begin(), free.end(), [&](int x, int y) { return level_of(m, x) < level_of(m, y); });
    r.push_back(free);
  }
  return r;
}

// Literal scores clause by clause: a remaining clause with L unassigned
// literals adds valh1 * valhpas^(L - 1) to each of them.
std::vector<double> naive_scores(ddk::Manager& m, const Family& f, const std::vector<int>& a, int n, double valh1,
                                 double valhpas) {
  std::vector<double> score(2 * n, 0.0);
  for (const std::vector<int>& c : remaining(m, f, a))
    for (int l : c) score[level_of(m, l)] += valh1 * std::pow(valhpas, static_cast<double>(c.size()) - 1);
  return score;
}

bool close(double x, double y) { return std::fabs(x - y) <= 1e-9 * std::max(1.0, std::fabs(y)); }

// Assigns about a third of the n pairs at random and recounts; gives each
// pair's value (0 or 1), 2 for the unassigned ones.
std::vector<int> assign_some(std::mt19937& rng, DplTable& table, int n) {
  std::vector<int> a(n, 2);
  for (int k = 0; k < n; k++)
    if (rng() % 3 == 0) {
      a[k] = static_cast<int>(rng() % 2);
      table.assign(k, a[k]);
    }
  table.recount();
  return a;
}

// Random sets in random orders under random partial assignments: the kept
// scores are the clause-by-clause ones, and the check agrees (2 when a unit
// clause remains). Assigning one more pair without a recount leaves scores
// that the check reports at the first level that differs.
TEST_F(Dpl, ScoresAgreeWithTheClauseWalk) {
  std::mt19937 rng(23);
  int stale = 0, units = 0;
  for (int round = 0; round < 400; round++) {
    const int n = 3 + static_cast<int>(rng() % 6);
    Family f = vontra_test::minimal(vontra_test::random_family(rng, n, 12, 5));
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    Zdd s = fx.build(f);
    if (fx.m().isConstant(s.id())) continue;
    DplTable table(fx.run, s.id());
    std::vector<int> a = assign_some(rng, table, n);
    std::vector<double> score = naive_scores(fx.m(), f, a, n, table.valh1(), table.valhpas());
    for (int level = 0; level < 2 * n; level++) {
      if (a[level / 2] != 2) continue;
      ASSERT_TRUE(close(table.frequency(level), score[level])) << "round " << round << " level " << level;
    }
    auto has_unit = [&](const std::vector<int>& b) {
      for (const auto& c : remaining(fx.m(), f, b))
        if (c.size() == 1) return true;
      return false;
    };
    vontra_test::Captured io = vontra_test::capture(
        [&] { EXPECT_EQ(table.verifie_tabFreq(s.id()), has_unit(a) ? 2 : 0) << "round " << round; });
    EXPECT_EQ(io.out, "");
    units += has_unit(a);

    // One more pair assigned, the scores left as they were.
    int k = 0;
    while (k < n && a[k] != 2) k++;
    if (k == n) continue;
    a[k] = static_cast<int>(rng() % 2);
    table.assign(k, a[k]);
    std::vector<double> now = naive_scores(fx.m(), f, a, n, table.valh1(), table.valhpas());
    int expected = 0;
    if (has_unit(a)) {
      expected = 2;
    } else {
      for (int level = 0; level < 2 * n && expected == 0; level++)
        if (a[level / 2] == 2 && std::fabs(score[level] - now[level]) > 1e-10) expected = -(level + 1);
    }
    int got = 0;
    io = vontra_test::capture([&] { got = table.verifie_tabFreq(s.id()); });
    ASSERT_EQ(got, expected) << "round " << round;
    if (expected < 0) {
      stale++;
      EXPECT_EQ(io.out.rfind("Erreur de diff\351rence de fr\351quences dans ", 0), 0u) << io.out;
    } else {
      EXPECT_EQ(io.out, "");
    }
  }
  EXPECT_GT(stale, 10) << units;
  EXPECT_GT(units, 30) << stale;
}

// The check's own answers: the base family, equal children, a stale score
// at level 0 (told apart from agreement) and at level 2.
TEST_F(Dpl, ScoreCheckSpecialAnswers) {
  SolverFixture fx(3);
  Zdd s = fx.build({{1, 2, 3}});
  DplTable table(fx.run, s.id());
  EXPECT_EQ(table.valh1(), 0.25);
  EXPECT_EQ(table.valhpas(), 2.0);
  EXPECT_EQ(table.verifie_tabFreq(fx.m().base()), 1);
  {
    // {v1 v3}, {v3}: the v1 node has the v3 node as both children.
    Zdd same = fx.build({{1, 3}, {3}});
    ASSERT_EQ(fx.m().hi(same.id()), fx.m().lo(same.id()));
    EXPECT_EQ(table.verifie_tabFreq(same.id()), 3);
  }
  int got = 0;
  table.assign(2, 0);
  vontra_test::Captured io = vontra_test::capture([&] { got = table.verifie_tabFreq(s.id()); });
  EXPECT_EQ(got, -1);
  EXPECT_EQ(io.out, "Erreur de diff\351rence de fr\351quences dans v1 (1 et 0.5).\n");
  table.assign(2, 2);
  table.assign(0, 0);
  io = vontra_test::capture([&] { got = table.verifie_tabFreq(s.id()); });
  EXPECT_EQ(got, -3);
  EXPECT_EQ(io.out, "Erreur de diff\351rence de fr\351quences dans v2 (1 et 0.5).\n");
  table.recount();
  EXPECT_EQ(table.verifie_tabFreq(s.id()), 0);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> r;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) r.push_back(line);
  return r;
}

// The printed clauses are the remaining ones by their unassigned literals.
TEST_F(Dpl, PrintedClausesAreTheRemainingOnes) {
  std::mt19937 rng(29);
  for (int round = 0; round < 200; round++) {
    const int n = 2 + static_cast<int>(rng() % 5);
    Family f = vontra_test::minimal(vontra_test::random_family(rng, n, 10, 4));
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    Zdd s = fx.build(f);
    DplTable table(fx.run, s.id());
    std::vector<int> a(n, 2);
    for (int k = 0; k < n; k++)
      if (rng() % 3 == 0) {
        a[k] = static_cast<int>(rng() % 2);
        table.assign(k, a[k]);
      }
    std::vector<std::string> expected;
    for (const std::vector<int>& c : remaining(fx.m(), f, a)) {
      std::string line;
      for (int l : c) line += (l > 0 ? " v" : " ~v") + std::to_string(std::abs(l));
      expected.push_back(c.empty() ? "()" : line);
    }
    vontra_test::Captured io = vontra_test::capture([&] { table.zddPrintMetaSommeDPL(s.id()); });
    std::vector<std::string> got = lines_of(io.out);
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got, expected) << "round " << round;
  }
}

// Exact texts: clauses in walk order, then-edge first; an all-false clause
// and the base family as "()"; a node with equal children in brackets.
TEST_F(Dpl, PrintedClausesTexts) {
  SolverFixture fx(3);
  Zdd s = fx.build({{1, -2}, {2, 3}, {-1, -3}});
  DplTable table(fx.run, s.id());
  auto text = [&](NodeId n) { return vontra_test::capture([&] { table.zddPrintMetaSommeDPL(n); }).out; };
  EXPECT_EQ(text(s.id()), " v1 ~v2\n ~v1 ~v3\n v2 v3\n");
  table.assign(1, 1);
  EXPECT_EQ(text(s.id()), " v1\n ~v1 ~v3\n");
  table.assign(0, 0);
  EXPECT_EQ(text(s.id()), "()\n");
  EXPECT_EQ(text(fx.m().base()), "()\n");
  EXPECT_EQ(text(fx.m().zero()), "");
  table.assign(0, 2);
  table.assign(1, 2);
  Zdd same = fx.build({{1, 3}, {3}});
  EXPECT_EQ(text(same.id()), " [v1] v3\n v3\n");
}

// Exactly one of v1, v2 with v1 true: the records, then the decorated graph
// (records numbered in creation order A, C, D, B; the unit ~v2 pending).
TEST_F(Dpl, RecordsAndDecoratedGraph) {
  SolverFixture fx(2);
  Zdd s = fx.build({{1, 2}, {-1, -2}});
  ddk::Manager& m = fx.m();
  const NodeId A = s.id(), B = m.hi(A), C = m.lo(A), D = m.hi(C);
  DplTable table(fx.run, s.id());
  table.assign(0, 1);
  table.recount();
  const std::vector<std::pair<std::string, NodeId>> ids = {{"A", A}, {"B", B}, {"C", C}, {"D", D}};
  EXPECT_EQ(vontra_test::capture([&] { table.affiche_DPL(); }).out,
            vontra_test::with_ids("Niveau 0.a : P=0x0 (0x{A}) nbcl=1.000000 , nbch=1.000000\n"
                     "Niveau 0.b : P=0x1 (0x{C}) nbcl=1.000000 , nbch=1.000000\n"
                     "Niveau 1.a : P=0x3 (0x{B}) nbcl=1.000000 , nbch=0.000000\n"
                     "Niveau 1.b : P=0x2 (0x{D}) nbcl=1.000000 , nbch=1.000000\n",
                     ids));
  const std::string graph = vontra_test::with_ids(
      "digraph \"ZDD\" {\n"
      "size = \"7.5,10\"\ncenter = true;\nedge [dir = none];\n"
      "{ node [shape = plaintext];\n"
      "  edge [style = invis];\n"
      "  \"CONST NODES\" [style = invis];\n"
      "\" +v1 \" -> \" -v1 \" -> \" +v2 \" -> \" -v2 \" -> \"CONST NODES\"; \n"
      "\" +v1 \" [label=\" 0 : +vv1   (0) (T) \"];\n"
      "\" -v1 \" [label=\" 1 : -vv1   (0) (F) \"];\n"
      "\" +v2 \" [label=\" 2 : +vv2   (0) \"];\n"
      "\" -v2 \" [label=\" 3 : -vv2   (1) \"];\n"
      "}\n"
      "{ rank = same; node [shape = box]; edge [style = invis];\n"
      "\"F0\"; }\n"
      "{ rank = same; \" +v1 \";\n\"{A}\";\n}\n"
      "{ rank = same; \" -v1 \";\n\"{C}\";\n}\n"
      "{ rank = same; \" +v2 \";\n\"{B}\";\n}\n"
      "{ rank = same; \" -v2 \";\n\"{D}\";\n}\n"
      "{ rank = same; \"CONST NODES\";\n{ node [shape = box]; \"0\";\n\"1\";\n}\n}\n"
      "\"F0\" -> \"{A}\" [style = solid];\n"
      "\"{A}\" -> \"{B}\" [label=\"(E)\"];\n"
      "\"{A}\" [shape=box,label=\"(ch=1) \\n0 (F) (1)\\n(cl=1)\"];\n"
      "\"{A}\" -> \"{C}\" [style = dashed,label=\"(E)\"];\n"
      "\"{C}\" -> \"{D}\" [label=\"(R)\"];\n"
      "\"{C}\" [shape=box,label=\"(ch=1) \\n1 (F) (1)\\n(cl=1)\"];\n"
      "\"{C}\" -> \"0\" [style = dashed, label=\"(R)\"];\n"
      "\"{B}\" -> \"1\" ;\n"
      "\"{B}\" [label=\"(ch=0) \\n3 (1)\\n(cl=1)\"];\n"
      "\"{B}\" -> \"0\" [style = dashed];\n"
      "\"{D}\" -> \"1\" ;\n"
      "\"{D}\" [label=\"(ch=1) \\n2 (F) (1)\\n(cl=1)\"];\n"
      "\"{D}\" -> \"0\" [style = dashed];\n"
      "\"0\" [label = \"0\"];\n"
      "\"1\" [label = \"1\"];\n"
      "}\n",
      ids);
  vontra_test::Captured io = vontra_test::capture([&] { EXPECT_TRUE(table.dumpForDebug("decore.dot")); });
  EXPECT_EQ(io.out, "Sauvegarde du zdd d\351cor\351 dans decore.dot. OK.\n");
  EXPECT_EQ(io.err, "");
  EXPECT_EQ(vontra_test::read_file("decore.dot"), graph);

  // The old path count marks leaves and the else-chain from the root:
  // both flags on nothing here, (PU) nowhere; the leaf flag alone on B and D.
  table.compte_chemins_liste();
  std::FILE* fp = std::tmpfile();
  ASSERT_NE(fp, nullptr);
  const NodeId roots[2] = {B, A};
  EXPECT_TRUE(table.my_zddDumpDot(roots, {}, {"r1", "r2"}, fp));
  std::rewind(fp);
  std::string text;
  for (int c; (c = std::fgetc(fp)) != EOF;) text += static_cast<char>(c);
  std::fclose(fp);
  EXPECT_NE(text.find("\" 0 \" -> \" 1 \" -> \" 2 \" -> \" 3 \" -> \"CONST NODES\"; \n}\n"), std::string::npos) << text;
  EXPECT_NE(text.find("{ rank = same; \" 2 \";\n\"" + vontra_test::with_ids("{B}", ids) + "\";\n}\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"  r1  \" -> \"  r2  \"; }\n"), std::string::npos) << text;
  EXPECT_NE(text.find(vontra_test::with_ids("\"  r2  \" -> \"{A}\" [style = solid];\n", ids)), std::string::npos) << text;
  EXPECT_NE(text.find(vontra_test::with_ids("\"{B}\" [label=\"(ch=1) \\n3 (L) (1)\\n(cl=1)\"];\n", ids)), std::string::npos) << text;
  EXPECT_NE(text.find(vontra_test::with_ids("\"{A}\" [shape=box,label=\"(ch=1) \\n0 (F) (1)\\n(cl=1)\"];\n", ids)),
            std::string::npos)
      << text;

  // Both flags: the root of {v1}, {v2} and its else-child end clauses.
  Zdd units = fx.build({{1}, {2}});
  DplTable both(fx.run, units.id());
  both.compte_chemins_liste();
  fp = std::tmpfile();
  ASSERT_NE(fp, nullptr);
  const NodeId root[1] = {units.id()};
  EXPECT_TRUE(both.my_zddDumpDot(root, fx.run.nomNoeudZ, {}, fp));
  std::rewind(fp);
  text.clear();
  for (int c; (c = std::fgetc(fp)) != EOF;) text += static_cast<char>(c);
  std::fclose(fp);
  const std::vector<std::pair<std::string, NodeId>> unit_ids = {{"U", units.id()}, {"V", m.lo(units.id())}};
  EXPECT_NE(text.find(vontra_test::with_ids("\"{U}\" [label=\"(ch=1) \\n (PU)0(FL) (1)\\n(cl=2)\"];\n", unit_ids)),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(vontra_test::with_ids("\"{V}\" [label=\"(ch=1) \\n (PU)1(FL) (1)\\n(cl=1)\"];\n", unit_ids)),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("{ node [shape = box]; \"0\";\n\"1\";\n}\n}\n"), std::string::npos) << text;
}

// The graph needs a record for every node; files that cannot be written are
// reported and the dump fails.
TEST_F(Dpl, DecoratedGraphFailures) {
  SolverFixture fx(2);
  Zdd s = fx.build({{1, 2}, {-1, -2}});
  Zdd other = fx.build({{1}, {2}});
  DplTable table(fx.run, s.id());
  std::FILE* fp = std::tmpfile();
  ASSERT_NE(fp, nullptr);
  const NodeId roots[1] = {other.id()};
  EXPECT_FALSE(table.my_zddDumpDot(roots, fx.run.nomNoeudZ, {}, fp));
  EXPECT_EQ(std::ftell(fp), 0);
  std::fclose(fp);

  ASSERT_EQ(mkdir("in_the_way", 0700), 0);
  vontra_test::Captured io = vontra_test::capture([&] { EXPECT_FALSE(table.dumpForDebug("in_the_way")); });
  EXPECT_EQ(io.out, "");
  EXPECT_EQ(io.err, "Cannot write the decorated diagram to in_the_way: Is a directory\n");
  ASSERT_EQ(symlink("/dev/full", "full.dot"), 0);
  io = vontra_test::capture([&] { EXPECT_FALSE(table.dumpForDebug("full.dot")); });
  EXPECT_EQ(io.out, "");
  EXPECT_EQ(io.err, "Cannot write the decorated diagram to full.dot: No space left on device\n");
}

// The assignment-free path count: the weight of the clauses that end on a
// level (valh1 * valhpas^(length - 1)), the leaf flag exactly at then-edges
// to the base family, the reachable flag along the root's else-chain. Then
// the unfinished conversion clears `pluscourt` on unassigned levels only.
TEST_F(Dpl, AssignmentFreePathCountAndConversion) {
  std::mt19937 rng(31);
  for (int round = 0; round < 200; round++) {
    const int n = 2 + static_cast<int>(rng() % 6);
    Family f = vontra_test::minimal(vontra_test::random_family(rng, n, 12, 4));
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    Zdd s = fx.build(f);
    ddk::Manager& m = fx.m();
    if (m.isConstant(s.id())) continue;
    DplTable table(fx.run, s.id());
    std::vector<int> a = assign_some(rng, table, n);
    std::vector<double> ends(2 * n, 0.0);
    for (const Clause& c : f) {
      int deepest = 0;
      for (int l : c) deepest = std::max(deepest, level_of(m, l));
      ends[deepest] += table.valh1() * std::pow(table.valhpas(), static_cast<double>(c.size()) - 1);
    }
    std::vector<double> got = table.compte_chemins_liste();
    ASSERT_EQ(got.size(), static_cast<std::size_t>(2 * n));
    for (int level = 0; level < 2 * n; level++) ASSERT_TRUE(close(got[level], ends[level])) << "round " << round;
    std::vector<NodeId> chain;
    for (NodeId x = s.id(); !m.isConstant(x); x = m.lo(x)) chain.push_back(x);
    std::vector<NodeId> nodes;
    std::vector<NodeId> stack{s.id()};
    while (!stack.empty()) {
      NodeId x = stack.back();
      stack.pop_back();
      if (m.isConstant(x) || std::find(nodes.begin(), nodes.end(), x) != nodes.end()) continue;
      nodes.push_back(x);
      stack.push_back(m.hi(x));
      stack.push_back(m.lo(x));
    }
    std::vector<int> before;
    for (NodeId x : nodes) {
      std::optional<DplRecord> r = table.record(x);
      ASSERT_TRUE(r.has_value());
      EXPECT_EQ(r->leaf, m.hi(x) == ddk::kBase);
      EXPECT_EQ(r->reachable, std::find(chain.begin(), chain.end(), x) != chain.end());
      before.push_back(r->pluscourt);
    }
    table.tabdpl2zdd();
    for (std::size_t i = 0; i < nodes.size(); i++) {
      std::optional<DplRecord> r = table.record(nodes[i]);
      EXPECT_EQ(r->pluscourt, a[r->level / 2] == 2 ? 0 : before[i]) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace vontra
