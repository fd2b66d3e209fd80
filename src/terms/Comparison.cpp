/*
 * Pure case analyses over the four verdicts. Incomparable is neutral in both combine and lexico,
 * which differ only when two decided verdicts clash: for Lt and Gt, combine throws while lexico
 * keeps Lt.
 */
#include "src/terms/Comparison.h"

#include "src/terms/Exn.h"

namespace tavrin::Comparison {

std::string to_string(t c) {
  switch (c) {
    case Lt: return "=<=";
    case Eq: return "===";
    case Gt: return "=>=";
    case Incomparable: return "=?=";
  }
  TAVRIN_ASSERT(false);
}

t combine(t c1, t c2) {
  if (c1 == Incomparable) return c2;
  if (c2 == Incomparable || c1 == c2) return c1;
  throw InvalidArgument("inconsistent comparisons");
}

t opp(t c) {
  switch (c) {
    case Lt: return Gt;
    case Gt: return Lt;
    default: return c;
  }
}

int to_total(t c) {
  switch (c) {
    case Lt: return -1;
    case Gt: return 1;
    // Eq and Incomparable both become 0, so of_total(to_total(Incomparable)) gives Eq.
    default: return 0;
  }
}

t of_total(std::int64_t n) {
  if (n == 0) return Eq;
  return n > 0 ? Gt : Lt;
}

t lexico(t c1, t c2) { return c1 == Incomparable ? c2 : c1; }

}  // namespace tavrin::Comparison
