// Wall-clock profilers with an exit table, named statistics counters, and the
// process limits on address space and processor time.
#pragma once

#include <cstdint>
#include <string>

#include "src/terms/UtilDebug.h"

namespace tavrin::Util {

// One profiled operation. `start` is the time of day at the last enter_prof; a
// second enter before the matching exit restarts the interval.
struct profiler {
  std::string name;
  double total = 0.0;
  std::int64_t calls = 0;
  double max = 0.0;
  double start = 0.0;
};

// Set by the option "-profile"; with it off every profiler call is a no-op.
inline bool enable_profiling = false;

// A new profiler, registered for the exit table; it lives for the whole run.
profiler& mk_profiler(const std::string& name);

namespace detail {
void close_interval(profiler& p, bool count_call);
}  // namespace detail

inline void enter_prof(profiler& p) {
  if (enable_profiling) p.start = start_time() + elapsed_seconds();
}
inline void exit_prof(profiler& p) {
  if (enable_profiling) detail::close_interval(p, true);
}
// Closes the interval without counting a call.
inline void yield_prof(profiler& p) {
  if (enable_profiling) detail::close_interval(p, false);
}

// A named 64-bit counter, registered for print_global_stats.
struct stat {
  std::string name;
  std::int64_t counter = 0;
};

stat& mk_stat(const std::string& name);
inline void incr_stat(stat& s) { ++s.counter; }
inline void add_stat(stat& s, std::int64_t n) { s.counter += n; }

// One debug line "stat: <name> ... <count>" per counter, by name.
void print_global_stats();

// Limit the address space to n megabytes, or the processor time to n seconds.
// n <= 0 raises InvalidArgument; a refused limit raises Fatal with status 1.
void set_memory_limit(std::int64_t megabytes);
void set_time_limit(std::int64_t seconds);

// Start-up: registers the exit table.
void init_profile();

}  // namespace tavrin::Util

// The process entry points behind set_memory_limit and set_time_limit: they set
// both the soft and the hard limit, or raise Fatal with status 1 saying why not.
extern "C" void tavrin_set_memory_limit(std::int64_t megabytes);
extern "C" void tavrin_set_time_limit(std::int64_t seconds);
