/*
 * Tests the profiler, the statistics counters and the process limits of tavrin::Util. Profiling
 * tables appear at process exit, so those tests fork a child, capture its standard output through
 * a pipe and examine the lines. Limits bind the whole process and a lowered hard limit may be
 * impossible to raise again, so tests that really set one run inside EXPECT_EXIT children. The
 * profiling flag is global, and a test that changes it in the parent has to switch it off again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/UtilProfile.h"

namespace {

namespace U = tavrin::Util;

// The status is the raw value from waitpid, to be decoded with WIFEXITED and its relatives.
struct ChildRun {
  std::string out;
  int status;
};

// Runs body in a child process that then exits normally (so exit handlers run),
// and returns what the child wrote on standard output.
ChildRun in_child(const std::function<void()>& body) {
  // Text still buffered at the fork would be copied into the child and written a second time, into
  // the pipe.
  std::fflush(stdout);
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    body();
    std::exit(0);
  }
  // The parent must drop its own write end; otherwise the pipe keeps a writer and the read loop
  // below never sees the end.
  close(fds[1]);
  ChildRun r;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  // Waiting comes after reading, because a child that fills the pipe blocks until someone drains
  // it.
  waitpid(pid, &r.status, 0);
  return r;
}

// A final line break adds no empty last element, so the sizes checked by the tests count real
// lines.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

void enter_exit(U::profiler& p, int times) {
  for (int i = 0; i < times; ++i) {
    U::enter_prof(p);
    U::exit_prof(p);
  }
}

// The profiler b is made before a but listed after it. The one that only yielded and the one never
// entered get no row, which leaves one program line, two heading lines and two rows.
TEST(UtilProfile, ExitTableListsClosedProfilersByName) {
  ChildRun r = in_child([] {
    std::printf("program output\n");
    U::enable_profiling = true;
    U::profiler& b = U::mk_profiler("b");
    U::profiler& a = U::mk_profiler("a");
    U::profiler& y = U::mk_profiler("only_yielded");
    U::mk_profiler("never");
    enter_exit(b, 1);
    enter_exit(a, 3);
    U::enter_prof(y);
    U::yield_prof(y);
  });
  ASSERT_TRUE(WIFEXITED(r.status));
  const auto ls = lines(r.out);
  ASSERT_EQ(ls.size(), 5u) << r.out;
  EXPECT_EQ(ls[0], "program output");
  EXPECT_EQ(ls[1], "% " + std::string(39, '-') + " ---------- --------- --------- --------- ---------");
  // The name column is 39 wide: "function" has 8 characters and 31 spaces follow.
  EXPECT_EQ(ls[2], "% function" + std::string(31, ' ') + "     #calls     total   % total       max   average");
  // The 48 spaces are 38 that pad the name to 39, one separator, and 9 that pad the count to 10.
  EXPECT_THAT(ls[3], testing::MatchesRegex("% a {48}3 +[0-9.]+ +[0-9.]+ +[0-9.]+ +[0-9.]+"));
  EXPECT_THAT(ls[4], testing::MatchesRegex("% b {48}1 .*"));
  double total = 0, pct = 0, max = 0, avg = 0;
  long calls = 0;
  ASSERT_EQ(std::sscanf(ls[3].c_str(), "%% a %ld %lf %lf %lf %lf", &calls, &total, &pct, &max, &avg), 5);
  // The table holds rounded figures, so the average is compared with a tolerance.
  EXPECT_NEAR(avg, total / 3, 1e-4);
  EXPECT_LE(max, total + 1e-4);
}

TEST(UtilProfile, NoTableWithoutProfilingOrClosedCalls) {
  struct Case {
    bool enabled;
    bool close;
  } cases[] = {{false, true}, {true, false}};
  for (const auto& c : cases) {
    // A child for each case keeps its flag and its profiler away from the parent and from the next
    // case.
    ChildRun r = in_child([&] {
      U::enable_profiling = c.enabled;
      U::profiler& p = U::mk_profiler("p");
      U::enter_prof(p);
      if (c.close) {
        U::exit_prof(p);
      } else {
        U::yield_prof(p);
      }
      std::printf("done\n");
    });
    EXPECT_EQ(r.out, "done\n");
  }
}

TEST(UtilProfile, IntervalsAccumulateOnlyWhenEnabled) {
  U::profiler& p = U::mk_profiler("interval");
  U::enable_profiling = false;
  enter_exit(p, 2);
  EXPECT_EQ(p.calls, 0);
  EXPECT_EQ(p.start, 0.0);
  U::enable_profiling = true;
  enter_exit(p, 2);
  U::enter_prof(p);
  U::yield_prof(p);
  // This test runs in the parent, so the flag is cleared before the checks; left on, it would make
  // the test program print a table at exit.
  U::enable_profiling = false;
  // Two closed intervals count, while the one ended by a yield does not.
  EXPECT_EQ(p.calls, 2);
  EXPECT_GT(p.start, 0.0);
  EXPECT_GE(p.total, p.max);
}

TEST(UtilStats, PrintedByNameAsDebugLines) {
  U::stat& z = U::mk_stat("zeta");
  U::stat& a = U::mk_stat("alpha");
  U::incr_stat(z);
  // 2^40 - 1 = 1099511627775 does not fit in 32 bits, so the counter has to be 64 bits wide.
  // Although zeta is made first, alpha is printed first.
  U::add_stat(a, int64_t{1} << 40);
  U::add_stat(a, -1);
  testing::internal::CaptureStdout();
  U::print_global_stats();
  const auto ls = lines(testing::internal::GetCapturedStdout());
  ASSERT_EQ(ls.size(), 2u);
  EXPECT_THAT(ls[0], testing::MatchesRegex("% \\[[0-9]+\\.[0-9]{3}\\] stat: alpha {25} \\.\\.\\. 1099511627775"));
  EXPECT_THAT(ls[1], testing::EndsWith("] stat: zeta                           ... 1"));
}

TEST(UtilLimits, NonPositiveCountsAreRefusedWithoutChange) {
  // These calls run in the test process itself, so a limit applied before the throw would bind all
  // later tests.
  for (int64_t n : {0, -1}) {
    EXPECT_THROW(U::set_memory_limit(n), tavrin::InvalidArgument);
    EXPECT_THROW(U::set_time_limit(n), tavrin::InvalidArgument);
  }
  try {
    U::set_memory_limit(0);
  } catch (const tavrin::InvalidArgument& e) {
    EXPECT_EQ(e.text(), "set_memory_limit: expect positive arg");
  }
  try {
    U::set_time_limit(-3);
  } catch (const tavrin::InvalidArgument& e) {
    EXPECT_EQ(e.text(), "set_time_limit: expect positive arg");
  }
}

// Exits 0 when both limits of the resource equal want.
void expect_limit(int resource, rlim_t want) {
  struct rlimit rl;
  getrlimit(resource, &rl);
  // Leaves at once, without exit handlers. The 3 tells a wrong limit apart from the status 1 of a
  // refused one.
  _exit(rl.rlim_cur == want && rl.rlim_max == want ? 0 : 3);
}

// Lowering a hard limit needs no privilege but raising it does, so a later request above v is
// refused for an ordinary process. Call it only in a child.
void lower_hard_limit(int resource, rlim_t v) {
  struct rlimit rl = {v, v};
  setrlimit(resource, &rl);
}

TEST(UtilLimits, SetsBothLimits) {
  // The memory argument counts units of 2^20 bytes: 4096 * 2^20 = 4294967296, just past the 32-bit
  // range.
  EXPECT_EXIT(
      {
        U::set_memory_limit(4096);
        expect_limit(RLIMIT_AS, rlim_t{4294967296});
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        U::set_time_limit(100);
        expect_limit(RLIMIT_CPU, 100);
      },
      testing::ExitedWithCode(0), "");
}

// A hard address-space limit for the refusal test: 2^40 bytes, or a power of two
// past twice what the process maps already (sanitizer shadow memory), so that the
// child can still allocate while it reports.
rlim_t refusal_hard_limit() {
  // The first number in statm is the mapped size in pages. If it cannot be read, 0 stays and the
  // limit remains 2^40. With 2^44 bytes mapped, the loop doubles the limit up to 2^45.
  unsigned long pages = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  const rlim_t mapped = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  rlim_t lim = rlim_t{1} << 40;
  while (lim < 2 * mapped) lim <<= 1;
  return lim;
}

// What a program's outermost handler does with Fatal: its text and a line break on
// standard error, then its status.
template <class F>
void at_the_edge(F f) {
  try {
    f();
  } catch (const tavrin::Fatal& e) {
    std::fprintf(stderr, "%s\n", e.text().c_str());
    std::exit(e.status());
  }
}

TEST(UtilLimits, RefusedLimitExitsWithStatusOne) {
  // A power of two of at least 2^40, so shifting 2 * hard right by 20 loses nothing. For 2^40 the
  // call passes 2097152 and the message names 2199023255552 bytes.
  const rlim_t hard = refusal_hard_limit();
  const std::string refused =
      "could not set the memory limit to " + std::to_string(2 * hard) + " bytes: Operation not permitted\n";
  EXPECT_EXIT(at_the_edge([&] {
                lower_hard_limit(RLIMIT_AS, hard);
                U::set_memory_limit(static_cast<int64_t>((2 * hard) >> 20));
              }),
              testing::ExitedWithCode(1), refused);
  // n * 2^20 beyond 64 bits is refused, not wrapped to a small limit.
  EXPECT_EXIT(at_the_edge([] { U::set_memory_limit(int64_t{1} << 44); }), testing::ExitedWithCode(1),
              "could not set the memory limit to 18446744073709551616 bytes: Value too large");
  EXPECT_EXIT(at_the_edge([] {
                lower_hard_limit(RLIMIT_CPU, 10);
                U::set_time_limit(100);
              }),
              testing::ExitedWithCode(1), "could not set the time limit to 100s: Operation not permitted\n");
}

// The library raises and leaves the exit to the program.
TEST(UtilLimits, RefusedLimitRaisesFatalWithStatusOne) {
  try {
    // 2^44 * 2^20 is 2^64, one more than the largest unsigned 64-bit value, yet the message has to
    // name it exactly.
    U::set_memory_limit(int64_t{1} << 44);
    // Without this, a call that returned normally would pass the test unnoticed.
    FAIL() << "no exception";
  } catch (const tavrin::Fatal& e) {
    EXPECT_EQ(e.status(), 1);
    EXPECT_EQ(e.text(), std::string("could not set the memory limit to 18446744073709551616 bytes: ") +
                            std::strerror(EOVERFLOW));
  }
}

}  // namespace
