#include "solver/essais.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model.h"
#include "solver/boucle.h"
#include "solver/global.h"
#include "solver/store_read.h"
#include "support.h"

namespace vontra {
namespace {

namespace fs = std::filesystem;
using vontra_test::Clause;
using vontra_test::Family;
using vontra_test::SolverFixture;

// Runs each test in its own temporary directory, where the stores land.
class Essais : public vontra_test::InTempDir {
 protected:
  void TearDown() override {
    InTempDir::TearDown();
    option_init();
  }
};

// Eliminating variable v (from 1) by resolution, in the model: the clauses
// without v and the non-tautological resolvents on v, without subsumed ones.
Family eliminate(const Family& f, int v) {
  Family r;
  for (const Clause& c : f)
    if (!c.count(v) && !c.count(-v)) r.insert(c);
  for (const Clause& a : f) {
    if (!a.count(v) || a.count(-v)) continue;
    for (const Clause& b : f) {
      if (!b.count(-v) || b.count(v)) continue;
      Clause c;
      for (int l : a)
        if (l != v) c.insert(l);
      for (int l : b)
        if (l != -v) c.insert(l);
      if (!vontra_test::tautology(c)) r.insert(c);
    }
  }
  return vontra_test::minimal(r);
}

// The trials on random sets in random orders: one row per marked variable,
// sizes of the eliminations in the model, the star on every improvement and
// the best variable returned; the set itself is left as it was.
TEST_F(Essais, TrialsPickTheSmallestElimination) {
  std::mt19937 rng(25);
  for (int round = 0; round < 120; round++) {
    const int n = 2 + static_cast<int>(rng() % 5);
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    for (int v = 0; v < n; v++) fx.run.tabvars[v] = rng() % 4 == 0 ? 2 : 1;
    const Family f = vontra_test::minimal(vontra_test::random_family(rng, n, 14, 4));
    Zdd s = fx.build(f);
    std::string expected_stars;
    std::vector<int> expected_sizes;
    int best = -1, best_size = 0;
    double best_count = 0;
    for (int v = 0; v < n; v++) {
      if (fx.run.tabvars[v] != 1) continue;
      const Family e = eliminate(f, v + 1);
      const int size = static_cast<int>(fx.m().dagSize(fx.build(e).id()));
      expected_sizes.push_back(size);
      const bool star = best < 0 || size < best_size || (size == best_size && e.size() > best_count);
      if (star) {
        best = v;
        best_size = size;
        best_count = static_cast<double>(e.size());
      }
      expected_stars += star ? '*' : '.';
    }
    int got = -2;
    const std::string out = vontra_test::capture([&] { got = essai_best_variable(fx.run, s.id()); }).out;
    EXPECT_EQ(got, best) << round;
    EXPECT_EQ(fx.read(s), f);
    // Each row: "&-> ", the step's pieces from "d" to "a", ": (size)", maybe "*".
    std::vector<int> sizes;
    std::string stars;
    std::size_t at = 0;
    while (at < out.size()) {
      const std::size_t end = out.find('\n', at);
      ASSERT_NE(end, std::string::npos) << out;
      const std::string row = out.substr(at, end - at);
      EXPECT_EQ(row.rfind("&-> dp ", 0), 0u) << row;
      const std::size_t open = row.rfind("a: (");
      ASSERT_NE(open, std::string::npos) << row;
      sizes.push_back(std::stoi(row.substr(open + 4)));
      stars += row.back() == '*' ? '*' : '.';
      at = end + 1;
    }
    EXPECT_EQ(sizes, expected_sizes) << out;
    EXPECT_EQ(stars, expected_stars) << out;
  }
}

// Three eliminations of 4 nodes each, of 3, 4 and 3 clauses: on equal size
// the greater clause count wins.
TEST_F(Essais, TrialsBreakTiesByTheGreaterCount) {
  SolverFixture fx(3);
  const Family f = {{-3, -1, 2}, {-3, 1}, {-2}, {-1, 3}, {1, 2, 3}};
  for (int v = 1; v <= 3; v++) ASSERT_EQ(fx.m().dagSize(fx.build(eliminate(f, v)).id()), 4u);
  Zdd s = fx.build(f);
  int got = -2;
  const std::string out = vontra_test::capture([&] { got = essai_best_variable(fx.run, s.id()); }).out;
  EXPECT_EQ(got, 1);
  EXPECT_NE(out.find("a: (4)*\n&-> "), std::string::npos) << out;
  EXPECT_NE(out.find("a: (4)*\n&-> dp     v3"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - 7), "a: (4)\n") << out;
}

// A variable whose two halves both reach 2000 nodes is not tried; one with a
// single large half is.
TEST_F(Essais, TrialsSkipVariablesWithTwoLargeHalves) {
  const int n = 40;
  std::mt19937 rng(3);
  auto clause_with = [&](int lit) {
    Clause c = {lit};
    while (c.size() < 7) {
      const int v = 3 + static_cast<int>(rng() % (n - 2));
      if (!c.count(-v)) c.insert(rng() % 2 ? v : -v);
    }
    return c;
  };
  for (bool both : {true, false}) {
    SolverFixture fx(n);
    Family f;
    for (int k = 0; k < 1500; k++) f.insert(clause_with(1));
    for (int k = 0; k < (both ? 1500 : 3); k++) f.insert(clause_with(-1));
    f.insert({2, 3});
    f.insert({-2, 4});
    for (int v = 2; v < n; v++) fx.run.tabvars[v] = 2;  // only variables 1 and 2 are tried
    Zdd s = fx.build(f);
    const auto parts = fx.m().splitBy(s.id(), 0, 1);
    ASSERT_TRUE(parts);
    const Zdd none(fx.m(), parts->none), pos(fx.m(), parts->onlyA), neg(fx.m(), parts->onlyB);
    ASSERT_GE(fx.m().dagSize(pos.id()), 2000u);
    ASSERT_EQ(fx.m().dagSize(neg.id()) >= 2000, both);
    int got = -2;
    const std::string out = vontra_test::capture([&] { got = essai_best_variable(fx.run, s.id()); }).out;
    EXPECT_EQ(out.find("     v1 |") == std::string::npos, both) << out.substr(0, 300);
    EXPECT_NE(out.find("     v2 |"), std::string::npos);
    if (both) {
      EXPECT_EQ(got, 1);
    }
  }
}

// The loop under essai 2 on an implication chain of 30 variables, with the
// clause-count and the random heuristic: every step shows its trials and
// "##", the set of step 25 is stored (and loads), and the verdict is the
// chain's. A store that fails is reported and the loop goes on.
TEST_F(Essais, LoopWithTrialsStoresEveryTwentyFifthStep) {
  const int n = 30;
  for (bool sat : {true, false}) {
    for (bool failing : {false, true}) {
      for (int heuristic : {1, 20}) {
        fs::remove_all(essai_store_name(25));
        if (failing) fs::create_directory(essai_store_name(25));
        SolverFixture fx(n);
        Family f;
        for (int v = 1; v < n; v++) f.insert({-v, v + 1});
        f.insert({1});
        if (!sat) f.insert({-n});
        essai = 2;
        Zdd r;
        const vontra_test::Captured io = vontra_test::capture([&] { r = main_boucle(fx.run, fx.build(f), heuristic); });
        EXPECT_EQ(fx.read(r), sat ? Family{} : Family{{}});
        std::size_t rows = 0;
        for (std::size_t at = io.out.find("\n\n##"); at != std::string::npos; at = io.out.find("\n\n##", at + 1))
          rows++;
        EXPECT_EQ(rows, static_cast<std::size_t>(n));
        const std::string saving = "Saving bdd from zbdd to par32-1-c-hideal-1000coupes.zbdd...";
        EXPECT_NE(io.out.find("BigReorder From "), std::string::npos);
        EXPECT_NE(io.out.find(saving), std::string::npos);
        EXPECT_EQ(io.out.find("Saving bdd", io.out.find(saving) + 1), std::string::npos);  // only step 25
        if (failing) {
          EXPECT_EQ(io.out.find(saving + " Done."), std::string::npos);
          EXPECT_NE(io.err.find("The clause set could not be stored in par32-1-c-hideal-1000coupes.zbdd.\n"),
                    std::string::npos)
              << io.err;
          EXPECT_TRUE(fs::is_directory(essai_store_name(25)));
        } else {
          EXPECT_NE(io.out.find(saving + " Done."), std::string::npos);
          EXPECT_EQ(io.err, "");
          std::optional<LoadedManager> loaded;
          vontra_test::capture([&] {
            loaded = load_store_manager(kLoadRootsByList, nullptr, kLoadMatchIds, 'A', essai_store_name(25), nullptr,
                                        256, 262144);
          });
          ASSERT_TRUE(loaded.has_value());
          ASSERT_EQ(loaded->roots.size(), 1u);
          EXPECT_TRUE(loaded->roots[0].valid());
        }
        // Each variable eliminated once, whichever the heuristic proposed.
        for (int v = 0; v < n; v++) EXPECT_EQ(fx.run.tabvars[v], 0) << heuristic;
        option_init();
      }
    }
  }
}

// The replacement in the model's terms: every edge to q leads to r instead,
// nodes rebuilt bottom-up once each. Unreferenced result.
NodeId naive_replace(ddk::Manager& m, NodeId p, NodeId q, NodeId r) {
  std::map<NodeId, Zdd> memo;
  std::function<NodeId(NodeId)> rec = [&](NodeId n) -> NodeId {
    if (n == q) return r;
    if (m.isConstant(n)) return n;
    if (auto it = memo.find(n); it != memo.end()) return it->second.id();
    const Zdd t(m, rec(m.hi(n)));
    const Zdd e(m, rec(m.lo(n)));
    const NodeId made = m.getNode(m.var(n), t.id(), e.id());
    memo.emplace(n, Zdd(m, made));
    return made;
  };
  ddk::Hold result(m);
  result.set(rec(p));
  memo.clear();
  return result.dropNoFree();
}

// Proposes the given nodes in turn, then the zero terminal; fails the test
// past `limit` calls (the experiment's repetition has no bound of its own).
SubDagSearch scripted(std::vector<NodeId> nodes, int limit, int* calls) {
  return {[nodes, limit, calls](ddk::Manager&, NodeId, int) {
            ++*calls;
            EXPECT_LE(*calls, limit) << "the search goes on";
            if (*calls > limit) return ddk::kZero;
            return static_cast<std::size_t>(*calls - 1) < nodes.size() ? nodes[*calls - 1] : ddk::kZero;
          },
          naive_replace};
}

// x, a, y in this order: {{a}, {-a}} under x is contradictory, so its double
// negation is the empty clause and x becomes a unit clause.
TEST_F(Essais, DoubleNegationReplacesAContradictorySubDiagram) {
  SolverFixture fx(3);
  Zdd s = fx.build({{1, 2}, {1, -2}, {3}});
  Zdd g = fx.build({{2}, {-2}});
  ASSERT_EQ(fx.m().hi(s.id()), g.id());
  int calls = 0;
  Zdd r;
  const std::string out =
      vontra_test::capture([&] { r = essai_double_negation(fx.run, s, scripted({g.id()}, 3, &calls)); }).out;
  EXPECT_EQ(out, "(2,2)(4,3)->(first negation 0 0)(0,1)R(2,2)");
  EXPECT_EQ(fx.read(r), (Family{{1}, {3}}));
  EXPECT_EQ(calls, 2);
}

// A sub-diagram that is its own double negation stops the experiment.
TEST_F(Essais, DoubleNegationStopsWhenNothingChanges) {
  SolverFixture fx(4);
  Zdd s = fx.build({{1, 2, 3}, {4}});
  Zdd g = fx.build({{2, 3}});
  int calls = 0;
  Zdd r;
  const std::string out = vontra_test::capture([&] {
                            r = essai_double_negation(fx.run, s, scripted({g.id(), g.id(), g.id()}, 3, &calls));
                          }).out;
  EXPECT_EQ(out, "(2,1)(4,2)->(first negation 2 2)(2,1)R(EGAUX)");
  EXPECT_EQ(r, s);
  EXPECT_EQ(calls, 1);
}

// Random sets in random orders, with random internal nodes proposed: the set
// keeps its truth table, every proposal prints its pieces, and no reference
// is left behind.
TEST_F(Essais, DoubleNegationKeepsTheTruthTable) {
  std::mt19937 rng(3);
  for (int round = 0; round < 200; round++) {
    const int n = 2 + static_cast<int>(rng() % 4);
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    const Family f = vontra_test::minimal(vontra_test::random_family(rng, n, 8, 3));
    int calls = 0, proposals = 0;
    const int rounds = static_cast<int>(rng() % 4);
    SubDagSearch search{[&](ddk::Manager& m, NodeId s, int nbv) -> NodeId {
                          EXPECT_EQ(nbv, n);
                          if (++calls > rounds) return ddk::kZero;
                          std::vector<NodeId> nodes, todo{s};
                          std::set<NodeId> seen;
                          while (!todo.empty()) {
                            NodeId x = todo.back();
                            todo.pop_back();
                            if (m.isConstant(x) || !seen.insert(x).second) continue;
                            nodes.push_back(x);
                            todo.push_back(m.hi(x));
                            todo.push_back(m.lo(x));
                          }
                          if (nodes.empty()) return ddk::kZero;
                          proposals++;
                          return nodes[rng() % nodes.size()];
                        },
                        naive_replace};
    Zdd r;
    const std::string out = vontra_test::capture([&] { r = essai_double_negation(fx.run, fx.build(f), search); }).out;
    EXPECT_EQ(vontra_test::models(fx.read(r), n), vontra_test::models(f, n)) << round << "\n" << out;
    std::size_t shown = 0;
    for (std::size_t at = out.find("R"); at != std::string::npos; at = out.find("R", at + 1)) shown++;
    EXPECT_EQ(shown, static_cast<std::size_t>(proposals)) << out;
  }
}

// The loop under essai 3 on random sets, with the search and replacement of
// the sub-diagram module: the verdict is the truth table's, every variable is
// eliminated once, and the double negations show in the rows.
TEST_F(Essais, LoopWithDoubleNegations) {
  std::mt19937 rng(33);
  int rounds_shown = 0;
  for (int round = 0; round < 150; round++) {
    const int n = 2 + static_cast<int>(rng() % 6);
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    const Family f = vontra_test::minimal(vontra_test::random_family(rng, n, 12, 3));
    essai = 3;
    Zdd r;
    const std::string out = vontra_test::capture([&] { r = main_boucle(fx.run, fx.build(f), 1); }).out;
    const bool sat = !vontra_test::models(f, n).empty();
    EXPECT_EQ(fx.read(r), sat ? Family{} : Family{{}}) << round << "\n" << out;
    for (int v = 0; v < n; v++) EXPECT_EQ(fx.run.tabvars[v], 0) << round;
    rounds_shown += out.find(")R(") != std::string::npos;
    option_init();
  }
  EXPECT_GT(rounds_shown, 5);
}

}  // namespace
}  // namespace vontra
