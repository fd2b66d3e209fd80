// Both steps of build/dorvel on a corpus of shipped, fixture and generated problems:
// the files and standard output must be byte for byte those recorded in
// tests/csp_modules/data/dorvel/identity (see record.sh there).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_text.h"
#include "support/suite_paths.h"

namespace {

namespace fs = std::filesystem;

fs::path corpus_dir() { return fs::path(suite_test::source_dir()) / "tests/csp_modules/data/dorvel/identity"; }

std::vector<std::string> problems() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(corpus_dir())) {
    const std::string f = e.path().filename().string();
    if (e.path().extension() == ".tptp" && f.find("_inst.tptp") == std::string::npos)
      names.push_back(e.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Runs dorvel with args in dir; its standard output, or "" with a failure.
std::string run(const fs::path& dir, const std::string& args) {
  const std::string cmd =
      "cd '" + dir.string() + "' && " + suite_test::binary_dir() + "/dorvel " + args + " >stdout.txt 2>/dev/null";
  const int raw = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << args;
  const std::string out = masked(slurp(dir / "stdout.txt"));
  fs::remove(dir / "stdout.txt");
  return out;
}

TEST(DorvelOutputIdentity, BothStepsWriteTheRecordedFiles) {
  const std::vector<std::string> names = problems();
  ASSERT_GE(names.size(), 15u);
  char tmpl[] = "/tmp/dorvel_identity.XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    fs::copy_file(corpus_dir() / (n + ".tptp"), dir / (n + ".tptp"));
    fs::copy_file(corpus_dir() / (n + ".sdef"), dir / (n + ".sdef"));
    EXPECT_EQ(run(dir, "-arr1 " + n + ".tptp"), slurp(corpus_dir() / (n + ".out1")));
    for (const std::string suffix : {".def", ".op"})
      EXPECT_TRUE(slurp(dir / (n + suffix)) == slurp(corpus_dir() / (n + suffix))) << n + suffix << " differs";
    // Step 2 reads the recorded .op file, so that a difference shows in one step only.
    fs::copy_file(corpus_dir() / (n + ".op"), dir / (n + ".op"), fs::copy_options::overwrite_existing);
    EXPECT_EQ(run(dir, "-arr2 " + n + ".sdef " + n + ".op"), slurp(corpus_dir() / (n + ".out2")));
    EXPECT_TRUE(slurp(dir / (n + "_inst.tptp")) == slurp(corpus_dir() / (n + "_inst.tptp")))
        << n + "_inst.tptp differs";
  }
  fs::remove_all(dir);
}

}  // namespace
