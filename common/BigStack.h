// Runs a program's work on a thread with a large stack, so that deep but real
// inputs (long lists, deep terms) do not overflow.
#pragma once

#include <cstddef>
#include <functional>

namespace tavrin {

constexpr size_t kBigStackBytes = size_t{1} << 30;

// Runs f on a fresh thread with `stack_bytes` of stack and returns its result.
// An exception thrown by f is rethrown in the caller.
int run_with_big_stack(const std::function<int()>& f, size_t stack_bytes = kBigStackBytes);

}  // namespace tavrin
