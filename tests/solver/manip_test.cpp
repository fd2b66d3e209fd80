/*
 * Runs the clause-set operations on diagrams and compares their results with plain sets of
 * clauses, first on fixed tables, then on random families. The fixture turns a Family into a Zdd
 * handle, the operation works on the raw node ids, and take holds the result while reading it back
 * as a Family. Handles are declared after their fixture, so they are destroyed before its
 * destructor compares the reference counts.
 */
#include "solver/manip.h"

#include <gtest/gtest.h>

#include "model.h"
#include "support.h"

namespace vontra {
namespace {

using vontra_test::Clause;
using vontra_test::Family;
using vontra_test::minimal;
using vontra_test::SolverFixture;

// No clauses at all, which is satisfied by any assignment.
const Family kZero = {};
// The outer braces list one element, the empty clause, so this is not the empty family. The empty
// clause is a subset of any clause: a union with it collapses to it, and a difference by it leaves
// nothing.
const Family kOne = {{}};

// Variables: x = 1, a = 2, b = 3, c = 4.
TEST(Manip, TableOfSmallCases) {
  SolverFixture fx(4);
  auto& m = fx.m();
  struct Case {
    const char* what;
    int op;  // 0 union, 1 difference, 2 product
    Family p, q, expected;
  };
  // Expected values follow subsumption. In the last difference, {2} is a subset of {2, 3}, which
  // goes, while {4} stays. In the products, {1, 2} with {-1, 3} would hold both 1 and -1, so that
  // clause is dropped and the result is empty.
  const Case cases[] = {
      {"U(P, zero)", 0, {{2, 3}, {-4}}, kZero, {{2, 3}, {-4}}},
      {"U(zero, P)", 0, kZero, {{2, 3}, {-4}}, {{2, 3}, {-4}}},
      {"U(one, Q)", 0, kOne, {{2, 3}, {-4}}, kOne},
      {"U(Q, one)", 0, {{2, 3}, {-4}}, kOne, kOne},
      {"U({a}, {a b})", 0, {{2}}, {{2, 3}}, {{2}}},
      {"U({a b}, {a})", 0, {{2, 3}}, {{2}}, {{2}}},
      {"D(P, one)", 1, {{2, 3}}, kOne, kZero},
      {"D(one, one)", 1, kOne, kOne, kZero},
      {"D(one, Q)", 1, kOne, {{2}}, kOne},
      {"D({a b, c}, {a})", 1, {{2, 3}, {4}}, {{2}}, {{4}}},
      {"{x} * {-x}", 2, {{1}}, {{-1}}, kZero},
      {"one * one", 2, kOne, kOne, kOne},
      {"{x a} * {-x b}", 2, {{1, 2}}, {{-1, 3}}, kZero},
      {"{a} * {-x b}", 2, {{2}}, {{-1, 3}}, {{2, -1, 3}}},
  };
  for (const Case& c : cases) {
    // The handles must outlive the call below, which gets bare ids.
    Zdd p_set = fx.build(c.p), q_set = fx.build(c.q);
    NodeId p = p_set.id(), q = q_set.id();
    NodeId r = c.op == 0 ? zdd_myunion(m, p, q) : c.op == 1 ? zdd_mydiff(m, p, q) : zdd_myproduct(m, p, q);
    EXPECT_EQ(fx.take(r), c.expected) << c.what;
  }
}

TEST(Manip, NosubContradictionAndTautologies) {
  SolverFixture fx(4);
  auto& m = fx.m();
  {
    // {2} subsumes {2, 3}, so that clause goes; {3, 4} has no subset here and stays.
    Zdd s = fx.build({{2}, {2, 3}, {3, 4}});
    EXPECT_EQ(fx.take(zdd_Nosub(m, s.id())), (Family{{2}, {3, 4}}));
    EXPECT_EQ(fx.take(recupere_tauto(m, s.id())), kZero);
  }

  struct Case {
    Family in, out;
    std::string printed;
  };
  // A collapse to the empty clause prints "#" for opposite unit clauses and "$" for an empty
  // clause already present. Opposite literals inside longer clauses, as in {1, 2} and {-1, 3},
  // change nothing and print nothing.
  const Case cases[] = {
      {{{1}, {-1}, {2}}, kOne, "#"},
      {{{}, {3, 4}}, kOne, "$"},
      {{{1, 2}, {-1, 3}}, {{1, 2}, {-1, 3}}, ""},
      {{{2}, {3}, {3, 1}}, {{2}, {3}, {3, 1}}, ""},
  };
  for (const Case& c : cases) {
    Zdd in = fx.build(c.in);
    Family got;
    std::string out = vontra_test::capture([&] { got = fx.take(simplifie_contradiction(m, in.id())); }).out;
    EXPECT_EQ(got, c.out);
    EXPECT_EQ(out, c.printed);
  }
}

TEST(Manip, SmallOperationsThatNothingCalls) {
  SolverFixture fx(4);
  auto& m = fx.m();
  Zdd s = fx.build({{}, {3, 4}});
  Family got;
  std::string out = vontra_test::capture([&] { got = fx.take(recupere_tauto_aux(m, s.id())); }).out;
  EXPECT_EQ(got, (Family{{}, {3, 4}}));  // no empty-clause rule
  EXPECT_EQ(out, "");
  // Compares ids, not families: the same node must come back.
  EXPECT_EQ(filtre_tautologie(m, s.id()), s.id());

  // {a b c}, {a d}: the sub-diagram {{c}} under a b is cut off, so {a b} remains.
  Zdd p = fx.build({{2, 3, 4}, {2, -4}});
  Zdd q = fx.build({{4}});
  EXPECT_EQ(fx.take(zdd_DeleteSubTree(m, p.id(), q.id())), (Family{{2, 3}, {2, -4}}));
  EXPECT_EQ(fx.take(zdd_DeleteSubTree(m, p.id(), p.id())), kZero);
  EXPECT_EQ(fx.take(zdd_DeleteSubTree(m, p.id(), m.zero())), (Family{{2, 3, 4}, {2, -4}}));
}

// Sets whose else-chains run through dozens of levels, so that the
// difference walks (and caches) long chains; each case runs twice, the
// second time from what the first left in the cache.
TEST(Manip, DifferenceAndUnionAcrossLongElseChains) {
  std::mt19937 rng(777);
  const int n = 60;
  auto clauses = [&](int lo, int count, int max_len) {
    Family f;
    for (int i = 0; i < count; i++) {
      Clause c;
      int len = std::uniform_int_distribution<int>(1, max_len)(rng);
      // Tests the size reached, not the number of draws, so a repeated literal does not shorten
      // the clause. This ends because the range is wide enough: lo is at most 51, leaving ten
      // variables for three literals.
      while (static_cast<int>(c.size()) < len) {
        int v = std::uniform_int_distribution<int>(lo, n)(rng);
        if (!c.count(-v)) c.insert(rng() % 2 ? v : -v);
      }
      f.insert(c);
    }
    return minimal(f);
  };
  for (int round = 0; round < 6; round++) {
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    auto& m = fx.m();
    Family fq = clauses(1, 50, 2);
    Zdd q_set = fx.build(fq);
    const NodeId q = q_set.id();
    for (int t = 0; t < 8; t++) {
      Family fp = clauses(30 + t * 3, 12, 3);
      Zdd p_set = fx.build(fp);
      const NodeId p = p_set.id();
      Family diff, both = fq;
      for (const Clause& c : fp) {
        bool sub = false;
        // A clause of fp is dropped when some clause of fq is a subset of it, equality included.
        for (const Clause& d : fq) sub = sub || vontra_test::subsumes(d, c);
        if (!sub) diff.insert(c);
      }
      both.insert(fp.begin(), fp.end());
      for (int rep = 0; rep < 2; rep++) {
        EXPECT_EQ(fx.take(zdd_mydiff(m, p, q)), diff);
        EXPECT_EQ(fx.take(zdd_myunion(m, q, p)), minimal(both));
        // The free variant is tried with its operands both ways round, and both must give the same
        // family.
        EXPECT_EQ(fx.take(zdd_myunion_free(m, q, p)), minimal(both));
        EXPECT_EQ(fx.take(zdd_myunion_free(m, p, q)), minimal(both));
      }
    }
  }
}

// One family over the upper variables, the other over the lower ones (in
// the diagram's order), both ways round and with the ranges overlapping: a
// difference by a family that starts below every node keeps the very node,
// and the unions of an elimination step match the model.
TEST(Manip, FamiliesStackedInTheOrder) {
  std::mt19937 rng(31337);
  const int n = 24;
  auto clauses = [&](int lo, int hi, int count) {
    Family f;
    for (int i = 0; i < count; i++) {
      Clause c;
      int len = std::uniform_int_distribution<int>(1, 3)(rng);
      while (static_cast<int>(c.size()) < len) {
        int v = std::uniform_int_distribution<int>(lo, hi)(rng);
        if (!c.count(-v)) c.insert(rng() % 2 ? v : -v);
      }
      f.insert(c);
    }
    return minimal(f);
  };
  auto diff_model = [](const Family& p, const Family& q) {
    Family d;
    for (const Clause& c : p) {
      bool sub = false;
      for (const Clause& e : q) sub = sub || vontra_test::subsumes(e, c);
      if (!sub) d.insert(c);
    }
    return d;
  };
  for (int round = 0; round < 20; round++) {
    // No order is passed, so the input order stays and a range of variable numbers is also a range
    // of levels.
    SolverFixture fx(n);
    auto& m = fx.m();
    // An overlap of k makes the two ranges share 2k variables. Round 13 gives split 7 and overlap
    // 1: fu draws from 1 to 8, fl from 7 to 24, and they share 7 and 8.
    const int split = 6 + round % 12, overlap = round % 3;
    Family fu = clauses(1, split + overlap, 10), fl = clauses(split + 1 - overlap, n, 10);
    Zdd u_set = fx.build(fu), l_set = fx.build(fl);
    const NodeId u = u_set.id(), l = l_set.id();
    // Without shared variables, no clause of fl, being non-empty, can be a subset of one of fu, so
    // nothing is removed.
    if (overlap == 0) {
      Zdd kept(m, zdd_mydiff(m, u, l));
      EXPECT_EQ(kept.id(), u);
    }
    EXPECT_EQ(fx.take(zdd_mydiff(m, u, l)), diff_model(fu, fl));
    EXPECT_EQ(fx.take(zdd_mydiff(m, l, u)), diff_model(fl, fu));
    Family both = fu;
    both.insert(fl.begin(), fl.end());
    for (auto [p, q] : {std::pair{u, l}, std::pair{l, u}}) {
      EXPECT_EQ(fx.take(zdd_myunion(m, p, q)), minimal(both));
      EXPECT_EQ(fx.take(zdd_myunion_free(m, p, q)), minimal(both));
    }
  }
}

// Randomised checks against the set-of-sets model, under random variable orders.
TEST(Manip, RandomFamiliesAgreeWithTheModel) {
  std::mt19937 rng(12345);
  // Kept small because models tries 2^n assignments, 32 here, for both families of a trial.
  const int n = 5;
  for (int round = 0; round < 40; round++) {
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    auto& m = fx.m();
    for (int t = 0; t < 25; t++) {
      Family fp = vontra_test::random_family(rng, n, 7, 4);
      Family fq = vontra_test::random_family(rng, n, 7, 4);
      Family p_min = minimal(fp), q_min = minimal(fq);
      // The raw family may hold subsumed clauses and feeds the two simplifications; the binary
      // operations get the minimal ones.
      Zdd raw_set = fx.build(fp), p_set = fx.build(p_min), q_set = fx.build(q_min);
      const NodeId raw = raw_set.id(), p = p_set.id(), q = q_set.id();

      EXPECT_EQ(fx.take(zdd_Nosub(m, raw)), p_min);

      Family both = p_min;
      both.insert(q_min.begin(), q_min.end());
      EXPECT_EQ(fx.take(zdd_myunion(m, p, q)), minimal(both));
      EXPECT_EQ(fx.take(zdd_myunion_free(m, p, q)), minimal(both));
      EXPECT_EQ(fx.take(zdd_myunion_free(m, q, p)), minimal(both));

      Family diff;
      for (const Clause& c : p_min) {
        bool sub = false;
        for (const Clause& d : q_min) sub = sub || vontra_test::subsumes(d, c);
        if (!sub) diff.insert(c);
      }
      EXPECT_EQ(fx.take(zdd_mydiff(m, p, q)), diff);

      Family got = fx.take(zdd_myproduct(m, p, q));
      EXPECT_EQ(got, vontra_test::product(p_min, q_min));
      EXPECT_EQ(fx.take(zdd_myproduct(m, q, p)), got);

      Family filtered;
      vontra_test::capture([&] { filtered = fx.take(simplifie_contradiction(m, raw)); });
      // Compares models, not clauses, since the simplification may rewrite the family: {1} and
      // {-1} become the empty clause, and neither form has a model.
      EXPECT_EQ(vontra_test::models(filtered, n), vontra_test::models(fp, n));
    }
    // Checked once per manager, after its 25 trials have released their handles.
    EXPECT_EQ(m.checkKeys(stdout), 0);
  }
}

}  // namespace
}  // namespace vontra
