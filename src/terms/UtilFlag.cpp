/*
 * Hands out single-bit flags by doubling a counter kept in the caller's generator.
 */
#include "src/terms/UtilFlag.h"

#include "src/terms/Exn.h"

namespace tavrin::Util::Flag {

gen create() { return gen{}; }

int64_t get_new(gen& g) {
  int64_t n = g.next;
  // 2^61 still passes; next then holds 2^62, which fits and is refused from then on.
  if (n > (int64_t{1} << 61)) throw Failure("TavrinUtil.Flag.get_new: too many flags allocated");
  g.next = 2 * n;
  return n;
}

}  // namespace tavrin::Util::Flag
