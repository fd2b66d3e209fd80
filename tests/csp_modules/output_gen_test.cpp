/*
 * Runs the generator of clause files in an empty directory and compares whole files, byte for
 * byte. The writers take an input path, keep only its base name and put their output into the
 * current directory, so each test gets a directory of its own. Besides the contents, the tests fix
 * what happens on failure: the error names the target, no partial or temporary file stays, and a
 * finished file survives. The current directory and the umask belong to the process, so both are
 * put back.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "file_text.h"

#include "arrays_fixture.h"
#include "csp_modules/OutputGen.h"

namespace {

using namespace arrays_fixture;
namespace O = tavrin::OutputGen;
namespace fs = std::filesystem;


// Runs each test in a fresh temporary working directory.
class OutputGen : public testing::Test {
 protected:
  // mkdtemp writes the chosen name into its argument, so tmpl has to be a writable array. The old
  // directory is read before the change, or TearDown couldn't return to it.
  void SetUp() override {
    old_ = fs::current_path();
    char tmpl[] = "/tmp/outputgen.XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Leaves the directory before deleting it, so the process doesn't stay in one that no longer
    // exists.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  fs::path old_, dir_;
};

TEST_F(OutputGen, WritesBothStepOneFilesIntoTheWorkingDirectory) {
  const C::clauses def = {cl({eql(c("a"), c("b"))}), cl({}), cl({neq(c("c"), f("f", {c("d")})), eql(c("a"), c("d"))})};
  const C::clauses op = {C::Tautology{}};
  // No directory "dir" exists here; the call succeeds because only "p.tptp" is used. The empty
  // clause in def prints as $false.
  O::decomp_files_gen("dir/p.tptp", def, op);
  EXPECT_EQ(slurp("p.def"),
            "%--- axioms and definitional part of p.tptp after flattening\n\n"
            "cnf(pi0,plain,a=b).\ncnf(pi1,plain,$false).\ncnf(pi2,plain,c!=f(d)|a=d).\n");
  EXPECT_EQ(slurp("p.op"), "%--- operational part of p.tptp after flattening\n\ncnf(pi0,plain,$true).\n");
  // A rerun truncates.
  O::decomp_files_gen("p.tptp", {}, {});
  EXPECT_EQ(slurp("p.def"), "%--- axioms and definitional part of p.tptp after flattening\n\n");
  EXPECT_EQ(slurp("p.op"), "%--- operational part of p.tptp after flattening\n\n");
}

TEST_F(OutputGen, NamesFilesAfterTheBaseName) {
  // Only the last extension is cut, so a.b.sdef gives a.b_inst.tptp.
  O::gen_inst_input("x/a.b.sdef", {cl({eql(c("a"), c("b"))})});
  EXPECT_EQ(slurp("a.b_inst.tptp"),
            "%--- saturated and instanciated formula extracted from a.b.sdef\n\ncnf(pi0,plain,a=b).\n");
  // This call creates q.pi with its header and must come first: output_clauses appends, and fails
  // when the file is missing. Its text argument goes in unchanged before the clauses.
  O::output_generation("q.tptp", "t", {});
  O::output_clauses("q.tptp", "% more\n", {cl({})});
  EXPECT_EQ(slurp("q.pi"), "%--- result of Molvex for q.tptp with t\n\n% more\ncnf(pi0,plain,$false).\n");
  EXPECT_EQ(O::detail::base_name("d/e/"), "e");
  EXPECT_EQ(O::detail::base_name("noext"), "noext");
}

TEST_F(OutputGen, QuotesNamesThatWouldNotReadBack) {
  // A name that already has quotes isn't quoted again. Up needs them because a capital would read
  // as a variable, and $$w is a legal name as it stands.
  O::gen_inst_input("s.sdef", {cl({eql(c("'A b'"), c("Up")), neq(c("x"), c("$$w"))})});
  EXPECT_EQ(slurp("s_inst.tptp"),
            "%--- saturated and instanciated formula extracted from s.sdef\n\ncnf(pi0,plain,'A b'='Up'|x!=$$w).\n");
}

TEST_F(OutputGen, FailsNamingTheFileWhenItCannotBeWritten) {
  const C::clauses cs = {cl({eql(c("a"), c("b"))})};
  fs::create_directory("p.def");
  EXPECT_EQ(thrown([&] { O::decomp_files_gen("p.tptp", cs, cs); }), "Sys_error(\"p.def: Is a directory\")");
  // The failure on the first file must stop the call before the second appears.
  EXPECT_FALSE(fs::exists("p.op"));
  // A full device: the loss shows at the flush and must not pass as success.
  fs::create_symlink("/dev/full", "r_inst.tptp");
  // /dev/full can be opened but refuses data. The message names the link, not the device behind
  // it.
  EXPECT_EQ(thrown([&] { O::gen_inst_input("r.sdef", cs); }), "Sys_error(\"r_inst.tptp: No space left on device\")");
  EXPECT_EQ(thrown([&] { O::output_clauses("none.tptp", "", cs); }),
            "Sys_error(\"none.pi: No such file or directory\")");
}

// A failure while writing, of the system or of printing a clause, leaves no partial
// file and no temporary one; a complete file already there stays as it was.
TEST_F(OutputGen, AFailedWriteLeavesNothingBehind) {
  const C::clauses good = {cl({eql(c("a"), c("b"))})};
  // Symbol with no TPTP form, so the failure comes from printing the clause and not from the
  // system.
  const C::clauses bad = {cl({eql(F::const_(T::TPTP::i(), tavrin::Symbol::conn(tavrin::Symbol::Connective::Multiset)), c("b"))})};
  // The good clauses come first here, so p.def could already be complete when p.op fails; it must
  // not remain either.
  EXPECT_EQ(thrown([&] { O::decomp_files_gen("p.tptp", good, bad); }),
            "Failure(\"cannot print this symbol in TPTP\")");
  EXPECT_EQ(thrown([&] { O::decomp_files_gen("p.tptp", bad, good); }),
            "Failure(\"cannot print this symbol in TPTP\")");
  EXPECT_EQ(thrown([&] { O::gen_inst_input("p.sdef", bad); }), "Failure(\"cannot print this symbol in TPTP\")");
  EXPECT_TRUE(fs::is_empty(dir_));
  O::gen_inst_input("q.sdef", good);
  const std::string before = slurp("q_inst.tptp");
  EXPECT_EQ(thrown([&] { O::gen_inst_input("q.sdef", bad); }), "Failure(\"cannot print this symbol in TPTP\")");
  EXPECT_EQ(slurp("q_inst.tptp"), before);
  // Exactly one entry means that no temporary file is left beside the old result.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(OutputGen, LineWriterNumbersItsLinesAndWritesNothingUntilCommitted) {
  {
    // The inner scope destroys the writer without a commit, which must discard both lines.
    O::LineWriter w = O::inst_writer("d/q.sdef");
    w.line("a=b");
    w.line("$false");
    EXPECT_FALSE(fs::exists("q_inst.tptp"));
  }
  EXPECT_TRUE(fs::is_empty(dir_));
  // Lines past a block boundary keep their order and numbers.
  O::LineWriter w = O::inst_writer("d/q.sdef");
  std::string want = "%--- saturated and instanciated formula extracted from q.sdef\n\n";
  const std::string wide(1000, 'k');
  for (int i = 0; i < 200; ++i) {
    w.line(wide + "=e" + std::to_string(i));
    want += "cnf(pi" + std::to_string(i) + ",plain," + wide + "=e" + std::to_string(i) + ").\n";
  }
  w.commit();
  // Compared inside EXPECT_TRUE so that a failure doesn't print two texts of about 200 kB.
  EXPECT_TRUE(slurp("q_inst.tptp") == want);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(OutputGen, CreatesFilesWithTheDefaultMode) {
  // Fixes the umask so that the expected mode is 0666 without 022, which is 0644. It is restored
  // before the first assertion, since ASSERT_EQ may leave the function early.
  const mode_t old = ::umask(022);
  O::gen_inst_input("m.sdef", {});
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat("m_inst.tptp", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

}  // namespace
