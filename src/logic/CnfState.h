// Internal to Cnf: the clausal normal form's profilers and rebuilding helpers, shared by its sources.
#pragma once

#include <span>
#include <vector>

#include "src/logic/Formula.h"
#include "src/terms/UtilProfile.h"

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

// Building a connective again from parts that all came back as they were would only
// find the formula itself; these return it then and spare the term-table look-up.
// B::and_ (conj) or B::or_ of out, f itself when out are f's members l.
Formula::FO::t rejoin(Formula::FO::t f, std::span<const Formula::FO::t> l, const std::vector<Formula::FO::t>& out,
                      bool conj);
// B::not_ of g, f itself when f is the negation of old and g is old.
Formula::FO::t renegate(Formula::FO::t f, Formula::FO::t old, Formula::FO::t g);
// f's quantifier body came back as it was: body is old and f is a formula of the
// proposition type, so its binder built again over body is f.
bool same_body(Formula::FO::t f, Formula::FO::t old, Formula::FO::t body);

}  // namespace tavrin::Cnf::detail
