// The multiset instance over first-order terms, ordered by identity number, that
// the term orderings use to compare argument lists of symbols of multiset status.
#pragma once

#include "src/base/FOTerm.h"
#include "src/base/Multiset.h"
#include "src/base/ScopedTerm.h"

namespace tavrin::Multiset {

struct TermElt {
  using t = FOTerm::t;
  static int compare(const t& a, const t& b) { return ScopedTerm::cmp(a, b); }
};

using Term = Make<TermElt>;

}  // namespace tavrin::Multiset
