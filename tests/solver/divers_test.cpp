/*
 * Checks the solver's printing, copying and small query helpers against exact texts and
 * brute-force answers. The tests build a clause family through a fixture, pass the diagram's node
 * id to a helper, then compare captured output, a written file or the family read back. Some
 * helpers also take their input from globals or run fields, which a test must set before the call.
 */
#include "solver/divers.h"

#include <gtest/gtest.h>

#include <regex>

#include "model.h"
#include "solver/global.h"
#include "support.h"

namespace vontra {
namespace {

using vontra_test::capture;
using vontra_test::Family;
using vontra_test::SolverFixture;

std::string dimacs_of(Run& run, NodeId s) {
  std::string path = vontra_test::temp_path("dump.cnf");
  // Mode "w" empties the file, so repeated calls can share one path.
  std::FILE* f = std::fopen(path.c_str(), "w");
  zddPrintMetaSommeCNF(run, s, f);
  // Closing flushes the buffered text; a read before this could miss some of it.
  std::fclose(f);
  return vontra_test::read_file(path);
}

TEST(Divers, ClauseNotationAndDimacsText) {
  SolverFixture fx(3);
  struct Case {
    Family f;
    std::string notation, dimacs;
  };
  // The empty family prints nothing, while the family holding only the empty clause prints "()".
  // In the first case v1, ~v2 and v3 take one node each, hence 3 nodes.
  const Case cases[] = {
      {{{1, -2}, {3}}, " v1 ~v2\n v3\n", "c The ZCNF has only 3 nodes.\nc \np cnf 3 2\n 1 -2 0\n 3 0\n"},
      {{}, "", "c The ZCNF has only 0 nodes.\nc \np cnf 3 0\n"},
      {{{}}, "()\n", "c The ZCNF has only 0 nodes.\nc \np cnf 3 1\n 0\n"},
      // Equal children: the literal is optional.
      {{{}, {-3}}, " [~v3]\n", "c The ZCNF has only 1 nodes.\nc \np cnf 3 2\n [~v3] 0\n"},
  };
  for (const Case& c : cases) {
    Zdd s = fx.build(c.f);
    EXPECT_EQ(capture([&] { zddPrintMetaSomme(fx.run, s.id()); }).out, c.notation);
    EXPECT_EQ(dimacs_of(fx.run, s.id()), c.dimacs);
  }
}

TEST(Divers, NotationFollowsVariableNumbersNotLevels) {
  // The order puts v3 on top, then v1, then v2, so the clause v3 prints first although its number
  // is the highest.
  SolverFixture fx(3, {2, 0, 1});
  Zdd s = fx.build({{1, -2}, {3}});
  EXPECT_EQ(capture([&] { zddPrintMetaSomme(fx.run, s.id()); }).out, " v3\n v1 ~v2\n");
}

TEST(Divers, OrderAndClauseArrays) {
  SolverFixture fx(3, {2, 0, 1});
  EXPECT_EQ(capture([&] { print_order(fx.m()); }).out, "6 variables ZDD\n v3< ~v3< v1< ~v1< v2< ~v2\n");
  // The sign picks the polarity and a 0 entry prints nothing, so the third position leaves no gap.
  EXPECT_EQ(capture([] { print_clause({1, -1, 0, 1}); }).out, "( v1 ~v2 vb2)\n");
}

// Two pigeons, two holes: cells 1 2 / 3 4.
TEST(Divers, PigeonGrid) {
  SolverFixture fx(4);
  nbpigeons = 2;
  nbtrous = 2;
  // Literal 1 puts "+" in the top left cell and -4 puts "-" in the bottom right one; cells not in
  // the clause stay blank.
  Zdd s = fx.build({{1, -4}});
  EXPECT_EQ(capture([&] { zddPrintMetaSommePigeons(fx.m(), s.id()); }).out, "@~~~\n@|+ |\n@| -|\n@~~~\n");
  EXPECT_EQ(capture([&] { zddPrintMetaSommePigeons(fx.m(), fx.m().base()); }).out, "()\n");
}

TEST(Divers, CopyIntoAnotherManagerAndHooks) {
  SolverFixture fx(3);
  Zdd s = fx.build({{1, -2}, {3}, {2, 3}});
  ddk::Config cfg;
  // Each of the 3 variables needs two diagram variables, one per polarity.
  cfg.zddVars = 6;
  auto other = ddk::Manager::create(cfg);
  {
    // The queue holds the reference to the copy, so it must go out of scope before the count can
    // drop to 0.
    std::deque<Zdd> fifo;
    empile_zbdd(fx.m(), *other, s.id(), fifo);
    ASSERT_EQ(fifo.size(), 1u);
    EXPECT_EQ(vontra_test::read_family(*other, fifo.front().id()), fx.read(s));
    EXPECT_EQ(other->countReferencedNodes(), 1u);  // the copy's root alone
  }
  EXPECT_EQ(other->countReferencedNodes(), 0u);

  clear_variable(fx.m(), 0);
  EXPECT_EQ(fx.read(s), (Family{{1, -2}, {3}, {2, 3}}));
  EXPECT_EQ(capture([&] {
              hook_pre_gc(fx.m(), "", nullptr);
              hook_post_gc(fx.m(), "", nullptr);
            }).out,
            "(G->G)");
  EXPECT_EQ(nbgarbage, 1);
}

TEST(Divers, BinaryClauses) {
  SolverFixture fx(4);
  Zdd s = fx.build({{1, 2}, {1, 3, 4}, {-2}});
  // The unit clause ~v2 is kept too; only the three-literal clause is dropped.
  EXPECT_EQ(fx.read(binaryClauses(fx.m(), s.id())), (Family{{1, 2}, {-2}}));
}

TEST(Divers, NaiveSatisfiabilityAgreesWithTruthTables) {
  // A fixed seed makes a failing round repeatable.
  std::mt19937 rng(99);
  for (int round = 0; round < 10; round++) {
    SolverFixture fx(5, vontra_test::random_order(rng, 5));
    for (int t = 0; t < 20; t++) {
      Family f = vontra_test::random_family(rng, 5, 14, 3);
      Zdd s = fx.build(f);
      EXPECT_EQ(sat_simple(fx.m(), s.id()), vontra_test::models(f, 5).empty() ? 0 : 1);
    }
  }
}

TEST(Divers, TraceFilesAreNumberedWithTheirHeaders) {
  SolverFixture fx(3);
  nomfichierCNF = vontra_test::temp_path("f.cnf");
  // This value reappears as "Cut:4" in the expected header.
  fx.run.totalcut = 4;
  Zdd s = fx.build({{1, -2}, {3}});
  std::string out = capture([&] {
                      printTracesFile(fx.run, s.id());
                      printTracesFile(fx.run, s.id());
                    }).out;
  std::string first = *nomfichierCNF + ".out-0.cnf", second = *nomfichierCNF + ".out-1.cnf";
  EXPECT_EQ(out, "Writing trace file (2 clauses) to " + first + ".\nWriting trace file (2 clauses) to " + second +
                     ".\n");
  // The CPU time varies between runs, so only its digits are matched; the trace number equals the
  // file name's suffix.
  std::regex header("c Trace of file:" + second + "\nc Trace:1 Cpu:[0-9]+ Cut:4 Clauses:2 Nodes:3\n" +
                    "c The ZCNF has only 3 nodes.\nc \np cnf 3 2\n 1 -2 0\n 3 0\n");
  EXPECT_TRUE(std::regex_match(vontra_test::read_file(second), header)) << vontra_test::read_file(second);

  // A trace file that cannot be opened is reported and skipped.
  nomfichierCNF = "/nonexistent/dir/f.cnf";
  auto c = capture([&] { printTracesFile(fx.run, s.id()); });
  EXPECT_NE(c.err.find("Cannot write the trace file /nonexistent/dir/f.cnf.out-2.cnf"), std::string::npos) << c.err;
  EXPECT_EQ(fx.run.trace_files, 2);  // a file not written takes no number
}

}  // namespace
}  // namespace vontra
