#include "solver/equivalence.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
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

using VarSet = std::set<unsigned>;  // a member as diagram variables
using VarFamily = std::set<VarSet>;

VarFamily as_vars(const Family& f) {
  VarFamily r;
  for (const Clause& c : f) {
    VarSet s;
    for (int l : c) s.insert(vontra_test::diagram_var(l));
    r.insert(s);
  }
  return r;
}

// The internal nodes per diagram variable of the diagram of f, found without
// the diagram: the nodes at level t are the distinct non-terminal quotients
// {c \ P : c in f, c meets the levels above t exactly in P}, over all P,
// whose smallest level is t.
std::vector<int> naive_widths(const VarFamily& f, const ddk::Manager& m) {
  const unsigned nvars = m.zddVarCount();
  std::vector<int> widths(nvars, 0);
  for (unsigned t = 0; t < nvars; t++) {
    std::map<VarSet, VarFamily> quotients;
    for (const VarSet& c : f) {
      VarSet above, rest;
      for (unsigned v : c) (m.levelOf(v) < t ? above : rest).insert(v);
      quotients[above].insert(rest);
    }
    std::set<VarFamily> distinct;
    for (const auto& [prefix, q] : quotients) {
      unsigned top = ddk::kConstIndex;
      for (const VarSet& c : q)
        for (unsigned v : c) top = std::min(top, m.levelOf(v));
      if (top == t) distinct.insert(q);
    }
    widths[m.varAt(t)] = static_cast<int>(distinct.size());
  }
  return widths;
}

int naive_size(const VarFamily& f, const ddk::Manager& m) {
  int n = 0;
  for (int w : naive_widths(f, m)) n += w;
  return n;
}

std::string literal_name(unsigned v) { return std::string(v % 2 ? "-" : "+") + "v" + std::to_string(v / 2 + 1); }

// The widest-level line for f, or "" when f's diagram is a terminal.
std::string widest_line(const VarFamily& f, const ddk::Manager& m, int* widest) {
  std::vector<int> w = naive_widths(f, m);
  int best = -1;
  for (int i = 0; i < static_cast<int>(w.size()); i++)
    if (w[i] > 0 && (best < 0 || w[i] > w[best])) best = i;
  *widest = best;
  if (best < 0) return "";
  return "Largeur maximale : " + std::to_string(w[best]) + " de " + literal_name(best) + ".\n";
}

std::string printf_g(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", x);
  return buf;
}

// Random families (not only clause sets: any sets of literals) in random
// orders: the per-variable node counts and the widest variable agree with
// the brute-force quotients.
TEST(EquivalenceExperiments, WidthsAgreeWithTheQuotients) {
  std::mt19937 rng(2027);
  for (int round = 0; round < 300; round++) {
    const int n = 1 + static_cast<int>(rng() % 4);
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    const Family f = vontra_test::random_family(rng, n, 8, n);
    Zdd s = fx.build(f);
    std::vector<int> counts{7};
    EXPECT_EQ(rempliTabLargeur(fx.m(), s.id(), counts), 0);
    EXPECT_EQ(counts, naive_widths(as_vars(f), fx.m())) << round;
    int expected = -2;
    const std::string line = widest_line(as_vars(f), fx.m(), &expected);
    int got = -2;
    vontra_test::Captured io = vontra_test::capture([&] { got = findLargeurMaxi(fx.run, s.id()); });
    EXPECT_EQ(got, expected) << round;
    EXPECT_EQ(io.out, line) << round;
  }
}

// essai_simplifie against the model: the widest variable's clauses (the
// variable removed), their own widest variable, then the negation line.
TEST(EquivalenceExperiments, SimplifiedSetOfTheWidestVariable) {
  std::mt19937 rng(31);
  for (int round = 0; round < 150; round++) {
    const int n = 2 + static_cast<int>(rng() % 3);
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    const Family f = vontra_test::minimal(vontra_test::random_family(rng, n, 7, 3));
    Zdd s = fx.build(f);
    int widest = -1;
    std::string expected = widest_line(as_vars(f), fx.m(), &widest);
    if (widest >= 0) {
      VarFamily a;
      for (const VarSet& c : as_vars(f))
        if (c.count(widest)) {
          VarSet rest = c;
          rest.erase(widest);
          a.insert(rest);
        }
      expected +=
          "subset1 : " + std::to_string(naive_size(a, fx.m())) + " noeuds et " + printf_g(a.size()) + " clauses\n";
      int unused = -1;
      expected += widest_line(a, fx.m(), &unused);
      expected += "N\xe9gation : ";
    }
    int status = -1;
    vontra_test::Captured io = vontra_test::capture([&] { status = essai_simplifie(fx.run, s.id()); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(io.out.substr(0, expected.size()), expected) << round << "\n" << io.out;
    if (widest >= 0) {
      EXPECT_NE(io.out.find(" clauses\n", expected.size()), std::string::npos) << io.out;
    } else {
      EXPECT_EQ(io.out, "");
    }
  }
}

// The complement experiment on every set of literals over up to three
// variables: the non-empty sets of literals that are not clauses, without
// subsumed ones, and their union with the clauses, against the model.
TEST(EquivalenceExperiments, ComplementAgainstTheModel) {
  std::mt19937 rng(5);
  for (int round = 0; round < 60; round++) {
    const int n = 1 + static_cast<int>(rng() % 3);
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    const Family f = vontra_test::minimal(vontra_test::random_family(rng, n, 5, 3));
    Zdd s = fx.build(f);
    const VarFamily fv = as_vars(f);
    VarFamily all;
    for (unsigned bits = 1; bits < (1u << (2 * n)); bits++) {
      VarSet c;
      for (unsigned v = 0; v < 2u * n; v++)
        if (bits >> v & 1) c.insert(v);
      if (!fv.count(c)) all.insert(c);
    }
    auto minimal = [](const VarFamily& g) {
      VarFamily r;
      for (const VarSet& c : g) {
        bool subsumed = false;
        for (const VarSet& d : g)
          if (d != c && std::includes(c.begin(), c.end(), d.begin(), d.end())) subsumed = true;
        if (!subsumed) r.insert(c);
      }
      return r;
    };
    const VarFamily d = minimal(all);
    VarFamily both = d;
    both.insert(fv.begin(), fv.end());
    const VarFamily u = minimal(both);
    vontra_test::Captured io = vontra_test::capture([&] { essai_extended(fx.run, s.id()); });
    const std::string head = "Calcul du compl\xe9ment... Tautologies : 0...Subsomptions... Ok. (" +
                             std::to_string(naive_size(d, fx.m())) + " noeuds " + printf_g(d.size()) + " clauses)\n";
    ASSERT_EQ(io.out.substr(0, head.size()), head) << round << "\n" << io.out;
    const std::size_t neg = io.out.find(" negation du complement : ");
    ASSERT_NE(neg, std::string::npos) << io.out;
    // One printed clause per member of the complement.
    std::size_t lines = 0;
    for (std::size_t i = head.size(); i < neg; i++) lines += io.out[i] == '\n';
    EXPECT_EQ(lines, d.size()) << io.out;
    const std::string uni = " Union du complement : " + std::to_string(naive_size(u, fx.m())) + " noeuds " +
                            printf_g(u.size()) + " clauses\n negation de l'Union : ";
    EXPECT_NE(io.out.find(uni, neg), std::string::npos) << io.out;
  }
}

// The one-variable case written out: {{x}} leaves {~x} as the complement.
TEST(EquivalenceExperiments, ComplementOfOneUnit) {
  SolverFixture fx(1);
  Zdd s = fx.build({{1}});
  vontra_test::Captured io = vontra_test::capture([&] { essai_extended(fx.run, s.id()); });
  EXPECT_EQ(io.out.substr(0, io.out.find(" negation du complement")),
            "Calcul du compl\xe9ment... Tautologies : 0...Subsomptions... Ok. (1 noeuds 1 clauses)\n ~v1\n");
  EXPECT_NE(io.out.find(" Union du complement : 2 noeuds 2 clauses\n"), std::string::npos) << io.out;
}

// recupHaut_aux on the diagram of {{x, y}, {z}} in the order x, y, z (levels:
// +x 0, -x 1, +y 2, -y 3, +z 4, -z 5): its root is +x with then-child {{y}}
// at level 2 and else-child {{z}} at level 4.
TEST(EquivalenceExperiments, RecupHaut) {
  SolverFixture fx(3);
  ddk::Manager& m = fx.m();
  Zdd s = fx.build({{1, 2}, {3}});
  Zdd y = fx.build({{2}});
  Zdd z = fx.build({{3}});
  Zdd mz = fx.build({{-3}});
  ASSERT_EQ(m.hi(s.id()), y.id());
  ASSERT_EQ(m.lo(s.id()), z.id());
  // The then-child at the level: the node's variable over y and x.
  EXPECT_EQ(fx.take(recupHaut_aux(m, s.id(), 2, z.id(), ddk::kBase)), (Family{{1}, {3}}));
  EXPECT_EQ(fx.take(recupHaut_aux(m, s.id(), 2, mz.id(), y.id())), (Family{{1, 2}, {-3}}));
  // A zero then-part gives the else-part.
  EXPECT_EQ(recupHaut_aux(m, s.id(), 2, z.id(), ddk::kZero), z.id());
  // The else-child at the level: y.
  EXPECT_EQ(recupHaut_aux(m, s.id(), 4, z.id(), mz.id()), mz.id());
  // Neither child at the level, or the node below it: none.
  EXPECT_EQ(recupHaut_aux(m, s.id(), 3, z.id(), mz.id()), ddk::kNull);
  EXPECT_EQ(recupHaut_aux(m, y.id(), 1, z.id(), mz.id()), ddk::kNull);
  // A terminal: x.
  EXPECT_EQ(recupHaut_aux(m, ddk::kBase, 0, z.id(), mz.id()), z.id());
  EXPECT_EQ(recupHaut_aux(m, ddk::kZero, 5, mz.id(), z.id()), mz.id());
  // Parts that do not lie below the node cannot hang under it.
  EXPECT_EQ(recupHaut_aux(m, s.id(), 2, s.id(), ddk::kBase), ddk::kNull);
  EXPECT_EQ(recupHaut_aux(m, s.id(), 2, z.id(), ddk::kNull), ddk::kNull);
}

// The walks on fixed diagrams over x, y, z in this order.
TEST(EquivalenceExperiments, Walks) {
  SolverFixture fx(3);
  ddk::Manager& m = fx.m();
  Zdd py = fx.build({{2}});
  Zdd ny = fx.build({{-2}});
  Zdd x_ny = fx.build({{1}, {-2}});
  Zdd x_y = fx.build({{1}, {2}});
  Zdd ny_z = fx.build({{-2, 3}});
  Zdd z = fx.build({{3}});
  Zdd x_z = fx.build({{1}, {3}});
  struct Case {
    const char* what;
    NodeId p, q;
    int found;
    NodeId p_after, q_after;
  };
  const Case fin[] = {
      {"negative over positive, both units", ny.id(), py.id(), 1, ny.id(), py.id()},
      {"positive over negative: p moves on", py.id(), ny.id(), 0, ddk::kZero, ny.id()},
      {"the shallower p moves first", x_ny.id(), py.id(), 1, ny.id(), py.id()},
      {"the shallower q moves first", ny.id(), x_y.id(), 1, ny.id(), py.id()},
      {"a then-child that is not the unit", ny_z.id(), py.id(), 0, ddk::kZero, py.id()},
  };
  for (const Case& c : fin) {
    NodeId p = c.p, q = c.q;
    EXPECT_EQ(rechercheFin(m, p, q), c.found) << c.what;
    EXPECT_EQ(p, c.p_after) << c.what;
    EXPECT_EQ(q, c.q_after) << c.what;
  }
  // Equilibre stops at one variable in either literal.
  NodeId p = x_ny.id(), q = x_y.id();
  EXPECT_EQ(Equilibre(m, p, q), 1);
  EXPECT_EQ(p, x_ny.id());
  EXPECT_EQ(q, x_y.id());
  p = ny.id();
  q = x_y.id();
  EXPECT_EQ(Equilibre(m, p, q), 1);
  EXPECT_EQ(q, py.id());
  p = z.id();
  q = x_y.id();
  EXPECT_EQ(Equilibre(m, p, q), 0);
  // synchronise meets the common node of two else-chains, or fails.
  NodeId out = ddk::kNull;
  EXPECT_EQ(synchronise(m, x_z.id(), z.id(), &out), 1);
  EXPECT_EQ(out, z.id());
  out = ddk::kNull;
  EXPECT_EQ(synchronise(m, x_y.id(), x_z.id(), &out), 0);
  EXPECT_EQ(out, ddk::kNull);
}

}  // namespace
}  // namespace vontra
