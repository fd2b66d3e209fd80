// Generators of distinct single-bit flags: 1, 2, 4, ... up to 2^61 (62 flags).
#pragma once

#include <cstdint>

namespace tavrin::Util::Flag {

struct gen {
  int64_t next = 1;
};

gen create();

// The next flag; the generator moves on to twice that value. Raises a Failure once
// 62 flags have been handed out, and on every later call.
int64_t get_new(gen& g);

}  // namespace tavrin::Util::Flag
