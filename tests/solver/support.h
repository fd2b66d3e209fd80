// Helpers for the solver tests: capturing output, temporary files, shipped data.
#pragma once

#include "support/suite_paths.h"
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vontra_test {

inline std::string source_dir() {
  return suite_test::source_dir();
}

inline std::string data_path(const std::string& name) { return source_dir() + "/tests/solver/data/" + name; }

inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A path in the temporary directory that no other test process uses. The
// directory names the process by its id and start time, since ids come back
// and a directory left by an earlier process must not be met again.
inline std::string temp_path(const std::string& name) {
  static const std::string process =
      std::to_string(getpid()) + "_" + std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
  const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
  std::string dir = testing::TempDir() + "vontra_" + process + "_" + (t ? t->name() : "x");
  mkdir(dir.c_str(), 0700);
  return dir + "/" + name;
}

// Writes `text` to a file of that name in the test's own directory and returns its path.
inline std::string write_temp(const std::string& name, const std::string& text) {
  std::string path = temp_path(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Output of f on standard output and standard error.
struct Captured {
  std::string out, err;
};

inline Captured capture(const std::function<void()>& f) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  f();
  std::fflush(stdout);
  std::fflush(stderr);
  Captured c;
  c.out = testing::internal::GetCapturedStdout();
  c.err = testing::internal::GetCapturedStderr();
  return c;
}

// What a run of the vontra program gave.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs the vontra program with `args` from directory `dir` (the programs sit
// one level above the test binaries, in build/).
inline Outcome vontra(const std::string& dir, const std::string& args) {
  const std::string exe = suite_test::binary_dir() + "/vontra";
  const std::string out = temp_path("run.out"), err = temp_path("run.err");
  const std::string cmd = "cd '" + dir + "' && '" + exe + "' " + args + " > '" + out + "' 2> '" + err + "'";
  const int raw = std::system(cmd.c_str());
  Outcome r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = read_file(out);
  r.err = read_file(err);
  return r;
}

}  // namespace vontra_test
