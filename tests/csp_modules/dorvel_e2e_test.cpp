// Runs build/dorvel on fixture problems in a temporary directory and compares its
// outputs, files and exit statuses.
#include "support/suite_paths.h"
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_text.h"

namespace {

namespace fs = std::filesystem;


fs::path source_dir() {
  return fs::path(suite_test::source_dir());
}
fs::path data_dir() { return source_dir() / "tests/csp_modules/data/dorvel"; }
std::string dorvel() {
  return suite_test::binary_dir() + "/dorvel";
}

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Variables (a whole word "X" and digits) renumbered by first occurrence on each line.
std::string renamed(const std::string& s) {
  std::string out;
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> seen;
    std::string r;
    size_t i = 0;
    while (i < line.size()) {
      size_t end = i + 1;
      if (line[i] == 'X' && (i == 0 || !is_word_char(line[i - 1]))) {
        while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) end++;
      }
      if (end > i + 1 && (end == line.size() || !is_word_char(line[end]))) {
        const std::string var = line.substr(i, end - i);
        auto pos = std::find(seen.begin(), seen.end(), var);
        if (pos == seen.end()) pos = seen.insert(seen.end(), var);
        r += "V" + std::to_string(pos - seen.begin());
        i = end;
      } else {
        r += line[i++];
      }
    }
    out += r + "\n";
  }
  return out;
}

struct Outcome {
  int status;
  std::string out, err;
};

class Dorvel : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dorvel_e2e.XXXXXX";
    dir_ = ::mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void copy(const std::string& name, const std::string& as = "") {
    fs::copy_file(data_dir() / name, dir_ / (as.empty() ? name : as));
  }
  // The arguments are test texts without shell metacharacters.
  Outcome run(const std::string& args, const std::string& program = "") {
    const std::string cmd = "cd '" + dir_.string() + "' && " + (program.empty() ? dorvel() : program) + " " + args +
                            " >stdout.txt 2>stderr.txt";
    const int raw = std::system(cmd.c_str());
    Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, masked(slurp(dir_ / "stdout.txt")), slurp(dir_ / "stderr.txt")};
    fs::remove(dir_ / "stdout.txt");
    fs::remove(dir_ / "stderr.txt");
    return r;
  }
  fs::path dir_;
};

const std::string usage =
    "usage: dorvel.native [options] { -arr1 <file>.tptp | -arr2 <sat_def_file>.sdef <op_file>.op | -help }\n";
const std::string help =
    usage +
    "  -arr1  <file>.tptp : First step to preprocess inputs from the array theory - decomposition in operational "
    "and definitional parts.\n"
    "  -arr2  <sat_def_file>.sdef <op_file>.op : Second step to preprocess inputs from the array theory - "
    "instanciation after saturation of the definitional part.\n"
    "  -bt  enable backtraces\n"
    "  -debug  tavrin: debug level\n"
    "  -debug.tavrin  debug level for section tavrin\n"
    "  -debug.tavrin.cnf  debug level for section tavrin.cnf\n"
    "  -debug.tavrin.precedence  debug level for section tavrin.precedence\n"
    "  -debug.tavrin.skolem  debug level for section tavrin.skolem\n"
    "  -mem-limit  memory limit (in MB)\n"
    "  -print  choose printing format for terms and formulas (default \"debug\")\n"
    "  -print-types  print type annotations everywhere\n"
    "  -profile  tavrin: enable profiling\n"
    "  -stats  gather and print statistics\n"
    "  -help  Display this list of options\n"
    "  --help  Display this list of options\n";
const std::string fatal = "Fatal error: exception ";

std::string seen(const std::string& f, const char* kind) { return "% [t] file " + f + " is seen as " + kind + "\n"; }

TEST_F(Dorvel, CommandLine) {
  struct Case {
    std::string args;
    int status;
    std::string out;
    std::string err;  // exact, or a fatal message's text when it starts with "!"
  };
  const std::string in = "an input file", sdef = "a saturated definition file", op = "an operational file";
  const std::vector<Case> cases = {
      {"", 0, usage, ""},
      {"-help", 0, help, ""},
      {"--help", 0, help, ""},
      {"-arr2 p.tptp", 0, seen("p.tptp", in.c_str()) + "Input file does not match selected option.\n" + usage, ""},
      {"p.tptp", 0, seen("p.tptp", in.c_str()) + "Input file does not match selected option.\n" + usage, ""},
      {"-arr2 p.tptp s.sdef o.op", 0,
       seen("p.tptp", in.c_str()) + seen("s.sdef", sdef.c_str()) + seen("o.op", op.c_str()) +
           "Input file does not match selected option.\n" + usage,
       ""},
      {"s.sdef o.op", 0,
       seen("s.sdef", sdef.c_str()) + seen("o.op", op.c_str()) + "Input file does not match selected option.\n" +
           usage,
       ""},
      {"-arr2 s.sdef", 0, seen("s.sdef", sdef.c_str()) + usage, ""},
      {"-arr2 o.op", 0, seen("o.op", op.c_str()) + usage, ""},
      {"a.tptp b.tptp", 2, seen("a.tptp", in.c_str()) + seen("b.tptp", in.c_str()), "!can only deal with one file"},
      {"a.sdef b.sdef", 2, seen("a.sdef", sdef.c_str()) + seen("b.sdef", sdef.c_str()),
       "!can only deal with one saturated definition file"},
      {"a.op b.op", 2, seen("a.op", op.c_str()) + seen("b.op", op.c_str()),
       "!can only deal with one operational file"},
      {"x.txt", 2, "", "!unknown extension"},
      {"a.TPTP", 2, "", "!unknown extension"},
      {"-x", 2, "", dorvel() + ": unknown option '-x'.\n" + help},
      {"-debug", 2, "", dorvel() + ": option '-debug' needs an argument.\n" + help},
      {"-debug x1", 2, "", dorvel() + ": wrong argument 'x1'; option '-debug' expects an integer.\n" + help},
      {"-arr1 missing.tptp", 1, "", ""},
      {"-arr1 ground.tptp", 2, "", "!Nothing to preprocess"},
      {"-arr1 badtype.tptp", 1, "", ""},
      {"-arr1 badsyntax.tptp", 1, "", ""},
  };
  for (const char* f : {"ground.tptp", "badtype.tptp", "badsyntax.tptp"}) copy(f);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args);
    const Outcome r = run(k.args);
    EXPECT_EQ(r.status, k.status);
    if (k.status == 1) {
      // The classification line, then the reading or typing error as one line.
      const std::string file = k.args.substr(k.args.find(' ') + 1);
      ASSERT_EQ(r.out.rfind(seen(file, in.c_str()), 0), 0u) << r.out;
      const std::string rest = r.out.substr(seen(file, in.c_str()).size());
      EXPECT_FALSE(rest.empty());
      EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << rest;
      EXPECT_EQ(r.err, "");
      continue;
    }
    if (k.args == "-arr1 ground.tptp") {
      EXPECT_EQ(r.out, seen("ground.tptp", in.c_str()) + "% [t] kbo order of the terms: x < select (store a i x) i\n");
      EXPECT_FALSE(fs::exists(dir_ / "ground.def"));
      EXPECT_FALSE(fs::exists(dir_ / "ground.op"));
    } else {
      EXPECT_EQ(r.out, k.out);
    }
    if (!k.err.empty() && k.err[0] == '!') {
      EXPECT_EQ(r.err.rfind(fatal, 0), 0u) << r.err;
      EXPECT_NE(r.err.find(k.err.substr(1)), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, k.err);
    }
  }
}

// Reading errors of step 1: the status, and the one message line after the file's
// classification, which says where. Nothing is written.
TEST_F(Dorvel, ReadingErrorsSayWhere) {
  struct Case {
    std::string file, text;
    int status;
    std::string message;
  };
  const std::string axioms = "cnf(row1, axiom, select(store(A, I, E), I) = E).\n";
  const std::vector<Case> cases = {
      {"role.tptp", "fof(a, bogus, p).\n", 1, "not a proper TPTP role: bogus at file 'role.tptp': line 1, col 7 to 12"},
      {"int.tptp", axioms + "cnf(99999999999999999999, axiom, a = b).\n", 1,
       "invalid integer: 99999999999999999999 at file 'int.tptp': line 2, col 4 to 24"},
      {"redecl.tptp", "tff(f1, type, f: $i > $i).\ntff(f2, type, f: $o).\n", 1,
       "type error for f: $o and $i \u2192 $i are incompatible at file 'redecl.tptp': line 2, col 14 to 19"},
      {"incdir.tptp", axioms + "include('sub').\n", 1, "sub: Is a directory at file 'incdir.tptp': line 2, col 0 to 15"},
      {"lexer.tptp", axioms + "cnf(b, axiom, a @ b).\n", 1, "lexer fails on char @ at file 'lexer.tptp': line 2, col 16 to 17"},
      {"wild.tptp", axioms + "cnf(a, axiom, $_ = X).\n", 1,
       "the wildcard $_ stands for a type only at file 'wild.tptp': line 2, col 14 to 16"},
      {"wildty.tptp", axioms + "tff(b, axiom, ![X: $_]: f(X) = X).\n", 0, "decomposition done"},
      {"syntax.tptp", axioms + "cnf(b, axiom, a = ).\n", 1, "parse error at file 'syntax.tptp': line 2, col 18 to 19"},
  };
  fs::create_directory(dir_ / "sub");
  fs::create_directory(dir_ / "adir.tptp");
  for (const Case& k : cases) std::ofstream(dir_ / k.file) << k.text;
  std::vector<Case> all = cases;
  all.push_back({"adir.tptp", "", 1, "adir.tptp: Is a directory"});
  for (const Case& k : all) {
    SCOPED_TRACE(k.file);
    const Outcome r = run("-arr1 " + k.file);
    EXPECT_EQ(r.status, k.status) << r.err;
    const std::string lines = r.out.substr(r.out.find('\n') + 1);
    EXPECT_EQ(lines.substr(lines.rfind('\n', lines.size() - 2) + 1), k.message + "\n");
    EXPECT_EQ(r.err, "");
    const std::string base = k.file.substr(0, k.file.find('.'));
    EXPECT_EQ(fs::exists(dir_ / (base + ".def")), k.status == 0);
    EXPECT_EQ(fs::exists(dir_ / (base + ".op")), k.status == 0);
  }
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Nesting up to the reader's bound goes through the whole first step (reading,
// typing, clausal form, flattening, writing); one level more is refused where it
// starts. The bound is 120000 phrases open at once.
TEST_F(Dorvel, DeepInputUpToTheBound) {
  const int n = 120000;
  const std::string axioms =
      "cnf(row1, axiom, select(store(A, I, E), I) = E).\n"
      "cnf(row2, axiom, I = J | select(store(A, I, E), J) = select(A, J)).\n";
  // A term of k applications is k + 1 phrases; k negations over an equation k + 3.
  auto term = [&](int k) { return axioms + "cnf(deep, axiom, " + repeat("f(", k) + "c" + repeat(")", k) + " = c).\n"; };
  auto negations = [&](int k) { return axioms + "fof(deep, axiom, " + repeat("~ ", k) + "a = b).\n"; };
  std::string quantifiers = axioms + "fof(deep, axiom, ";
  for (int i = 1; i <= 20000; ++i) quantifiers += "![X" + std::to_string(i) + "]: ";
  quantifiers += "(f(X1) = X1 | f(X20000) = c)).\n";
  const std::string deeper = "nesting deeper than " + std::to_string(n);
  struct Case {
    std::string file, text;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"term.tptp", term(n - 1), 0, "decomposition done"},
      {"term1.tptp", term(n), 1,
       deeper + " at file 'term1.tptp': line 3, col " + std::to_string(17 + 2 * n) + " to " +
           std::to_string(18 + 2 * n)},
      {"not.tptp", negations(n - 3), 0, "decomposition done"},
      {"not1.tptp", negations(n - 2), 1,
       deeper + " at file 'not1.tptp': line 3, col " + std::to_string(17 + 2 * (n - 2)) + " to " +
           std::to_string(18 + 2 * (n - 2))},
      {"forall.tptp", quantifiers, 0, "decomposition done"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    std::ofstream(dir_ / k.file) << k.text;
    const Outcome r = run("-arr1 " + k.file);
    EXPECT_EQ(r.status, k.status) << r.err;
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), k.message + "\n");
    const std::string base = k.file.substr(0, k.file.find('.'));
    EXPECT_EQ(fs::exists(dir_ / (base + ".def")), k.status == 0);
    EXPECT_EQ(fs::exists(dir_ / (base + ".op")), k.status == 0);
  }
  // The deep term is named level by level, f(c) first, and its outermost
  // application equated to c: one clause per application, the last made first.
  const std::string op = slurp(dir_ / "term.op");
  EXPECT_EQ(std::count(op.begin(), op.end(), '\n'), 2 + (n - 1));
  EXPECT_NE(op.find("\ncnf(pi0,plain,f(e" + std::to_string(n - 3) + ")=c).\n"), std::string::npos) << op.substr(0, 200);
  EXPECT_NE(op.find("\ncnf(pi1,plain,f(e" + std::to_string(n - 4) + ")=e" + std::to_string(n - 3) + ").\n"),
            std::string::npos);
  const std::string last = "\ncnf(pi" + std::to_string(n - 2) + ",plain,f(c)=e0).\n";
  EXPECT_EQ(op.substr(op.size() - last.size()), last);
}

// One formula of more distinct symbols than step 1's symbol count starts with room
// for: the count grows while it walks the formula, and the run ends.
TEST_F(Dorvel, OneFormulaOfThousandsOfSymbols) {
  const int n = 3000;
  std::string text =
      "cnf(row1, axiom, select(store(A, I, E), I) = E).\n"
      "cnf(row2, axiom, I = J | select(store(A, I, E), J) = select(A, J)).\n"
      "cnf(wide, axiom, ";
  for (int i = 0; i < n; ++i) text += (i ? " | select(m, k" : "select(m, k") + std::to_string(i) + ") = v" + std::to_string(i);
  std::ofstream(dir_ / "wide.tptp") << text << ").\n";
  const Outcome r = run("-arr1 wide.tptp", "timeout 60 " + dorvel());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), "decomposition done\n");
  // Each select term is named by a clause of its own, beside the wide clause itself.
  const std::string op = slurp(dir_ / "wide.op");
  int clauses = 0;
  for (std::size_t at = op.find("cnf("); at != std::string::npos; at = op.find("cnf(", at + 1)) ++clauses;
  EXPECT_EQ(clauses, n + 1) << op.substr(0, 400);
}

// A limit the system refuses: the library's report reaches standard error as it is,
// and the program ends with status 1. 2^44 MB is 2^64 bytes, past any limit.
TEST_F(Dorvel, RefusedMemoryLimitEndsTheRunWithStatusOne) {
  const Outcome r = run("-mem-limit 17592186044416 p.tptp");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string("could not set the memory limit to 18446744073709551616 bytes: ") +
                       std::strerror(EOVERFLOW) + "\n");
}

TEST_F(Dorvel, FlagsAndFilesInAnyOrder) {
  copy("p.tptp");
  const Outcome a = run("-arr1 -arr1 p.tptp");
  const std::string def = slurp(dir_ / "p.def");
  const Outcome b = run("p.tptp -arr1");
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(def, slurp(dir_ / "p.def"));
}

// Both steps, a hand-made saturated part standing in for E's.
TEST_F(Dorvel, GoldenRuns) {
  for (const std::string base : {"p", "q"}) {
    SCOPED_TRACE(base);
    fs::create_directory(dir_ / "in");
    copy(base + ".tptp", "in/" + base + ".tptp");
    copy(base + ".sdef");
    const Outcome s1 = run("-arr1 in/" + base + ".tptp");
    EXPECT_EQ(s1.status, 0) << s1.err;
    std::string out = slurp(data_dir() / (base + ".step1.stdout"));
    out.replace(out.find("file "), 5, "file in/");
    EXPECT_EQ(s1.out, out);
    EXPECT_EQ(slurp(dir_ / (base + ".op")), slurp(data_dir() / (base + ".op.expected")));
    EXPECT_EQ(renamed(slurp(dir_ / (base + ".def"))), renamed(slurp(data_dir() / (base + ".def.expected"))));
    const Outcome s2 = run("-arr2 " + base + ".sdef " + base + ".op");
    EXPECT_EQ(s2.status, 0) << s2.err;
    EXPECT_EQ(s2.out, seen(base + ".sdef", "a saturated definition file") +
                          seen(base + ".op", "an operational file") + "recomposition done\n");
    EXPECT_EQ(slurp(dir_ / (base + "_inst.tptp")), slurp(data_dir() / (base + "_inst.tptp.expected")));
    fs::remove_all(dir_ / "in");
  }
}

TEST_F(Dorvel, StepOneFilesReadBack) {
  // The written files are read and typed again by step 2, quoted names included.
  for (const std::string base : {"p", "q", "quoted"}) {
    SCOPED_TRACE(base);
    copy(base + ".tptp");
    ASSERT_EQ(run("-arr1 " + base + ".tptp").status, 0);
    fs::copy_file(dir_ / (base + ".def"), dir_ / (base + ".sdef"));
    const Outcome r = run("-arr2 " + base + ".sdef " + base + ".op");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  EXPECT_NE(slurp(dir_ / "quoted.def").find("store('M x', 'K', v)=a0"), std::string::npos);
  EXPECT_NE(slurp(dir_ / "quoted.op").find("select(a0, 'K')=e1"), std::string::npos);
  EXPECT_NE(slurp(dir_ / "quoted_inst.tptp").find("store('M x', 'K', v)=a0"), std::string::npos);
}

TEST_F(Dorvel, StepTwoVariableCount) {
  copy("twovars.sdef");
  copy("twovars.op");
  copy("noindex.op");
  const Outcome r = run("-arr2 twovars.sdef twovars.op");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, seen("twovars.sdef", "a saturated definition file") + seen("twovars.op", "an operational file") +
                       "nb of variables: 2\n");
  EXPECT_NE(r.err.find("Unexpected number of variables found in input"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "twovars_inst.tptp"));
  // Without any index the clause is not instantiated at all, and step 2 says so.
  const Outcome n = run("-arr2 twovars.sdef noindex.op");
  EXPECT_EQ(n.status, 0) << n.err;
  EXPECT_EQ(slurp(dir_ / "twovars_inst.tptp"),
            "%--- saturated and instanciated formula extracted from twovars.sdef\n\ncnf(pi0,plain,e1!=v).\n");
  EXPECT_EQ(n.err,
            "warning: 1 clauses with variables were not instantiated; a satisfiable answer on twovars_inst.tptp does "
            "not carry over to the problem\n");
}

// Step 2 checks the read of every ground select and every clause to instantiate
// before it writes anything, and only once both files are read.
TEST_F(Dorvel, StepTwoChecksTheClausesBeforeWritingAndAfterReading) {
  std::ofstream(dir_ / "u.sdef") << "cnf(s,plain,store(b0,i,v)=b1).\n"
                                    "cnf(c,plain,select(b0,X1)=select(b1,X1)|i=X1).\n"
                                    "cnf(g,plain,select(store(b0,i,v),j)=e).\n";
  std::ofstream(dir_ / "u.op") << "cnf(o,plain,select(b1,j)=e1).\n";
  std::ofstream(dir_ / "bad.op") << "cnf(o,plain,select(b1,j)=).\n";
  const Outcome r = run("-arr2 u.sdef u.op");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Fatal error: exception Failure(\"LitFun.find_indices_in_select : unexpected literal\")\n");
  EXPECT_FALSE(fs::exists(dir_ / "u_inst.tptp"));
  const Outcome b = run("-arr2 u.sdef bad.op");
  EXPECT_EQ(b.status, 1);
  EXPECT_EQ(b.out, seen("u.sdef", "a saturated definition file") + seen("bad.op", "an operational file") +
                       "parse error at file 'bad.op': line 1, col 25 to 26\n");
  EXPECT_EQ(b.err, "");
  EXPECT_FALSE(fs::exists(dir_ / "u_inst.tptp"));
}

// Which clauses with variables step 2 counts as instantiated: the read-over-write
// axioms in any variable names, literal order and orientation, and one-variable
// clauses with a constant whose variable stands for an index, once an index exists.
TEST_F(Dorvel, StepTwoCountsTheClausesItDoesNotInstantiate) {
  struct Case {
    std::string with_vars;  // clauses of the .sdef file besides the store definition
    int missing;
  };
  const std::string warning = " clauses with variables were not instantiated; a satisfiable answer on c_inst.tptp "
                              "does not carry over to the problem\n";
  const std::vector<Case> cases = {
      {"cnf(a,plain,select(store(X1,X2,X3),X2)=X3).\n"
       "cnf(b,plain,X5=X4|select(X1,X4)=select(store(X1,X5,X3),X4)).\n"
       "cnf(c,plain,select(b0,X1)=select(b1,X1)|i=X1).\n",
       0},
      {"cnf(a,plain,X3=select(store(X1,X2,X3),X2)).\ncnf(c,plain,select(b0,X1)=select(b1,X1)|X1!=i).\n", 0},
      // Not the axioms: one variable too many, a constant, a variable for an array.
      {"cnf(a,plain,select(store(X1,X2,X3),X2)=X1).\n", 1},
      {"cnf(a,plain,select(store(X1,X2,X3),X2)=X3|X1=b0).\n", 1},
      {"cnf(a,plain,select(store(X1,i,X3),i)=X3).\n", 1},
      {"cnf(c,plain,select(b0,X1)=select(b1,X1)).\ncnf(d,plain,f(f(X1))=X1).\n", 1},
      {"cnf(c,plain,select(b0,X1)=select(b1,X1)).\ncnf(d,plain,f(f(X1))=X1|X1=c).\n", 1},
      {"cnf(c,plain,select(b0,X1)=select(b1,X1)).\ncnf(d,plain,select(X1,i)=c).\n", 1},
      {"cnf(c,plain,select(b0,X1)=select(b1,X1)).\ncnf(d,plain,select(b0,X1)=X1).\n", 1},
      {"cnf(c,plain,select(b0,X1)=select(b1,X1)).\ncnf(d,plain,select(b0,store(b1,X1,v))=v).\n", 1},
  };
  std::ofstream(dir_ / "c.op") << "cnf(o,plain,select(b1,j)=e1).\n";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.with_vars);
    std::ofstream(dir_ / "c.sdef") << "cnf(s,plain,store(b0,i,v)=b1).\n" << k.with_vars;
    const Outcome r = run("-arr2 c.sdef c.op");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, k.missing == 0 ? "" : "warning: " + std::to_string(k.missing) + warning);
  }
  // With no index constant found, no clause with variables gets an instance.
  std::ofstream(dir_ / "c.op") << "cnf(o,plain,select(b1,j)!=e1).\n";
  const Outcome r = run("-arr2 c.sdef c.op");
  EXPECT_EQ(r.err, "warning: 2" + warning);
}

TEST_F(Dorvel, StepTwoReportsTheSdefErrorAfterReadingTheOpFile) {
  copy("badsyntax.tptp", "bad.sdef");
  copy("badtype.tptp", "bad.op");
  copy("p.sdef");
  copy("noindex.op");
  std::ofstream(dir_ / "atom.op") << "cnf(o,plain,p(a)).\n";
  auto message = [](const Outcome& r) { return r.out.substr(r.out.find("operational file\n") + 17); };
  const Outcome both = run("-arr2 bad.sdef bad.op");
  const Outcome sdef_only = run("-arr2 bad.sdef noindex.op");
  const Outcome op_only = run("-arr2 p.sdef bad.op");
  for (const Outcome* r : {&both, &sdef_only, &op_only}) {
    EXPECT_EQ(r->status, 1);
    const std::string m = message(*r);
    EXPECT_EQ(std::count(m.begin(), m.end(), '\n'), 1) << r->out;
  }
  EXPECT_EQ(message(both), message(sdef_only));
  EXPECT_NE(message(both), message(op_only));
  // The .op file is worked on even though the .sdef file failed.
  const Outcome atom = run("-arr2 bad.sdef atom.op");
  EXPECT_EQ(atom.status, 2);
  EXPECT_NE(atom.err.find("unsupported formula"), std::string::npos) << atom.err;
}

// Clausal form turns t = t into a true unit, which is dropped, and t != t into a
// false one, which enters the operational part as the empty clause; a literal that
// is no equation still ends the run.
TEST_F(Dorvel, TrivialLiteralsInStepOne) {
  copy("trivial.tptp");
  const Outcome r = run("-arr1 trivial.tptp");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(dir_ / "trivial.op"),
            "%--- operational part of trivial.tptp after flattening\n\n"
            "cnf(pi0,plain,select(b1, j)=w).\ncnf(pi1,plain,$false).\n");
  EXPECT_EQ(slurp(dir_ / "trivial.def").find("$true"), std::string::npos);
  std::ofstream(dir_ / "atom.tptp") << "fof(a, axiom, ![X]: f(X) = X).\nfof(b, axiom, p(c)).\n";
  const Outcome a = run("-arr1 atom.tptp");
  EXPECT_EQ(a.status, 2);
  EXPECT_NE(a.err.find("unsupported formula"), std::string::npos) << a.err;
}

// The clause files are untyped: a problem over other types than $i and $o is
// refused before anything is written, and the road stops after step 1.
TEST_F(Dorvel, TypedProblemIsRefused) {
  copy("typed.tptp");
  const Outcome r = run("-arr1 typed.tptp");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, seen("typed.tptp", "an input file") +
                       "typed.tptp: symbol select has type array > $int > $int; only problems over the types $i and "
                       "$o are preprocessed\n");
  EXPECT_FALSE(fs::exists(dir_ / "typed.def"));
  EXPECT_FALSE(fs::exists(dir_ / "typed.op"));
  if (std::system("command -v eprover >/dev/null 2>&1") != 0) GTEST_SKIP() << "eprover is not installed";
  const Outcome road = run("-d " + dorvel() + " typed.tptp", (source_dir() / "scripts/dorvel-pipeline").string());
  EXPECT_EQ(road.status, 1);
  EXPECT_EQ(road.out.find("verdict:"), std::string::npos) << road.out;
  EXPECT_NE(road.err.find("dorvel-pipeline: step 1 failed"), std::string::npos) << road.err;
}

TEST_F(Dorvel, UnwritableDirectoryIsAFatalError) {
  copy("p.tptp");
  fs::create_directory(dir_ / "p.def");
  const Outcome r = run("-arr1 p.tptp");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out.find("decomposition done"), std::string::npos);
  EXPECT_EQ(r.err.rfind(fatal, 0), 0u);
  EXPECT_NE(r.err.find("p.def"), std::string::npos) << r.err;
}

// Each shipped example through the whole road with E; the verdict must be the
// problem's known status.
TEST_F(Dorvel, PipelineWithE) {
  if (std::system("command -v eprover >/dev/null 2>&1") != 0) GTEST_SKIP() << "eprover is not installed";
  const std::string script = (source_dir() / "scripts/dorvel-pipeline").string();
  for (const auto& entry : fs::directory_iterator(source_dir() / "examples")) {
    if (entry.path().extension() != ".tptp") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string text = slurp(entry.path());
    const std::size_t at = text.find("% Status: ");
    ASSERT_NE(at, std::string::npos);
    const std::string status = text.substr(at + 10, text.find('\n', at) - at - 10);
    const Outcome r = run("-d " + dorvel() + " " + entry.path().string(), script);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("verdict: " + status + "\n"), std::string::npos) << r.out << r.err;
  }
}

// Problems inside the array fragment (in_*) and outside it (out_*) through the whole
// road with E, each with its status as E finds it on the problem itself. Inside, the
// road finds that status; outside, it may give up, but never claims Satisfiable.
TEST_F(Dorvel, RoadInsideAndOutsideTheFragment) {
  if (std::system("command -v eprover >/dev/null 2>&1") != 0) GTEST_SKIP() << "eprover is not installed";
  const std::string script = (source_dir() / "scripts/dorvel-pipeline").string();
  std::vector<fs::path> problems;
  for (const auto& entry : fs::directory_iterator(data_dir() / "road")) problems.push_back(entry.path());
  std::sort(problems.begin(), problems.end());
  ASSERT_GE(problems.size(), 10u);
  const std::string unknown = "verdict: Unknown (the instantiation is incomplete)\n";
  for (const fs::path& p : problems) {
    const std::string name = p.filename().string();
    SCOPED_TRACE(name);
    const std::string text = slurp(p);
    ASSERT_EQ(text.rfind("% Status: ", 0), 0u);
    const std::string status = text.substr(10, text.find_first_of(" \n", 10) - 10);
    const Outcome r = run("-d " + dorvel() + " " + p.string(), script);
    if (name.rfind("in_", 0) == 0) {
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_NE(r.out.find("verdict: " + status + "\n"), std::string::npos) << r.out << r.err;
      EXPECT_EQ(r.err.find("warning:"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.out.find("verdict: Satisfiable"), std::string::npos) << r.out << r.err;
      if (r.status == 0) {
        EXPECT_NE(r.out.find("verdict: " + status + "\n"), std::string::npos) << r.out << r.err;
      } else {
        EXPECT_EQ(r.status, 1);
        if (r.out.find("verdict: ") != std::string::npos) {
          EXPECT_NE(r.out.find(unknown), std::string::npos) << r.out;
          EXPECT_NE(r.err.find(" clauses with variables were not instantiated; a satisfiable answer on " +
                               p.stem().string() + "_inst.tptp does not carry over to the problem\n"),
                    std::string::npos)
              << r.err;
        }
      }
    }
  }
}

}  // namespace
