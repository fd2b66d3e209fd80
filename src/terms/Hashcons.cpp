// Memory for the big arrays of the intern tables and the term arena.
#include "src/terms/Hashcons.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tavrin::Hashcons::detail {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}

void* acquire_zeroed(std::size_t n, bool huge_pages) {
#if defined(__linux__)
  if (n >= kBigBlock) {
    // From the allocator, so that memory freed earlier in the run is used again; on a
    // 2 MB boundary and asked for huge pages before it is zeroed, so that the kernel
    // can back fresh memory with them from the first fault on.
    const std::size_t len = (n + kHugePage - 1) & ~(kHugePage - 1);
    void* p = std::aligned_alloc(kHugePage, len);
    if (p == nullptr) throw std::bad_alloc();
    if (huge_pages) madvise(p, len, MADV_HUGEPAGE);  // only advice: a refusal leaves small pages
    std::memset(p, 0, n);
    return p;
  }
#endif
  void* p = std::calloc(n, 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void release(void* p, std::size_t) { std::free(p); }

}  // namespace tavrin::Hashcons::detail
