#include "solver/stalmarck.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <fstream>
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

// Runs the test body in its own temporary directory, where "essai.dot" lands.
class Stalmarck : public vontra_test::InTempDir {
 protected:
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

// The reference-count dot graph names each internal node by its id and its
// reference count, in its level's group, its arcs and the root arc.
TEST_F(Stalmarck, ReferenceCountDotGraph) {
  SolverFixture fx(2);
  Zdd s = fx.build({{1, 2}, {2}});
  const ddk::Manager& mg = fx.m();
  Zdd extra = s;  // a second reference on the root
  char buf[8192] = {};
  std::FILE* out = fmemopen(buf, sizeof buf, "w");
  const NodeId roots[] = {s.id()};
  zddDumpDotStal(mg, roots, {}, {"S"}, out);
  std::fclose(out);
  const std::string text = buf;
  auto label = [&](NodeId n) {
    char l[48];
    std::snprintf(l, sizeof l, "\"%x (%u)\"", n, mg.refCount(n));
    return std::string(l);
  };
  const NodeId root = s.id(), below = mg.lo(root);
  EXPECT_EQ(mg.refCount(root), 2u);
  EXPECT_NE(text.find(label(root) + ";\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"S\" -> " + label(root) + " [style = solid];"), std::string::npos) << text;
  EXPECT_NE(text.find(label(root) + " -> " + label(below) + " [style = dashed];"), std::string::npos) << text;
  EXPECT_NE(text.find(label(mg.hi(root)) + " -> \"1\";"), std::string::npos) << text;
}

// Runs a gate dump, which ends the run.
struct Dumped {
  int status = -1;
  vontra_test::Captured io;
};
Dumped dump_gates(SolverFixture& fx, const Zdd& s, const std::string& path, bool cnf) {
  Dumped d;
  d.io = vontra_test::capture([&] {
    try {
      if (cnf)
        affiche_Stal_cnf(fx.run, s.id(), path);
      else
        affiche_Stal_heerhugo(fx.run, s.id(), path);
    } catch (const RunExit& e) {
      d.status = e.status;
    }
  });
  return d;
}

// {v1 v2}, {v3}: the root A over B (v2) and C (v3), numbered A 0, C 1, B 2.
// The clause count of the header is the number of clauses written. Then the
// four gate shapes in HeerHugo's syntax.
TEST_F(Stalmarck, GateDumpTexts) {
  {
    SolverFixture fx(3);
    Zdd s = fx.build({{1, 2}, {3}});
    ddk::Manager& m = fx.m();
    const std::vector<std::pair<std::string, NodeId>> ids = {{"A", s.id()}, {"B", m.hi(s.id())}, {"C", m.lo(s.id())}};
    Dumped d = dump_gates(fx, s, "gates.cnf", true);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.io.err, "");
    EXPECT_EQ(vontra_test::read_file("gates.cnf"), vontra_test::with_ids("c 4 is node 0x{A}\nc 8 is node 0x{B}\nc 6 is node 0x{C}\n"
                                                            "p cnf 9 8\n"
                                                            "4 -1 -6 0\n4 -8 -6 0\n-4 1 8 0\n-4 6 0\n"
                                                            "8 -2 0\n-8 2 0\n"
                                                            "6 -3 0\n-6 3 0\n",
                                                            ids));
    d = dump_gates(fx, s, "gates.hh", false);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(vontra_test::read_file("gates.hh"),
              "%p cnf 9 18\n(4 <-> (( 1 | 6 ) & 5 )) &\n(6 <->  2) &\n(5 <->  3) &\n");
  }
  struct Case {
    int n;
    Family f;
    const char* text;
  };
  const Case cases[] = {
      {2, {{1, 2}}, "%p cnf 6 12\n(3 <-> ( 1 | 4 )) &\n(4 <->  2) &\n"},
      {2, {{1}, {2}}, "%p cnf 6 12\n(3 <-> ( 1  & 4 )) &\n(4 <->  2) &\n"},
      {1, {{-1}}, "%p cnf 3 6\n(2 <->  -1) &\n"},
  };
  for (const Case& c : cases) {
    SolverFixture fx(c.n);
    Zdd s = fx.build(c.f);
    std::remove("gates.hh");
    Dumped d = dump_gates(fx, s, "gates.hh", false);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(vontra_test::read_file("gates.hh"), c.text);
  }
}

// Random sets in random orders: under every assignment of the variables,
// the node variables set to their nodes' truth values satisfy the clauses,
// and flipping any one of them falsifies a clause, so the clauses define
// each node as its gate.
TEST_F(Stalmarck, CnfDumpDefinesEveryGate) {
  std::mt19937 rng(43);
  for (int round = 0; round < 60; round++) {
    const int n = 1 + static_cast<int>(rng() % 5);
    Family f = vontra_test::minimal(vontra_test::random_family(rng, n, 10, 4));
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    Zdd s = fx.build(f);
    ddk::Manager& m = fx.m();
    const std::string path = "round" + std::to_string(round) + ".cnf";
    ASSERT_EQ(dump_gates(fx, s, path, true).status, 0);
    std::istringstream in(vontra_test::read_file(path));
    std::vector<std::pair<int, NodeId>> nodes;  // node variable, node
    std::vector<std::vector<int>> clauses;
    int vars = -1, declared = -1;
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string w;
      words >> w;
      if (w == "c") {
        int v;
        std::string is, node, id;
        words >> v >> is >> node >> id;
        nodes.emplace_back(v, static_cast<NodeId>(std::stoul(id, nullptr, 16)));
      } else if (w == "p") {
        std::string cnf;
        words >> cnf >> vars >> declared;
      } else {
        std::vector<int> c{std::stoi(w)};
        for (int lit; words >> lit;) c.push_back(lit);
        ASSERT_EQ(c.back(), 0);
        c.pop_back();
        for (int lit : c) ASSERT_LE(std::abs(lit), vars);
        clauses.push_back(c);
      }
    }
    ASSERT_EQ(nodes.size(), m.isConstant(s.id()) ? 0u : m.dagSize(s.id())) << "round " << round;
    ASSERT_EQ(declared, static_cast<int>(clauses.size()));
    ASSERT_EQ(vars, 2 * static_cast<int>(nodes.size()) + n);
    std::vector<Family> families;
    for (const auto& [v, node] : nodes) families.push_back(fx.read(node));
    auto position = [&](int lit) { return static_cast<int>(m.levelOf(vontra_test::diagram_var(lit)) / 2); };
    for (unsigned a = 0; a < (1u << n); a++) {
      // a holds the value of each pair position.
      std::vector<int> value(vars + 1, 0);
      for (int k = 0; k < n; k++) value[k + 1] = (a >> k) & 1;
      for (std::size_t i = 0; i < nodes.size(); i++) {
        bool all = true;
        for (const Clause& c : families[i]) {
          bool sat = false;
          for (int l : c)
            if (((a >> position(l)) & 1) == (l > 0 ? 1u : 0u)) sat = true;
          all &= sat;
        }
        value[nodes[i].first] = all;
      }
      auto satisfied = [&] {
        for (const std::vector<int>& c : clauses) {
          bool sat = false;
          for (int lit : c)
            if (value[std::abs(lit)] == (lit > 0)) sat = true;
          if (!sat) return false;
        }
        return true;
      };
      ASSERT_TRUE(satisfied()) << "round " << round << " assignment " << a;
      for (const auto& [v, node] : nodes) {
        value[v] ^= 1;
        ASSERT_FALSE(satisfied()) << "round " << round << " assignment " << a << " node variable " << v;
        value[v] ^= 1;
      }
    }
  }
}

// The dump file is created exclusively: an existing file or symbolic link
// stays as it was; a missing directory or a failed write is reported, the
// partial file removed, and the run ends with status 1.
TEST_F(Stalmarck, GateDumpFailures) {
  SolverFixture fx(6);
  Family f;
  for (int v = 1; v <= 5; v++) f.insert({v, v + 1});
  Zdd s = fx.build(f);
  std::ofstream("taken.cnf") << "earlier\n";
  Dumped d = dump_gates(fx, s, "taken.cnf", true);
  EXPECT_EQ(d.status, 1);
  EXPECT_EQ(d.io.err, "Cannot create the file taken.cnf: File exists\n");
  EXPECT_EQ(vontra_test::read_file("taken.cnf"), "earlier\n");
  ASSERT_EQ(symlink("taken.cnf", "link.cnf"), 0);
  d = dump_gates(fx, s, "link.cnf", false);
  EXPECT_EQ(d.status, 1);
  EXPECT_EQ(d.io.err, "Cannot create the file link.cnf: File exists\n");
  EXPECT_EQ(vontra_test::read_file("taken.cnf"), "earlier\n");
  d = dump_gates(fx, s, "no/such/dir", false);
  EXPECT_EQ(d.status, 1);
  EXPECT_EQ(d.io.err, "Cannot create the file no/such/dir: No such file or directory\n");

  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 100;  // the captured output must still fit
  setrlimit(RLIMIT_FSIZE, &small);
  d = dump_gates(fx, s, "big.cnf", true);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(d.status, 1);
  EXPECT_EQ(d.io.err, "Cannot write the file big.cnf: File too large\n");
  EXPECT_NE(access("big.cnf", F_OK), 0);
}

}  // namespace
}  // namespace vontra
