// Quantified formulas: the prefix reader, universal reduction, the removal of
// a universal block, the tautology filter, the groups, and whole runs checked
// against a naive evaluator.
#include "solver/qbf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <sstream>

#include "model.h"
#include "solver/driver.h"
#include "solver/global.h"
#include "solver/lecture.h"
#include "solver/tautologies.h"
#include "support.h"

namespace vontra {
namespace {

using vontra_test::capture;
using vontra_test::Clause;
using vontra_test::Family;
using vontra_test::SolverFixture;

// Tests here set solver switches directly, as with special_qbf, or through command lines. Running
// option_init on both sides of a test keeps one test's settings from reaching the next, and also
// from reaching tests outside this fixture that run later in the same process.
class Qbf : public testing::Test {
 protected:
  void SetUp() override { option_init(); }
  void TearDown() override { option_init(); }
};

// A prefix block in file numbers: 'a', 'e' or 'r' and its variables.
struct Block {
  char q;
  std::vector<int> vars;
};

// Truth of the closed formula: blocks outermost first, variables from 1.
bool naive_value(const std::vector<Block>& prefix, const Family& f, int nbv) {
  // The prefix is flattened into one list of quantifier and variable, outermost first, so that
  // eval(k) decides the k-th variable and a call with k past the end meets a full assignment. The
  // cost is two to the number of quantified variables, so callers keep the formulas small.
  std::vector<std::pair<char, int>> order;
  for (const Block& b : prefix)
    for (int v : b.vars) order.push_back({b.q, v});
  // Indexed by variable number, with slot 0 unused. A variable missing from the prefix would keep
  // the value 0, that is false, which is why the formula has to be closed.
  std::vector<int> value(nbv + 1, 0);
  std::function<bool(std::size_t)> eval = [&](std::size_t k) -> bool {
    if (k == order.size()) {
      for (const Clause& c : f) {
        bool sat = false;
        // A positive literal needs the value 1 and a negative one the value 0. With variable 3 at
        // 0, the literal -3 holds and 3 does not. An empty clause leaves sat false and makes the
        // formula false, while an empty clause set is true.
        for (int l : c) sat = sat || (value[std::abs(l)] == (l > 0 ? 1 : 0));
        if (!sat) return false;
      }
      return true;
    }
    bool r0, r1;
    value[order[k].second] = 0;
    r0 = eval(k + 1);
    value[order[k].second] = 1;
    r1 = eval(k + 1);
    // Only 'a' asks for both branches; another letter counts as existential, so the callers pass
    // just 'a' and 'e'. Values left over from the first branch do no harm, since deeper variables
    // are assigned again before a clause is looked at.
    return order[k].first == 'a' ? r0 && r1 : r0 || r1;
  };
  return eval(0);
}

// Writes the header, one line per block and one per clause, each closed by 0. The clause count
// comes from the vector, so duplicate clauses are both written and counted. nbv must be at least
// the largest variable used, because the reader refuses quantified variables outside 1..nbv.
std::string qdimacs(const std::vector<Block>& prefix, const std::vector<std::vector<int>>& clauses, int nbv) {
  std::ostringstream o;
  o << "p cnf " << nbv << " " << clauses.size() << "\n";
  for (const Block& b : prefix) {
    o << b.q;
    for (int v : b.vars) o << " " << v;
    o << " 0\n";
  }
  for (const auto& c : clauses) {
    for (int l : c) o << l << " ";
    o << "0\n";
  }
  return o.str();
}

using vontra_test::Outcome;
using vontra_test::run_vontra;

// KBKF(t): false for every t.
std::string kbkf(int t) {
  // d0 = 1, d_i = 2i, e_i = 2i+1, x_i = 2t+1+i, f_i = 3t+1+i.
  auto d = [](int i) { return i == 0 ? 1 : 2 * i; };
  auto e = [](int i) { return 2 * i + 1; };
  // The four ranges follow each other without a gap or overlap. For t = 2, d0 is 1, d1 e1 d2 e2
  // are 2 to 5, x1 x2 are 6 and 7, and f1 f2 are 8 and 9, which gives the 4t+1 variables named in
  // the header.
  auto x = [t](int i) { return 2 * t + 1 + i; };
  auto f = [t](int i) { return 3 * t + 1 + i; };
  std::vector<Block> prefix = {{'e', {d(0), d(1), e(1)}}, {'a', {x(1)}}};
  for (int i = 2; i <= t; i++) {
    prefix.push_back({'e', {d(i), e(i)}});
    prefix.push_back({'a', {x(i)}});
  }
  // All f variables share the innermost existential block, so they may depend on every x.
  Block last{'e', {}};
  for (int i = 1; i <= t; i++) last.vars.push_back(f(i));
  prefix.push_back(last);
  std::vector<std::vector<int>> cl = {{-d(0)}, {d(0), -d(1), -e(1)}};
  // Stops at t - 1 because the clauses of stage i mention d and e of stage i + 1. The last stage
  // has no successor; its two clauses a and b carry the negated f variables instead.
  for (int i = 1; i < t; i++) {
    cl.push_back({d(i), x(i), -d(i + 1), -e(i + 1)});
    cl.push_back({e(i), -x(i), -d(i + 1), -e(i + 1)});
  }
  std::vector<int> a = {d(t), x(t)}, b = {e(t), -x(t)};
  for (int i = 1; i <= t; i++) {
    a.push_back(-f(i));
    b.push_back(-f(i));
  }
  cl.push_back(a);
  cl.push_back(b);
  // Whatever value x_i takes, one clause of the pair demands f_i. All f are thus forced true, and
  // the -f literals in a and b cannot satisfy those clauses.
  for (int i = 1; i <= t; i++) {
    cl.push_back({x(i), f(i)});
    cl.push_back({-x(i), f(i)});
  }
  return qdimacs(prefix, cl, 4 * t + 1);
}

// ---- The prefix reader ---------------------------------------------------

TEST_F(Qbf, PrefixRenumbersInPrefixOrder) {
  // The reader is called directly here, without a command line holding -QBF, so the test turns the
  // switch on itself before reading.
  special_qbf = 1;
  SolverFixture fx;
  // The closing 0 of the 'a' block stands on the next line, which checks that a block may run over
  // a line break. Variable 4 is in no block and stays free.
  std::string path = vontra_test::write_temp("q.cnf", "p cnf 4 2\ne 3 1 0\na 2\n 0\n1 -2 0\n-3 4 0\n");
  int nbv = 0, nbc = 0;
  std::vector<liste> clauses;
  std::string out = capture([&] { clauses = lit_cnf_liste(fx.run, path, &nbv, &nbc); }).out;
  EXPECT_NE(out.find("(CNF : 4 var. 2 clauses)...Attempts to read a QBF file...\n"
                     "Ok (Using internal permutation for zdd ordering.)\nDone.\n"),
            std::string::npos)
      << out;
  // Indexed by file variable, giving the internal number. The prefix names 3, 1, 2 in that order,
  // so 3 becomes 1, 1 becomes 2 and 2 becomes 3; the free variable 4 comes after them and keeps
  // its number.
  EXPECT_EQ(fx.run.qbfpermut, (std::vector<int>{0, 2, 3, 1, 4}));
  // From here on the index is the internal number: 1 marks a universal variable, 2 an existential
  // one and 0 a free one.
  EXPECT_EQ(fx.run.qbfvartype, (std::vector<int>{0, 2, 2, 1, 0}));
  // The outermost block has level 0 and so has the free variable 4, so a level of 0 alone does not
  // tell the two apart; the type does.
  EXPECT_EQ(fx.run.qbfvarlevel, (std::vector<int>{0, 0, 0, 1, 0}));
  ASSERT_EQ(fx.run.qbfliste.size(), 2u);  // innermost first
  EXPECT_EQ(fx.run.qbfliste[0].quant, 1);
  EXPECT_EQ(fx.run.qbfliste[0].val, (liste{3}));
  EXPECT_EQ(fx.run.qbfliste[1].quant, 2);
  EXPECT_EQ(fx.run.qbfliste[1].val, (liste{1, 2}));
  // The clauses come back in internal numbers with their signs kept: file clause 1 -2 turns into 2
  // -3, and -3 4 into -1 4.
  EXPECT_EQ(clauses, (std::vector<liste>{{2, -3}, {-1, 4}}));
  EXPECT_EQ(capture([&] { qbf_start_stats(fx.run); }).out, "QBF stats~: A(1) E(2) \n");
}

TEST_F(Qbf, MalformedPrefixNamesFileAndLine) {
  struct Case {
    std::string text, message;  // message empty: read
    // The default suits the refusals; entries that are read state their status. An empty message
    // does not imply success: the 'r' case is read without an error text and still ends with
    // status 1.
    int status = 1;
  };
  const Case cases[] = {
      {"p cnf 2 1\ne 1 1 0\n1 2 0\n", "line 2: variable 1 is quantified twice"},
      {"p cnf 2 1\ne 1 0\na 2 1 0\n1 2 0\n", "line 3: variable 1 is quantified twice"},
      {"p cnf 2 1\ne -1 0\n1 2 0\n", "line 2: quantified variable -1 outside 1..2"},
      {"p cnf 2 1\na 3 0\n1 2 0\n", "line 2: quantified variable 3 outside 1..2"},
      {"p cnf 2 1\ne 1 x 0\n1 2 0\n", "line 2: 'x' is not an integer"},
      {"p cnf 2 1\ne 1\n2", "line 2: end of file inside the quantifier line"},
      {"cd 1\np cnf 2 1\na 1 0\n1 2 0\n", "line 1: \"cd\" and \"cb\" lines cannot be used with -QBF"},
      {"c x\ncb 1 0\np cnf 2 1\na 1 0\n1 2 0\n", "line 2: \"cd\" and \"cb\" lines cannot be used with -QBF"},
      {"p cnf 2 1\ne 0\na 1 0\n1 2 0\n", "", 0},  // an empty block; 2 is free
      {"p cnf 2 1\nr 1 0\n1 2 0\n", "", 1},       // read; the run ends at the block
      {"p cnf 2 1\na 1 0 2 0\n1 2 0\n", "", 0},   // the rest of the line is passed over
      {"p cnf 2 1\n1 2 0\n", "", 0},              // no prefix: every variable free
  };
  for (const Case& c : cases) {
    std::string path = vontra_test::write_temp("q.cnf", c.text);
    Outcome o = run_vontra({"-QBF", path});
    EXPECT_EQ(o.status, c.status) << c.text << o.err;
    if (c.message.empty()) {
      EXPECT_EQ(o.err, "") << c.text;
      EXPECT_NE(o.out.find("Ok (Using internal permutation for zdd ordering.)\n"), std::string::npos) << c.text;
    } else {
      EXPECT_EQ(o.err, "Error in " + path + ", " + c.message + ".\n") << c.text;
      // A refused file must end the run before any verdict line is printed.
      EXPECT_EQ(o.out.find("The formula"), std::string::npos) << c.text;
    }
  }
}

// ---- The operations, against naive models ---------------------------------

// Naive universal reduction: trailing universal literals (in diagram order)
// leave each clause, then the subsumed clauses go.
Family naive_reduction(const Family& f, const std::vector<int>& type) {
  Family r;
  for (Clause c : f) {
    // The literals are copied out because the clause's own order need not be the diagram order,
    // and only the diagram order tells which literal is last. With 3 universal and 1 existential,
    // {1,-3} loses -3 and then stops at 1.
    std::vector<int> lits(c.begin(), c.end());
    std::sort(lits.begin(), lits.end(),
              [](int a, int b) { return vontra_test::diagram_var(a) < vontra_test::diagram_var(b); });
    while (!lits.empty() && type[std::abs(lits.back())] == 1) lits.pop_back();
    r.insert(Clause(lits.begin(), lits.end()));
  }
  // Shortening can make one clause a subset of another, or two clauses equal. The set merges the
  // equal ones and minimal drops the supersets.
  return vontra_test::minimal(r);
}

TEST_F(Qbf, UniversalReductionKeepsTheSetSubsumptionFree) {
  SolverFixture fx(4);
  // e 1 2, a 3, e 4: in {1,3} the universal 3 is last; {1} then subsumes {1,2}.
  fx.run.qbfvartype = {0, 2, 2, 1, 2};
  Zdd s = fx.build({{1, 2}, {1, 3}, {4}});
  Family r;
  std::string out = capture([&] { r = fx.take(LastForAllDelete(fx.run, s.id())); }).out;
  EXPECT_EQ(r, (Family{{1}, {4}}));
  EXPECT_EQ(out, "#");
  // A clause of universal literals only becomes the empty clause.
  Zdd u = fx.build({{3}, {1, 2}});
  // {3} loses its only literal, and the empty clause then subsumes {1,2}, so a set holding just
  // the empty clause is left.
  capture([&] { EXPECT_EQ(fx.take(LastForAllDelete(fx.run, u.id())), (Family{{}})); });
  // An existential last literal protects the universal ones above it.
  Zdd k = fx.build({{3, 4}, {-3, -4}});
  EXPECT_EQ(fx.take(LastForAllDelete(fx.run, k.id())), (Family{{3, 4}, {-3, -4}}));
}

TEST_F(Qbf, ReductionAndBlockRemovalMatchNaiveModels) {
  // The seed is fixed, so a failing round can be found again by its number.
  std::mt19937 rng(19);
  for (int round = 0; round < 300; round++) {
    int n = 1 + static_cast<int>(rng() % 7);
    SolverFixture fx(n);
    std::vector<int> type(n + 1, 0);
    for (int v = 1; v <= n; v++) type[v] = 1 + static_cast<int>(rng() % 2);
    fx.run.qbfvartype = type;
    // The reduction is tested on subsumption-free input, the state it is expected to preserve.
    Family f = vontra_test::minimal(vontra_test::random_family(rng, n, 8, 4));
    Zdd s = fx.build(f);
    Family got;
    capture([&] { got = fx.take(LastForAllDelete(fx.run, s.id())); });
    EXPECT_EQ(got, naive_reduction(f, type)) << "round " << round;

    // Removing a random set of variables.
    liste block;
    // Each variable joins the block with a chance of one in three, wherever it stands in the
    // order. The block may be empty, and the removal must then give back the set as it was.
    for (int v = 1; v <= n; v++)
      if (rng() % 3 == 0) block.push_back(v);
    Family stripped;
    for (const Clause& c : f) {
      Clause d;
      for (int l : c)
        if (std::find(block.begin(), block.end(), std::abs(l)) == block.end()) d.insert(l);
      stripped.insert(d);
    }
    // The block lists variables, not literals, so both signs leave the clauses. Removing variable
    // 2 from {1,-2,3} and {2,3} gives {1,3} and {3}, of which only {3} survives subsumption.
    Zdd u = zbdd_asListe(fx.run, block);
    EXPECT_EQ(fx.take(forallSimplify(fx.m(), u.id(), s.id())), vontra_test::minimal(stripped)) << "round " << round;
  }
}

TEST_F(Qbf, TautologiesAreTheClausesWithBothLiterals) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; round++) {
    int n = 1 + static_cast<int>(rng() % 6);
    SolverFixture fx(n);
    Family f;
    int k = static_cast<int>(rng() % 8);
    for (int i = 0; i < k; i++) {
      Clause c;
      // Up to four draws with repetition: the same variable can come with both signs, which makes
      // the tautologies, and no draw at all gives the empty clause.
      for (int j = static_cast<int>(rng() % 5); j > 0; j--) {
        int v = 1 + static_cast<int>(rng() % n);
        c.insert(rng() % 2 ? v : -v);
      }
      f.insert(c);
    }
    // The family is not made minimal first, so a tautology that another clause subsumes still
    // belongs to the expected result.
    Family want;
    for (const Clause& c : f)
      if (vontra_test::tautology(c)) want.insert(c);
    Zdd s = fx.build(f);
    EXPECT_EQ(fx.take(tautologies(fx.m(), s.id())), want) << "round " << round;
  }
}

TEST_F(Qbf, GroupsKeepThePrefixOrderThroughReorderings) {
  SolverFixture fx(5);
  fx.run.qbfliste = {{2, {4, 5}}, {1, {3}}, {2, {1, 2}}};
  // The groups must be in place before the reorderings, since they are what holds the variables
  // back. The block list runs innermost first, as the prefix reader leaves it.
  init_groups_qbf(fx.run);
  Zdd s = fx.build({{1, -3, 5}, {2, 4}, {-1, -2, 3, -4}, {-5, 1}, {3, -4, 5}, {-2, -5}});
  const std::string before = capture([&] { fx.m().printGroups(stdout); }).out;
  for (ddk::ReorderMethod method : {ddk::ReorderMethod::Sift, ddk::ReorderMethod::Random,
                                    ddk::ReorderMethod::SiftConverge, ddk::ReorderMethod::RandomPivot})
    capture([&] { EXPECT_EQ(fx.m().reorder(method, 0), 1); });
  // Each formula variable owns two diagram variables, the positive literal of v at 2v-2 and the
  // negative one at 2v-1, hence ten for five variables. After all four methods each must still be
  // at its starting level.
  for (unsigned v = 0; v < 10; v++) EXPECT_EQ(fx.m().levelOf(v), v);
  EXPECT_EQ(capture([&] { fx.m().printGroups(stdout); }).out, before);
  // The blocks over 0..3, 4..5 and 6..9 under one fixed group over all.
  EXPECT_NE(before.find("(0 (0 (0 (0 1 F) (2 3 F) 3 S)"), std::string::npos) << before;
  EXPECT_NE(before.find("(6 (6 7 F) (8 9 F) 9 S) 9 F) 9)"), std::string::npos) << before;
}

// ---- Whole runs
// --------------------------------------------------------------

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Processor seconds count for the whole test process: spaces, digits and "s " are
// shown as " Ns ".
std::string no_seconds(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    while (j < text.size() && text[j] == ' ') j++;
    size_t k = j;
    while (k < text.size() && is_digit(text[k])) k++;
    // At least one space, one digit and a following "s " are required. The padding is swallowed
    // with the number because its width changes with the digits: "   0s " and "  12s " both become
    // " Ns ". Otherwise one character is copied and the scan tries again from the next.
    if (j > i && k > j && text.compare(k, 2, "s ") == 0) {
      out += " Ns ";
      i = k + 2;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// The output without the compiler line and the closing figures, seconds masked.
std::string stable(const std::string& out) {
  // Every "Built with " up to its line's end goes.
  std::string r;
  size_t i = 0;
  for (size_t at; (at = out.find("Built with ", i)) != std::string::npos;) {
    const size_t eol = out.find('\n', at);
    if (eol == std::string::npos) break;
    r.append(out, i, at - i);
    i = eol + 1;
  }
  r.append(out, i, std::string::npos);
  // The last line goes when it starts with a digit.
  if (r.size() >= 3 && r.back() == '\n') {
    // The search starts before the final line break and so finds the one that opens the last line.
    // "a\n12 3\n" becomes "a\n"; an empty last line or one starting with another character stays.
    const size_t nl = r.rfind('\n', r.size() - 2);
    if (nl != std::string::npos && nl + 1 < r.size() - 1 && is_digit(r[nl + 1])) r.replace(nl, std::string::npos, "\n");
  }
  return no_seconds(r);
}

TEST_F(Qbf, SatisfiableExampleFullOutput) {
  std::string path = vontra_test::write_temp("q.cnf", "p cnf 2 2\na 1 0\ne 2 0\n1 2 0\n-1 -2 0\n");
  Outcome o = run_vontra({"-QBF", path});
  // Choosing 2 as the opposite of 1 satisfies both clauses. Eliminating v2 resolves them into a
  // clause with v1 and ~v1, which is dropped, so no clause remains and the run ends with status
  // 10.
  EXPECT_EQ(o.status, 10);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(stable(o.out), no_seconds("vontra 1.0: satisfiability by resolution on zero-suppressed "
                                      "decision diagrams\n"
                                      "Reading " +
                                      path +
                                      "...(CNF : 2 var. 2 clauses)...Attempts to read a QBF file...\n"
                                      "Ok (Using internal permutation for zdd ordering.)\n"
                                      "Done.\n"
                                      "CUDD manager initialization...Done.\n"
                                      "Construction of ZBDD...Zero :\n()\nPrinted Zero\n{}\n"
                                      "Changing value for index 0 to 1 [0,1] :  v1\n"
                                      "Changing value for index 1 to 1 [2,3] :  v1 v2\n"
                                      "{0 2}\n"
                                      "Zero :\n()\nPrinted Zero\n{}\n"
                                      "Changing value for index 0 to -1 [0,1] :  ~v1\n"
                                      "Changing value for index 1 to -1 [2,3] :  ~v1 ~v2\n"
                                      "{1 3}\n"
                                      "Done.\n"
                                      "QBF stats~: E(1) A(1) \n"
                                      "2 Clauses, number of nodes : (manager = 4), (clauses = 4).\n"
                                      "Tautologies : 0...Subsumed clauses... 0 deleted clauses... "
                                      "Reordering...Done.\n"
                                      "2 Clauses, number of nodes: (manager = 4), (clauses = 4).\n"
                                      "cutting launch...\n"
                                      "QBF-Solving.\n"
                                      "Next step: ExistentialQuantifier (1 vars).\n"
                                      " Deleting Variables:\n"
                                      "(0 (0 (0 (0 1 F) 1 S) (2 (2 3 F) 3 S) 3 F) 3)\n"
                                      "  Time | N.Cut |  Nb. Cl.  | Nb.Litt. (Nb.Nod.) |  Var.Name | "
                                      "Nb.Cl+(Nodes+) / Nb.Cl-(Nodes-) | Added Cl. (Nodes)\n"
                                      "-------|-------|-----------|--------------------|-----------|-"
                                      "--------------------------------|------------------\n"
                                      "h   0s |    1  |       2 C |       4 L ( 4 n) | dp     v2 |   "
                                      "    1C+ (1n) /       1C- (1n) |       0C (0n) a\n"
                                      "[QBF:0->0]hNext step: UniversalQuantifier (1 vars).\n"
                                      " Call to function Forall_simplify...\n"
                                      "FORALL:    0s   |       0 C |       0 L ( 0 n) ->    0s  |    "
                                      "   0 C |       0 L ( 0 n)\n"
                                      "\n"
                                      "\n"
                                      "END.\n"
                                      "Number of clauses in resolvent: 0 in 0 nodes.\n"
                                      "Number of nodes: (manager = 0), (clauses = 0).\n"
                                      "The formula is SATISFIABLE.\n"
                                      "SAT NbC NbV MaxNbClauses MaxNbNoeuds PeakNodes PeakLiveNodes "
                                      "Time TimeInit TimePrep TimeGC TimeReord\n"));
}

TEST_F(Qbf, RunsAndRefusals) {
  struct Case {
    std::string text;
    std::vector<std::string> extra;
    int status;
    std::vector<std::string> pieces;  // in this order in the output (standard
                                      // error for status 1 refusals)
  };
  const Case cases[] = {
      // The universal x is last in {x} before y's block: "#" and the empty
      // clause.
      {"p cnf 2 2\na 1 0\ne 2 0\n1 0\n2 0\n",
       {},
       20,
       {"QBF stats~: E(1) A(1) \n", "Next step: ExistentialQuantifier (1 vars).\n Deleting Variables:\n", "#",
        "The formula is UNSATISFIABLE.\n"}},
      // Universal innermost: the block removal makes the empty clause.
      {"p cnf 2 2\ne 2 0\na 1 0\n1 0\n2 0\n",
       {},
       20,
       {"Next step: UniversalQuantifier (1 vars).\n Call to function "
        "Forall_simplify...\n",
        "FORALL:    0s   |       2 C |       2 L ( 2 n) ->    0s  |       1 C "
        "|       0 L ( 0 n)\n",
        "The formula is UNSATISFIABLE.\n"}},
      // A tautology leaves before a universal reduction can shorten it.
      {"p cnf 1 1\na 1 0\n1 -1 0\n", {}, 10, {"Tautologies : 1...", "The formula is SATISFIABLE.\n"}},
      // The inner blocks run, then the random one ends the run.
      {"p cnf 3 2\nr 1 0\na 2 0\ne 3 0\n1 2 3 0\n-3 2 0\n",
       {},
       1,
       {"QBF stats~: E(1) A(1) R(1) \n", "ExistentialQuantifier (1 vars)", "UniversalQuantifier (1 vars)",
        "Next step: RandomQuantifier (1 vars).\n Not implemented!\n"}},
      // A free variable is never eliminated.
      {"p cnf 2 1\na 1 0\n1 2 0\n", {}, 0, {"The satifiability status of the formula is UNKNOWN.\n"}},
      {"p cnf 2 1\na 1 0\n1 2 0\n", {"-rd", "0"}, 1, {"-rd 0 cannot be combined with it.\n"}},
      {"p cnf 2 1\na 1 0\n1 2 0\n", {"-rd", "2"}, 1, {"-rd 2 cannot be combined with it.\n"}},
      {"p cnf 2 1\na 1 0\n1 2 0\n", {"-hole"}, 1, {"The switch -QBF cannot be combined with -hole.\n"}},
  };
  for (const Case& c : cases) {
    std::string path = vontra_test::write_temp("q.cnf", c.text);
    std::vector<std::string> args = c.extra;
    args.push_back("-QBF");
    args.push_back(path);
    Outcome o = run_vontra(args);
    EXPECT_EQ(o.status, c.status) << c.text << o.out << o.err;
    // Status 1 with a single piece marks a refusal, looked up in standard error. The
    // random-quantifier case also has status 1 but lists several pieces, so it is searched in
    // standard output; a refusal entry must therefore keep to one piece.
    const std::string where = no_seconds(c.status == 1 && c.pieces.size() == 1 ? o.err : o.out);
    std::size_t at = 0;
    for (const std::string& piece : c.pieces) {
      const std::string p = no_seconds(piece);
      std::size_t f = where.find(p, at);
      EXPECT_NE(f, std::string::npos) << c.text << "missing: " << p << "\n" << where;
      // Searching goes on behind the piece just found, which enforces the order. A missing piece
      // leaves the position alone, so the later ones are still checked.
      if (f != std::string::npos) at = f + p.size();
    }
  }
}

TEST_F(Qbf, ForcedReorderingsLeaveTheBlocksInPlace) {
  std::string path = vontra_test::write_temp("kbkf.cnf", kbkf(8));
  Outcome o = run_vontra({"-lessreord", "1", "-QBF", path});
  EXPECT_EQ(o.status, 20) << o.out;
  // Without a reordering in the run, equal group trees would prove nothing.
  EXPECT_NE(o.out.find("ZDD reordering with"), std::string::npos) << o.out;
  // Every loop call prints the group tree: the same every time.
  // Lines starting "(0 (0 ", each taken with the line breaks around it.
  std::vector<std::string> trees;
  for (size_t at = 0; (at = o.out.find("\n(0 (0 ", at)) != std::string::npos;) {
    const size_t eol = o.out.find('\n', at + 1);
    if (eol == std::string::npos) break;
    trees.push_back(o.out.substr(at + 1, eol - at - 1));
    at = eol + 1;
  }
  // Also guards the call of front() below, which needs a non-empty list.
  ASSERT_GT(trees.size(), 8u);
  for (const std::string& t : trees) EXPECT_EQ(t, trees.front());
}

TEST_F(Qbf, RandomClosedFormulasAgreeWithTheNaiveEvaluator) {
  std::mt19937 rng(2026);
  for (int round = 0; round < 150; round++) {
    int nbv = 2 + static_cast<int>(rng() % 9);
    // Never more blocks than variables: for nbv = 2 the remainder is 0 and there are 2 blocks, for
    // nbv = 10 there are 2 to 5.
    int nblocks = 2 + static_cast<int>(rng() % std::min(4, nbv - 1));
    std::vector<int> vars(nbv);
    for (int i = 0; i < nbv; i++) vars[i] = i + 1;
    std::shuffle(vars.begin(), vars.end(), rng);
    // Cut points: every block non-empty; quantifiers alternate from a random
    // one.
    std::vector<int> cuts;
    for (int i = 1; i < nbv; i++) cuts.push_back(i);
    std::shuffle(cuts.begin(), cuts.end(), rng);
    // Keeps nblocks - 1 distinct inner cuts; 0 and nbv then close the ends. For five variables and
    // three blocks, cuts 0 2 3 5 give blocks of 2, 1 and 2 variables.
    cuts.resize(nblocks - 1);
    cuts.push_back(0);
    cuts.push_back(nbv);
    std::sort(cuts.begin(), cuts.end());
    std::vector<Block> prefix;
    char q = rng() % 2 ? 'a' : 'e';
    for (int b = 0; b < nblocks; b++, q = q == 'a' ? 'e' : 'a')
      prefix.push_back({q, std::vector<int>(vars.begin() + cuts[b], vars.begin() + cuts[b + 1])});
    std::vector<std::vector<int>> clauses;
    Family f;
    int nbc = 1 + static_cast<int>(rng() % (2 * nbv + 2));
    for (int i = 0; i < nbc; i++) {
      std::vector<int> c;
      for (int k = 1 + static_cast<int>(rng() % 4); k > 0; k--) {
        int v = 1 + static_cast<int>(rng() % nbv);
        c.push_back(rng() % 2 ? v : -v);
      }
      // The text keeps repeated literals and duplicate clauses, so the solver has to cope with
      // them, while the family merges them. The truth value is the same either way.
      clauses.push_back(c);
      f.insert(Clause(c.begin(), c.end()));
    }
    std::string text = qdimacs(prefix, clauses, nbv);
    std::string path = vontra_test::write_temp("r.cnf", text);
    Outcome o = run_vontra({"-QBF", path});
    // Every variable is quantified, so the run must reach a verdict, 10 for true or 20 for false;
    // the UNKNOWN status 0 would fail here.
    int want = naive_value(prefix, f, nbv) ? 10 : 20;
    EXPECT_EQ(o.status, want) << text;
  }
}

TEST_F(Qbf, KbkfIsFalse) {
  for (int t = 1; t <= 3; t++) {
    std::string text = kbkf(t);
    // The naive evaluator on the same text.
    std::istringstream in(text);
    std::string line;
    // Skips the "p cnf" header, which would otherwise be taken for a clause line.
    std::getline(in, line);
    std::vector<Block> prefix;
    Family f;
    while (std::getline(in, line)) {
      std::istringstream w(line);
      std::vector<int> ints;
      char c = line[0];
      // Reads the quantifier letter away so that the numbers can follow. Clause lines start with a
      // digit or a minus sign and are left untouched.
      if (c == 'a' || c == 'e') w >> c;
      int x;
      while (w >> x && x != 0) ints.push_back(x);
      if (c == 'a' || c == 'e')
        prefix.push_back({c, ints});
      else
        f.insert(Clause(ints.begin(), ints.end()));
    }
    EXPECT_FALSE(naive_value(prefix, f, 4 * t + 1)) << t;
    Outcome o = run_vontra({"-QBF", vontra_test::write_temp("k.cnf", text)});
    EXPECT_EQ(o.status, 20) << t;
  }
}

}  // namespace
}  // namespace vontra
