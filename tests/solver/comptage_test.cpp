// The sub-diagram measures and counting experiments against family models.
#include "solver/comptage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model.h"
#include "solver/state.h"
#include "support.h"

namespace vontra {
namespace {

using vontra_test::Clause;
using vontra_test::Family;
using vontra_test::SolverFixture;

// The signed literal at each level of the fixture's order.
std::vector<int> level_literals(ddk::Manager& m) {
  std::vector<int> lits;
  for (unsigned l = 0; l < m.zddVarCount(); l++) {
    const unsigned v = m.varAt(l);
    lits.push_back(v % 2 == 0 ? static_cast<int>(v / 2 + 1) : -static_cast<int>(v / 2 + 1));
  }
  return lits;
}

// The members of g that agree with c on the literals of the levels above l.
Family agreeing(const Family& g, const Clause& c, const std::vector<int>& lits, unsigned l) {
  Family r;
  for (const Clause& d : g) {
    bool same = true;
    for (unsigned k = 0; k < l; k++)
      if (d.count(lits[k]) != c.count(lits[k])) same = false;
    if (same) r.insert(d);
  }
  return r;
}

bool any_with(const Family& g, int lit, int without = 0) {
  for (const Clause& d : g)
    if (d.count(lit) && (without == 0 || !d.count(without))) return true;
  return false;
}

// The depth of a family's diagram in nodes, split on its top literal.
int depth(const Family& f, const std::vector<int>& lits, unsigned from = 0) {
  if (f.empty() || f == Family{{}}) return 0;
  for (unsigned l = from; l < lits.size(); l++) {
    if (!any_with(f, lits[l])) continue;
    Family with, without;
    for (const Clause& c : f) {
      Clause d = c;
      (d.erase(lits[l]) ? with : without).insert(d);
    }
    return 1 + std::max(depth(with, lits, l + 1), depth(without, lits, l + 1));
  }
  return 0;
}

// The measures of a family, from its clauses: literal occurrences by sign, and
// per clause the positions where its path meets a node of a positive literal
// whose else child is the same variable's negative literal.
Compte_Multi model_record(const Family& f, const std::vector<int>& lits, int nodes) {
  Compte_Multi r{nodes, static_cast<double>(f.size()), depth(f, lits), 0, 0, 0};
  for (const Clause& c : f) {
    for (int l : c) (l > 0 ? r.nblitpos : r.nblitneg) += 1;
    for (unsigned l = 0; l + 1 < lits.size(); l += 2) {
      const Family g = agreeing(f, c, lits, l);
      if (any_with(g, lits[l]) && any_with(g, lits[l + 1], lits[l])) r.nbvarmelange += 1;
    }
  }
  return r;
}

void expect_record(const Compte_Multi& got, const Compte_Multi& want, const std::string& where) {
  EXPECT_EQ(got.nbn, want.nbn) << where;
  EXPECT_EQ(got.nbc, want.nbc) << where;
  EXPECT_EQ(got.prof, want.prof) << where;
  EXPECT_EQ(got.nblitpos, want.nblitpos) << where;
  EXPECT_EQ(got.nblitneg, want.nblitneg) << where;
  EXPECT_EQ(got.nbvarmelange, want.nbvarmelange) << where;
}

// Every node's record against the model of its family; the table holds every
// internal node once, children before their fathers.
TEST(SubTreeMeasures, RecordsAgainstTheModel) {
  std::mt19937 rng(1213);
  for (int round = 0; round < 150; round++) {
    const int n = 1 + static_cast<int>(rng() % 5);
    const Family f = vontra_test::minimal(vontra_test::random_family(rng, n, 10, 4));
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    Zdd s = fx.build(f);
    const std::vector<int> lits = level_literals(fx.m());
    TableCompteMulti table;
    EXPECT_EQ(Initialise_RechercheSubTree(fx.m(), s.id(), table), 0);
    ASSERT_EQ(table.entries().size(), fx.m().dagSize(s.id())) << "round " << round;
    std::set<NodeId> earlier;
    for (const auto& [node, rec] : table.entries()) {
      const std::string where = "round " + std::to_string(round) + " node " + std::to_string(node);
      expect_record(rec, model_record(fx.read(node), lits, static_cast<int>(fx.m().dagSizeWithConstants(node))), where);
      for (NodeId child : {fx.m().lo(node), fx.m().hi(node)}) {
        if (!fx.m().isConstant(child)) {
          EXPECT_TRUE(earlier.count(child)) << where;
        }
      }
      earlier.insert(node);
    }
  }
  SolverFixture fx(1);
  TableCompteMulti table;
  expect_record(Aux_RechercheSubTree(fx.m(), fx.m().zero(), table), Multi_Zero, "zero");
  expect_record(Aux_RechercheSubTree(fx.m(), fx.m().base(), table), Multi_Un, "one");
  EXPECT_TRUE(table.entries().empty());
}

TEST(SubTreeMeasures, ScoreAndPlacement) {
  EXPECT_EQ(Evalue_Compte_Multi(1000, 1e6, 16, 1, 2, 3), 0);
  EXPECT_EQ(Evalue_Compte_Multi(7, 3, 15, 0, 0, 0), 14);
  EXPECT_EQ(Evalue_Compte_Multi(4, 2, 2, 9, 9, 9), 34);
  EXPECT_EQ(Evalue_Compte_Multi(kMeilleurVide.nbn, kMeilleurVide.nbc, kMeilleurVide.prof, 0, 0, 0), 0);

  // Scores 20, 34, 34, 10, 0, then a huge one: the first lower entry is
  // overwritten, an equal one is not, a record scoring 0 changes nothing.
  struct Placed {
    NodeId node;
    Compte_Multi rec;
  };
  const Placed seq[] = {
      {10, {3, 1, 1, 0, 0, 0}}, {11, {4, 2, 2, 0, 0, 0}},  {12, {5, 2, 3, 0, 0, 0}},
      {13, {5, 0, 5, 0, 0, 0}}, {14, {9, 9, 20, 0, 0, 0}}, {15, {1, 1e300, 1, 0, 0, 0}},
  };
  std::vector<Multi_Meilleur> best(3, kMeilleurVide);
  std::vector<std::vector<NodeId>> after;
  for (const Placed& p : seq) {
    st_Compte_Multi_Meilleurs(p.node, p.rec, best);
    after.push_back({best[0].zdd, best[1].zdd, best[2].zdd});
  }
  const std::vector<std::vector<NodeId>> expected = {
      {10, 0, 0}, {11, 0, 0}, {11, 12, 0}, {11, 12, 13}, {11, 12, 13}, {15, 12, 13},
  };
  EXPECT_EQ(after, expected);
  EXPECT_EQ(best[0].nbc, 1e300);
}

// In {{x, a}, {x, -a}} the part below x's then edge, {{a}, {-a}}, is
// contradictory on its own; {{x}, {-x}} is found at its root; a satisfiable
// set gives 0, one character of the banner per entry.
TEST(SubTreeMeasures, ContradictorySubDiagram) {
  {
    SolverFixture fx(2);
    Zdd s = fx.build({{1, 2}, {1, -2}});
    NodeId out = ddk::kNull;
    int found = -1;
    const vontra_test::Captured io =
        vontra_test::capture([&] { found = Find_UnconsistentSubTree(fx.run, s.id(), 3, &out); });
    EXPECT_EQ(found, 1);
    EXPECT_EQ(out, fx.m().hi(s.id()));
    EXPECT_EQ(io.out, "UF\nUnconsistent subTree Of 4 nodes, 2 prof and 2 clauses found. v2\n ~v2\n");
  }
  {
    SolverFixture fx(1);
    Zdd s = fx.build({{1}, {-1}});
    NodeId out = ddk::kNull;
    int found = -1;
    const vontra_test::Captured io =
        vontra_test::capture([&] { found = Find_UnconsistentSubTree(fx.run, s.id(), 2, &out); });
    EXPECT_EQ(found, 1);
    EXPECT_EQ(out, s.id());
    EXPECT_EQ(io.out, "UF\nUnconsistent subTree Of 4 nodes, 2 prof and 2 clauses found. v1\n ~v1\n");
  }
  {
    SolverFixture fx(2);
    Zdd s = fx.build({{1, 2}, {-1}});
    NodeId out = ddk::kNull;
    int found = -1;
    const vontra_test::Captured io =
        vontra_test::capture([&] { found = Find_UnconsistentSubTree(fx.run, s.id(), 40, &out); });
    EXPECT_EQ(found, 0);
    EXPECT_EQ(out, fx.m().zero());
    EXPECT_EQ(io.out, std::string("U") + chaine_youpi + "Finding ");
  }
  // A terminal set has no node: nothing is set.
  SolverFixture fx(1);
  NodeId out = ddk::kNull;
  EXPECT_EQ(vontra_test::capture([&] { EXPECT_EQ(Find_UnconsistentSubTree(fx.run, fx.m().base(), 2, &out), 0); }).out,
            "UFi");
  EXPECT_EQ(out, ddk::kNull);
}

// A node found is a node of the set whose family is unsatisfiable; the best
// sub-diagram scores the most among all nodes.
TEST(SubTreeMeasures, RandomSearches) {
  std::mt19937 rng(6);
  int found_some = 0;
  for (int round = 0; round < 150; round++) {
    const int n = 1 + static_cast<int>(rng() % 5);
    const Family f = vontra_test::minimal(vontra_test::random_family(rng, n, 10, 3));
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    Zdd s = fx.build(f);
    const std::vector<int> lits = level_literals(fx.m());
    TableCompteMulti table;
    Initialise_RechercheSubTree(fx.m(), s.id(), table);
    double top = 0;
    for (const auto& [node, rec] : table.entries()) {
      const Compte_Multi m = model_record(fx.read(node), lits, static_cast<int>(fx.m().dagSizeWithConstants(node)));
      top = std::max(top, std::trunc(Evalue_Compte_Multi(m.nbn, m.nbc, m.prof, 0, 0, 0)));
    }
    NodeId out = ddk::kNull;
    Zdd best;
    int found = 0;
    vontra_test::capture([&] {
      found = Find_UnconsistentSubTree(fx.run, s.id(), 1 + static_cast<int>(rng() % 4), &out);
      best = SearchDoubleNegateSubTree(fx.run, s.id());
    });
    if (found) {
      found_some++;
      EXPECT_NE(table.find(out), nullptr) << "round " << round;
      EXPECT_TRUE(vontra_test::models(fx.read(out), n).empty()) << "round " << round;
    }
    if (top == 0) {
      EXPECT_EQ(best.id(), fx.m().zero());
    } else {
      ASSERT_NE(table.find(best.id()), nullptr) << "round " << round;
      const Compte_Multi& b = *table.find(best.id());
      EXPECT_EQ(std::trunc(Evalue_Compte_Multi(b.nbn, b.nbc, b.prof, 0, 0, 0)), top) << "round " << round;
    }
  }
  EXPECT_GT(found_some, 5);
}

// The clause count when the root lies at or above the level; terminals count
// themselves.
TEST(SubTreeMeasures, CountByLevel) {
  SolverFixture fx(3, {1, 0, 2});
  Zdd s = fx.build({{1, 3}, {-1}, {2, -3}});  // v2 on top: its literal at level 0
  const unsigned top = fx.m().level(s.id());
  EXPECT_EQ(top, 0u);
  EXPECT_EQ(zdd_myCountDoubleSupport(fx.run, s.id(), 0), 3);
  EXPECT_EQ(zdd_myCountDoubleSupport(fx.run, s.id(), 5), 3);
  Zdd below = fx.run.own(fx.m().subset0(s.id(), fx.m().var(s.id())));  // {{1, 3}, {-1}}, from level 2
  EXPECT_EQ(fx.m().level(below.id()), 2u);
  EXPECT_EQ(zdd_myCountDoubleSupport(fx.run, below.id(), 1), 0);
  EXPECT_EQ(zdd_myCountDoubleSupport(fx.run, below.id(), 2), 2);
  EXPECT_EQ(zdd_myCountDoubleSupport(fx.run, fx.m().base(), 0), 1);
  EXPECT_EQ(zdd_myCountDoubleSupport(fx.run, fx.m().zero(), 9), 0);
}

// {{1, 2}, {2}, {3}} in the input order: the root +v1 has the then child
// A = +v2 (one, zero) and the else child B = +v2 (one, C), C = +v3 (one, zero).
TEST(SubTreeMeasures, NodeCountTowardsALevel) {
  struct Case {
    const char* what;
    int start;       // 0 the root, 1 A, 2 C
    unsigned index;  // the diagram variable whose level counts
    int expected;
    std::vector<std::string> names;  // +v1, -v1, +v2, -v2, +v3, -v3 after
  };
  const Case cases[] = {
      {"both children on the level", 0, 2, 3, {"+v1 : 3", "-v1", "+v2 : 1 : 1", "-v2", "+v3", "-v3"}},
      {"a -1 then side leaves the else side alone",
       0,
       4,
       1,
       {"+v1 : 1", "-v1", "+v2 : -1 : 1", "-v2", "+v3 : 1", "-v3"}},
      {"the root on the level, then child below", 0, 0, 2, {"+v1 : 2", "-v1", "+v2 : 1", "-v2", "+v3", "-v3"}},
      {"a final -1 is 0", 1, 4, 0, {"+v1", "-v1", "+v2 : -1", "-v2", "+v3", "-v3"}},
      {"a start below the level", 2, 2, 0, {"+v1", "-v1", "+v2", "-v2", "+v3", "-v3"}},
      {"an index beyond the variables", 0, 40, 0, {"+v1", "-v1", "+v2", "-v2", "+v3", "-v3"}},
  };
  // {{1, 2}, {-1}}: the root's else child -v1 has no node on or above the
  // level of +v2, so that side is left out: 1 + 1.
  {
    SolverFixture fx(2);
    Zdd s = fx.build({{1, 2}, {-1}});
    EXPECT_EQ(my_zddDagSize(fx.run, s.id(), 2), 2);
    EXPECT_EQ(fx.run.nomNoeudZ, (std::vector<std::string>{"+v1 : 2", "-v1 : -1", "+v2 : 1", "-v2"}));
  }
  for (const Case& c : cases) {
    SolverFixture fx(3);
    Zdd s = fx.build({{1, 2}, {2}, {3}});
    const NodeId a = fx.m().hi(s.id()), b = fx.m().lo(s.id()), cnode = fx.m().lo(b);
    ASSERT_EQ(fx.m().var(cnode), 4u);
    const NodeId start = c.start == 0 ? s.id() : c.start == 1 ? a : cnode;
    EXPECT_EQ(my_zddDagSize(fx.run, start, c.index), c.expected) << c.what;
    EXPECT_EQ(fx.run.nomNoeudZ, c.names) << c.what;
  }
}

// The per-level counts: clauses holding each level's literal, as the family
// gives them and as the heuristics' counts give them.
TEST(SubTreeMeasures, PerLiteralCounts) {
  std::mt19937 rng(8);
  for (int round = 0; round < 80; round++) {
    const int n = 1 + static_cast<int>(rng() % 5);
    const Family f = vontra_test::random_family(rng, n, 10, 4);
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    Zdd s = fx.build(f);
    const std::vector<int> lits = level_literals(fx.m());
    std::string expected = "Construction de la table de listes...Done. D\351coration des chemins...\n";
    const std::vector<double> heuristic = compte_chemins_liste(fx.run, s.id());
    for (int k = 0; k < n; k++) {
      double pos = 0, neg = 0;
      for (const Clause& c : f) {
        pos += c.count(lits[2 * k]);
        neg += c.count(lits[2 * k + 1]);
      }
      EXPECT_EQ(heuristic[2 * k], pos);
      char item[64];
      std::snprintf(item, sizeof item, " v%d:(%.0f, %.0f) ", lits[2 * k], pos, neg);
      expected += item;
    }
    expected += "Done. Lib\351ration...Done.\n";
    EXPECT_EQ(vontra_test::capture([&] { essai_liste(fx.run, s.id(), n); }).out, expected) << "round " << round;
  }
}

// {{1}, {-1, 2}} in the input order: the root +v1 (one, B), B = -v1 (C, zero),
// C = +v2 (one, zero). Records are made children first, else child first, and
// pushed at their level's head; each counts its clauses and the paths to it.
TEST(SubTreeMeasures, LevelLists) {
  SolverFixture fx(2);
  Zdd s = fx.build({{1}, {-1, 2}});
  const NodeId b = fx.m().lo(s.id()), c = fx.m().hi(b);
  const ListesNiveaux lists = zdd_to_liste(fx.m(), s.id());
  ASSERT_EQ(lists.records.size(), 3u);
  EXPECT_EQ(lists.heads, (std::vector<int>{2, 1, 0, -1}));
  const vontra_test::Captured io = vontra_test::capture([&] {
    for (int head : lists.heads) affiche_tmp_list(lists, head);
  });
  char expected[512];
  std::snprintf(expected, sizeof expected,
                "P = 0x0\t T = 0x2\t F = 0x3\t ID = 0x%lx\t nbclauses = 2 \t nbchemins = 1\n"
                "P = 0x1\t T = 0x0\t F = 0x2\t ID = 0x%lx\t nbclauses = 1 \t nbchemins = 1\n"
                "P = 0x0\t T = 0x0\t F = 0x1\t ID = 0x%lx\t nbclauses = 1 \t nbchemins = 1\n",
                static_cast<unsigned long>(s.id()), static_cast<unsigned long>(b), static_cast<unsigned long>(c));
  EXPECT_EQ(io.out, expected);
  EXPECT_TRUE(zdd_to_liste(fx.m(), fx.m().base()).records.empty());
}

// The naive shortening, variable by variable in index order.
Family shorten(Family f, int n) {
  for (int v = 1; v <= n; v++) {
    Family w, p, q;
    for (const Clause& c : f) {
      Clause d = c;
      if (c.count(v) && !c.count(-v)) {
        d.erase(v);
        p.insert(d);
      } else if (c.count(-v) && !c.count(v)) {
        d.erase(-v);
        q.insert(d);
      } else if (!c.count(v) && !c.count(-v)) {
        w.insert(d);
      }
    }
    Family both;
    for (const Clause& c : p)
      if (q.count(c)) both.insert(c);
    if (both.empty() || both == Family{{}}) continue;
    Family r = w;
    for (Clause c : p)
      if (!both.count(c)) r.insert((c.insert(v), c));
    for (Clause c : q)
      if (!both.count(c)) r.insert((c.insert(-v), c));
    r.insert(both.begin(), both.end());
    f = vontra_test::minimal(r);
  }
  return f;
}

TEST(SubTreeMeasures, ShorteningComplementaryPairs) {
  {
    SolverFixture fx(3);
    Zdd s = fx.build({{1, 2}, {-1, 2}, {3}});
    Family r;
    const vontra_test::Captured io = vontra_test::capture([&] { r = fx.read(detecte_raccour(fx.run, s.id())); });
    EXPECT_EQ(r, (Family{{2}, {3}}));
    EXPECT_EQ(io.out, "1 clauses \340 raccourcir. \n");
  }
  {
    SolverFixture fx(1);
    Zdd s = fx.build({{1}, {-1}});
    Family r;
    const vontra_test::Captured io = vontra_test::capture([&] { r = fx.read(detecte_raccour(fx.run, s.id())); });
    EXPECT_EQ(r, (Family{{1}, {-1}}));
    EXPECT_EQ(io.out, "");
  }
  std::mt19937 rng(31);
  int changed = 0;
  for (int round = 0; round < 200; round++) {
    const int n = 1 + static_cast<int>(rng() % 5);
    Family f = vontra_test::random_family(rng, n, 6, 3);
    // Pairs x or c, not x or c planted beside the random clauses.
    for (int k = 1 + static_cast<int>(rng() % 3); k > 0 && !f.empty(); k--) {
      Clause c = *std::next(f.begin(), static_cast<long>(rng() % f.size()));
      const int v = 1 + static_cast<int>(rng() % n);
      if (c.count(v) || c.count(-v)) continue;
      f.erase(c);
      Clause d = c;
      c.insert(v);
      d.insert(-v);
      f.insert(c);
      f.insert(d);
    }
    f = vontra_test::minimal(f);
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    Zdd s = fx.build(f);
    Family r;
    vontra_test::capture([&] { r = fx.read(detecte_raccour(fx.run, s.id())); });
    EXPECT_EQ(r, shorten(f, n)) << "round " << round;
    EXPECT_EQ(vontra_test::models(r, n), vontra_test::models(f, n)) << "round " << round;
    if (r != f) changed++;
  }
  EXPECT_GT(changed, 20) << changed;
}

}  // namespace
}  // namespace vontra
