/*
 * Owns the profiler of this ordering: init() must create it, once, before profiler() may be
 * called.
 */
#include "src/base/RPO6.h"

namespace tavrin::RPO6 {

namespace {
Util::profiler* prof = nullptr;
}  // namespace

Util::profiler& profiler() {
  TAVRIN_ASSERT(prof != nullptr);
  return *prof;
}

void init() {
  if (prof == nullptr) prof = &Util::mk_profiler("compare_rpo6");
}

template struct Make<Precedence::Default>;

}  // namespace tavrin::RPO6
