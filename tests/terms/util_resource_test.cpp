/*
 * Tests the helpers that pair a resource with its release: finalisers, lock files, file streams
 * and shell commands with piped input and output. Files live in a temporary directory for each
 * test, and effects that the calling process cannot observe itself are probed from a forked child
 * or through /proc. The command tests use inputs and outputs larger than a pipe holds, commands
 * that stop reading early, and children that outlive their shell. After the calls they check that
 * descriptors, signal handling and processes are back as they were.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "src/terms/UtilResource.h"

namespace {

namespace U = tavrin::Util;

// A fresh directory for the files of one test.
class TempDir {
 public:
  TempDir() {
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/tavrin-res-XXXXXX";
    const char* d = mkdtemp(tmpl);
    // Throwing from the constructor means that the destructor, with its recursive removal, never
    // runs without a real directory.
    if (d == nullptr) throw std::runtime_error("mkdtemp");
    path_ = d;
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A failed ASSERT returns from this helper only; the calling test carries on and is reported as
// failed.
void write_file(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// Reads through with_input and slurp, so it also exercises them. The marker separates a file that
// cannot be read from an empty one.
std::string read_file(const std::string& path) {
  auto r = U::with_input(path, [](std::FILE* in) { return U::slurp(in); });
  return r ? *r : "<missing>";
}

// The count includes "." and ".." and the descriptor that opendir itself holds. That surplus is
// the same each time, so only the difference between two counts has meaning.
int open_fd_count() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (readdir(d) != nullptr) ++n;
  closedir(d);
  return n;
}

TEST(UtilFinally, FinaliserRunsOnReturnAndOnRaise) {
  int runs = 0;
  EXPECT_EQ(U::finally([&] { ++runs; }, [] { return 7; }), 7);
  EXPECT_EQ(runs, 1);

  runs = 0;
  EXPECT_THROW(U::finally([&] { ++runs; }, []() -> int { throw std::logic_error("body"); }), std::logic_error);
  EXPECT_EQ(runs, 1);

  // A finaliser that raises after the body returned runs again before its
  // exception propagates.
  runs = 0;
  EXPECT_THROW(U::finally(
                   [&] {
                     // Only the first run throws. The second completes, so the exception from the
                     // first is the one that reaches the caller.
                     if (++runs == 1) throw std::out_of_range("h");
                   },
                   [] {}),
               std::out_of_range);
  EXPECT_EQ(runs, 2);
}

// 1 when another process could take a write lock on the file right now.
int other_process_can_lock(const std::string& path) {
  // Locks taken with fcntl belong to a process: a second request from the holder would succeed,
  // and closing another descriptor of the file would even release the lock. The probe therefore
  // has to be a separate process.
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(path.c_str(), O_WRONLY);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // F_SETLK fails at once instead of waiting, and any lock the probe obtained ends with its
    // process.
    _exit(fd >= 0 && fcntl(fd, F_SETLK, &fl) == 0 ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WEXITSTATUS(status);
}

TEST(UtilLockFile, HoldsTheLockOnlyAroundTheBody) {
  TempDir dir;
  const std::string path = dir.file("lock");
  // Fixes the permissions expected below whatever the environment has set; under a mask of 077 the
  // file would end up 0600.
  const mode_t old_mask = umask(022);
  int held = -1;
  // The comma stores the probe's answer and then yields 42 as the body's result. The initial -1
  // would reveal a body that never ran.
  EXPECT_EQ(U::with_lock_file(path, [&] { return held = other_process_can_lock(path), 42; }), 42);
  umask(old_mask);
  EXPECT_EQ(held, 0);
  EXPECT_EQ(other_process_can_lock(path), 1);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // Not truncated; released when the body raises.
  write_file(path, "keep");
  EXPECT_THROW(U::with_lock_file(path, [] { throw std::logic_error("x"); }), std::logic_error);
  EXPECT_EQ(other_process_can_lock(path), 1);
  EXPECT_EQ(read_file(path), "keep");

  bool ran = false;
  // A lock file that cannot be opened raises before the body is entered.
  EXPECT_THROW(U::with_lock_file(dir.file("no/such/dir"), [&] { ran = true; }), tavrin::SysError);
  EXPECT_FALSE(ran);
}

TEST(UtilFiles, InputAndOutput) {
  TempDir dir;
  const std::string path = dir.file("data");
  std::string long_text;
  // The numbers take 2890 digits and 1000 separators, 3890 bytes in all, which is 30 full blocks
  // of 128 and a last one of 50.
  for (int i = 0; i < 1000; ++i) long_text += std::to_string(i) + (i % 17 ? " " : "\n");
  auto written = U::with_output(path, [&](std::FILE* out) { std::fputs(long_text.c_str(), out); });
  EXPECT_TRUE(written.has_value());
  EXPECT_EQ(read_file(path), long_text);  // longer than one 128-byte block

  // Output truncates an existing file.
  EXPECT_TRUE(U::with_output(path, [](std::FILE* out) { return std::fputs("x", out); }).has_value());
  EXPECT_EQ(read_file(path), "x");

  bool ran = false;
  EXPECT_FALSE(U::with_input(dir.file("missing"), [&](std::FILE*) { return ran = true; }).has_value());
  EXPECT_FALSE(U::with_output(dir.file("no/such/file"), [&](std::FILE*) { return ran = true; }).has_value());
  EXPECT_FALSE(ran);

  // An input/output error of the body is none; other exceptions pass through.
  EXPECT_FALSE(U::with_input(path, [](std::FILE*) -> int { throw tavrin::SysError("read"); }).has_value());
  EXPECT_THROW(U::with_input(path, [](std::FILE*) -> int { throw std::logic_error("x"); }), std::logic_error);
  EXPECT_EQ(U::with_input(path, [](std::FILE* in) { return U::slurp(in).size(); }), std::optional<size_t>(1));
}

TEST(UtilFiles, WriteErrorIsNotSuccess) {
  // /dev/full accepts the open and fails the flush.
  auto r = U::with_output("/dev/full", [](std::FILE* out) { return std::fputs("lost", out); });
  EXPECT_FALSE(r.has_value());
}

TEST(UtilPopen, OutputOfCommands) {
  const std::string mib(1 << 20, 'x');
  // One MiB exceeds the usual pipe capacity, so input and output have to be moved in turn: the
  // command that writes 300000 bytes before reading would otherwise block both sides. A non-zero
  // exit still counts as success here, and standard error is not captured. The last row passes a
  // length because the text contains a zero byte.
  struct Case {
    const char* cmd;
    std::string input, want;
  } cases[] = {
      {"cat", "abc", "abc"},
      {"cat", "", ""},
      {"true", "", ""},
      {"echo line; exit 3", "", "line\n"},
      {"cat", mib, mib},
      {"head -c 5", mib, "xxxxx"},         // stops reading early
      {"exit 0", mib, ""},                 // never reads
      {"head -c 300000 /dev/zero | tr '\\0' y; cat >/dev/null", mib, std::string(300000, 'y')},  // writes first
      {"echo err >&2; printf 'a\\0b'", "", std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    auto r = U::popen(c.cmd, c.input);
    ASSERT_TRUE(r.ok()) << c.cmd << ": " << r.error();
    EXPECT_EQ(r.value(), c.want) << c.cmd;
  }
}

TEST(UtilPopen, LeavesNoDescriptorsAndRestoresSigpipe) {
  struct sigaction before {}, after {};
  sigaction(SIGPIPE, nullptr, &before);
  const int fds = open_fd_count();
  // Repeated so that even a single descriptor left open by each call changes the count.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(U::popen("head -c 1", "abc").ok());
  EXPECT_EQ(open_fd_count(), fds);
  sigaction(SIGPIPE, nullptr, &after);
  EXPECT_EQ(before.sa_handler, after.sa_handler);

  // The command keeps our SIGPIPE disposition, not the ignore used during the call.
  auto r = U::popen("grep SigIgn /proc/self/status", "");
  ASSERT_TRUE(r.ok());
  // SigIgn is a hexadecimal mask in which signal n has bit n - 1. With SIGPIPE as 13, a mask of
  // 1000 has bit 12 set and means ignored.
  const unsigned long long ignored = std::stoull(r.value().substr(r.value().find(':') + 1), nullptr, 16);
  EXPECT_EQ((ignored >> (SIGPIPE - 1)) & 1, before.sa_handler == SIG_IGN ? 1u : 0u);
}

TEST(UtilPopen, FailedSystemCallIsAnError) {
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  struct rlimit low = old;
  // The duplicate lands on the lowest free number, and the limit is one more than the highest
  // number allowed. If 5 is free, a limit of 6 admits 5 but not the second end of a pipe.
  const int lowest_free = dup(0);
  close(lowest_free);
  low.rlim_cur = static_cast<rlim_t>(lowest_free + 1);  // room for one descriptor, not a pipe
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  auto r = U::popen("cat", "abc");
  // Restored before the checks, since a failing ASSERT leaves the test and would keep the low
  // limit for the rest of the run.
  setrlimit(RLIMIT_NOFILE, &old);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), std::strerror(EMFILE));
}

}  // namespace

namespace {

// Whether the process is gone (or only a zombie waiting for its new parent).
bool process_gone(pid_t pid) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (f == nullptr) return true;
  // Zero-filled and read one byte short, so the text is terminated for strrchr.
  char buf[512] = {};
  const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  // The command name stands in parentheses and may itself contain spaces or parentheses, so the
  // last ")" marks its end. In "12 (sleep) Z" the state letter is two characters after it.
  const char* close = std::strrchr(buf, ')');
  return n > 0 && close != nullptr && close[1] == ' ' && close[2] == 'Z';
}

// Polls 100 times with pauses of 10 ms, because a killed process does not disappear the moment the
// signal is sent.
bool gone_within_a_second(pid_t pid) {
  for (int i = 0; i < 100; ++i) {
    if (process_gone(pid)) return true;
    usleep(10000);
  }
  return false;
}

TEST(UtilPopenStatus, ReturnsOutputAndWaitStatus) {
  const std::string mib(1 << 20, 'x');
  // Output written before the shell kills itself is still returned. A missing program is not an
  // error of the call: the shell starts and reports it with status 127.
  struct Case {
    const char* cmd;
    std::string input, want;
    bool signalled;
    int code;  // exit status, or the signal
  } cases[] = {
      {"cat", "abc", "abc", false, 0},
      {"echo line; exit 3", "", "line\n", false, 3},
      {"head -c 5", mib, "xxxxx", false, 0},
      {"exit 0", std::string(10 << 20, 'y'), "", false, 0},  // never reads
      {"echo a; kill -9 $$", "", "a\n", true, 9},
      {"/nonexistent/prover 2>/dev/null", "", "", false, 127},
  };
  for (const auto& c : cases) {
    auto r = U::popen_status(c.cmd, c.input, 30.0);
    ASSERT_TRUE(r.ok()) << c.cmd << ": " << r.error();
    const U::command_run& run = r.value();
    EXPECT_EQ(run.output, c.want) << c.cmd;
    EXPECT_FALSE(run.timed_out) << c.cmd;
    if (c.signalled) {
      // The kind of ending is asserted first, because the signal number means something only for a
      // signalled process.
      ASSERT_TRUE(WIFSIGNALED(run.status)) << c.cmd;
      EXPECT_EQ(WTERMSIG(run.status), c.code) << c.cmd;
    } else {
      ASSERT_TRUE(WIFEXITED(run.status)) << c.cmd;
      EXPECT_EQ(WEXITSTATUS(run.status), c.code) << c.cmd;
    }
  }
}

TEST(UtilPopenStatus, LongOutputIsReadWhole) {
  auto r = U::popen_status("head -c 52428800 /dev/zero", "");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().output.size(), 52428800u);
}

TEST(UtilPopenStatus, LongOutputKeepsEveryByteInOrder) {
  // About 21 MB of distinct lines, not a whole number of pages: the text that
  // comes back is the very text written.
  std::string want;
  // Distinct lines reveal a block that was swapped or repeated, which a stream of zeros would
  // hide. The text has 22888896 bytes, or 5588 pages of 4096 and 448 bytes more.
  for (int i = 1; i <= 3000000; ++i) {
    want += std::to_string(i);
    want += '\n';
  }
  auto r = U::popen_status("seq 1 3000000", "");
  ASSERT_TRUE(r.ok()) << r.error();
  const std::string& out = r.value().output;
  // Equal sizes are asserted first because mismatch below walks the second string without checking
  // its end. Comparing inside EXPECT_TRUE also avoids dumping both strings on failure.
  ASSERT_EQ(out.size(), want.size());
  EXPECT_TRUE(out == want) << "first difference at byte "
                           << std::mismatch(out.begin(), out.end(), want.begin()).first - out.begin();
}

TEST(UtilPopenStatus, CommandLeadsItsOwnProcessGroup) {
  // The shell's id, then the group of a command it starts.
  auto r = U::popen_status("echo $$; cut -d' ' -f5 /proc/self/stat", "");
  ASSERT_TRUE(r.ok()) << r.error();
  const std::string& out = r.value().output;
  const size_t nl = out.find('\n');
  ASSERT_NE(nl, std::string::npos);
  // Both lines without their line breaks: in "812\n812\n" the break is at 3, so the second part
  // starts at 4 and has 8 - 3 - 2 = 3 characters. Equal numbers mean that the shell leads the
  // group.
  EXPECT_EQ(out.substr(0, nl), out.substr(nl + 1, out.size() - nl - 2));
  // The group must differ from the caller's, or killing it would take the test program down too.
  EXPECT_NE(std::stol(out.substr(0, nl)), static_cast<long>(getpgrp()));
}

TEST(UtilPopenStatus, DeadlineKillsTheGroup) {
  // The shell waits for its command; both go at the deadline.
  auto r = U::popen_status("sleep 100 & echo $!; wait", "", 0.3);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(r.value().timed_out);
  EXPECT_TRUE(gone_within_a_second(std::stoi(r.value().output)));
}

TEST(UtilPopenStatus, LeftoverChildOnTheOutputIsKilled) {
  // The shell exits at once, but the sleep still holds the output pipe, so waiting for end of file
  // alone would take 100 seconds. The run has to end normally, without a timeout.
  auto r = U::popen_status("sleep 100 & echo $!", "");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_FALSE(r.value().timed_out);
  ASSERT_TRUE(WIFEXITED(r.value().status));
  EXPECT_TRUE(gone_within_a_second(std::stoi(r.value().output)));
}

TEST(UtilPopenStatus, LeavesNoDescriptorsAndRestoresSigpipe) {
  struct sigaction before {}, after {};
  sigaction(SIGPIPE, nullptr, &before);
  const int fds = open_fd_count();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(U::popen_status("head -c 1", "abc").ok());
  // A run cut off by its deadline takes another path than a finished one and must release its
  // descriptors as well.
  ASSERT_TRUE(U::popen_status("sleep 5", "", 0.1).ok());
  EXPECT_EQ(open_fd_count(), fds);
  sigaction(SIGPIPE, nullptr, &after);
  EXPECT_EQ(before.sa_handler, after.sa_handler);
}

}  // namespace
