/*
 * Sets up the comparison profilers and default orderings at start-up, and issues the stamps that
 * separate ordering values sharing a memo cache.
 */
#include "src/logic/Ordering.h"

namespace tavrin::Ordering {

namespace {
Util::profiler* kbo_prof = nullptr;
Util::profiler* rpo6_prof = nullptr;
}  // namespace

Util::profiler& kbo_profiler() {
  // Null until init_profilers has run.
  TAVRIN_ASSERT(kbo_prof != nullptr);
  return *kbo_prof;
}

Util::profiler& rpo6_profiler() {
  TAVRIN_ASSERT(rpo6_prof != nullptr);
  return *rpo6_prof;
}

void init_profilers() {
  // A repeated call stops here; kbo_prof stands for both pointers, which are set together below.
  if (kbo_prof != nullptr) return;
  kbo_prof = &Util::mk_profiler("compare_kbo");
  rpo6_prof = &Util::mk_profiler("compare_rpo6");
}

namespace detail {
std::uint64_t next_stamp() {
  static std::uint64_t n = 0;
  return ++n;
}
}  // namespace detail

template struct Make<Precedence::Default>;

void init() {
  init_profilers();
  Default::init();
}

}  // namespace tavrin::Ordering
