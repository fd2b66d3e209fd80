/*
 * Checks how TPTP problem files are found, read and expanded. Each fixture test writes small files
 * into its own working directory, reads one through find_file, parse_file or parse_file_streamed,
 * and compares the outcome. The helpers flatten a reading to a single string, either the statement
 * names in order or "error: " and the message, so one comparison covers both success and failure.
 * The lexbuf test does the same on text in memory, where includes stay unexpanded. The cases
 * depend on the working directory, the TPTP variable and standard input, so tests that change
 * these must put them back or rely on the fixture.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/LexBuf.h"
#include "src/terms/ParseLocation.h"
#include "src/terms/UtilDebug.h"
#include "src/parsers/Ast_tptp.h"
#include "src/parsers/Util_tptp.h"

namespace fs = std::filesystem;
namespace A = tavrin::Ast_tptp;
namespace U = tavrin::Ast_tptp::Untyped;
namespace UT = tavrin::Util_tptp;

namespace {

// A temporary directory, made the working directory, with files written into it;
// removed at the end. TPTP is unset unless a test sets it.
class UtilTptpRead : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/util_tptp_XXXXXX";
    // mkdtemp replaces the X's in place, so the template has to be a writable array and is copied
    // to root_ only after the call.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    old_cwd_ = fs::current_path();
    fs::current_path(root_);
    // An inherited TPTP would add search directories, and lookups expected to fail could then
    // succeed.
    unsetenv("TPTP");
  }
  void TearDown() override {
    // The directory is left before it is deleted; otherwise later tests would start in a working
    // directory that no longer exists.
    fs::current_path(old_cwd_);
    fs::remove_all(root_);
  }
  void file(const std::string& path, const std::string& text) {
    fs::path p = root_ / path;
    fs::create_directories(p.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // text is on disk before the code under test opens the file.
    std::ofstream(p) << text;
  }
  std::string abs(const std::string& path) const { return (root_ / path).string(); }

  fs::path root_, old_cwd_;
};

// The names of the statements read, and include directives as printed.
std::string listed(const UT::untyped_seq& s) {
  std::string out;
  s([&](const U::declaration& d) {
    if (!out.empty()) out += " ";
    // Includes are printed whole, so an expected string shows whether a directive was kept or
    // replaced by the statements of its file.
    if (std::holds_alternative<A::Include>(d) || std::holds_alternative<A::IncludeOnly>(d))
      out += U::to_string(d);
    else
      out += A::string_of_name(U::get_name(d));
  });
  return out;
}

// The statements read, or "error: " and the message.
std::string read(bool recursive, const std::string& name) {
  auto r = UT::parse_file(recursive, name);
  return r.ok() ? listed(r.value()) : "error: " + r.error();
}

// Parses text from memory under the file name s.p, which the locations in the messages then carry.
// A filter of nullopt keeps every statement.
std::string read_string(const UT::name_filter& only, const std::string& text) {
  auto b = tavrin::LexBuf::of_string(text);
  tavrin::ParseLocation::set_file(b, "s.p");
  auto r = UT::parse_lexbuf(only, b);
  return r.ok() ? listed(r.value()) : "error: " + r.error();
}

}  // namespace

// For Axioms/u.ax from top/a/b the search tries top/a/b, then top/a, then top, where it exists.
// TPTP points at lib/sub and is climbed in the same way: s.ax is found in lib/sub itself, t.ax one
// level up in lib.
TEST_F(UtilTptpRead, FindFileSearchesTheDirectoryItsAncestorsThenTptp) {
  file("lib/Axioms/t.ax", "");
  file("lib/sub/Axioms/s.ax", "");
  file("top/Axioms/u.ax", "");
  file("top/a/b/Axioms/v.ax", "");
  // A directory satisfies the lookup as well as a file does; it is the later reading that refuses
  // it.
  fs::create_directories(root_ / "top/a/b/Axioms/dir.ax");
  setenv("TPTP", abs("lib/sub").c_str(), 1);
  // The result keeps the spelling of the path that matched: climbing from top/a/b ends at "." and
  // gives ./top/Axioms/u.ax, while an empty directory gives the bare name. An absolute name is
  // tried as it stands, so /Axioms/u.ax is not found although top/Axioms/u.ax exists.
  struct Case {
    std::string name, dir;
    std::optional<std::string> want;
  } cases[] = {
      {"Axioms/v.ax", "top/a/b", "top/a/b/Axioms/v.ax"},
      {"Axioms/u.ax", "top/a/b", "top/Axioms/u.ax"},
      {"Axioms/dir.ax", "top/a/b", "top/a/b/Axioms/dir.ax"},
      {"top/Axioms/u.ax", "top/a/b", "./top/Axioms/u.ax"},
      {"top/Axioms/u.ax", "", "top/Axioms/u.ax"},
      {"top/Axioms/u.ax", "top/a/b/", "./top/Axioms/u.ax"},
      {"Axioms/s.ax", "top/a/b", abs("lib/sub/Axioms/s.ax")},
      {"Axioms/t.ax", "top/a/b", abs("lib/Axioms/t.ax")},
      {"Axioms/none.ax", "top/a/b", std::nullopt},
      {abs("top/Axioms/u.ax"), "elsewhere", abs("top/Axioms/u.ax")},
      {"/Axioms/u.ax", "top", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(UT::find_file(c.name, c.dir), c.want) << c.name << " from " << c.dir;

  // The same lookup succeeded above, which shows that the hit came through TPTP and not from the
  // directories around top.
  unsetenv("TPTP");
  EXPECT_EQ(UT::find_file("Axioms/t.ax", "top/a/b"), std::nullopt);

  // At debug level 2 the search prints the candidates it tries. From top/a the first one misses
  // and the second is the file.
  tavrin::Util::set_debug(2);
  testing::internal::CaptureStdout();
  UT::find_file("Axioms/u.ax", "top/a");
  const std::string lines = testing::internal::GetCapturedStdout();
  EXPECT_NE(lines.find("] search Axioms/u.ax as top/a/Axioms/u.ax\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("] search Axioms/u.ax as top/Axioms/u.ax\n"), std::string::npos) << lines;
}

// f.p is a regular file, so asking for f.p/x fails with "Not a directory" rather than "no such
// file". Only a missing file lets the search go on or end in nullopt; this error is raised.
TEST_F(UtilTptpRead, FindFileRaisesOnStatusErrorsOtherThanMissing) {
  file("f.p", "");
  try {
    UT::find_file("f.p/x", ".");
    ADD_FAILURE() << "no error";
  } catch (const tavrin::SysError& e) {
    EXPECT_EQ(e.text(), "./f.p/x: Not a directory");
  }
}

TEST_F(UtilTptpRead, IncludesExpandInPlaceFromTheTopDirectory) {
  file("Problems/DOM/p.p",
       "fof(p1, axiom, p).\ninclude('Axioms/a.ax').\nfof(p2, conjecture, q).\n");
  // The name list is a filter, not an order: 7 comes out before b3, as in b.ax. The integer 7 does
  // not match the quoted '7', nosuch is ignored, and c1 passes because the list does not reach
  // into the include nested in b.ax.
  file("Axioms/a.ax",
       "fof(a1, axiom, a).\ninclude('Axioms/b.ax', [b3, 7, nosuch]).\nfof(a2, axiom, a).\n");
  file("Axioms/b.ax",
       "fof(b1, axiom, b).\ncnf(7, axiom, b).\nfof('7', axiom, b).\ninclude('Axioms/c.ax').\nfof(b3, axiom, b).\n");
  file("Axioms/c.ax", "fof(c1, axiom, c).\n");
  // Relative to the including file this decoy would be found first.
  file("Axioms/Axioms/b.ax", "fof(decoy, axiom, d).\n");

  EXPECT_EQ(read(true, "Problems/DOM/p.p"), "p1 a1 7 c1 b3 a2 p2");
  // Without recursion the directive stays in its place and Axioms/a.ax contributes no statement.
  EXPECT_EQ(read(false, "Problems/DOM/p.p"), "p1 include('Axioms/a.ax'). p2");
  EXPECT_EQ(read(true, abs("Problems/DOM/p.p")), "p1 a1 7 c1 b3 a2 p2");
}

TEST_F(UtilTptpRead, IncludesFallBackOnTptpAndItsAncestors) {
  file("p.p", "include('Axioms/t.ax').\ninclude('Axioms/s.ax').\n");
  file("lib/Axioms/t.ax", "fof(t, axiom, t).\n");
  file("lib/sub/Axioms/s.ax", "fof(s, axiom, s).\n");
  setenv("TPTP", abs("lib/sub").c_str(), 1);
  EXPECT_EQ(read(true, "p.p"), "t s");
  // With TPTP gone, the first include cannot be resolved and the whole reading becomes an error,
  // with no partial list.
  unsetenv("TPTP");
  EXPECT_EQ(read(true, "p.p"), "error: could not find file Axioms/t.ax");
}

// A file is refused only while it is still being expanded. z.ax is finished when r.ax asks for it
// again, so it is read twice. In c1.p the cycle is noticed on the first return, although the
// include spells the name ./c1.p.
TEST_F(UtilTptpRead, DiamondsAreReadTwiceAndCyclesRefused) {
  file("d.p", "include('l.ax').\ninclude('r.ax').\n");
  file("l.ax", "fof(l, axiom, l).\ninclude('z.ax').\n");
  file("r.ax", "include('z.ax').\nfof(r, axiom, r).\n");
  file("z.ax", "fof(z, axiom, z).\n");
  file("self.p", "fof(s, axiom, s).\ninclude('self.p').\n");
  file("c1.p", "include('c2.ax').\n");
  file("c2.ax", "include('./c1.p').\n");
  EXPECT_EQ(read(true, "d.p"), "l z z r");
  EXPECT_EQ(read(true, "self.p"), "error: include cycle: file self.p includes itself");
  EXPECT_EQ(read(true, "c1.p"), "error: include cycle: file ./c1.p includes itself");
  EXPECT_EQ(read(false, "self.p"), "s include('self.p').");
}

TEST_F(UtilTptpRead, TopFileWithADirectoryIsTakenAsGivenFirst) {
  file("a/b/p.p", "fof(meant, axiom, p).\n");
  // This decoy is what a search starting from the file's own directory would find for a/b/p.p.
  file("a/b/a/b/p.p", "fof(nested, axiom, p).\n");
  file("q.p", "fof(q, axiom, q).\n");
  file("a/b/q.p", "fof(aq, axiom, q).\n");
  EXPECT_EQ(read(true, "a/b/p.p"), "meant");
  EXPECT_EQ(read(true, "q.p"), "q");
  fs::current_path(root_ / "a");
  EXPECT_EQ(read(true, "../a/b/p.p"), "meant");
}

// Lines count from 1, columns from 0, and the end column is exclusive. In syntax.p the second =>
// occupies columns 21 and 22, hence "col 21 to 23". An error inside an included file is located in
// that file, not at the directive.
TEST_F(UtilTptpRead, FailuresBecomeMessages) {
  file("syntax.p", "fof(a, axiom, a => b => c).\n");
  file("inc.p", "fof(ok, axiom, p).\n\ninclude('Axioms/bad.ax').\n");
  file("Axioms/bad.ax", "fof(x, axiom, p).\nfof(y axiom, q).\n");
  file("lex.p", "fof(a, axiom, p @ q).\n");
  file("role.p", "fof(a, bogus, p).\n");
  file("real.p", "fof(a, axiom, p(1.5)).\n");
  // The lookup accepts the directory and opening it as text fails, so the message gets the span of
  // the whole directive, 18 characters. The same directory named as the top file has no directive
  // to point at.
  file("dir.p", "include('Axioms').\n");
  file("notdir.p", "include('syntax.p/x').\n");
  file("dot.p", "fof(a, axiom, p)\nfof(b, axiom, q).\n");
  file("int.p", "fof(+1, axiom, p).\n");
  // A comment that is never closed does not count as a comment, so the lexer stops at its opening
  // slash, column 18.
  file("unterminated.p", "fof(a, axiom, p). /* no end\n");
  std::map<std::string, std::string> cases = {
      {"syntax.p", "parse error at file 'syntax.p': line 1, col 21 to 23"},
      {"inc.p", "parse error at file 'Axioms/bad.ax': line 2, col 6 to 11"},
      {"lex.p", "lexer fails on char @ at file 'lex.p': line 1, col 16 to 17"},
      {"role.p", "not a proper TPTP role: bogus at file 'role.p': line 1, col 7 to 12"},
      {"real.p", "parse error at file 'real.p': line 1, col 16 to 19"},
      {"dir.p", "Axioms: Is a directory at file 'dir.p': line 1, col 0 to 18"},
      {"notdir.p", "./syntax.p/x: Not a directory"},
      {"dot.p", "parse error at file 'dot.p': line 2, col 0 to 3"},
      {"int.p", "invalid integer: +1 at file 'int.p': line 1, col 4 to 6"},
      {"unterminated.p", "lexer fails on char / at file 'unterminated.p': line 1, col 18 to 19"},
      {"missing.p", "could not find file missing.p"},
      {"no/such/dir.p", "could not find file no/such/dir.p"},
      {"/no/such/file.p", "could not find file /no/such/file.p"},
      {"Axioms", "Axioms: Is a directory"},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(read(true, name), "error: " + want) << name;
}

TEST_F(UtilTptpRead, EmptyFilesAndStandardInput) {
  file("empty.p", "");
  file("comments.p", "% only\n/* comments\n*/\n");
  // A decoy: the name stdin means standard input even when a file of that name exists.
  file("stdin", "fof(not_this, axiom, p).\n");
  file("in.p", "fof(from_stdin, axiom, p).\ninclude('z.ax').\n");
  file("z.ax", "fof(z, axiom, z).\n");
  EXPECT_EQ(read(true, "empty.p"), "");
  EXPECT_EQ(read(true, "comments.p"), "");

  // The original descriptor is kept so that it can be put back below; without that, later tests
  // would inherit the redirected input.
  const int saved = dup(STDIN_FILENO);
  const int fd = open("in.p", O_RDONLY);
  ASSERT_GE(fd, 0);
  dup2(fd, STDIN_FILENO);
  close(fd);
  EXPECT_EQ(read(true, "stdin"), "from_stdin z");
  dup2(saved, STDIN_FILENO);
  close(saved);
}

TEST(UtilTptpLexbuf, FiltersKeepsIncludesAndLocatesFailures) {
  const std::string text = "fof(a, axiom, p).\ninclude('x.ax').\ncnf(3, axiom, q).\nfof(b, axiom, r).\n";
  EXPECT_EQ(read_string(std::nullopt, text), "a include('x.ax'). 3 b");
  // Names match by kind as well as by text: the integer 3 selects cnf(3), while the string "3" in
  // the next check selects nothing. Includes pass whatever the filter is.
  EXPECT_EQ(read_string(std::vector<A::name>{A::NameInt{3}, A::NameString{"b"}}, text), "include('x.ax'). 3 b");
  EXPECT_EQ(read_string(std::vector<A::name>{A::NameString{"3"}}, text), "include('x.ax').");
  EXPECT_EQ(read_string(std::nullopt, ""), "");

  struct Case {
    std::string text, want;
  } errors[] = {
      {"fof(a, axiom, p @ q).", "error: lexer fails on char @\nfile 's.p': line 1, col 16 to 17"},
      {"fof(a, bogus, p).", "error: not a proper TPTP role: bogusfile 's.p': line 1, col 12 to 13"},
      {"fof(a, axiom, a => b => c).", "error: parse error at file 's.p': line 1, col 21 to 23"},
  };
  for (const auto& c : errors) EXPECT_EQ(read_string(std::nullopt, c.text), c.want) << c.text;
}

// A streamed reading parses each statement when the walk reaches it: the walk sees
// the statements of the plain reading, only the current statement's tree is held,
// and a file that cannot be read raises the plain reading's message, also over a
// failure of the walk itself, which passes through when the file reads well.
TEST_F(UtilTptpRead, StreamedReadingParsesEachStatementWhenTheWalkReachesIt) {
  file("p.p", "fof(p1, axiom, f(a) = b).\ninclude('a.ax').\ncnf(p2, axiom, X = a | p(X)).\n");
  file("a.ax", "fof(a1, axiom, ![X]: (g(X) != X)).\ninclude('b.ax', [b2]).\n");
  file("b.ax", "fof(b1, axiom, p).\nfof(b2, axiom, q).\n");
  file("late.p", "fof(p1, axiom, p).\nfof(p2, axiom, q).\nfof(p3, axiom, ).\n");
  file("cycle.p", "fof(p1, axiom, p).\ninclude('cycle.p').\n");
  file("gone.p", "fof(p1, axiom, p).\ninclude('none.ax').\n");
  // The trees are held by weak pointers so that the test itself does not keep them alive; a
  // pointer that has not expired means the reader still holds an earlier statement.
  struct Walk {
    std::vector<std::string> names;
    std::vector<std::weak_ptr<const tavrin::PrologTerm::Node>> trees;
    bool earlier_held = false;
    std::string raised;  // "read: <message>", "other: <text>" or ""
  };
  auto walk = [](const std::string& name, int fail_at) {
    Walk w;
    try {
      UT::parse_file_streamed(true, name)([&](const U::declaration& d) {
        // This runs before the current tree is added, so it looks at earlier statements alone.
        for (const auto& t : w.trees) w.earlier_held = w.earlier_held || !t.expired();
        w.names.push_back(A::string_of_name(U::get_name(d)));
        if (const auto* f = std::get_if<U::FOF>(&d)) w.trees.push_back(f->form);
        // fail_at counts statements from 1. With 0 the walk never fails, since names already holds
        // at least one entry here.
        if (static_cast<int>(w.names.size()) == fail_at) throw tavrin::Failure("typing failed");
      });
    } catch (const UT::ReadFailure& e) {
      w.raised = "read: " + e.text();
    } catch (const tavrin::Failure& e) {
      w.raised = "other: " + e.text();
    }
    return w;
  };

  const Walk whole = walk("p.p", 0);
  EXPECT_EQ(whole.names, (std::vector<std::string>{"p1", "a1", "b2", "p2"}));
  EXPECT_EQ(listed(UT::parse_file(true, "p.p").value()), "p1 a1 b2 p2");
  EXPECT_FALSE(whole.earlier_held);
  EXPECT_EQ(whole.raised, "");
  // The second statement, a1, makes the walk fail. The files read well to the end, so the walk's
  // own failure is what comes out.
  EXPECT_EQ(walk("p.p", 2).raised, "other: typing failed");

  for (const char* name : {"late.p", "cycle.p", "gone.p", "none.p"}) {
    SCOPED_TRACE(name);
    const auto plain = UT::parse_file(true, name);
    ASSERT_FALSE(plain.ok());
    for (int fail_at : {0, 1}) {
      const Walk w = walk(name, fail_at);
      EXPECT_EQ(w.raised, "read: " + plain.error()) << fail_at;
      // none.p does not exist, so no statement is walked and names is empty; front() must not be
      // called on it.
      if (std::string(name) != "none.p") {
        EXPECT_EQ(w.names.front(), "p1");
      }
    }
  }
  // Statements before a late syntax error are walked before it is met.
  EXPECT_EQ(walk("late.p", 0).names, (std::vector<std::string>{"p1", "p2"}));
}
