/*
 * Keeps two process-wide lists, one of timed operations and one of counters, prints both sorted by
 * name, and applies limits on address space and processor time. Intervals closed through
 * close_interval add up in a profiler, and the handler registered by init_profile turns the totals
 * into a table at exit. The C++ limit functions check and log their argument, then hand it to the
 * extern "C" functions, which call setrlimit and throw Fatal on failure.
 */
#include "src/terms/UtilProfile.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/UtilPrint.h"

namespace tavrin::Util {

namespace {

// Registration order is kept; the lists read newest first.
std::deque<profiler>& profilers() {
  // Never deleted, so the list outlives static destruction and the exit handler can still read it.
  // A deque keeps references to its elements valid across push_back, which the references handed
  // out by mk_profiler rely on.
  static auto* l = new std::deque<profiler>();
  return *l;
}

std::deque<stat>& stats() {
  static auto* l = new std::deque<stat>();
  return *l;
}

// The entries newest first, stably sorted by name in byte order.
template <class T>
std::vector<T*> by_name(std::deque<T>& l) {
  std::vector<T*> v;
  for (auto it = l.rbegin(); it != l.rend(); ++it) v.push_back(&*it);
  // Stability matters for duplicate names: of two entries called "x", the one registered later
  // comes first.
  std::stable_sort(v.begin(), v.end(), [](const T* a, const T* b) { return a->name < b->name; });
  return v;
}

void print_profiling_table() {
  if (!enable_profiling) return;
  const auto ps = by_name(profilers());
  if (std::none_of(ps.begin(), ps.end(), [](const profiler* p) { return p->calls > 0; })) return;
  const double elapsed = elapsed_seconds();
  Buffer b;
  bprintf(b, "%% %39s ---------- --------- --------- --------- ---------\n", std::string(39, '-'));
  bprintf(b, "%% %-39s %10s %9s %9s %9s %9s\n", "function", "#calls", "total", "% total", "max", "average");
  for (const profiler* p : ps) {
    if (p->calls <= 0) continue;
    // With total 2.0, 4 calls and 10 seconds elapsed, the share is 20.00 and the average 0.5000.
    // Nested profilers each count the shared time, so shares can add up to more than 100.
    bprintf(b, "%% %-39s %10d %9.4f %9.2f %9.4f %9.4f\n", p->name, p->calls, p->total, 100.0 * p->total / elapsed,
            p->max, p->total / static_cast<double>(p->calls));
  }
  write_all(stdout, b);
  std::fflush(stdout);
}

void at_exit() {
  // An exception leaving an atexit handler would call std::terminate.
  try {
    print_profiling_table();
  } catch (...) {
    // Nothing can be reported once the program is exiting.
  }
}

// Decimal text of a 128-bit number.
std::string decimal(__int128 v) {
  std::string s;
  // Negating after the cast to unsigned avoids signed overflow for the most negative value.
  unsigned __int128 x = v < 0 ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
  // The body runs at least once, so zero gives "0". Digits come out lowest first: -120 builds
  // "021-", which is then reversed.
  do {
    s.push_back(static_cast<char>('0' + static_cast<int>(x % 10)));
    x /= 10;
  } while (x != 0);
  if (v < 0) s.push_back('-');
  std::reverse(s.begin(), s.end());
  return s;
}

// Sets both limits of a resource to v; 0 or the error number.
int set_both(int resource, rlim_t v) {
  struct rlimit rl;
  rl.rlim_cur = v;
  rl.rlim_max = v;
  // Lowering the hard limit too means an unprivileged process cannot raise it again.
  return setrlimit(resource, &rl) == 0 ? 0 : errno;
}

}  // namespace

profiler& mk_profiler(const std::string& name) {
  profilers().push_back(profiler{name});
  return profilers().back();
}

namespace detail {

void close_interval(profiler& p, bool count_call) {
  // The same clock sum as in enter_prof. p.start is left as it was, so each interval needs its own
  // enter_prof, or the earlier time is added again.
  const double d = start_time() + elapsed_seconds() - p.start;
  p.total += d;
  if (count_call) ++p.calls;
  if (d > p.max) p.max = d;
}

}  // namespace detail

stat& mk_stat(const std::string& name) {
  stats().push_back(stat{name});
  return stats().back();
}

void print_global_stats() {
  for (const stat* s : by_name(stats())) debug(0, "stat: %-30s ... %s", s->name, std::to_string(s->counter));
}

void set_memory_limit(std::int64_t megabytes) {
  if (megabytes <= 0) throw InvalidArgument("set_memory_limit: expect positive arg");
  debug(1, "limit memory to %d MB", megabytes);
  tavrin_set_memory_limit(megabytes);
}

void set_time_limit(std::int64_t seconds) {
  if (seconds <= 0) throw InvalidArgument("set_time_limit: expect positive arg");
  debug(1, "limit time to %ds", seconds);
  tavrin_set_time_limit(seconds);
}

// enable_profiling is read when the handler runs, so this may be called before the option is set.
void init_profile() { std::atexit(at_exit); }

}  // namespace tavrin::Util

extern "C" void tavrin_set_memory_limit(std::int64_t megabytes) {
  // A byte count outside 64 bits is refused, never wrapped.
  const __int128 bytes = static_cast<__int128>(megabytes) * 1048576;
  int err = EINVAL;
  // The largest count that passes is 2^43 - 1 megabytes; 2^43 would make 2^63 bytes, one above
  // INT64_MAX.
  if (bytes > INT64_MAX) {
    err = EOVERFLOW;
  } else if (bytes > 0) {
    err = tavrin::Util::set_both(RLIMIT_AS, static_cast<rlim_t>(bytes));
  }
  if (err == 0) return;
  throw tavrin::Fatal(tavrin::format("could not set the memory limit to %s bytes: %s", tavrin::Util::decimal(bytes),
                                     std::strerror(err)),
                      1);
}

extern "C" void tavrin_set_time_limit(std::int64_t seconds) {
  const int err = seconds > 0 ? tavrin::Util::set_both(RLIMIT_CPU, static_cast<rlim_t>(seconds)) : EINVAL;
  if (err == 0) return;
  throw tavrin::Fatal(tavrin::format("could not set the time limit to %ds: %s", seconds, std::strerror(err)), 1);
}
