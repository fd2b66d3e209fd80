/*
 * Tests reading a DIMACS CNF file at two depths. The lower one calls lit_cnf_liste() and compares
 * plain clause lists, counts and directives; the upper one runs lectureCNF(), which also sets up
 * the manager and variable order and returns the clauses as a diagram. Both write a temporary
 * file, run the reader inside capture() and catch its exceptions there, so printed text and
 * failure can be compared together. Diagram tests decode the result through the fixture that holds
 * the manager, so the fixture has to outlive the handle. Further tests check the degree orders and
 * the clause builders directly.
 */
#include "solver/lecture.h"

#include <gtest/gtest.h>

#include "model.h"
#include "solver/global.h"
#include "solver/state.h"
#include "support.h"

namespace vontra {
namespace {

using vontra_test::capture;
using vontra_test::write_temp;

// Everything one low-level read leaves behind, copied out so that a test can inspect it after the
// run object is gone.
struct Read {
  std::vector<liste> clauses;
  // Start at -1, so a count the reader did not store cannot pass for a valid 0.
  int nbv = -1, nbc = -1;
  std::string out, error, path;
  liste pvarelimine;
  lliste blockliste;
};

// Calls lit_cnf_liste() directly, so a malformed file shows up as a DimacsError whose text lands
// in error. An empty error therefore means the read succeeded, and tests assert that before
// looking at the clauses.
Read read_text(const std::string& text) {
  vontra::Run run;
  Read r;
  r.path = write_temp("in.cnf", text);
  const std::string& path = r.path;
  r.out = capture([&] {
            try {
              r.clauses = lit_cnf_liste(run, path, &r.nbv, &r.nbc);
            } catch (const DimacsError& e) {
              r.error = e.what();
            }
          }).out;
  // The directives are stored in the run rather than returned, and the run is local, so they are
  // copied before it is destroyed.
  r.pvarelimine = run.pvarelimine;
  r.blockliste = run.blockliste;
  return r;
}

TEST(Lecture, ClausesInFileOrder) {
  // Only a 0 closes a clause: "2 3" and the "0" on the next line form one clause. In "1 1 2 0 0"
  // the first 0 ends {1, 1, 2}, with its repeated literal kept, and the second ends an empty
  // clause, which brings the count to the declared 4.
  Read r = read_text("c a comment\np cnf 3 4\n1 -2 0\n2 3\n0\n1 1 2 0 0\n");
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.nbv, 3);
  EXPECT_EQ(r.nbc, 4);
  EXPECT_EQ(r.clauses, (std::vector<liste>{{1, -2}, {2, 3}, {1, 1, 2}, {}}));
  EXPECT_EQ(r.out, "Reading " + r.path + "...(CNF : 3 var. 4 clauses)...Done.\n");
}

TEST(Lecture, DirectivesAndTheLineAfterThem) {
  // "c d 3", with a blank after the c, is an ordinary comment, so the variable list stays {3, 1},
  // in file order. Each "cb" line adds a separate block.
  Read r = read_text("c demo\ncd 3\ncd 1\ncb 2 3 0\ncb 1 0\nc d 3\np cnf 3 1\n1 2 0\n");
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.pvarelimine, (liste{3, 1}));
  EXPECT_EQ(r.blockliste, (lliste{{2, 3}, {1}}));
  EXPECT_EQ(r.nbv, 3);  // the "p" line after "cd" was read

  r = read_text("cd 2\np cnf 3 2\n1 2 0\n-2 3 0\n");
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.pvarelimine, (liste{2}));
  EXPECT_EQ(r.clauses.size(), 2u);

  // A block closed at once is still recorded: the result is a list holding one empty block, not an
  // empty list.
  r = read_text("cb 0\np cnf 1 0\n");
  EXPECT_EQ(r.blockliste, (lliste{{}}));
}

// Every file through the whole reader: status 0 and the clause set for a file
// that is read, status 1 and the message (after "Error in <file>, ") for one
// that is refused.
TEST(Lecture, FilesAndTheirStatuses) {
  using vontra_test::Family;
  using namespace std::string_literals;
  struct Case {
    // A std::string, so a text may contain zero bytes. Such cases need the s suffix, because a
    // plain literal converted to a string would stop at the first zero byte.
    std::string text;
    int status;
    std::string message;
    Family set;
  };
  const std::string header = "line 1: the \"p\" line is not \"p cnf <variables> <clauses>\"";
  const Case cases[] = {
      // Read.
      {"p cnf 3 0\n", 0, "", {}},
      {"p cnf 3 0", 0, "", {}},  // no final line break
      {"\n\nc x\n\np cnf 2 1\r\n1 2 0\r\n", 0, "", {{1, 2}}},     // blank lines, CRLF
      {"c x\rp cnf 2 2\r1 -2 0\r2 0\r", 0, "", {{1, -2}, {2}}},  // CR alone ends a line
      {"p  cnf\t2 1 \n1 0\n", 0, "", {{1}}},                     // blanks inside the header
      {"p cnf 2 2\n1 0\nc inner comment\n-2 0\n", 0, "", {{1}, {-2}}},
      {"p cnf 2 1\n+1\n\n-2\n0\n", 0, "", {{1, -2}}},  // a clause over several lines
      {"p cnf 2 1\n1 -2 0\n\n  \nc done\n", 0, "", {{1, -2}}},
      {"p cnf 2 1\n1 -2 0\n%\n0\n\n", 0, "", {{1, -2}}},  // the end marker of the benchmark collections
      {"p cnf 2 1\n1 -2 0\nc end\n%\n\n0\nc after\n", 0, "", {{1, -2}}},
      // More clauses than declared.
      {"p cnf 1 1\n1 0\n-1 0\n", 1, "line 3: more clauses than the 1 declared", {}},
      {"p cnf 2 1\n1 -2 0\n3 4 junk after the last clause\n", 1, "line 3: more clauses than the 1 declared", {}},
      {"p cnf 1 1\n1 0\np cnf 1 1\n", 1, "line 3: 'p' after the 1 declared clauses", {}},
      {"p cnf 1 0\n\n1\n", 1, "line 3: more clauses than the 0 declared", {}},
      {"p cnf 1 1\n1 0\n%\n", 1, "line 3: the end marker '%' is not followed by a line \"0\"", {}},
      {"p cnf 1 1\n1 0\n%\n0 1\n", 1, "line 3: the end marker '%' is not followed by a line \"0\"", {}},
      {"p cnf 1 1\n1 0\n% 0\n", 1, "line 3: '%' after the 1 declared clauses", {}},
      {"p cnf 1 1\n1 0\n%\n0\n1 0\n", 1, "line 5: more clauses than the 1 declared", {}},
      {"p cnf 1 1\n1 0\n%\n0\n%\n0\n", 1, "line 5: '%' after the 1 declared clauses", {}},
      // The header.
      {"1 2 0\n", 1, "line 1: no \"p cnf\" line", {}},
      {"c only a comment\n", 1, "line 2: no \"p cnf\" line", {}},
      {"", 1, "line 1: no \"p cnf\" line", {}},
      {"p dimacs\n1 0\n", 1, header, {}},
      {"p dnf 1 1\n1 0\n", 1, header, {}},
      {"pf 1 1\n1 0\n", 1, header, {}},
      {"p\0cnf 0 0\n"s, 1, header, {}},
      // Inputs that once made the reader reserve memory from a count it had not checked.
      {"p0cnf075509 644444424 0"s, 1, header, {}},
      {"p \x85\x85\x85\x85\x85\x87\x85" "222 cnf 0\n222222222"s, 1, header, {}},
      {"p cnf three 1\n1 0\n", 1, header, {}},
      {"p cnf -3 1\n1 0\n", 1, header, {}},
      {"p cnf +3 1\n1 0\n", 1, header, {}},
      {"p cnf 3", 1, header, {}},
      {"p cnf 1\n1\n1 0\n", 1, header, {}},  // the counts on a later line
      {"p cnf 1 1 1\n1 0\n", 1, header, {}},
      {"p cnf 1 1 junk\n1 0\n", 1, header, {}},
      {"p cnf 99999999999 1\n1 0\n", 1, header, {}},
      // Fewer clauses than declared: memory follows the file.
      {"p cnf 3 3\n1 2 0\n", 1, "line 3: the file ends after 1 of the 3 declared clauses", {}},
      {"p cnf 1 100000000\n", 1, "line 2: the file ends after 0 of the 100000000 declared clauses", {}},
      {"p cnf 1 2147483647\n1 0\n", 1, "line 3: the file ends after 1 of the 2147483647 declared clauses", {}},
      {"p cnf 2 2\r1 0\r", 1, "line 3: the file ends after 1 of the 2 declared clauses", {}},
      // Words, literals and directives.
      {"c unfinished", 1, "line 1: end of file inside a comment", {}},
      {"p cnf 3 1\n1 2", 1, "line 2: end of file inside a clause", {}},
      {"p cnf 3 1\n1 x 0\n", 1, "line 2: 'x' is not an integer", {}},
      {"c x\rp cnf 2 1\r1 x 0\r", 1, "line 3: 'x' is not an integer", {}},
      {"p cnf 3 2\n1 0\n2.5 0\n", 1, "line 3: '.5' is not an integer", {}},
      {"p cnf 1 1\nx\0y 0\n"s, 1, "line 2: 'x\\x00y' is not an integer", {}},  // every byte shows
      {"p cnf 1 1\n1 0\n\x01\x7f\\\n", 1, "line 3: '\\x01\\x7f\\\\' after the 1 declared clauses", {}},
      {"p cnf 3 1\n1 4 0\n", 1, "line 2: literal 4 outside 1..3", {}},
      {"p cnf 3 1\n-4 0\n", 1, "line 2: literal -4 outside 1..3", {}},
      {"p cnf 3 1\n99999999999 0\n", 1, "line 2: the number '99999999999' is too large", {}},
      {"cd 4\np cnf 3 0\n", 1, "line 1: variable 4 outside 1..3", {}},
      {"cd x\np cnf 3 0\n", 1, "line 1: 'x' is not an integer", {}},
      {"cb 1 0\ncb 0 7 junk\ncb 2 -1 0\np cnf 3 0\n", 1, "line 3: variable -1 outside 1..3", {}},
      {"cb 1 2", 1, "line 1: end of file inside a \"cb\" block", {}},
  };
  // Each case gets a new fixture, so neither a manager nor directives carry over from one text to
  // the next.
  for (const Case& c : cases) {
    vontra_test::SolverFixture fx;
    option_init();
    const std::string path = write_temp("t.cnf", c.text);
    int status = 0;
    Family set;
    // The handle lives only inside the lambda, so its clauses are copied to set before it goes.
    // RunExit is caught here as well, which lets capture() return the error text of a refused
    // file.
    auto out = capture([&] {
      try {
        Zdd s = lectureCNF(fx.run, path);
        set = fx.read(s);
      } catch (const RunExit& e) {
        status = e.status;
      }
    });
    // PrintToString escapes control bytes, so a failure message identifies cases that differ only
    // in line endings or zero bytes.
    const std::string where = testing::PrintToString(c.text);
    EXPECT_EQ(status, c.status) << where;
    EXPECT_EQ(out.err, c.message.empty() ? "" : "Error in " + path + ", " + c.message + ".\n") << where;
    if (c.status == 0) {
      EXPECT_EQ(set, c.set) << where;
    }
  }
}

// A file that cannot be opened raises RunExit even from lit_cnf_liste(), not the DimacsError used
// for bad content, and its message has a different form from the parse errors.
TEST(Lecture, UnreadableFileEndsTheRunWithOne) {
  vontra::Run run;
  int nbv = 0, nbc = 0;
  int status = -1;
  auto c = capture([&] {
    try {
      lit_cnf_liste(run, "/nonexistent/f.cnf", &nbv, &nbc);
    } catch (const RunExit& e) {
      status = e.status;
    }
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(c.err, "Erreur d'ouverture de /nonexistent/f.cnf\nAborting...\n");
}

// Clauses {1 2}, {1 3}, {1 4}, {2 3}: degrees 3, 2, 2, 1.
TEST(Lecture, DegreeOrders) {
  std::vector<liste> clauses = {{1, 2}, {1, 3}, {1, 4}, {2, 3}};
  Matrix m = rempli_matrice_adj(clauses, 4);
  // Matrix indexes start at 0 while literals start at 1: entry (0, 1) stands for variables 1 and
  // 2, which share a clause. Entry (1, 3) is 0 because variables 2 and 4 never occur together.
  EXPECT_EQ(read_mat(m, 0, 1), 1);
  EXPECT_EQ(read_mat(m, 3, 0), 1);
  EXPECT_EQ(read_mat(m, 1, 3), 0);
  EXPECT_EQ(capture([&] { affiche_matrice_adj(m, 4); }).out, "0111\n1010\n1100\n1000\n");
  EXPECT_EQ(capture([&] { affiche_clauses_liste(clauses); }).out, "1 2 \n1 3 \n1 4 \n2 3 \n");
  std::vector<int> deg = compte_degres(m, 4);
  EXPECT_EQ(deg, (std::vector<int>{3, 2, 2, 1}));
  EXPECT_EQ(pluspetit(m, deg, 4), (std::vector<int>{0, 1, 2, 3}));  // -rd 0: greatest first
  EXPECT_EQ(plusgrand(m, deg, 4), (std::vector<int>{3, 1, 2, 0}));  // -rd 2: smallest first

  // {1 2}, {3 4}, {4 5}: degrees 1, 1, 1, 2, 1; placed neighbours break ties
  // on degree before the lower number does.
  std::vector<liste> other = {{1, 2}, {3, 4}, {4, 5}};
  Matrix o = rempli_matrice_adj(other, 5);
  std::vector<int> od = compte_degres(o, 5);
  EXPECT_EQ(od, (std::vector<int>{1, 1, 1, 2, 1}));
  // Index 3 has the highest degree, 2, and goes first. The other four tie at 1, but 2 and 4 are
  // now next to a placed variable, so they precede 0 and 1.
  EXPECT_EQ(pluspetit(o, od, 5), (std::vector<int>{3, 2, 4, 0, 1}));
  // Here degree outranks placed neighbours: after 0, 1 and 2, index 3 already has a placed
  // neighbour, but its degree of 2 still puts it behind index 4.
  EXPECT_EQ(plusgrand(o, od, 5), (std::vector<int>{0, 1, 2, 4, 3}));
}


struct Built {
  vontra_test::Family set;
  std::string out;
};

// Reads a file into the fixture's run; the run keeps its manager.
Built build_file(vontra_test::SolverFixture& fx, const std::string& text, int rd = 1) {
  option_init();
  // Assigned after option_init(), so that the order requested by the caller is the one in force
  // during the read.
  reord_debut = rd;
  std::string path = write_temp("built.cnf", text);
  Built b;
  Zdd s;
  b.out = capture([&] { s = lectureCNF(fx.run, path); }).out;
  b.set = fx.read(s);
  return b;
}

TEST(LectureCNF, ClausesEnterTheDiagramAsWritten) {
  vontra_test::SolverFixture fx;
  // Nothing is simplified across clauses: the empty clause does not absorb the others, and the
  // tautology 1 -1 2 stays. Only the repeated literal in 1 1 2 disappears, since a clause is a set
  // here.
  Built b = build_file(fx, "p cnf 3 4\n1 -1 2 0\n1 1 2 0\n0\n-3 0\n");
  EXPECT_EQ(b.set, (vontra_test::Family{{1, -1, 2}, {1, 2}, {}, {-3}}));
  // The tautological clause's trace adds both literals of variable 1.
  EXPECT_NE(b.out.find("Changing value for index 0 to 1 [0,1] :  v1\nChanging value for index 0 to -1 [0,1] :  v1 "
                       "~v1\nChanging value for index 1 to 1 [2,3] :  v1 ~v1 v2\n"),
            std::string::npos)
      << b.out;
  EXPECT_NE(b.out.find("Construction of ZBDD...Zero :\n()\nPrinted Zero\n"), std::string::npos);
  EXPECT_EQ(b.out.substr(b.out.size() - 6), "Done.\n");
}

// Clauses are made node for node as change() makes them, in any order.
TEST(LectureCNF, ClausesMadeAsChangeMakesThem) {
  const std::vector<liste> clauses = {{1, 2, 3}, {3, -1, 2}, {-2, 2}, {5, -4, 1, 3}, {4}, {2, 1, -5, 3, -3}};
  for (const std::vector<int>& order : {std::vector<int>{}, {4, 3, 2, 1, 0}, {2, 0, 4, 1, 3}}) {
    // Ids from two separate managers are compared, which is meaningful only because both start
    // fresh with the same order and build the same clauses in the same sequence.
    std::vector<NodeId> by_change, made;
    std::uint64_t allocated_by_change;
    {
      vontra_test::SolverFixture fx(5, order);
      // Holds a handle on each finished clause, so that the recorded ids keep belonging to live
      // nodes while later clauses are built.
      std::vector<Zdd> kept;
      for (liste lits : clauses) {
        // Sorts by variable, positive literal first, so {2, 1, -5, 3, -3} becomes 1, 2, 3, -3, -5.
        // Sorting also puts equal literals side by side, as std::unique requires; a repeat left in
        // would be toggled back out by change().
        std::sort(lits.begin(), lits.end(),
                  [](int a, int b) { return std::abs(a) != std::abs(b) ? std::abs(a) < std::abs(b) : a > b; });
        lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
        Zdd c(fx.m(), fx.m().base());
        for (int l : lits) c = Zdd(fx.m(), fx.m().change(c.id(), vontra_test::diagram_var(l)));
        by_change.push_back(c.id());
        kept.push_back(std::move(c));
      }
      // Has to be read before this block ends, because the fixture and its statistics go with it.
      allocated_by_change = fx.m().stats().allocated;
    }
    vontra_test::SolverFixture fx(5, order);
    std::vector<Zdd> kept;
    // The literals are passed unsorted, so the builder has to arrive at the same nodes without
    // help from the caller.
    for (const liste& lits : clauses) {
      kept.push_back(zdd_fromclause_good(fx.run, lits));
      made.push_back(kept.back().id());
    }
    EXPECT_EQ(made, by_change) << "the same node ids";
    // Equal ids alone would not reveal extra intermediate nodes; the allocation count does.
    EXPECT_EQ(fx.m().stats().allocated, allocated_by_change);
  }
}

TEST(LectureCNF, ClausesFromArraysAndText) {
  vontra_test::SolverFixture fx(3);
  Zdd c;
  EXPECT_EQ(capture([&] { c = zdd_fromclause_good(fx.run, {3, -1, 3}); }).out, "");
  EXPECT_EQ(fx.read(c), (vontra_test::Family{{-1, 3}}));
  // One character per variable: p adds the positive literal, n the negative one, and o leaves the
  // variable out, so "pon" gives {1, -3}. This builder prints a trace, while the array version
  // above stays silent.
  std::string out = capture([&] { c = zdd_fromstring(fx.run, "pon"); }).out;
  EXPECT_EQ(fx.read(c), (vontra_test::Family{{1, -3}}));
  EXPECT_NE(out.find("Changing value for index 2 to -1 [4,5] :  v1 ~v3\n"), std::string::npos) << out;
}

TEST(LectureCNF, ManagerGroupsAndNames) {
  vontra_test::SolverFixture fx;
  build_file(fx, "cd 3\ncd 1\np cnf 3 1\n1 2 0\n");
  EXPECT_EQ(fx.m().zddVarCount(), 6u);
  EXPECT_EQ(fx.run.nomNoeudZ, (std::vector<std::string>{"+v1", "-v1", "+v2", "-v2", "+v3", "-v3"}));
  EXPECT_EQ(fx.run.nomvars, (std::vector<std::string>{"v1", "v2", "v3"}));
  // Indexed by variable minus one, with one entry more than there are variables. Variables 1 and
  // 3, named by "cd", hold 1; variable 2 holds 2.
  EXPECT_EQ(fx.run.tabvars, (std::vector<int>{1, 2, 1, 1}));
  int groups = 0;
  // Walks the root's children through their sibling links. Group k must cover diagram variables 2k
  // and 2k + 1, the two literals of one variable, as a fixed pair.
  for (ddk::Group* g = fx.m().groupRoot()->child; g; g = g->younger, groups++) {
    EXPECT_EQ(g->firstVar, 2u * groups);
    EXPECT_EQ(g->size, 2u);
    EXPECT_EQ(g->kind, ddk::GroupKind::Fixed);
  }
  // Without this count, an empty group list would pass the loop unnoticed.
  EXPECT_EQ(groups, 3);
}

TEST(LectureCNF, DegreeOrdersAreApplied) {
  const char* text = "p cnf 4 4\n1 2 0\n1 3 0\n1 4 0\n2 3 0\n";
  vontra_test::SolverFixture fx;
  Built b = build_file(fx, text, 2);
  EXPECT_NE(b.out.find("Order suggested by topological sort on clauses...Done.\nCUDD manager initialization..."),
            std::string::npos);
  // Positions 4, 2, 3, 1: each variable's pair on two adjacent levels.
  const unsigned expected_level[] = {6, 2, 4, 0};
  for (int v = 0; v < 4; v++) {
    EXPECT_EQ(fx.m().levelOf(2 * v), expected_level[v]);
    EXPECT_EQ(fx.m().levelOf(2 * v + 1), expected_level[v] + 1);
  }
  // The order moves variables between levels but must leave the clause set unchanged.
  EXPECT_EQ(b.set, (vontra_test::Family{{1, 2}, {1, 3}, {1, 4}, {2, 3}}));
}

}  // namespace
}  // namespace vontra
