// Runs a test's work on a thread of 256 KB of stack: a walk that takes a frame per
// level of its input overflows it long before the depths these tests build.
#pragma once

#include <cstddef>

#include "common/BigStack.h"

namespace suite_test {

template <class F>
void on_small_stack(F&& f) {
  tavrin::run_with_big_stack(
      [&] {
        f();
        return 0;
      },
      std::size_t{256} << 10);
}

}  // namespace suite_test
