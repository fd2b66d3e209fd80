// Runs the real vontra binary with filtering functions and checks its lines and status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "model.h"
#include "support.h"
#include "support/suite_paths.h"

namespace {

namespace fs = std::filesystem;
using vontra_test::Family;
using vontra_test::read_file;

using vontra_test::Outcome;

// Runs vontra on `text` written as `name` in the test's directory.
Outcome vontra_on(const std::string& name, const std::string& text, const std::string& args) {
  const std::string path = vontra_test::write_temp(name, text);
  return vontra_test::vontra(fs::path(path).parent_path(), name + " " + args);
}

// The clauses of a DIMACS text (comments and the header skipped).
Family clauses_of(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  Family f;
  vontra_test::Clause c;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == 'c' || line[0] == 'p') continue;
    std::istringstream words(line);
    for (int lit; words >> lit;) {
      if (lit == 0) {
        f.insert(c);
        c.clear();
      } else {
        c.insert(lit);
      }
    }
  }
  return f;
}

// Each text in order in out.
void expect_in_order(const std::string& out, const std::vector<std::string>& texts, const std::string& what) {
  std::size_t at = 0;
  for (const std::string& t : texts) {
    std::size_t k = out.find(t, at);
    ASSERT_NE(k, std::string::npos) << what << ": missing or out of order: " << t << "\n" << out;
    at = k + t.size();
  }
}

const std::string kHeader =
    "  Time | N.Cut |  Nb. Cl.  | Nb.Litt. (Nb.Nod.) |  Var.Name | Nb.Cl+(Nodes+) / Nb.Cl-(Nodes-) | Added Cl. "
    "(Nodes)\n"
    "-------|-------|-----------|--------------------|-----------|---------------------------------|------------------"
    "\n";
const std::string kDeadHeader =
    "  Time | N.Cut |  Nb. Cl.  | Nb.Litt. (Nb.Nod.) | Dead-Clauses  |  Var.Name | Nb.Cl+(Nodes+) / Nb.Cl-(Nodes-) | "
    "Added Cl. (Nodes)\n"
    "-------|-------|-----------|--------------------|---------------|-----------|---------------------------------|"
    "------------------\n";

// {a,b},{-a,b},{a,-b},{-a,-b}: unsatisfiable. Heuristic 1 takes a first.
const char* kSquare = "p cnf 2 4\n1 2 0\n-1 2 0\n1 -2 0\n-1 -2 0\n";

TEST(FilteredResolution, RunsOfEachFilterAndStyle) {
  struct Case {
    std::string args;
    int status;
    std::vector<std::string> lines;
  };
  const std::string unknown = "The satifiability status of the formula is UNKNOWN.\n";
  const std::string unsat = "The formula is UNSATISFIABLE.\n";
  const Case cases[] = {
      {"-SFRes 1",
       20,
       {"SF-Resolution Enable. Filtering Function is Directional Resolution.\n", "cutting launch...\n", kDeadHeader,
        "h   0s |    1  |       4 C |       8 L ( 4 n) |        0 C (0n) |p v1 |       2C+ (2n) /       2C- (2n) |"
        "       2C (2n) a\n",
        "\nEND.\n", "Number of clauses in resolvent: 1 in 0 nodes.\nThere is 0 dead clauses in 0 nodes.\n", unsat}},
      // Filter 2 kills the units that b's step needs: nothing lives, and that decides nothing.
      {"-SFRes 2 -print",
       0,
       {"Filtering Function is Max Function.\n", kDeadHeader,
        "h   0s |    2  |       0 C |       0 L ( 0 n) |        2 C (2n) |p v2 |",
        "Clauses in resolvant:\nDead Clauses:\n", " v2\n ~v2\n",
        "Number of clauses in resolvent: 0 in 0 nodes.\nThere is 2 dead clauses in 2 nodes.\n", unknown}},
      {"-SFRes 3 -sfdepth 1", 0, {"Filtering Function is Bounded Size.\n", "There is 2 dead clauses", unknown}},
      // The empty clause dies, and the dead set decides.
      {"-SFRes 3 -sfdepth 3 -print",
       20,
       {"Clauses in resolvant:\nDead Clauses:\n()\n",
        "Number of clauses in resolvent: 0 in 0 nodes.\n"
        "There is 1 dead clauses in 0 nodes.\n",
        unsat}},
      {"-SFRes 4", 20, {"Filtering Function is Horn Clauses.\n", "There is 0 dead clauses", unsat}},
      {"-SFRes 1 -filter 2",
       20,
       {"Filtering Function is Directional Resolution.\n", kHeader,
        "h   0s |    1  |       4 C |       8 L ( 4 n) | p v1 |       2C+ (2n) /       2C- (2n) |       2C (2n) a\n",
        "Number of clauses in resolvent: 1 in 0 nodes.\nNumber of nodes:", unsat}},
      {"-SFRes 2 -filter 2 -print", 0, {kHeader, "Clauses in resolvant:\n v2\n ~v2\nNumber of clauses", unknown}},
  };
  for (const Case& c : cases) {
    Outcome r = vontra_on("square.cnf", kSquare, c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.err, "") << c.args;
    expect_in_order(r.out, c.lines, c.args);
    if (c.args.find("-filter 2") != std::string::npos) {
      EXPECT_EQ(r.out.find("Dead"), std::string::npos) << c.args;
      EXPECT_EQ(r.out.find("dead clauses in"), std::string::npos) << c.args;
    }
  }
}

TEST(FilteredResolution, RefusedValues) {
  struct Case {
    std::string args, err;
  };
  const Case cases[] = {
      {"-SFRes 5", "The filtering function of -SFRes must be 0 (none) or 1 to 4, not 5.\n"},
      {"-SFRes -1", "The filtering function of -SFRes must be 0 (none) or 1 to 4, not -1.\n"},
      {"-minSFRes 7", "The filtering function of -minSFRes must be 0 (none) or 1 to 4, not 7.\n"},
      // Two variables: the bound is below 4.
      {"-SFRes 3", "The bound of -sfdepth must be from 1 to 3 (below twice the number of variables), not 5.\n"},
      {"-SFRes 3 -sfdepth 4",
       "The bound of -sfdepth must be from 1 to 3 (below twice the number of variables), not 4.\n"},
      {"-minSFRes 3 -sfdepth 0",
       "The bound of -sfdepth must be from 1 to 3 (below twice the number of variables), not 0.\n"},
      // Without dead clauses filters 3 and 4 have no bucket; the run stops at its first step.
      {"-SFRes 3 -sfdepth 2 -filter 2", "FILTER BUCKET FUNCTION NOT DEFINED.\n"},
      {"-SFRes 4 -filter 2", "FILTER BUCKET FUNCTION NOT DEFINED.\n"},
  };
  for (const Case& c : cases) {
    Outcome r = vontra_on("square.cnf", kSquare, c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
    EXPECT_EQ(r.out.find("The formula"), std::string::npos) << c.args;
  }
  Outcome r = vontra_on("square.cnf", kSquare, "-SFRes 4 -filter 2");
  expect_in_order(r.out, {"Filtering Function is Horn Clauses.\n", kHeader, "h   0s |    1  |       4 C |"},
                  "filter 4");
  // The depth bound holds for filter 3 only.
  EXPECT_EQ(vontra_on("square.cnf", kSquare, "-SFRes 1 -sfdepth 0").status, 20);
}

// "cd 1": only v1 is eliminated; its two clauses die under filter 1, {2,3,4}
// falls to {2,3}. The final trace holds the living, the dead or both sets.
TEST(FilteredResolution, OnlyPrintChoosesTheFinalTrace) {
  const char* text = "cd 1\np cnf 4 3\n1 2 0\n-1 3 0\n2 3 4 0\n";
  const Family living = {{2, 3}}, dead = {{1, 2}, {-1, 3}};
  Family both = living;
  both.insert(dead.begin(), dead.end());
  const std::pair<int, Family> cases[] = {{1, living}, {2, dead}, {3, both}, {0, both}};
  for (const auto& [only, expected] : cases) {
    Outcome r = vontra_on("cd.cnf", text, "-SFRes 1 -stepReport 100 -onlyPrint " + std::to_string(only));
    EXPECT_EQ(r.status, 0);
    expect_in_order(r.out, {"There is 2 dead clauses in 4 nodes.\n", "UNKNOWN"}, "onlyPrint");
    std::string trace = vontra_test::temp_path("cd.cnf.out-0.cnf");
    EXPECT_EQ(clauses_of(read_file(trace)), expected) << only;
    std::remove(trace.c_str());
  }
}

// Trace reports in the loop show the living set joined with the dead one.
TEST(FilteredResolution, LoopTracesHoldTheDeadClauses) {
  Outcome r = vontra_on("square.cnf", kSquare, "-SFRes 2 -stepReport 1");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(clauses_of(read_file(vontra_test::temp_path("square.cnf.out-0.cnf"))), (Family{{2}, {-2}}));
}

// -minSFRes eliminates what "cd" left for later with the filter (so the
// second table has the dead column); without "cd" there is nothing left.
TEST(FilteredResolution, SecondPass) {
  Outcome r = vontra_on("cd.cnf", "cd 2\np cnf 3 2\n1 2 0\n-2 3 0\n", "-minSFRes 1 -print");
  EXPECT_EQ(r.status, 10);
  expect_in_order(r.out,
                  {kHeader, "| dp     v2 |", "\nhLaunching on the remaining variables.\n#TIME-AND-RESOLVESIVE: ",
                   " 1\n", kDeadHeader, "|        0 C (0n) |p v1 |", "|        1 C (2n) |p v3 |",
                   "Dead Clauses:\n v1 v3\n", "There is 1 dead clauses in 2 nodes.\n", "The formula is SATISFIABLE.\n"},
                  "with cd");
  EXPECT_EQ(r.out.find("No remaining"), std::string::npos);

  r = vontra_on("u.cnf", kSquare, "-minSFRes 2");
  EXPECT_EQ(r.status, 20);
  expect_in_order(r.out,
                  {kHeader, "\nhAll variables were eliminated. No remaining!.\n\nEND.\n",
                   "There is 0 dead clauses in 0 nodes.\n", "The formula is UNSATISFIABLE.\n"},
                  "without cd");
  EXPECT_EQ(r.out.find("Launching"), std::string::npos);
  EXPECT_EQ(r.out.find("SF-Resolution Enable"), std::string::npos);
}

}  // namespace
