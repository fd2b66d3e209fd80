// The clausal normal form's profilers, shared by its sources.
#pragma once

#include "src/base/UtilProfile.h"

namespace tavrin::Cnf::detail {

struct Profilers {
  Util::profiler* simplify_rename = nullptr;
  Util::profiler* miniscope = nullptr;
  Util::profiler* skolemize = nullptr;
  Util::profiler* distribute = nullptr;
  Util::profiler* estimate = nullptr;
};

Profilers& profilers();

// Runs f between enter_prof and exit_prof; a failure leaves the profiler entered.
template <class F>
auto profiled(Util::profiler* p, F&& f) -> decltype(f()) {
  Util::enter_prof(*p);
  auto r = f();
  Util::exit_prof(*p);
  return r;
}

}  // namespace tavrin::Cnf::detail
