#include "solver/modelcount.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "model.h"
#include "solver/global.h"
#include "support.h"
#include "support/suite_paths.h"

namespace vontra {
namespace {

using vontra_test::capture;

using Clauses = std::vector<std::vector<int>>;

std::string dimacs(int n, const Clauses& cs) {
  std::string t = "p cnf " + std::to_string(n) + " " + std::to_string(cs.size()) + "\n";
  for (const auto& c : cs) {
    for (int l : c) t += std::to_string(l) + " ";
    t += "0\n";
  }
  return t;
}

bool satisfied(const std::vector<int>& c, unsigned long long a) {
  for (int l : c)
    if (((a >> (std::abs(l) - 1)) & 1) == (l > 0 ? 1u : 0u)) return true;
  return false;
}

// Every assignment tried.
double brute_force(int n, const Clauses& cs) {
  double k = 0;
  for (unsigned long long a = 0; a < (1ull << n); a++) {
    bool all = true;
    for (const auto& c : cs)
      if (!satisfied(c, a)) {
        all = false;
        break;
      }
    k += all;
  }
  return k;
}

// Splitting on the first variable of the first clause; a variable that no
// clause holds any more doubles the count.
double dpll(int free_vars, const Clauses& cs) {
  if (cs.empty()) return std::ldexp(1.0, free_vars);
  for (const auto& c : cs)
    if (c.empty()) return 0;
  int v = std::abs(cs[0][0]);
  double total = 0;
  for (int lit : {v, -v}) {
    Clauses rest;
    std::set<int> seen;
    for (const auto& c : cs) {
      bool sat = false;
      std::vector<int> r;
      for (int l : c) {
        if (l == lit) sat = true;
        if (std::abs(l) != v) r.push_back(l);
      }
      if (sat) continue;
      for (int l : r) seen.insert(std::abs(l));
      rest.push_back(r);
    }
    // Variables of the clauses that went away are free now.
    std::set<int> before;
    for (const auto& c : cs)
      for (int l : c) before.insert(std::abs(l));
    int freed = static_cast<int>(before.size()) - 1 - static_cast<int>(seen.size());
    total += std::ldexp(dpll(0, rest), freed);
  }
  return std::ldexp(total, free_vars);
}

double dpll_count(int n, const Clauses& cs) {
  std::set<int> used;
  for (const auto& c : cs)
    for (int l : c) used.insert(std::abs(l));
  return dpll(n - static_cast<int>(used.size()), cs);
}

// Random clauses, some with both literals of a variable or repeated
// literals, now and then the empty clause.
Clauses random_clauses(std::mt19937& rng, int n, int m) {
  Clauses cs;
  for (int i = 0; i < m; i++) {
    std::vector<int> c;
    int len = rng() % 40 == 0 ? 0 : 1 + static_cast<int>(rng() % 4);
    for (int j = 0; j < len; j++) {
      int v = 1 + static_cast<int>(rng() % n);
      c.push_back(rng() % 2 ? v : -v);
    }
    cs.push_back(c);
  }
  return cs;
}

// The mode in this process on a written file: its printed count, and that
// it leaves no reference.
std::string printed_count(const std::string& text) {
  std::string path = vontra_test::write_temp("mc.cnf", text);
  option_init();
  Run run;
  int status = -1;
  std::string out = capture([&] { status = essayemadrecoudert(run, path); }).out;
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("\nChecking ZeroRef : 0 nodes.\n"), std::string::npos) << out;
  EXPECT_EQ(run.m().countReferencedNodes(), 0u);
  std::size_t at = out.find("Nombre de MinTerms: ");
  if (at == std::string::npos) return "";
  at += 20;
  return out.substr(at, out.find('\n', at) - at);
}

std::string as_printed(double x) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", x);
  return buf;
}

TEST(ModelCount, CountsAgreeWithBruteForceAndASearch) {
  std::mt19937 rng(2024);
  for (int trial = 0; trial < 60; trial++) {
    int n = 1 + static_cast<int>(rng() % 14);
    Clauses cs = random_clauses(rng, n, static_cast<int>(rng() % (3 * n + 1)));
    double expected = brute_force(n, cs);
    EXPECT_EQ(dpll_count(n, cs), expected) << dimacs(n, cs);
    EXPECT_EQ(printed_count(dimacs(n, cs)), as_printed(expected)) << dimacs(n, cs);
  }
  for (int trial = 0; trial < 10; trial++) {
    int n = 15 + static_cast<int>(rng() % 6);
    Clauses cs = random_clauses(rng, n, 2 * n);
    EXPECT_EQ(printed_count(dimacs(n, cs)), as_printed(dpll_count(n, cs))) << dimacs(n, cs);
  }
}

// The double nearest to an integer, against the C library's decimal reading.
TEST(ModelCount, OneRoundingToTheNearestDouble) {
  const mpz_class two53 = mpz_class(1) << 53, two1024 = mpz_class(1) << 1024;
  // Exact values, ties to even both ways, a tie broken by a low bit, and the
  // ends of the range: the largest double, the tie above it, and beyond.
  std::vector<mpz_class> xs = {0,
                               1,
                               two53 - 1,
                               two53,
                               two53 + 1,
                               two53 + 2,
                               two53 + 3,
                               (two53 << 1) + 2,
                               (two53 << 1) + 6,
                               (two53 << 40) + (mpz_class(1) << 40) + 1,
                               two1024 - (mpz_class(1) << 971),
                               two1024 - (mpz_class(1) << 970) + (mpz_class(1) << 969),
                               two1024 - 1,
                               two1024,
                               two1024 << 76};
  gmp_randclass r(gmp_randinit_default);
  r.seed(7);
  for (int k = 0; k < 300; k++) {
    mpz_class x = r.get_z_bits(1 + k * 4 % 1100);
    xs.push_back(x);
    xs.push_back((x >> 40 << 40) + (mpz_class(1) << 39));  // ties, when the bits above fall right
  }
  for (const mpz_class& x : xs) {
    double d = nearest_double(x);
    double ref = std::strtod(x.get_str().c_str(), nullptr);
    EXPECT_EQ(d, ref) << x.get_str();
  }
}

using vontra_test::Outcome;

Outcome vontra_mc(const std::string& text, const std::string& args = "-MC t.cnf") {
  const std::string path = vontra_test::write_temp("t.cnf", text);
  return vontra_test::vontra(std::filesystem::path(path).parent_path(), args);
}

// The whole output after the banner's two lines.
std::string after_banner(const std::string& out) {
  std::size_t at = out.find('\n');
  return out.substr(out.find('\n', at + 1) + 1);
}

TEST(ModelCount, RunsOfTheMode) {
  struct Case {
    std::string text;
    int dots;
    std::string count;
  };
  const Case cases[] = {
      {"p cnf 3 1\n1 2 0\n", 1, "6"},
      {"p cnf 3 2\n1 0\n-1 0\n", 2, "0"},
      {"p cnf 3 0\n", 0, "8"},
      // A clause with both literals of a variable holds always.
      {"p cnf 3 2\n1 -1 0\n2 0\n", 2, "4"},
      // The empty clause holds never.
      {"p cnf 3 2\n1 0\n0\n", 2, "0"},
      // "cd" is read; "cb" means nothing here.
      {"cd 2\ncb 1 3 0\np cnf 3 1\n-1 -2 0\n", 1, "6"},
  };
  for (const Case& c : cases) {
    Outcome o = vontra_mc(c.text);
    EXPECT_EQ(o.status, 0) << c.text;
    EXPECT_EQ(o.err, "") << c.text;
    EXPECT_EQ(after_banner(o.out),
              "Le fichier d'entree t.cnf a 3 variables et " + std::to_string(c.dots) +
                  " clauses...\nInitialisation cudd : nb ROBDD vars=3, nb ZBDD vars=6...\n\n---------------------\n"
                  "Done.\n" +
                  std::string(c.dots, '.') + "\nLecture MADRE & COUDERT OK.\nNombre de MinTerms: " + c.count +
                  "\nCreation des variables ZDD... Ok (3 vars BDD et 6 vars ZDD).\nPortage en ZBDD...Ok.\n\n"
                  "Checking ZeroRef : 0 nodes.\n")
        << c.text;
  }
}

// Bad input ends as on the main road, and the missing file name first.
TEST(ModelCount, BadInput) {
  Outcome o = vontra_mc("p cnf 3 1\n1 2 0\n", "-MC");
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.out.find("Please give me a file name.\n"), std::string::npos);
  o = vontra_mc("p cnf 3 1\n1 2 0\n", "-MC missing.cnf");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "Erreur d'ouverture de missing.cnf\nAborting...\n");
  for (const char* text : {"p cnf 3 1\n1 4 0\n", "p cnf 3 2\n1 2 0\n", "p cnf 3 1\n1 x 0\n", "1 2 0\n"}) {
    o = vontra_mc(text);
    EXPECT_EQ(o.status, 1) << text;
    EXPECT_NE(o.err.find("t.cnf"), std::string::npos) << text << o.err;
    EXPECT_EQ(o.out.find("MinTerms"), std::string::npos) << text;
  }
}

// Families whose counts are known in closed form.
TEST(ModelCount, KnownCounts) {
  // At most one of 200: the empty choice and each single one.
  Clauses amo;
  for (int a = 1; a <= 200; a++)
    for (int b = a + 1; b <= 200; b++) amo.push_back({-a, -b});
  // Even charges on a connected 5 x 20 grid: 2^(E - V + 1) = 2^(175 - 100 + 1).
  Clauses tseitin;
  std::vector<std::vector<int>> incident(100);
  int edges = 0;
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 5; x++) {
      int v = y * 5 + x;
      for (int w : {x + 1 < 5 ? v + 1 : -1, y + 1 < 20 ? v + 5 : -1})
        if (w >= 0) {
          ++edges;
          incident[v].push_back(edges);
          incident[w].push_back(edges);
        }
    }
  for (const auto& es : incident)
    for (unsigned signs = 0; signs < (1u << es.size()); signs++)
      if (std::popcount(signs) % 2 == 1) {  // the clause that excludes each odd assignment
        std::vector<int> c;
        for (std::size_t k = 0; k < es.size(); k++) c.push_back(signs >> k & 1 ? -es[k] : es[k]);
        tseitin.push_back(c);
      }
  // 10 pigeons in 10 holes, each in one: the permutations.
  Clauses php;
  auto var = [](int p, int h) { return p * 10 + h + 1; };
  for (int p = 0; p < 10; p++) {
    php.push_back({});
    for (int h = 0; h < 10; h++) php.back().push_back(var(p, h));
  }
  for (int h = 0; h < 10; h++)
    for (int a = 0; a < 10; a++)
      for (int b = a + 1; b < 10; b++) php.push_back({-var(a, h), -var(b, h)});
  // One model over 1100 variables, and all of them.
  Clauses units;
  for (int v = 1; v <= 1100; v++) units.push_back({v});
  struct Case {
    const char* what;
    std::string text, count;
  };
  const Case cases[] = {
      {"at most one of 200", dimacs(200, amo), "201"},
      {"Tseitin 5x20", dimacs(edges, tseitin), mpz_class(mpz_class(1) << 76).get_str()},
      {"10 pigeons, 10 holes", dimacs(100, php), "3628800"},
      {"1100 units", dimacs(1100, units), "1"},
      {"1100 free variables", dimacs(1100, {}), "inf"},
  };
  EXPECT_EQ(edges, 175);
  for (const Case& c : cases) {
    Outcome o = vontra_mc(c.text);
    EXPECT_EQ(o.status, 0) << c.what;
    EXPECT_NE(o.out.find("Nombre de MinTerms: " + c.count + "\n"), std::string::npos) << c.what;
    EXPECT_NE(o.out.find("Checking ZeroRef : 0 nodes.\n"), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace vontra
