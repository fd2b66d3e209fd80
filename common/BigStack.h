// Runs a program's work on a thread with a large stack, so that deep but real
// inputs (long lists, deep terms) do not overflow.
#pragma once

#include <cstddef>
#include <functional>

namespace tavrin {

// Sanitizer builds put red zones around every frame's locals, so the same depth
// of recursion needs a larger stack there.
#if defined(__SANITIZE_ADDRESS__)
#define SUITE_BIG_STACK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUITE_BIG_STACK_SANITIZED 1
#endif
#endif
#ifdef SUITE_BIG_STACK_SANITIZED
constexpr size_t kBigStackBytes = size_t{4} << 30;
#else
constexpr size_t kBigStackBytes = size_t{1} << 30;
#endif

// Runs f on a fresh thread with `stack_bytes` of stack and returns its result.
// An exception thrown by f is rethrown in the caller.
int run_with_big_stack(const std::function<int()>& f, size_t stack_bytes = kBigStackBytes);

}  // namespace tavrin
