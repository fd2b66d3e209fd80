/*
 * Instantiates the orderings for the default precedence and numbers stamps upwards from 1.
 */
#include "src/base/Ordering.h"

namespace tavrin::Ordering {

namespace detail {
std::uint64_t next_stamp() {
  static std::uint64_t n = 0;
  return ++n;
}
}  // namespace detail

template struct Make<Precedence::Default>;

void init() { Default::init(); }

}  // namespace tavrin::Ordering
