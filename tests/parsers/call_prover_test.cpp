/*
 * Runs external provers through the shell and checks the whole path: a command template is
 * expanded and quoted, the declarations are fed to the program as text, and its output is turned
 * into an answer or a proof. Fake provers made of ordinary shell commands cover templates, answer
 * texts, signals, time limits and large data without any prover installed. Tests that need a real
 * one look for it on PATH and skip, or skip single rows, when it is absent. The registry is shared
 * by the whole process, so the test that expects it empty must run before anything registers.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/Seq.h"
#include "src/terms/UtilDebug.h"
#include "src/terms/UtilResource.h"
#include "src/parsers/CallProver.h"
#include "src/parsers/Trace_tstp.h"
#include "src/parsers/Util_tptp.h"

namespace fs = std::filesystem;
namespace CP = tavrin::CallProver;
namespace P = tavrin::CallProver::Provers;
namespace T = tavrin::Trace_tstp;
namespace UT = tavrin::Util_tptp;

namespace {

const std::string data_dir = std::string(SUITE_SOURCE_DIR_PATH) + "/tests/parsers/data/provers/";

// The shell's own lookup decides, through its exit status, and its output is thrown away. The name
// goes into the command unquoted, so it must be a plain word.
bool on_path(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// GTEST_SKIP returns from the enclosing function, so this has to stand in the test body itself and
// not in a helper. The argument must be a string literal because it is joined to the message text.
#define NEED(program) \
  if (!on_path(program)) GTEST_SKIP() << program " is not installed"

// A file that cannot be opened gives an empty string rather than an error.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Throws on unreadable text, so a broken fixture fails the test with the parser's own message
// instead of going on with no declarations.
UT::untyped_seq read_seq(const std::string& text) {
  auto r = CP::decls_of_string("test", text);
  if (!r.ok()) throw std::runtime_error(r.error());
  return r.value();
}

CP::decl_list fixture(const std::string& name) { return tavrin::seq_to_vector(read_seq(slurp(data_dir + name))); }

// A fresh directory, removed at the end.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/call_prover_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = tmpl;
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }
  void script(const std::string& name, const std::string& body) const {
    // The stream is a temporary that closes at the end of this statement, so the script is
    // completely written before it is made executable and run.
    std::ofstream(file(name)) << "#!/bin/sh\n" << body;
    chmod(file(name).c_str(), 0755);
  }

 private:
  std::string path_;
};

// Output containing UNSAT or SAT decides the answer of such a prover; with neither text it is
// Unknown, which the tests using cat and exit rely on.
CP::prover custom(const std::string& command) { return {"custom", command, {"UNSAT"}, {"SAT"}}; }

// Runs f at the given debug level and returns the debug messages it printed, without their prefix.
// Lines not starting with "% [" are dropped, and the text up to the first "] " is cut off. The
// level goes back to 0 afterwards so later tests stay quiet.
std::vector<std::string> debug_lines(int level, const std::function<void()>& f) {
  tavrin::Util::set_debug(level);
  testing::internal::CaptureStdout();
  f();
  const std::string out = testing::internal::GetCapturedStdout();
  tavrin::Util::set_debug(0);
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("% [", 0) == 0) lines.push_back(line.substr(line.find("] ") + 2));
  return lines;
}

// ---- registry and templates

TEST(CallProverRegistry, StartsEmptyAndRefusesASecondEntry) {
  EXPECT_TRUE(P::list_provers().empty());
  EXPECT_THROW(P::lookup("x"), tavrin::NotFound);
  P::register_prover("x", custom("true"));
  EXPECT_EQ(P::lookup("x").command, "true");
  try {
    P::register_prover("x", custom("false"));
    ADD_FAILURE() << "registered twice";
  } catch (const tavrin::InvalidArgument& e) {
    EXPECT_STREQ(e.what(), "prover already registered: x");
  }
  // A refused registration must leave the first entry in place, so the command is still "true" and
  // not "false".
  EXPECT_EQ(P::lookup("x").command, "true");
  EXPECT_EQ(P::list_provers(), std::vector<std::string>{"x"});
  EXPECT_THROW(P::lookup("E"), tavrin::NotFound);  // the built-ins are not entries
  ASSERT_EQ(P::default_provers().size(), 2u);
  EXPECT_EQ(CP::name(P::default_provers()[0]), "E");
  EXPECT_EQ(CP::name(P::default_provers()[1]), "SPASS");
}

TEST(CallProverTemplates, ExpandAndQuote) {
  // Rows are expanded with a timeout of 7. An unknown placeholder becomes its bare name, and an
  // escaped dollar stays a dollar. Extra words made of harmless characters stay bare, others are
  // put in single quotes, and a quote inside closes the string, adds an escaped quote and reopens
  // it, so a'b becomes 'a'\''b'.
  struct Case {
    std::string tpl;
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {"run ${timeout} $timeout $(timeout) ${other} \\$x", {}, "run 7 7 7 other $x"},
      {"a$timeout/b", {}, "a7/b"},
      {"zenon -itptp -p0 -max-time ${timeout}s -", {"-x", "y"}, "zenon -itptp -p0 -max-time 7s - -x y"},
      {"p", {"--cpu-limit=3", "a_b@c%d+e=f:g,h./i-j"}, "p --cpu-limit=3 a_b@c%d+e=f:g,h./i-j"},
      {"p", {"", "a b", "a'b", "$(x)", "`x`", "x;y"}, "p '' 'a b' 'a'\\''b' '$(x)' '`x`' 'x;y'"},
  };
  for (const auto& c : cases) EXPECT_EQ(CP::command_line(custom(c.tpl), 7, c.args), c.want) << c.tpl;
}

TEST(CallProverTemplates, MalformedTemplatesRaiseBeforeRunning) {
  TempDir dir;
  const std::string f = dir.file("F");
  // The tails are a dollar at the very end, an unclosed brace, an unclosed parenthesis, and a
  // dollar before a character that starts no name. The touch stands first in the command, so the
  // file would exist if the shell had been started at all.
  for (const std::string tail : {"a $", "a ${x", "a $(x", "a $-"}) {
    EXPECT_THROW(CP::call(custom("touch " + f + "; " + tail), {}), tavrin::NotFound) << tail;
    EXPECT_FALSE(fs::exists(f)) << tail;
  }
}

TEST(CallProverTemplates, ExtraWordsReachTheProgramVerbatim) {
  TempDir dir;
  const std::string f = dir.file("F");
  const std::vector<std::string> words = {"x; touch " + f, "$(touch " + f + ")", "`touch " + f + "`", "a'b", ""};
  // The shell's printf repeats its format for each argument, so every word shows up in its own
  // angle brackets and the empty one appears as <>.
  auto r = CP::call_with_out(custom("printf '<%s>'"), {}, 5, words);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().second, "<x; touch " + f + "><$(touch " + f + ")><`touch " + f + "`><a'b><>");
  EXPECT_FALSE(fs::exists(f));
  if (on_path("eprover")) {
    // The result is ignored because these words are no sensible options for the prover; what
    // counts is that none of them was run by the shell.
    auto e = CP::call(P::E(), fixture("theorem.p"), 5, words);
    EXPECT_FALSE(fs::exists(f));
  }
}

// ---- commands

TEST(CallProverCommands, BuiltInCommandTexts) {
  const auto lines = debug_lines(4, [] {
    (void)CP::call(P::E(), {});
    auto z = CP::call(P::Zenon(), {}, 10, {"-x", "y"});
    if (!on_path("zenon")) {
      // Inside a lambda a failed ASSERT leaves the lambda alone, and the checks after debug_lines
      // still run.
      ASSERT_FALSE(z.ok());
      EXPECT_EQ(z.error(), "could not start \"zenon -itptp -p0 -max-time 10s - -x y\" (exit status 127)");
    }
  });
  // Other debug lines may be mixed in, so the messages are looked up in a set and their order is
  // not tested.
  std::set<std::string> got(lines.begin(), lines.end());
  for (const std::string want : {"run prover E", "command is: \"eprover --cpu-limit=30 --auto -l0 --tstp-in --tstp-out\"",
                                 "obligation is: \"\"", "run prover Zenon",
                                 "command is: \"zenon -itptp -p0 -max-time 10s - -x y\""})
    EXPECT_EQ(got.count(want), 1u) << want;
  if (on_path("eprover")) {
    EXPECT_EQ(got.count("prover E done"), 1u);
  }
}

TEST(CallProverCommands, ObligationIsTheDeclarationsOnePerLine) {
  const auto decls = fixture("non_theorem.p");
  auto r = CP::call_with_out(custom("cat"), decls);
  ASSERT_TRUE(r.ok()) << r.error();
  // The separator stands between statements and not after the last, since cat hands back exactly
  // what it was given and no final newline appears.
  EXPECT_EQ(r.value().second, "fof(ax1, axiom, (p(a))).\nfof(goal, conjecture, (q(a))).");
  EXPECT_EQ(r.value().first, CP::answer::Unknown);
}

TEST(CallProverCommands, AnswerTexts) {
  // The first row holds both a positive and a negative text, and Unsat wins. In the fourth, "SZS
  // status CounterSatisfiable" does not contain "SZS status Satisfiable", so the answer stays
  // Unknown.
  struct Case {
    CP::prover p;
    std::string out;
    CP::answer want;
  } cases[] = {
      {P::E(), "SZS status Theorem\nSZS status Satisfiable", CP::answer::Unsat},
      {P::E(), "# SZS status Unsatisfiable", CP::answer::Unsat},
      {P::E(), "# SZS status Satisfiable", CP::answer::Sat},
      {P::E(), "# SZS status CounterSatisfiable", CP::answer::Unknown},
      {P::SPASS(), "SPASS beiseite: Completion found.", CP::answer::Sat},
      {P::SPASS(), "SPASS beiseite: Ran out of time.", CP::answer::Unknown},
      {P::Zenon(), "(* PROOF-FOUND *)", CP::answer::Unsat},
  };
  TempDir dir;
  for (const auto& c : cases) {
    std::ofstream(dir.file("out")) << c.out;
    CP::prover p = c.p;
    // Replacing just the command keeps the answer texts of the real prover while cat supplies its
    // output, so nothing has to be installed.
    p.command = "cat " + dir.file("out");
    auto r = CP::call(p, {});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value(), c.want) << c.out;
  }
  // Theorem wins even when it comes after CounterSatisfiable. This parser also differs from the
  // prover record used above: it knows CounterSatisfiable, and gives Unknown for Unsatisfiable.
  EXPECT_EQ(CP::E::parse_answer("SZS status CounterSatisfiable\nSZS status Theorem"), CP::E::answer::Theorem);
  EXPECT_EQ(CP::E::parse_answer("# SZS status CounterSatisfiable"), CP::E::answer::CounterSatisfiable);
  EXPECT_EQ(CP::E::parse_answer("# SZS status Unsatisfiable"), CP::E::answer::Unknown);
  EXPECT_EQ(CP::E::parse_answer(""), CP::E::answer::Unknown);
  EXPECT_EQ(CP::E::string_of_answer(CP::E::answer::CounterSatisfiable), "CounterSatisfiable");
  EXPECT_EQ(CP::E::string_of_answer(CP::E::answer::Theorem), "Theorem");
  EXPECT_EQ(CP::E::string_of_answer(CP::E::answer::Unknown), "Unknown");
}

// The E interface's commands, logged by a wrapper first on PATH that runs the real E.
TEST(CallProverCommands, EInterfaceCommandTexts) {
  NEED("eprover");
  TempDir dir;
  // The real path must be found before PATH changes, or the wrapper would find and run itself. The
  // output ends in a newline, which is cut off when the script is written.
  const std::string real = tavrin::Util::popen("command -v eprover", "").value();
  const std::string log = dir.file("log");
  // The wrapper logs its words and then replaces itself with the real program, passing the
  // arguments on unchanged, so output and exit status are those of the real one.
  dir.script("eprover", "echo \"eprover $*\" >> " + log + "\nexec " + real.substr(0, real.size() - 1) + " \"$@\"\n");
  dir.script("eproof_ram", "echo \"eproof_ram $*\" >> " + log + "\n");
  const std::string old_path = std::getenv("PATH");
  setenv("PATH", (dir.path() + ":" + old_path).c_str(), 1);
  const std::string input = slurp(data_dir + "theorem.p");
  const auto decls = read_seq(input);
  // The outcome is kept in a variable so that PATH is restored before any assertion can leave the
  // test. The chain stops at the first failing call, and the log would then be short of lines as
  // well.
  const bool ok = CP::E::run_eproof(100, input).ok() && CP::E::run_eprover(100, input, {"--foo"}, 2).ok() &&
                  CP::E::discover(5, decls).ok() && CP::E::cnf(decls).ok();
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_TRUE(ok);
  EXPECT_EQ(slurp(log),
            "eproof_ram --tstp-in --tstp-out -l1 -C 100 -xAuto -tAuto\n"
            "eprover --tstp-in --tstp-out -l2 -C 100 -xAuto -tAuto --foo\n"
            "eprover --tstp-in --tstp-out -S --restrict-literal-comparisons -C 5\n"
            "eprover --tstp-in --tstp-out --cnf\n");
}

// ---- E and SPASS for real

TEST(CallProverReal, Answers) {
  struct Case {
    const CP::prover& p;
    const char* file;  // "" for the empty list
    int limit;
    CP::answer want;
  } cases[] = {
      {P::E(), "theorem.p", 30, CP::answer::Unsat},
      {P::E(), "equational.p", 30, CP::answer::Unsat},
      {P::E(), "satisfiable.p", 30, CP::answer::Sat},
      {P::E(), "non_theorem.p", 30, CP::answer::Unknown},  // CounterSatisfiable is not in E's sat texts
      {P::E(), "pigeon_hole.p", 1, CP::answer::Unknown},
      {P::E(), "", 30, CP::answer::Unknown},
      {P::SPASS(), "theorem.p", 30, CP::answer::Unsat},
      {P::SPASS(), "satisfiable.p", 30, CP::answer::Sat},
      {P::SPASS(), "non_theorem.p", 30, CP::answer::Sat},
      {P::SPASS(), "pigeon_hole.p", 1, CP::answer::Unknown},
      {P::SPASS(), "", 30, CP::answer::Unknown},
  };
  const bool have_e = on_path("eprover"), have_spass = on_path("SPASS");
  if (!have_e && !have_spass) GTEST_SKIP() << "neither eprover nor SPASS is installed";
  for (const auto& c : cases) {
    // The installation check is made per row, so a machine with just one of the two provers still
    // tests that one.
    if (!(c.p.name == "E" ? have_e : have_spass)) {
      std::printf("skipping %s on %s: not installed\n", c.p.name.c_str(), c.file);
      continue;
    }
    // The first character tells an empty file name from a real one.
    const auto decls = *c.file ? fixture(c.file) : CP::decl_list{};
    auto r = CP::call(c.p, decls, c.limit);
    ASSERT_TRUE(r.ok()) << c.p.name << " " << c.file << ": " << r.error();
    EXPECT_EQ(r.value(), c.want) << c.p.name << " " << c.file;
  }
}

// The statements between E's SZS markers, and the distinct file sources among them.
std::size_t proof_statements(const std::string& out, std::size_t* files) {
  const size_t from = out.find("# SZS output start");
  const size_t to = out.find("# SZS output end");
  // Reading is limited to the text between the two markers, so clauses printed outside the
  // derivation are not counted.
  std::istringstream in(out.substr(from, to - from));
  std::size_t n = 0;
  std::set<std::string> sources;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("fof(", 0) == 0 || line.rfind("cnf(", 0) == 0) ++n;
    // Each "file('name', " up to the next ")".
    for (size_t at = 0; (at = line.find("file('", at)) != std::string::npos;) {
      // The offset 6 is the length of file(' and puts the search at the first character of the
      // file name.
      const size_t quote = line.find('\'', at + 6);
      // The closing quote must be followed at once by a comma; then the next parenthesis ends the
      // source. For file('a.p', ax1) the whole text is taken, so two statements of one file count
      // as two sources. Anything else yields npos.
      const size_t close = quote == std::string::npos || line.compare(quote + 1, 1, ",") != 0
                               ? std::string::npos
                               : line.find(')', quote + 2);
      if (close == std::string::npos) {
        // Moving on by one keeps the search from finding the same place for ever.
        at++;
        continue;
      }
      sources.insert(line.substr(at, close + 1 - at));
      at = close + 1;
    }
  }
  *files = sources.size();
  return n;
}

TEST(CallProverReal, EDerivations) {
  NEED("eprover");
  struct Case {
    const char* file;
    std::vector<std::string> args;
  } cases[] = {
      {"theorem.p", {"--proof-object"}},
      {"equational.p", {"--proof-object"}},
      {"skolem.p", {"--proof-object"}},
      {"definitional.p", {"--proof-object", "--definitional-cnf=2"}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto decls = fixture(c.file);
    // The prover runs twice with the same arguments, once for the raw text and once for the parsed
    // proof. The count below holds because both runs give the same derivation.
    auto out = CP::call_with_out(P::E(), decls, 30, c.args);
    ASSERT_TRUE(out.ok()) << out.error();
    auto r = CP::call_proof(P::E(), decls, 30, c.args);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value().first, CP::answer::Unsat);
    const T::t root = r.value().second;
    EXPECT_TRUE(T::is_proof_of_false(root));
    EXPECT_EQ(root.kind(), T::Kind::InferClause);
    EXPECT_TRUE(T::is_dag(root));
    std::size_t files = 0;
    const std::size_t statements = proof_statements(out.value().second, &files);
    // Each statement is one node of the proof graph and each distinct file source is one more,
    // shared by the steps that cite it.
    EXPECT_EQ(T::size(root), static_cast<std::int64_t>(statements + files));

    // The printed derivation reads back, to us and to E.
    tavrin::Buffer text;
    T::pp_tstp(text, root);
    auto again = CP::proof_of_decls(read_seq(text));
    ASSERT_TRUE(again.has_value()) << text;
    EXPECT_EQ(T::size(*again), T::size(root));
    std::ofstream(dir.file("proof.p")) << text;
    // With output discarded, exit status 0 is the sign that the prover could read the printed
    // derivation.
    auto e = tavrin::Util::popen_status("eprover --cnf --no-preprocessing " + dir.file("proof.p") + " >/dev/null 2>&1",
                                        "", 60.0);
    ASSERT_TRUE(e.ok());
    EXPECT_EQ(e.value().status, 0) << text;
  }

  // Skolemisation is an esa step; definitions are introduced esa, with no premises.
  auto sk = CP::call_proof(P::E(), fixture("skolem.p"), 30, {"--proof-object"});
  ASSERT_TRUE(sk.ok());
  bool esa = false;
  T::traverse(sk.value().second, [&](const T::t& n) {
    // The flag stays false when no such step exists, so the check after the traversal also proves
    // that one was found.
    if (T::is_step(n) && n.get_step().rule == "skolemize") esa = n.get_step().esa;
  });
  EXPECT_TRUE(esa);
  auto def = CP::call_proof(P::E(), fixture("definitional.p"), 30, {"--proof-object", "--definitional-cnf=2"});
  ASSERT_TRUE(def.ok());
  int definitions = 0;
  T::traverse(def.value().second, [&](const T::t& n) {
    if (T::is_step(n) && n.get_step().rule == "definition" && n.get_step().parents.empty() && n.get_step().esa)
      ++definitions;
  });
  EXPECT_GT(definitions, 0);
}

TEST(CallProverReal, ProofErrors) {
  NEED("eprover");
  // Without --proof-object E writes no derivation.
  auto plain = CP::call_proof(P::E(), fixture("theorem.p"));
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(plain.error(), "could not find the root of the TSTP proof");
  // A satisfiable problem has no derivation of false, so it ends in the same message as a run
  // without a proof object.
  auto sat = CP::call_proof(P::E(), fixture("satisfiable.p"), 30, {"--proof-object"});
  ASSERT_FALSE(sat.ok());
  EXPECT_EQ(sat.error(), "could not find the root of the TSTP proof");
  // The clause is cut off before its closing parenthesis, so the prover starts and ends normally
  // and the failure comes from reading its output. The message must then give both the position
  // and which prover wrote the text.
  auto unreadable = CP::call_proof(custom("echo 'cnf(a, plain, $false, x'"), {});
  ASSERT_FALSE(unreadable.ok());
  EXPECT_EQ(unreadable.error().rfind("parse error at ", 0), 0u) << unreadable.error();
  EXPECT_NE(unreadable.error().find("output of prover custom"), std::string::npos) << unreadable.error();
  if (on_path("SPASS")) {
    auto spass = CP::call_proof(P::SPASS(), fixture("theorem.p"));
    ASSERT_FALSE(spass.ok());
    EXPECT_NE(spass.error().find("output of prover SPASS"), std::string::npos) << spass.error();
  }
}

TEST(CallProverReal, EInterface) {
  NEED("eprover");
  const std::string theorem = slurp(data_dir + "theorem.p");
  auto r = CP::E::run_eprover(100, theorem, {"--proof-object"}, 1);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().answer, CP::E::answer::Theorem);
  EXPECT_TRUE(r.value().decls.has_value());
  ASSERT_TRUE(r.value().proof.has_value());
  EXPECT_TRUE(T::is_proof_of_false(*r.value().proof));

  // The first argument becomes the -C bound. With 1 the search stops too early, which is still a
  // successful run: the answer is Unknown and no proof is given, whereas 100 is enough for the
  // same problem.
  auto one = CP::E::run_eprover(1, theorem, {"--proof-object"}, 1);
  ASSERT_TRUE(one.ok()) << one.error();
  EXPECT_EQ(one.value().answer, CP::E::answer::Unknown);
  EXPECT_FALSE(one.value().proof.has_value());

  auto eproof = CP::E::run_eproof(100, theorem);
  if (!on_path("eproof_ram")) {
    ASSERT_FALSE(eproof.ok());
    EXPECT_EQ(eproof.error(),
              "could not start \"eproof_ram --tstp-in --tstp-out -l1 -C 100 -xAuto -tAuto\" (exit status 127)");
  }

  // Turns a sequence of clauses into comparable text. Generated names are cut away up to the first
  // comma, which is why the expected strings end in an unmatched parenthesis, and the result is
  // sorted because the order of the clauses is not part of the check.
  auto text_of = [](const UT::untyped_seq& s) {
    std::vector<std::string> out;
    s([&](const tavrin::Ast_tptp::Untyped::declaration& d) {
      const std::string t = tavrin::Ast_tptp::Untyped::to_string(d);
      out.push_back(t.substr(t.find(", ") + 2));  // without the generated name
    });
    std::sort(out.begin(), out.end());
    return out;
  };
  auto saturated = CP::E::discover(100, read_seq(slurp(data_dir + "satisfiable.p")));
  ASSERT_TRUE(saturated.ok()) << saturated.error();
  EXPECT_EQ(text_of(saturated.value()),
            (std::vector<std::string>{"plain, (q(a))).", "plain, (~p(a)))."}));
  auto clauses = CP::E::cnf(read_seq(theorem));
  ASSERT_TRUE(clauses.ok()) << clauses.error();
  // The conjecture is negated on the way to clauses, so q(a) comes back as ~q(a) with its own
  // role.
  EXPECT_EQ(text_of(clauses.value()), (std::vector<std::string>{"negated_conjecture, (~q(a))).", "plain, (p(a))).",
                                                                "plain, (q(X1) | ~p(X1)))."}));
}

// ---- failures

TEST(CallProverFailures, ErrorsNameTheCommand) {
  // A POSIX shell exits with 127 when it cannot find a command and with 126 when it finds one it
  // cannot execute; both are reported as a failure to start.
  const std::string missing = "could not start \"/nonexistent/prover\" (exit status 127)";
  auto r = CP::call(custom("/nonexistent/prover"), {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), missing);
  if (!on_path("zenon")) {
    auto z = CP::call(P::Zenon(), {}, 5);
    ASSERT_FALSE(z.ok());
    EXPECT_EQ(z.error(), "could not start \"zenon -itptp -p0 -max-time 5s -\" (exit status 127)");
  }
  if (!on_path("eproof_ram")) {
    auto e = CP::call(P::Eproof(), {}, 5);
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.error(),
              "could not start \"eproof_ram --cpu-limit=5 -tAuto -xAuto -l0 --tstp-in --tstp-out\" (exit status 127)");
  }
  // The escaped dollars reach the shell as $$, its own process number, so the commands kill
  // themselves. The second does this in an inner shell and must still be reported with its signal.
  // In the third a plain exit with 126 is enough to count as not started.
  struct Case {
    std::string tpl, error;
  } cases[] = {
      {"kill -9 \\$\\$", "\"kill -9 $$\" was killed by signal 9"},
      {"sh -c 'kill -15 \\$\\$'", "\"sh -c 'kill -15 $$'\" was killed by signal 15"},
      {"exit 126", "could not start \"exit 126\" (exit status 126)"},
  };
  for (const auto& c : cases) {
    auto k = CP::call(custom(c.tpl), {});
    ASSERT_FALSE(k.ok()) << c.tpl;
    EXPECT_EQ(k.error(), c.error);
  }
  // Other statuses are the prover's business.
  EXPECT_TRUE(CP::call(custom("echo UNSAT; exit 9"), {}).ok());
}

TEST(CallProverFailures, RunsAreBounded) {
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  auto r = CP::call(custom("sleep 100"), {}, 1);
  ASSERT_FALSE(r.ok());
  // A limit of 1 is reported as 7 s, so the program gets some grace beyond its limit before it is
  // killed.
  EXPECT_EQ(r.error(), "\"sleep 100\" did not end within 7 s and was killed");
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(30));

  // A background child left on the output: the run comes back, the child is killed.
  const auto t1 = Clock::now();
  auto bg = CP::call_with_out(custom("sleep 100 & echo \\$!"), {});
  ASSERT_TRUE(bg.ok()) << bg.error();
  // The background sleep holds the output open for 100 s, so a run that waited for the end of the
  // output would miss this bound by far.
  EXPECT_LT(Clock::now() - t1, std::chrono::seconds(2));
  // The command printed the number of the background process; stol stops at the newline after it.
  // The state is then read from the Linux /proc tree.
  const std::string proc = "/proc/" + std::to_string(std::stol(bg.value().second));
  bool gone = false;
  // A killed process need not vanish at once, so its state is polled up to 100 times, 10 ms apart,
  // about one second in all.
  for (int i = 0; i < 100 && !gone; ++i) {
    std::ifstream stat(proc + "/stat");
    std::string s((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // No stat text means the process is gone; the state letter Z after the name means it is dead
    // but not yet collected by its parent, which counts as killed too.
    gone = s.empty() || s.find(") Z ") != std::string::npos;
    if (!gone) usleep(10000);
  }
  EXPECT_TRUE(gone);
}

TEST(CallProverFailures, LongInputAndOutput) {
  // A prover that leaves 10 MB of input unread.
  const auto big = tavrin::seq_to_vector(read_seq("cnf(" + std::string(10 << 20, 'a') + ", axiom, p)."));
  // The program ends without reading, so the writer meets a closed pipe; that must neither fail
  // the run nor end the test process.
  auto r = CP::call(custom("exit 0"), big);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value(), CP::answer::Unknown);
  // This is 50 times 1048576 zero bytes, far more than a pipe holds, so output has to be read
  // while the program runs. The full size also shows that zero bytes do not cut the text short.
  auto out = CP::call_with_out(custom("head -c 52428800 /dev/zero"), {});
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(out.value().second.size(), 52428800u);
}

}  // namespace
