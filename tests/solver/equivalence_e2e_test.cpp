// vontra -essai on random files, checked against the truth table: every
// chain it reports is an exclusive or that holds in every model, and the
// graph file is a well-formed forest whose paths give the printed counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using vontra_test::Clause;
using vontra_test::Family;

// The forest of an "equivalence.dot" file; `problem` names the first way in
// which the text is not a forest written parents first.
struct Forest {
  std::map<int, std::string> label;  // "+v3"
  std::map<int, int> parent;
  std::map<int, std::vector<int>> sons;
  std::string problem;
  std::vector<std::vector<int>> paths;  // root to leaf, as node numbers
};

Forest parse_forest(const std::string& text) {
  Forest f;
  std::istringstream in(text);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  if (lines.size() < 2 || lines.front() != "digraph equ{" || lines.back() != "}") {
    f.problem = "frame lines";
    return f;
  }
  const std::regex label_re(R"re(  (\d+) \[label="([+-]v\d+)"\];)re"), edge_re(R"re(  (\d+) -> (\d+);)re");
  for (std::size_t i = 1; i + 1 < lines.size() && f.problem.empty(); i++) {
    std::smatch m;
    if (std::regex_match(lines[i], m, label_re)) {
      const int n = std::stoi(m[1]);
      if (f.label.count(n)) f.problem = "node labelled twice: " + lines[i];
      f.label[n] = m[2];
    } else if (std::regex_match(lines[i], m, edge_re)) {
      const int a = std::stoi(m[1]), b = std::stoi(m[2]);
      if (!f.label.count(a)) f.problem = "edge from a node not yet labelled: " + lines[i];
      if (f.label.count(b)) f.problem = "edge to a node labelled before it: " + lines[i];
      if (f.parent.count(b)) f.problem = "node with two fathers: " + lines[i];
      f.parent[b] = a;
      f.sons[a].push_back(b);
    } else {
      f.problem = "unreadable line: " + lines[i];
    }
  }
  for (const auto& [son, father] : f.parent)
    if (!f.label.count(son) && f.problem.empty()) f.problem = "son never labelled: " + std::to_string(son);
  for (const auto& [n, name] : f.label) {
    if (name[0] == '-' && f.parent.count(n) && f.problem.empty()) f.problem = "negative inner node " + name;
    if (f.sons.count(n)) continue;
    std::vector<int> path{n};
    while (f.parent.count(path.back())) path.push_back(f.parent.at(path.back()));
    f.paths.emplace_back(path.rbegin(), path.rend());
  }
  return f;
}

std::string count_line(const Forest& f) {
  int paths = 0;
  double clauses = 0;
  for (const auto& p : f.paths) {
    paths++;
    clauses += static_cast<double>(1ull << (p.size() - 1));
  }
  if (f.paths.empty()) {
    paths = 1;  // the empty forest counts as one empty list
    clauses = 0.5;
  }
  char buf[128];
  std::snprintf(buf, sizeof buf, "Trouv\xe9s : %d Equivalency clauses (%g CNF clauses)\n", paths, clauses);
  return buf;
}

// The clauses of the exclusive or of `vars` equal to `parity`: one clause per
// assignment of the other parity, false exactly there.
std::vector<Clause> xor_clauses(const std::vector<int>& vars, int parity) {
  std::vector<Clause> r;
  for (unsigned bits = 0; bits < (1u << vars.size()); bits++) {
    if (static_cast<int>(__builtin_popcount(bits) % 2) == parity) continue;
    Clause c;
    for (std::size_t i = 0; i < vars.size(); i++) c.insert(bits >> i & 1 ? -vars[i] : vars[i]);
    r.push_back(c);
  }
  return r;
}

std::string dimacs(int n, const std::vector<Clause>& clauses) {
  std::string text = "p cnf " + std::to_string(n) + " " + std::to_string(clauses.size()) + "\n";
  for (const Clause& c : clauses) {
    for (int l : c) text += std::to_string(l) + " ";
    text += "0\n";
  }
  return text;
}

// Runs -essai on the clauses and checks the result against the truth table;
// returns the number of chains reported on a satisfiable set.
int check_essai(const std::string& dir, int n, const std::vector<Clause>& clauses, const std::string& switches,
                const std::string& what) {
  std::ofstream(dir + "/r.cnf") << dimacs(n, clauses);
  fs::remove(dir + "/equivalence.dot");
  const vontra_test::Outcome r = vontra_test::vontra(dir, "r.cnf -essai " + switches);
  EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
  EXPECT_EQ(r.err, "") << what;
  const std::string dot = vontra_test::read_file(dir + "/equivalence.dot");
  const Forest f = parse_forest(dot);
  EXPECT_EQ(f.problem, "") << what << "\n" << dot;
  EXPECT_NE(r.out.find(count_line(f)), std::string::npos) << what << "\n" << dot << r.out;
  Family family(clauses.begin(), clauses.end());
  const std::vector<unsigned> models = vontra_test::models(family, n);
  for (const auto& path : f.paths) {
    // A root found through the positive literal: the exclusive or is true.
    const int parity = f.label.at(path.front())[0] == '+' ? 1 : 0;
    std::set<int> vars;
    for (int node : path) vars.insert(std::stoi(f.label.at(node).substr(2)));
    EXPECT_EQ(vars.size(), path.size()) << what << "\n" << dot;
    for (unsigned a : models) {
      int x = 0;
      for (int v : vars) x ^= static_cast<int>(a >> (v - 1) & 1);
      EXPECT_EQ(x, parity) << what << "\n" << dot << "model " << a;
      if (x != parity) break;
    }
  }
  return models.empty() ? 0 : static_cast<int>(f.paths.size());
}

// Random files: planted chains of three or five variables (whole, with
// clauses left out, or with clauses bent to other variables), among random
// clauses, in the input order and after the initial sifting.
TEST(EquivalenceSearch, ReportedChainsHoldInEveryModel) {
  const std::string dir = fs::path(vontra_test::temp_path("r.cnf")).parent_path();
  std::mt19937 rng(20);
  int found = 0;
  for (int round = 0; round < 300; round++) {
    const int n = 3 + static_cast<int>(rng() % 6);
    std::vector<Clause> clauses;
    // 0: whole chains, 1: chains with clauses left out, 2: chains with a
    // literal of a clause moved to another variable.
    const int kind = static_cast<int>(rng() % 3);
    const int chains = static_cast<int>(rng() % 3);
    for (int k = 0; k < chains; k++) {
      std::vector<int> vars(n);
      for (int i = 0; i < n; i++) vars[i] = i + 1;
      std::shuffle(vars.begin(), vars.end(), rng);
      vars.resize(n >= 5 && rng() % 3 == 0 ? 5 : 3);
      for (Clause c : xor_clauses(vars, static_cast<int>(rng() % 2))) {
        if (kind == 1 && rng() % 5 == 0) continue;
        if (kind == 2 && rng() % 4 == 0) {
          const int v = 1 + static_cast<int>(rng() % n);
          if (!c.count(v) && !c.count(-v)) {
            c.erase(std::next(c.begin(), static_cast<long>(rng() % c.size())));
            c.insert(rng() % 2 ? v : -v);
          }
        }
        clauses.push_back(c);
      }
    }
    const int extra = static_cast<int>(rng() % (kind == 0 ? 6 : 11));
    for (int k = 0; k < extra; k++) {
      Clause c;
      const int len = 1 + static_cast<int>(rng() % 4);
      for (int j = 0; j < len; j++) {
        const int v = 1 + static_cast<int>(rng() % n);
        if (!c.count(v) && !c.count(-v)) c.insert(rng() % 2 ? v : -v);
      }
      clauses.push_back(c);
    }
    std::shuffle(clauses.begin(), clauses.end(), rng);
    const std::string switches = rng() % 10 < 7 ? "-noreorder" : "";
    found += check_essai(dir, n, clauses, switches, "round " + std::to_string(round) + " " + switches);
  }
  // Not vacuous: many chains were reported on satisfiable sets.
  EXPECT_GT(found, 50);
}

// Fixed files. A chain with one clause replaced by another on a deeper
// variable is not reported: the search must find each variable's two
// literals one above the other on both sides ({-1,2,4}, {1,-2,4} and
// {1,2,-4} alone are no exclusive or). The whole chains of three, five and
// seven variables are reported with their parity; four and six, whose
// inner search ends on the other flag, are not.
TEST(EquivalenceSearch, FixedFiles) {
  const std::string dir = fs::path(vontra_test::temp_path("r.cnf")).parent_path();
  const std::vector<Clause> broken = {{-1, 2, 4}, {1, -2, 4}, {3, -1, -4}, {1, 2, -4}, {3, 1, 4}};
  EXPECT_EQ(check_essai(dir, 4, broken, "-noreorder", "broken chain"), 0);
  EXPECT_EQ(vontra_test::read_file(dir + "/equivalence.dot"), "digraph equ{\n}\n");
  for (int k = 3; k <= 7; k++)
    for (int parity = 0; parity < 2; parity++) {
      std::vector<int> vars;
      for (int i = 1; i <= k; i++) vars.push_back(i);
      const std::string what = std::to_string(k) + " variables, parity " + std::to_string(parity);
      EXPECT_EQ(check_essai(dir, k, xor_clauses(vars, parity), "-noreorder", what), k % 2) << what;
    }
}

}  // namespace
