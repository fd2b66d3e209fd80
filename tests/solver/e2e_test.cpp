// Runs the real vontra binary on shipped files and checks its output and status.
#include "support/suite_paths.h"
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "model.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using vontra_test::read_file;

using vontra_test::Outcome;

using vontra_test::vontra;

std::string examples() { return vontra_test::source_dir() + "/examples"; }

// The clauses of a DIMACS file, read independently of the solver.
vontra_test::Family dimacs_clauses(const std::string& path, int* n) {
  std::istringstream in(read_file(path));
  std::string line;
  vontra_test::Family f;
  // The clause being read outlives the line: one clause may run over several lines and one line
  // may hold several. Only a 0 ends it, so literals after the last 0 are dropped.
  vontra_test::Clause c;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == 'c') continue;
    std::istringstream words(line);
    if (line[0] == 'p') {
      std::string p, cnf;
      // *n is written only when a p line is read, which is why the callers start it at 0.
      words >> p >> cnf >> *n;
      continue;
    }
    int lit;
    while (words >> lit) {
      if (lit == 0) {
        // A tautology is true in every assignment and is left out, but c is cleared in both cases
        // so that its literals do not leak into the next clause. A 0 with no literal before it
        // inserts the empty clause, which no assignment satisfies.
        bool taut = vontra_test::tautology(c);
        if (!taut) f.insert(c);
        c.clear();
      } else {
        c.insert(lit);
      }
    }
  }
  return f;
}

// Every verdict is checked against a truth table of the formula.
TEST(EndToEnd, VerdictsAgreeWithTruthTables) {
  struct Case {
    const char* file;
    // 10 means satisfiable and 20 unsatisfiable. A 0 is a run that ends without a verdict, and the
    // truth table is then not compared with it.
    int status;
  };
  const Case cases[] = {
      {"small_unsat.cnf", 20},   {"sat_two.cnf", 10},       {"empty_clause.cnf", 20},
      {"cd_partial.cnf", 0},     {"no_clauses.cnf", 10},    {"tautology.cnf", 10},
      {"blocks.cnf", 10},        {"php_3_3.cnf", 10},       {"php_4_3.cnf", 20},
      {"random3_sat_1.cnf", 10}, {"random3_sat_2.cnf", 10}, {"random3_unsat_1.cnf", 20},
      {"random3_unsat_2.cnf", 20},
  };
  // None of these switches may change the status of a file: 13 files times 20 switches make 260
  // runs. The empty string is the default run, and one entry passes two switches together.
  const char* switches[] = {"",       "-rd 0", "-rd 2",      "-noreorder",    "-h 2",        "-h 3",
                            "-h 4",   "-h 5",  "-h 6",       "-h 7",          "-h 10",       "-h 12",
                            "-h 20",  "-h 11", "-nessai 10", "-lessreord 50", "-saveat 0 -DPLat -1",
                            "-stats", "-print", "-dbg"};
  for (const Case& c : cases) {
    int n = 0;
    vontra_test::Family f = dimacs_clauses(examples() + "/" + c.file, &n);
    // A truth table doubles with each variable, so this check suits small files only: the 12
    // variables of php_4_3.cnf already mean 4096 assignments. Passing n also counts variables that
    // occur in no clause.
    bool sat = !vontra_test::models(f, n).empty();
    // These two checks test the table above, not the program: a wrong expected status fails here
    // whatever vontra answers.
    if (c.status == 10) {
      EXPECT_TRUE(sat) << c.file;
    }
    if (c.status == 20) {
      EXPECT_FALSE(sat) << c.file;
    }
    for (const char* sw : switches) {
      Outcome r = vontra(examples(), std::string(c.file) + " " + sw);
      EXPECT_EQ(r.status, c.status) << c.file << " " << sw << "\n" << r.err;
      EXPECT_EQ(r.err, "") << c.file << " " << sw;
    }
  }
}

// Compares the characters directly, because the output holds Latin-1 bytes that may be negative as
// char, and std::isdigit is undefined for those.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The numbers N of the statistics' " N gcs |", in order.
std::vector<std::string> collection_counts(const std::string& text) {
  std::vector<std::string> counts;
  // The loop has no step of its own, as the body moves at. For " 12 gcs |" at is 0 and end stops
  // at 3, so "12" is kept and the search goes on at 9, after the bar. Any other space is passed by
  // one character, so that the next space is still seen.
  for (size_t at = 0; (at = text.find(' ', at)) != std::string::npos;) {
    size_t end = at + 1;
    while (end < text.size() && is_digit(text[end])) end++;
    if (end > at + 1 && text.compare(end, 6, " gcs |") == 0) {
      counts.push_back(text.substr(at + 1, end - at - 1));
      at = end + 6;
    } else {
      at++;
    }
  }
  return counts;
}

// Generated banded 3-CNF files of a few hundred variables, whose elimination
// collects garbage and reorders inside the loop; the verdicts are minisat's,
// recorded beside them.
TEST(EndToEnd, LargeInputsAgreeWithMinisat) {
  const std::string data = vontra_test::source_dir() + "/tests/solver/data";
  std::istringstream answers(read_file(data + "/banded.minisat"));
  std::string file, verdict;
  int files = 0;
  while (answers >> file >> verdict) {
    files++;
    // Any other word becomes -1 and stops the test at the assertion below, so a damaged answer
    // file cannot be taken for an expected status.
    const int status = verdict == "SATISFIABLE" ? 10 : verdict == "UNSATISFIABLE" ? 20 : -1;
    ASSERT_NE(status, -1) << file << " " << verdict;
    for (const char* sw : {"-stats"}) {
      Outcome r = vontra(data, file + " " + sw);
      EXPECT_EQ(r.status, status) << file << " " << sw << "\n" << r.err;
      EXPECT_EQ(r.err, "") << file << " " << sw;
      // Inside the loop: a reordering, and collections between the first row and the last.
      std::string loop = r.out.substr(std::min(r.out.find("cutting launch"), r.out.size()));
      // If the loop never started, find gives npos. The clamp to the size then leaves an empty
      // text and this check fails, where substr would throw on npos.
      EXPECT_NE(loop.find("ZDD reordering"), std::string::npos) << file << " " << sw;
      const std::vector<std::string> gcs = collection_counts(loop);
      // front() and back() are undefined on an empty vector, hence an assertion that leaves the
      // test.
      ASSERT_FALSE(gcs.empty()) << file;
      // Counts of 3, 3 and 5 pass since 3 < 5. Equal first and last counts would mean that no
      // collection took place between those rows.
      EXPECT_LT(std::stoi(gcs.front()), std::stoi(gcs.back())) << file << " " << sw;
    }
  }
  // With an empty answer file the loop above would check nothing and still pass. This count must
  // follow the number of lines in banded.minisat.
  EXPECT_EQ(files, 2);
}

// No line break inside the text.
bool one_line(const std::string& s, size_t from, size_t to) {
  // The range is half open and needs from <= to <= s.size(), which the callers ensure by testing
  // for at least two characters first. Their lines come from getline, so in practice a '\r' is
  // what can be found.
  return std::none_of(s.begin() + from, s.begin() + to, [](char c) { return c == '\n' || c == '\r'; });
}

// Masks the banner, the group tree and what depends on the package or the clock.
std::string masked(const std::string& out) {
  std::istringstream in(out);
  std::string line, r;
  int i = 0;
  while (std::getline(in, line)) {
    // The first two lines are replaced whatever they say, so the reference file does not depend on
    // their text.
    if (i++ < 2) line = "<banner>";
    // "(" and a digit open the group tree.
    if (line.size() >= 2 && line[0] == '(' && is_digit(line[1]) && one_line(line, 2, line.size())) line = "<group tree>";
    // "manager = " and digits: "manager = M".
    std::string m;
    // Copies the line piece by piece into m, with at marking the end of what is already copied.
    // "manager = 12, manager = x" becomes "manager = M, manager = x": the first hit has digits and
    // is replaced, the second has none and is copied unchanged.
    for (size_t at = 0;;) {
      const size_t hit = line.find("manager = ", at);
      // Without a hit, end stays npos, so the digit loop does not run and the rest of the line is
      // appended. The 10 is the length of "manager = ".
      size_t end = hit == std::string::npos ? hit : hit + 10;
      while (end < line.size() && is_digit(line[end])) end++;
      if (hit == std::string::npos) {
        m.append(line, at, std::string::npos);
        break;
      }
      if (end == hit + 10) {
        m.append(line, at, end - at);
      } else {
        m.append(line, at, hit - at);
        m += "manager = M";
      }
      at = end;
    }
    line = m;
    // Five numbers, each with a space, then only digits, spaces and points: the first
    // five kept, the rest "<peaks and times>".
    size_t p = 0;
    int numbers = 0;
    // "3 1 4 1 5 92 6.5" leaves p at 10, just after the fifth space, and becomes "3 1 4 1 5 <peaks
    // and times>". A line that ends with its fifth number breaks out with numbers at 4 and stays
    // as it is.
    while (numbers < 5 && p < line.size() && is_digit(line[p])) {
      while (p < line.size() && is_digit(line[p])) p++;
      if (p == line.size() || line[p] != ' ') break;
      p++;
      numbers++;
    }
    if (numbers == 5 && p < line.size() &&
        std::all_of(line.begin() + p, line.end(), [](char c) { return is_digit(c) || c == ' ' || c == '.'; }))
      line = line.substr(0, p) + "<peaks and times>";
    // A line in braces: "<members>".
    if (line.size() >= 2 && line.front() == '{' && line.back() == '}' && one_line(line, 1, line.size() - 1))
      line = "<members>";
    // Every line gets a newline back, even a last one that had none, so the comparison cannot tell
    // whether the output ended with a newline.
    r += line + "\n";
  }
  return r;
}

TEST(EndToEnd, DefaultRoadLineByLine) {
  Outcome r = vontra(examples(), "small_unsat.cnf");
  EXPECT_EQ(r.status, 20);
  // The reference is compared as stored, so it must already hold the placeholders. A change of
  // wording in any unmasked line of the output has to be made in small_unsat.out too.
  EXPECT_EQ(masked(r.out), read_file(vontra_test::data_path("small_unsat.out")));
}

TEST(EndToEnd, BadInputNeverGivesAVerdict) {
  const std::string data = vontra_test::source_dir() + "/tests/solver/data";
  struct Case {
    const char* file;
    const char* message;
  };
  const Case cases[] = {
      {"truncated.cnf", "Error in truncated.cnf, line 3: the file ends after 1 of the 3 declared clauses.\n"},
      {"no_header.cnf", "Error in no_header.cnf, line 2: no \"p cnf\" line.\n"},
      {"bad_word.cnf", "Error in bad_word.cnf, line 3: 'two' is not an integer.\n"},
      {"bad_literal.cnf", "Error in bad_literal.cnf, line 3: literal 4 outside 1..3.\n"},
      {"eof_in_clause.cnf", "Error in eof_in_clause.cnf, line 3: end of file inside a clause.\n"},
      {"eof_in_comment.cnf", "Error in eof_in_comment.cnf, line 1: end of file inside a comment.\n"},
      {"missing.cnf", "Erreur d'ouverture de missing.cnf\nAborting...\n"},
      {"..", "Erreur d'ouverture de ..\nAborting...\n"},  // a directory
  };
  for (const Case& c : cases) {
    // Running inside the data directory with a bare file name keeps the path of the machine out of
    // the expected messages.
    Outcome r = vontra(data, c.file);
    EXPECT_EQ(r.status, 1) << c.file;
    // The whole of standard error is compared, so a second message or a missing newline fails as
    // well.
    EXPECT_EQ(r.err, c.message) << c.file;
    // The status alone would not reveal a verdict printed before the failure, so standard output
    // is searched too.
    EXPECT_EQ(r.out.find("The formula"), std::string::npos) << c.file;
  }
}

TEST(EndToEnd, CommandLineStatuses) {
  struct Case {
    const char* args;
    int status;
    const char* out;  // expected in standard output
    const char* err;  // expected in standard error
  };
  // out need only occur somewhere in standard output, so an empty string there leaves just the
  // status and standard error to check, while err must match in full. -2147483648 is the smallest
  // int and its negation does not fit an int, which makes it the hard case for a range test on the
  // absolute value.
  const Case cases[] = {
      {"", 2, "Please give me a file name.\nTry '-help' for more infos.\nStop.\n", ""},
      {"-help", 0, "Available switches:\n  -help : Print this help and stop.\n", ""},
      {"f.cnf -nope", 1, "Error: the argument -nope doesn't seem to exist.\nStop.\nUsage: vontra file", ""},
      {"small_unsat.cnf -rd 7", 1, "Error: the int '7' of switch -rd names no order (0, 1 or 2).\n", ""},
      // Without a prefix every variable is free: nothing is eliminated.
      {"small_unsat.cnf -QBF", 0, "QBF stats~: \n", ""},
      {"-MC", 2, "Please give me a file name.\n", ""},
      {"small_unsat.cnf -MC", 0, "Nombre de MinTerms: 0\n", ""},
      {"small_unsat.cnf -h 8", 1, "", "Heuristic 8 needs the number of holes: give it with -nbhol.\n"},
      {"small_unsat.cnf -query 4", 1, "", "The variable 4 of -query is not in 1..3.\n"},
      {"small_unsat.cnf -query -2147483648", 1, "", "The variable -2147483648 of -query is not in 1..3.\n"},
      {"small_unsat.cnf -nessai 1", 0, "(clauses = 6).\n v1 ~v2\n ~v1\n v2 v3\n ~v3\n", ""},
      {"small_unsat.cnf -nessai 3", 0, "cutting", ""},
      {"small_unsat.cnf -print", 20, "END.\nClauses in resolvant:\n()\nNumber of clauses in resolvent: 1 in 0 nodes.",
       ""},
  };
  for (const Case& c : cases) {
    Outcome r = vontra(examples(), c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    // This is the one case whose out text must be absent. args is a char pointer, so it is turned
    // into a string to compare the characters and not the addresses.
    if (std::string(c.args) == "small_unsat.cnf -nessai 3") {
      EXPECT_EQ(r.out.find(c.out), std::string::npos) << c.args;  // ends before the loop
    } else {
      EXPECT_NE(r.out.find(c.out), std::string::npos) << c.args << "\n" << r.out;
    }
    EXPECT_EQ(r.err, c.err) << c.args;
  }
}

// -essai in the input order: the exclusive or of three variables is one
// chain of four clauses (of either parity), two variables make no chain, and
// a file that cannot be written ends the run with status 1.
TEST(EndToEnd, EquivalenceSearch) {
  std::string dir = fs::path(vontra_test::write_temp("xor.cnf", "p cnf 3 4\n1 2 3 0\n1 -2 -3 0\n-1 2 -3 0\n-1 -2 3 0\n"))
                        .parent_path();
  vontra_test::write_temp("eq.cnf", "p cnf 2 2\n1 -2 0\n-1 2 0\n");
  // Each clause rules out one assignment. Here these are 100, 111, 001 and 010, all with an odd
  // number of ones, so the exclusive or is 0. In xor.cnf they are 000, 011, 101 and 110, so it is
  // 1. The sign of the root label tells the two apart.
  vontra_test::write_temp("xor0.cnf", "p cnf 3 4\n-1 2 3 0\n-1 -2 -3 0\n1 2 -3 0\n1 -2 3 0\n");
  struct Case {
    const char* file;
    const char* count;
    const char* dot;
  };
  // A chain of n variables counts 2^(n-1) clauses, so three variables give 4. Without a chain the
  // graph is empty, yet the line still reports one with 2^-1 = 0.5 clauses.
  const Case cases[] = {
      {"xor.cnf", "1 Equivalency clauses (4 CNF clauses)\n",
       "digraph equ{\n  2 [label=\"+v1\"];\n  2 -> 1;\n  1 [label=\"+v2\"];\n  1 -> 0;\n  0 [label=\"+v3\"];\n}\n"},
      // Found through the negative literal of the first variable.
      {"xor0.cnf", "1 Equivalency clauses (4 CNF clauses)\n",
       "digraph equ{\n  2 [label=\"-v1\"];\n  2 -> 1;\n  1 [label=\"+v2\"];\n  1 -> 0;\n  0 [label=\"+v3\"];\n}\n"},
      {"eq.cnf", "1 Equivalency clauses (0.5 CNF clauses)\n", "digraph equ{\n}\n"},
  };
  for (const Case& c : cases) {
    // Without this, the graph left by the previous case could be read as the result of this one.
    fs::remove(dir + "/equivalence.dot");
    Outcome r = vontra(dir, std::string(c.file) + " -essai -noreorder");
    EXPECT_EQ(r.status, 0) << c.file << "\n" << r.err;
    // \xe9 is the Latin-1 e with an acute accent. The escape ends before the s because s is not a
    // hexadecimal digit.
    EXPECT_NE(r.out.find(std::string("Trouv\xe9s : ") + c.count), std::string::npos) << c.file << "\n" << r.out;
    EXPECT_EQ(r.out.find("END."), std::string::npos) << c.file;
    EXPECT_EQ(read_file(dir + "/equivalence.dot"), c.dot) << c.file;
  }
  // The name must be free before a directory can be created there. A directory makes opening the
  // file for writing fail even for a user whom file permissions do not stop.
  fs::remove(dir + "/equivalence.dot");
  fs::create_directory(dir + "/equivalence.dot");
  Outcome r = vontra(dir, "xor.cnf -essai -noreorder");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot write the file equivalence.dot.\n");
  // fs::remove also deletes an empty directory, so the name is free again for a later run.
  fs::remove(dir + "/equivalence.dot");
}

// Copies an example into the test's own directory, where vontra then runs.
std::string copy_example(const std::string& name) {
  std::string to = vontra_test::temp_path(name);
  // Without overwrite_existing, copy_file throws when an earlier run has left the file there.
  // Working on a copy keeps the files that vontra writes out of the source tree.
  fs::copy_file(examples() + "/" + name, to, fs::copy_options::overwrite_existing);
  return to;
}

// x above its negation: the unit on -x is met first (levels bottom-up), x is
// then made false and the clause {x} is all false.
TEST(EndToEnd, DplOnComplementaryUnits) {
  std::string file = vontra_test::write_temp("units.cnf", "p cnf 1 2\n1 0\n-1 0\n");
  std::string dir = fs::path(file).parent_path();
  Outcome r = vontra(dir, "units.cnf -DPLat 1");
  EXPECT_EQ(r.status, 20);
  EXPECT_EQ(r.err, "");
  // As npos lies past the end, the clamp turns a missing "Longueur" into an empty tail, which
  // fails the comparison instead of throwing.
  std::string tail = r.out.substr(std::min(r.out.find("Longueur"), r.out.size()));
  // From "Longueur" to the end the output must match exactly. The accent is written in octal
  // because a c follows it: \xe9c would be read as one longer hexadecimal escape, while an octal
  // one stops after three digits.
  EXPECT_EQ(tail,
            "Longueur de la clause la plus longue : 1\n"
            "Heuristiques (pour nbc=2 et gamma=1) : initial = 1, pas = 1\n"
            "Construction de la table de listes...Done. D\351coration des chemins...\n"
            "0 backtracks.\nFormule Insatisfiable.\n0\n");
  // An unsatisfiable formula has no model, so no model file may appear. This must be checked
  // before the next run, which writes one in the same directory.
  EXPECT_FALSE(fs::exists(dir + "/resultat.cnf"));
  // A variable in no clause is made true by the pure-literal rule and written.
  vontra_test::write_temp("free.cnf", "p cnf 2 1\n-1 0\n");
  r = vontra(dir, "free.cnf -DPLat 1");
  EXPECT_EQ(r.status, 10);
  EXPECT_NE(r.out.find("0 backtracks.\nFormule Satisfiable.\n"), std::string::npos) << r.out;
  std::string model = read_file(dir + "/resultat.cnf");
  // The unit clause forces variable 1 to false and variable 2 is free. The order of the two lines
  // is not part of what is promised, so both are accepted.
  EXPECT_TRUE(model == "-1 0\n2 0\n" || model == "2 0\n-1 0\n") << model;
}

// The search entered at step k gives the truth table's verdict; entered at
// step 1 it sees every variable, and its model file satisfies the input.
TEST(EndToEnd, DplAgreesWithTruthTables) {
  const char* files[] = {"small_unsat.cnf",     "sat_two.cnf",        "empty_clause.cnf",    "no_clauses.cnf",
                         "tautology.cnf",       "blocks.cnf",         "php_3_3.cnf",         "php_4_3.cnf",
                         "random3_sat_1.cnf",   "random3_sat_2.cnf",  "random3_unsat_1.cnf", "random3_unsat_2.cnf"};
  for (const char* name : files) {
    std::string path = copy_example(name);
    std::string dir = fs::path(path).parent_path();
    int n = 0;
    vontra_test::Family f = dimacs_clauses(path, &n);
    bool sat = !vontra_test::models(f, n).empty();
    for (int k : {1, 2, 3}) {
      // A model left by an earlier run in this directory must not be taken for the result of this
      // one.
      fs::remove(dir + "/resultat.cnf");
      Outcome r = vontra(dir, std::string(name) + " -DPLat " + std::to_string(k));
      EXPECT_EQ(r.status, sat ? 10 : 20) << name << " " << k << "\n" << r.err;
      EXPECT_EQ(r.err, "") << name << " " << k;
      // For k above 1 some variables are eliminated before the search, so its model need not cover
      // the input. Runs that print no satisfiable verdict of the search are also checked by status
      // only.
      if (k != 1 || r.out.find("Formule Satisfiable.") == std::string::npos) continue;
      std::istringstream model(read_file(dir + "/resultat.cnf"));
      // Indexed by variable, with entry 0 unused. -1 means not assigned and equals neither 0 nor
      // 1, so a variable missing from the model satisfies neither of its literals.
      std::vector<int> value(n + 1, -1);
      for (int lit, zero; model >> lit >> zero;) {
        ASSERT_EQ(zero, 0) << name;
        // This has to stop the test, since the next line would write outside value for a literal
        // out of range.
        ASSERT_TRUE(std::abs(lit) >= 1 && std::abs(lit) <= n) << name;
        value[std::abs(lit)] = lit > 0;
      }
      for (const vontra_test::Clause& c : f) {
        bool ok = false;
        // One true literal is enough. A model line "-2 0" sets value[2] to 0, which makes the
        // literal -2 true and 2 false.
        for (int l : c) ok |= value[std::abs(l)] == (l > 0 ? 1 : 0);
        EXPECT_TRUE(ok) << name << ": a clause is not satisfied by resultat.cnf";
      }
    }
  }
}

// -analyse P after preprocessing: the plot files land under the prefix, in the
// current directory for a bare prefix.
TEST(EndToEnd, AnalyseWritesPlotFiles) {
  std::string file = vontra_test::write_temp("small.cnf", "p cnf 3 2\n1 -2 0\n3 0\n");
  std::string dir = fs::path(file).parent_path();
  Outcome r = vontra(dir, "small.cnf -noreorder -analyse P");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // ends_with makes the analyser's message the last thing printed, so no elimination and no
  // verdict may follow it.
  EXPECT_TRUE(r.out.ends_with("(clauses = 3).\nFonctionnement en analyseur...\n")) << r.out;
  EXPECT_EQ(r.out.find("cutting launch"), std::string::npos);
  EXPECT_EQ(read_file(dir + "/P.NombreNoeuds.gp"), "0 1\n1 0\n2 0\n3 1\n");
  EXPECT_EQ(read_file(dir + "/P.lgArcSinon.max.gp"), "0 4\n1 0\n2 0\n3 1\n");
  int files = 0;
  // rfind with position 0 looks at the start of the name only, and the comparison adds 1 for each
  // match. Adding or removing a plot changes the total expected below.
  for (const auto& e : fs::directory_iterator(dir)) files += e.path().filename().string().rfind("P.", 0) == 0;
  EXPECT_EQ(files, 41);
  // A prefix in a missing directory: every file is reported, status 1.
  r = vontra(dir, "small.cnf -noreorder -analyse no/such/P");
  EXPECT_EQ(r.status, 1);
  // Only the beginning of standard error is compared, so this pins the first report and leaves the
  // text of the later ones open.
  EXPECT_EQ(r.err.rfind("\nErreur : impossible d'ouvrir le fichier no/such/P.NombreNoeuds.gp.", 0), 0u) << r.err;
}

TEST(EndToEnd, NessaiOnePrintsThePreprocessedSet) {
  Outcome r = vontra(examples(), "sat_two.cnf -nessai 1");
  EXPECT_EQ(r.status, 0);
  // A ~ marks a negative literal, so the two lines stand for the clauses {1, 2} and {-1, 2}.
  EXPECT_NE(r.out.find("(clauses = 3).\n v1 v2\n ~v1 v2\n"), std::string::npos) << r.out;
}

// Sigma = {1 -2}, {2 3}: adding the literal 2 gives the implicate {1}.
TEST(EndToEnd, QueryMode) {
  std::string dir = fs::path(vontra_test::write_temp("q.cnf", "p cnf 3 2\n1 -2 0\n2 3 0\n")).parent_path();
  Outcome r = vontra(dir, "q.cnf -query 2");
  EXPECT_EQ(r.status, 0);
  // With the unit {2} added, {1, -2} resolves to {1} and {2, 3} is subsumed by {2}. The clauses
  // {1} and {2} remain, which is the count of 2.
  EXPECT_NE(r.out.find("The added litteral is :\nThe size of q U Sigma is : 2 c in 3 nodes \n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("prime implicates of q U Sigma that are not implicates of Sigma alone are :\n"
                       "BEGINTARNELOTEST\nENDTARNELOTEST\nTARNELOSTATS 2 -10 -10 \n"),
            std::string::npos)
      << r.out;
}

TEST(EndToEnd, ReportsWriteTraceFilesBesideTheInput) {
  std::string path = vontra_test::write_temp("r.cnf", read_file(examples() + "/php_4_3.cnf"));
  std::string dir = fs::path(path).parent_path();
  Outcome r = vontra(dir, "r.cnf -stepReport 4");
  EXPECT_EQ(r.status, 20);
  // After steps 5 and 10 of 12, then a last one at the end.
  EXPECT_NE(read_file(dir + "/r.cnf.out-0.cnf").find("c Trace of file:r.cnf.out-0.cnf\nc Trace:0 Cpu:"),
            std::string::npos);
  EXPECT_NE(read_file(dir + "/r.cnf.out-1.cnf").find(" Cut:10 "), std::string::npos);
  // One clause in 0 nodes is the empty clause, in agreement with the status 20.
  EXPECT_NE(read_file(dir + "/r.cnf.out-2.cnf").find(" Cut:12 Clauses:1 Nodes:0\n"), std::string::npos);
  // Trace files are numbered from 0, so the three reports end at out-2.
  EXPECT_FALSE(fs::exists(dir + "/r.cnf.out-3.cnf"));

  // A huge period means "only at the end", even beside a step period.
  vontra_test::write_temp("s.cnf", read_file(examples() + "/small_unsat.cnf"));
  // The file has three variables. With a step period of 1 the first report comes after step 2,
  // just as a period of 4 gave 5 and 10 above, and the closing one after step 3. 2147483647 is the
  // largest int, so adding anything to it would overflow.
  r = vontra(dir, "s.cnf -timeReport 2147483647 -stepReport 1");
  EXPECT_EQ(r.status, 20);
  EXPECT_NE(read_file(dir + "/s.cnf.out-0.cnf").find(" Cut:2 "), std::string::npos);
  EXPECT_NE(read_file(dir + "/s.cnf.out-1.cnf").find(" Cut:3 "), std::string::npos);
  EXPECT_FALSE(fs::exists(dir + "/s.cnf.out-2.cnf"));
}


TEST(EndToEnd, BlocksAreEliminatedInFileOrderWithTheirTraces) {
  std::string path = vontra_test::write_temp("b.cnf", read_file(examples() + "/blocks.cnf"));
  std::string dir = fs::path(path).parent_path();
  Outcome r = vontra(dir, "b.cnf -blockprints");
  EXPECT_EQ(r.status, 10);
  EXPECT_NE(r.out.find("Variables are eliminated by blocks.\nNext Step: Block of 2 vars.\n "), std::string::npos);
  EXPECT_NE(r.out.find("Next Step: Block of 1 vars.\n "), std::string::npos);
  EXPECT_NE(r.out.find("dp     v3 |"), std::string::npos);
  EXPECT_EQ(r.out.find("dp     v2 |"), std::string::npos);  // in no block
  // Cut counts the variables eliminated so far: 2 after the first block, then 2 + 1 = 3 after the
  // second. There is one trace for each block.
  EXPECT_NE(read_file(dir + "/b.cnf.out-0.cnf").find(" Cut:2 "), std::string::npos);
  EXPECT_NE(read_file(dir + "/b.cnf.out-1.cnf").find(" Cut:3 "), std::string::npos);
}

namespace store {

// A random 3-CNF text over n variables.
std::string random_3cnf(std::mt19937& rng, int n, int clauses) {
  std::string text = "p cnf " + std::to_string(n) + " " + std::to_string(clauses) + "\n";
  for (int i = 0; i < clauses; i++) {
    for (int j = 0; j < 3; j++) {
      // The three variables are drawn independently, so a clause may repeat a literal or hold a
      // variable with both signs. The generator is used directly because its sequence is fixed by
      // the standard, while that of the library's distributions is not. An extra draw here would
      // change every later input of the same seed.
      int v = 1 + static_cast<int>(rng() % n);
      text += std::to_string(rng() % 2 ? v : -v) + " ";
    }
    text += "0\n";
  }
  return text;
}

// Stores at every step, then resumes from the store: the verdict is the
// truth table's, as without the interruption; one step past the last stores
// nothing.
TEST(EndToEnd, SaveatThenZfileGivesTheUninterruptedVerdict) {
  std::vector<std::pair<std::string, std::string>> inputs;
  for (const char* f : {"small_unsat.cnf", "sat_two.cnf", "empty_clause.cnf", "no_clauses.cnf", "tautology.cnf",
                        "php_3_3.cnf", "php_4_3.cnf", "random3_sat_1.cnf", "random3_unsat_1.cnf"})
    inputs.emplace_back(f, read_file(examples() + "/" + f));
  std::mt19937 rng(1234);
  for (int i = 0; i < 12; i++) {
    // n runs from 3 to 8. The clause count is 4.26 n rounded to the nearest integer: n = 3 gives
    // 1328 / 100 = 13 and n = 8 gives 3458 / 100 = 34.
    int n = 3 + i % 6;
    inputs.emplace_back("rand" + std::to_string(i) + ".cnf", random_3cnf(rng, n, (n * 426 + 50) / 100));
  }
  for (const auto& [name, text] : inputs) {
    std::string path = vontra_test::write_temp(name, text);
    std::string dir = fs::path(path).parent_path();
    int n = 0;
    vontra_test::Family f = dimacs_clauses(path, &n);
    const int verdict = vontra_test::models(f, n).empty() ? 20 : 10;
    // There is one step for each variable, so k from 1 to n stops the run at every step and n + 1
    // lies past the last.
    for (int k = 1; k <= n + 1; k++) {
      std::string stored = name + "." + std::to_string(k) + "-cuts.zbdd";
      Outcome r = vontra(dir, name + " -saveat " + std::to_string(k));
      if (k == n + 1) {
        EXPECT_EQ(r.status, verdict) << name << " " << k;
        EXPECT_FALSE(fs::exists(dir + "/" + stored)) << name;
        continue;
      }
      // The interrupted run ends with 0 and no verdict, even when the formula is trivial. The
      // verdict has to come from the second run, which gets nothing but the stored file.
      EXPECT_EQ(r.status, 0) << name << " " << k << "\n" << r.err;
      EXPECT_NE(r.out.find("Saving bdd from zbdd to " + stored + "... Done.\n"), std::string::npos) << name << k;
      Outcome z = vontra(dir, stored + " -Zfile");
      EXPECT_EQ(z.status, verdict) << name << " " << k << "\n" << z.err;
      EXPECT_EQ(z.err, "") << name << " " << k;
      EXPECT_NE(z.out.find("No reordering...\nDone.\n"), std::string::npos) << name;
      EXPECT_NE(z.out.find("\n" + std::string(verdict == 10 ? "1" : "0") + " 0 "), std::string::npos) << name;
    }
  }
}

TEST(EndToEnd, BrelkAndNessai1234Store) {
  std::string path = vontra_test::write_temp("p.cnf", read_file(examples() + "/php_4_3.cnf"));
  std::string dir = fs::path(path).parent_path();
  Outcome r = vontra(dir, "p.cnf -Brelk out.zbdd");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Brelk : Lancement Big_Reorder puis sauvegarde en ZBDD...\nBigReorder From "),
            std::string::npos);
  EXPECT_NE(r.out.find("Saving bdd from zbdd to out.zbdd... Done.\nZBDD de p.cnf sauvegard\351 dans out.zbdd.\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("cutting launch"), std::string::npos);
  // The stored set is the whole formula before any elimination, so the resumed run must find it
  // unsatisfiable by itself.
  EXPECT_EQ(vontra(dir, "out.zbdd -Zfile").status, 20);

  r = vontra(dir, "p.cnf -nessai 1234");
  EXPECT_EQ(r.status, 0) << r.err;
  // The 5 in the name is the number of steps done before storing. The run again ends with 0, and
  // the verdict comes from the store.
  EXPECT_NE(r.out.find("Saving bdd from zbdd to p.cnf.5-cuts.zbdd... Done.\n"), std::string::npos);
  EXPECT_EQ(vontra(dir, "p.cnf.5-cuts.zbdd -Zfile").status, 20);
}

TEST(EndToEnd, FailedStoresEndWithStatusOneAndKeepTheEarlierFile) {
  std::mt19937 rng(7);
  // The size matters for the last part: a store small enough to fit under the file size limit
  // would be written and the run would not fail.
  std::string path = vontra_test::write_temp("big.cnf", random_3cnf(rng, 40, 120));
  std::string dir = fs::path(path).parent_path();
  // A directory in the way.
  fs::create_directory(dir + "/big.cnf.2-cuts.zbdd");
  fs::create_directory(dir + "/d.zbdd");
  struct Case {
    std::string args, file;
  };
  for (const Case& c : {Case{"big.cnf -saveat 2", "big.cnf.2-cuts.zbdd"}, Case{"big.cnf -Brelk d.zbdd", "d.zbdd"}}) {
    Outcome r = vontra(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.err, "The clause set could not be stored in " + c.file + ".\n") << c.args;
    EXPECT_NE(r.out.find("DdStore: Error replacing " + c.file + "\n"), std::string::npos) << r.out;
    // " Done." follows a successful store, so it must be missing here, and so must the closing
    // message of -Brelk.
    EXPECT_EQ(r.out.find(" Done."), std::string::npos);
    EXPECT_EQ(r.out.find("sauvegard\351 dans"), std::string::npos);
  }
  // A file size limit of 1 KiB; standard output goes where the limit does not apply.
  { std::ofstream(dir + "/big.cnf.1-cuts.zbdd") << "earlier\n"; }
  std::string exe = suite_test::binary_dir() + "/vontra";
  std::string err = dir + "/limit.err";
  // Going over the limit normally kills the process with SIGXFSZ. Ignoring the signal, which the
  // program inherits, makes the write fail instead, so vontra can report it and exit. The inner
  // parentheses open a subshell that keeps the limit and the trap to this one run.
  std::string cmd = "cd '" + dir + "' && (trap '' XFSZ; ulimit -f 1; '" + exe +
                    "' big.cnf -saveat 1 > /dev/null 2> '" + err + "')";
  int raw = std::system(cmd.c_str());
  // system returns a wait status, not an exit code. WIFEXITED tells an ordinary exit from death by
  // a signal, which would also be nonzero.
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw;
  EXPECT_EQ(read_file(err), "The clause set could not be stored in big.cnf.1-cuts.zbdd.\n");
  // The earlier content must survive byte for byte, so the new store may take this name only once
  // it is complete.
  EXPECT_EQ(read_file(dir + "/big.cnf.1-cuts.zbdd"), "earlier\n");
  // Covers all three failed runs at once, since they share the directory: none may leave a
  // temporary file behind.
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(EndToEnd, ZfileFailuresNameTheFile) {
  // A store that is well formed and loads but lists no root, so it holds no clause set. It tests
  // the check made after loading, whereas the other cases fail in the loader.
  const std::string no_root =
      ".ver DDDMP-1.0-ZBDD\n.mode A\n.varinfo 3\n.nnodes 0\n.nvars 0\n.nsuppvars 0\n.ids\n.permids\n"
      ".metanames\n.nroots 0\n.rootids\n.nodes\n.end\n";
  std::string dir = fs::path(vontra_test::write_temp("none.zbdd", no_root)).parent_path();
  vontra_test::write_temp("bad.zbdd", ".ver DDDMP-1.0-ZBDD\n.mode A\n.nnodes x\n");
  vontra_test::write_temp("p.cnf", read_file(examples() + "/small_unsat.cnf"));
  struct Case {
    const char* file;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {"none.zbdd", "", "The store none.zbdd holds no first root.\n"},
      {"bad.zbdd", "DdLoad Error: 'x' is not an integer that fits\n", "The store bad.zbdd cannot be loaded.\n"},
      {"missing.zbdd", "DdLoad: Error opening missing.zbdd\n", "The store missing.zbdd cannot be loaded.\n"},
      {"p.cnf", "DdLoad Error at\np\nline must begin with '.' or '#'\n", "The store p.cnf cannot be loaded.\n"},
  };
  for (const Case& c : cases) {
    Outcome r = vontra(dir, std::string(c.file) + " -Zfile");
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_EQ(r.err, c.err) << c.file;
    // The loader's own message goes to standard output and the program's to standard error, so
    // both are checked. For none.zbdd the empty text matches any output.
    EXPECT_NE(r.out.find(c.out), std::string::npos) << c.file << "\n" << r.out;
    EXPECT_EQ(r.out.find("The formula"), std::string::npos) << c.file;
  }
}

// The saturation after every step keeps the truth table's verdict on the
// examples and on random 3-CNFs, and its dot file lands in the current
// directory.
TEST(EndToEnd, SaturationKeepsTheVerdict) {
  std::mt19937 rng(111);
  std::vector<std::string> inputs;
  const char* files[] = {"small_unsat.cnf",     "sat_two.cnf",        "empty_clause.cnf",    "no_clauses.cnf",
                         "tautology.cnf",       "blocks.cnf",         "php_3_3.cnf",         "php_4_3.cnf",
                         "random3_sat_1.cnf",   "random3_sat_2.cnf",  "random3_unsat_1.cnf", "random3_unsat_2.cnf"};
  for (const char* name : files) inputs.push_back(copy_example(name));
  for (int i = 0; i < 30; i++) {
    // n runs from 3 to 10 and the clause count from 2 to 5n + 1, so n = 10 gives 2 to 51 clauses,
    // from loosely to tightly constrained formulas. The count is drawn before the clauses, as
    // arguments are evaluated before the call.
    int n = 3 + i % 8;
    std::string name = "r" + std::to_string(i) + ".cnf";
    inputs.push_back(vontra_test::write_temp(name, random_3cnf(rng, n, 2 + static_cast<int>(rng() % (5 * n)))));
  }
  for (const std::string& path : inputs) {
    std::string name = fs::path(path).filename();
    std::string dir = fs::path(path).parent_path();
    // The inputs share one directory, so without this the file of an earlier run would satisfy the
    // existence check at the end of the loop.
    fs::remove(dir + "/essai.dot");
    int n = 0;
    vontra_test::Family f = dimacs_clauses(path, &n);
    bool sat = !vontra_test::models(f, n).empty();
    Outcome r = vontra(dir, std::string(name) + " -nessai 111");
    EXPECT_EQ(r.status, sat ? 10 : 20) << name << "\n" << r.err;
    EXPECT_EQ(r.err, "") << name;
    EXPECT_NE(r.out.find(" | "), std::string::npos) << name;
    EXPECT_TRUE(fs::exists(dir + "/essai.dot")) << name;
  }
}

}  // namespace store

}  // namespace
