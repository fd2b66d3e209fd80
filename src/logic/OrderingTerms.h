// What the term orderings share: the multiset instance over first-order terms
// ordered by identity number and the multiset comparison of argument lists (for
// symbols of multiset status), and the profilers that time top-level comparisons.
#pragma once

#include <span>
#include <vector>

#include "src/terms/Comparison.h"
#include "src/terms/FOTerm.h"
#include "src/logic/Multiset.h"
#include "src/terms/ScopedTerm.h"
#include "src/terms/UtilProfile.h"

namespace tavrin::Ordering {

struct TermElt {
  using t = FOTerm::t;
  static int compare(const t& a, const t& b) { return ScopedTerm::cmp(a, b); }
};

using TermMultiset = Multiset::Make<TermElt>;

// The two argument lists compared as multisets, elements by cmp (partial).
template <class Cmp>
Comparison::t compare_args_multiset(Cmp cmp, std::span<const FOTerm::t> ss, std::span<const FOTerm::t> ts) {
  return TermMultiset::compare_partial_l(cmp, std::vector<FOTerm::t>(ss.begin(), ss.end()),
                                         std::vector<FOTerm::t>(ts.begin(), ts.end()));
}

// The profilers "compare_kbo" and "compare_rpo6", made at start-up.
Util::profiler& kbo_profiler();
Util::profiler& rpo6_profiler();
void init_profilers();

// f() timed by p; an exception leaves p entered.
template <class F>
Comparison::t timed(Util::profiler& p, F&& f) {
  Util::enter_prof(p);
  const Comparison::t r = f();
  Util::exit_prof(p);
  return r;
}

}  // namespace tavrin::Ordering
