// Runs vontra's prime-implicate, negation and saturation modes on files and
// checks their lines, their final sets and their statuses against brute force.
#include "support/suite_paths.h"
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include "implicates.h"
#include "model.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using vontra_test::Clause;
using vontra_test::Family;

using vontra_test::Outcome;

using vontra_test::vontra;

// Drives the vontra program over small DIMACS files and compares its printed lines and its status
// with expected text or with sets found by brute force. A test writes its formula with write_cnf
// or takes a file from the examples directory, calls vontra with the file name and switches, then
// reads the Outcome's out, err and status. The helpers make the output comparable: between cuts
// out a segment, no_cpu hides the timings, and printed_set turns a -print listing back into a
// Family. Fixed formulas pin the exact text, and random ones check final sets and statuses.
std::string examples() { return vontra_test::source_dir() + "/examples"; }

// Writes a DIMACS file in the test's directory; returns the directory.
std::string write_cnf(const std::string& name, int n, const std::vector<Clause>& clauses) {
  // The header counts the vector's entries, so a clause given twice is counted and written twice.
  // An empty clause becomes a line with only "0".
  std::string text = "p cnf " + std::to_string(n) + " " + std::to_string(clauses.size()) + "\n";
  for (const Clause& c : clauses) {
    for (int l : c) text += std::to_string(l) + " ";
    text += "0\n";
  }
  // The verdict test drops the result of its later calls and keeps using the first directory,
  // which needs write_temp to put one test's files in the same place.
  return fs::path(vontra_test::write_temp(name, text)).parent_path();
}

// The text from `from` (included) up to `to` (excluded).
std::string between(const std::string& out, const std::string& from, const std::string& to) {
  std::size_t a = out.find(from);
  // A missing start marker comes back as text, so the caller's comparison fails and names the
  // marker.
  if (a == std::string::npos) return "<" + from + " missing>";
  std::size_t b = out.find(to, a);
  // Without `to` the segment runs to the end of the output. Passing a marker that the output
  // lacks, such as "\x01", asks for just that.
  return out.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

// Every "cpu=" with digits and points: "cpu=T".
std::string no_cpu(const std::string& text) {
  std::string out;
  size_t i = 0;
  for (size_t at; (at = text.find("cpu=", i)) != std::string::npos;) {
    size_t end = at + 4;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) end++;
    out.append(text, i, at - i);
    // A "cpu=" with no number stays as it is, so a lost timing still breaks the comparison.
    // "(cpu=0.02)." becomes "(cpu=T).", as the bracket ends the run of digits and points.
    out += end > at + 4 ? "cpu=T" : "cpu=";
    i = end;
  }
  return out.append(text, i, std::string::npos);
}

// The clauses that -print shows, read back from the clause notation.
Family printed_set(const std::string& out) {
  // If the heading is missing, the placeholder from between has " missing>" as its second line and
  // std::stoi throws on it: the test fails rather than reading an empty set.
  std::istringstream in(between(out, "Clauses in resolvant:\n", "Number of clauses in resolvent"));
  std::string line;
  // Skips the heading. With no line after it the family stays empty, which is not the same as the
  // one empty clause, printed "()".
  std::getline(in, line);
  Family f;
  while (std::getline(in, line)) {
    if (line == "()") {
      f.insert(Clause{});
      continue;
    }
    // " ~v1 v3" splits into ~v1 and v3: substr(2) skips "~v" for -1, substr(1) skips "v" for 3.
    std::istringstream words(line);
    std::string w;
    Clause c;
    while (words >> w) c.insert(w[0] == '~' ? -std::stoi(w.substr(2)) : std::stoi(w.substr(1)));
    f.insert(c);
  }
  return f;
}

// Judges the set's form, not its meaning. On prime implicates the two agree, since an
// unsatisfiable formula has just the empty clause and a valid one has none. On other sets they may
// not: {1}, {-1} gives 0.
int status_of(const Family& f) {
  if (f == Family{Clause{}}) return 20;
  return f.empty() ? 10 : 0;
}

TEST(ImplicateModes, IpiaAndMassLines) {
  std::string dir = write_cnf("one.cnf", 2, {{1, 2}});
  Outcome r = vontra(dir, "one.cnf -ipia");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(between(r.out, "cutting launch", "SAT NbC"),
            "cutting launch...\nCalcul IPIA de la formule.\n"
            " 3d PI+-p.+-p., 1, PIs: 1 C ( 2 n), remains: 0 C ( 0 n)\n\nEND.\n"
            "Number of clauses in resolvent: 1 in 2 nodes.\nNumber of nodes: (manager = 2), (clauses = 2).\n"
            "The satifiability status of the formula is UNKNOWN.\nNombre d'I.P : 1 dans 2 noeuds.\n");
  r = vontra(dir, "one.cnf -mass");
  EXPECT_EQ(r.status, 0);
  // \xE9 is an e acute as a single Latin-1 byte, so a UTF-8 output would not match. No prime
  // implicate exists yet when the only clause is taken, so nothing stands under "Sur :" or under
  // the result.
  EXPECT_EQ(between(r.out, "Tautologies", "\x01"),
            "Tautologies : 0...Subsumed clauses... 0 deleted clauses... Reordering...Done.\n"
            "1 Clauses, number of nodes: (manager = 2), (clauses = 2).\n"
            "Massres de  v1 v2\nSur :\nR\xE9sultat:\n1, PIs: 1 C ( 2 n), remains: 0 C ( 0 n)\nDone.\n\nEND.\n"
            "Number of clauses in resolvent: 1 in 2 nodes.\nNumber of nodes: (manager = 2), (clauses = 2).\n");
  EXPECT_EQ(r.err, "");
}

TEST(ImplicateModes, NegationLines) {
  std::string dir = write_cnf("neg.cnf", 3, {{1, 2}, {-1, 2}, {2, 3}});
  // Resolving {1, 2} with {-1, 2} gives {2}, which subsumes the three clauses: the formula is just
  // v2. Its negation is ~v2, and negating that gives v2 again, one clause in one node both times.
  Outcome r = vontra(dir, "neg.cnf -negate -print");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(no_cpu(between(r.out, "cutting launch", "SAT NbC")),
            "cutting launch...\nCalcul de la n\xE9gation de la formule.\n"
            "Nombre de clauses dans la CNF de la n\xE9gation :\n   1 dans 1 noeuds (cpu=T).\n"
            "R\xE9sultat :\n ~v2\n\n Calcul de la n\xE9gation de la n\xE9gation :\n\nEND.\n"
            "Clauses in resolvant:\n v2\nNumber of clauses in resolvent: 1 in 1 nodes.\n"
            "Number of nodes: (manager = 1), (clauses = 1).\n"
            "The satifiability status of the formula is UNKNOWN.\n"
            "Nombre de clauses dans la CNF de la n\xE9gation :\n   1 dans 1 noeuds.\n");
  r = vontra(dir, "neg.cnf -negate -nessai 30");
  EXPECT_NE(r.out.find("R\xE9sultat :\n ~v2\nATTENTION : Calcul des impliquants uniquement !\n\nEND.\n"),
            std::string::npos)
      << r.out;
  // Here the run must end after the first negation, so the second heading has to be absent.
  EXPECT_EQ(r.out.find("de la n\xE9gation de la n\xE9gation"), std::string::npos);
}

// The negation of an unsatisfiable set is empty, that of an empty set holds
// the empty clause: the status comes from the set before the negation.
TEST(ImplicateModes, VerdictAfterANegation) {
  // The four sign patterns over two variables leave no model. The negation is then true everywhere
  // and has 0 clauses, while the verdict stays unsatisfiable.
  std::string dir = write_cnf("unsat.cnf", 2, {{1, 2}, {-1, 2}, {1, -2}, {-1, -2}});
  Outcome r = vontra(dir, "unsat.cnf -minImplicants -print");
  EXPECT_EQ(r.status, 20);
  EXPECT_NE(r.out.find("#TIME-AND-RESOLVESIVE: "), std::string::npos);
  EXPECT_NE(r.out.find(" 1\nCalcul de la n\xE9gation de la formule.\nNombre de clauses dans la CNF de la n\xE9gation :\n"
                       "   0 dans 0 noeuds (cpu="),
            std::string::npos)
      << r.out;
  // The count directly follows the heading, so no clause line, not even "()", was printed between
  // them.
  EXPECT_NE(r.out.find("Clauses in resolvant:\nNumber of clauses in resolvent: 0 in 0 nodes.\n"), std::string::npos);
  EXPECT_NE(r.out.find("The formula is UNSATISFIABLE.\n"), std::string::npos);
  // {{}} is one empty clause, which is unsatisfiable; the {} further down is no clause at all,
  // which is valid.
  write_cnf("empty.cnf", 2, {{}});
  r = vontra(dir, "empty.cnf -negate -nessai 30 -print");
  EXPECT_EQ(r.status, 20);
  EXPECT_NE(r.out.find("Clauses in resolvant:\nNumber of clauses in resolvent: 0 in 0 nodes.\n"), std::string::npos);
  write_cnf("none.cnf", 2, {});
  r = vontra(dir, "none.cnf -negate -nessai 30 -print");
  EXPECT_EQ(r.status, 10);
  EXPECT_NE(r.out.find("Clauses in resolvant:\n()\n"), std::string::npos);
  r = vontra(dir, "none.cnf -minImplicants -print");
  EXPECT_EQ(r.status, 10);
  EXPECT_NE(r.out.find("Clauses in resolvant:\n()\n"), std::string::npos);
}

// The modes that need prime implicates take tautologies out at load time and
// count them; the main road keeps its count of 0.
TEST(ImplicateModes, TautologiesAtLoadTime) {
  for (const char* sw : {"-tison", "-minTison", "-ipia", "-mass", "-negate", "-minImplicants"}) {
    Outcome r = vontra(examples(), std::string("tautology.cnf ") + sw);
    EXPECT_NE(r.out.find("Tautologies : 1...Subsumed clauses... 0 deleted clauses... "), std::string::npos) << sw;
    EXPECT_EQ(r.err, "") << sw;
  }
  Outcome r = vontra(examples(), "tautology.cnf");
  EXPECT_NE(r.out.find("Tautologies : 0...Subsumed clauses... "), std::string::npos);
  // {x, -x} alone is valid: no prime implicate, not an I.P.
  std::string dir = write_cnf("valid.cnf", 1, {{1, -1}});
  for (const char* sw : {"-tison", "-ipia", "-negate"}) {
    r = vontra(dir, std::string("valid.cnf -print ") + sw);
    EXPECT_EQ(r.status, 10) << sw;
    EXPECT_NE(r.out.find("Clauses in resolvant:\nNumber of clauses in resolvent: 0 in 0 nodes.\n"), std::string::npos)
        << sw << r.out;
  }
}

TEST(ImplicateModes, MinTisonWithAndWithoutCdLines) {
  Outcome r = vontra(examples(), "cd_partial.cnf -minTison -print");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("| dp     v2 |"), std::string::npos);
  EXPECT_NE(r.out.find("a\nhLaunching on the remaining variables.\n#TIME-AND-RESOLVESIVE: "), std::string::npos);
  EXPECT_NE(r.out.find(" 1\n(0 (0 1 F)"), std::string::npos) << r.out;  // one clause left, then the loop again
  // In the remaining clause {1, 3}, v1 is only positive: one clause on the plus side and none on
  // the minus side give no resolvent. The "p" step keeps the clauses on its variable, so v1 v3 is
  // still there at the end.
  EXPECT_NE(r.out.find("| p v1 |       1C+ (1n) /       0C- (0n) |       0C (0n) a\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("| p v3 |"), std::string::npos);
  EXPECT_NE(r.out.find("Clauses in resolvant:\n v1 v3\n"), std::string::npos);
  EXPECT_NE(r.out.find("Nombre d'I.P : 1 dans 2 noeuds.\n"), std::string::npos);
  r = vontra(examples(), "small_unsat.cnf -minTison");
  EXPECT_EQ(r.status, 20);
  EXPECT_NE(r.out.find("a\nhAll variables were eliminated. No remaining!.\n\nEND.\n"), std::string::npos) << r.out;
  // One clause in 0 nodes is the empty clause: it has no literal that would need a node.
  EXPECT_NE(r.out.find("Nombre d'I.P : 1 dans 0 noeuds.\n"), std::string::npos);
}

// Random files, tautologies and subsumed clauses included: every mode's final
// set and status against the brute-force prime implicates.
TEST(ImplicateModes, FinalSetsAgreeWithBruteForce) {
  // The seed is fixed and values are drawn with %, not with a library distribution, so a failing k
  // can be replayed on another platform.
  std::mt19937 rng(31);
  for (int k = 0; k < 24; k++) {
    // n runs from 1 to 7, which keeps the brute force at 3^7 = 2187 partial assignments or fewer.
    int n = 1 + k % 7;
    std::vector<Clause> clauses;
    int m = static_cast<int>(rng() % (2 * n + 2));
    for (int i = 0; i < m; i++) {
      Clause c;
      // Length 0 gives an empty clause. Repeated literals merge in the set, and opposite ones make
      // a tautology.
      int len = static_cast<int>(rng() % 4);
      for (int j = 0; j < len; j++) {
        int v = 1 + static_cast<int>(rng() % n);
        c.insert(rng() % 2 ? v : -v);
      }
      clauses.push_back(c);
    }
    Family f;
    for (const Clause& c : clauses)
      if (!vontra_test::tautology(c)) f.insert(c);
    Family pi = vontra_test::pi_of(f, n), neg = vontra_test::pi_of_negation(f, n);
    bool sat = !vontra_test::models(f, n).empty();
    // For -nessai 30 the expected status comes from this set, not from the prime implicates. {1},
    // {-1} stays two clauses and gives 0, where its prime implicate, the empty clause, would give
    // 20.
    Family loaded = vontra_test::minimal(f);
    std::string dir = write_cnf("f.cnf", n, clauses);
    struct Mode {
      const char* switches;
      Family set;
      int status;
    };
    // The eliminating modes end with no clause when satisfiable and with the empty clause when
    // not. -minImplicants negates that result, so its two sets are the other way round.
    const Mode modes[] = {
        {"-tison -print", pi, status_of(pi)},
        {"-ipia -print", pi, status_of(pi)},
        {"-negate -print", pi, status_of(pi)},
        {"-negate -nessai 30 -print", neg, status_of(loaded)},
        {"-minImplicants -print", sat ? Family{Clause{}} : Family{}, sat ? 10 : 20},
        {"-satureBi -print", sat ? Family{} : Family{Clause{}}, sat ? 10 : 20},
        {"-satureBi -h 3 -print", sat ? Family{} : Family{Clause{}}, sat ? 10 : 20},
        {"-minTison -print", sat ? Family{} : Family{Clause{}}, sat ? 10 : 20},
    };
    for (const Mode& mode : modes) {
      Outcome r = vontra(dir, std::string("f.cnf ") + mode.switches);
      EXPECT_EQ(r.status, mode.status) << k << " " << mode.switches;
      EXPECT_EQ(printed_set(r.out), mode.set) << k << " " << mode.switches;
      EXPECT_EQ(r.err, "") << k << " " << mode.switches;
    }
    // -mass is kept out of the table because its status is 0 even for an unsatisfiable or empty
    // set, and only its clause count is compared.
    Outcome r = vontra(dir, "f.cnf -mass");
    EXPECT_EQ(r.status, 0);
    // The closing " in " ends the number, so an expected 1 cannot match a printed 10.
    EXPECT_NE(r.out.find("\nEND.\nNumber of clauses in resolvent: " + std::to_string(pi.size()) + " in "),
              std::string::npos)
        << k << r.out;
  }
}

// After v1's step, {-v2}, {v2, v3}, {-v3} are binary: their prime implicates
// are the empty clause, which the saturation puts into the set at once.
TEST(ImplicateModes, BinarySaturationRows) {
  Outcome r = vontra(examples(), "small_unsat.cnf -satureBi");
  EXPECT_EQ(r.status, 20);
  std::size_t row = r.out.find("|       1C (1n) a| Bin 3C 4N  (Neg)1C 0N  \nh ");
  // The position is the starting point of the next search, so the test must stop here if the row
  // is missing.
  ASSERT_NE(row, std::string::npos) << r.out;
  // One clause with 0 literals is the empty clause, now the whole set at the second step.
  EXPECT_NE(r.out.find("s |    2  |       1 C |       0 L ( 0 n) | ", row), std::string::npos) << r.out;
}

// -nessai 5: the loop stops after 125 steps and the double negation follows.
TEST(ImplicateModes, NessaiFiveStopsTheLoopForTheDoubleNegation) {
  std::vector<Clause> chain;
  // 129 implications over 130 variables, enough for the loop to reach its limit before it runs out
  // of variables.
  for (int i = 1; i < 130; i++) chain.push_back({-i, i + 1});
  std::string dir = write_cnf("chain.cnf", 130, chain);
  Outcome r = vontra(dir, "chain.cnf -nessai 5 -h 7 -print");
  EXPECT_EQ(r.status, 0);
  // Both checks are needed: row 125 shows that the loop got that far, the absence of row 126 that
  // it went no further.
  EXPECT_NE(r.out.find(" |  125  | "), std::string::npos);
  EXPECT_EQ(r.out.find(" |  126  | "), std::string::npos);
  // Heuristic 7 eliminates v1 to v125 in order: v126 -> ... -> v130 is left,
  // and its double negation is its ten prime implicates.
  EXPECT_NE(r.out.find("\n Calcul de la n\xE9gation de la n\xE9gation :\n"), std::string::npos);
  Family pi;
  // Four implications are left, and their closure has 4 + 3 + 2 + 1 = 10 pairs i < j, the 10
  // expected in the last line.
  for (int i = 126; i <= 130; i++)
    for (int j = i + 1; j <= 130; j++) pi.insert({-i, j});
  EXPECT_EQ(printed_set(r.out), pi);
  EXPECT_NE(r.out.find("Nombre de clauses dans la CNF de la n\xE9gation :\n   10 dans "), std::string::npos);
}

}  // namespace
