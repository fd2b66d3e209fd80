// Memory for the big arrays of the intern tables and the term arena.
#include "src/terms/Hashcons.h"

#include <cstdlib>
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
    // Over-map by one huge page and trim both ends, so the block starts on a 2 MB
    // boundary; asked for huge pages before its first touch, the kernel can back it
    // with them from the first fault on (and then a touch brings in 2 MB).
    const std::size_t len = (n + kHugePage - 1) & ~(kHugePage - 1);
    void* m = mmap(nullptr, len + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    char* base = static_cast<char*>(m);
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(base);
    char* p = base + (((a + kHugePage - 1) & ~(kHugePage - 1)) - a);
    if (p > base) munmap(base, static_cast<std::size_t>(p - base));
    char* end = base + len + kHugePage;
    if (end > p + len) munmap(p + len, static_cast<std::size_t>(end - (p + len)));
    if (huge_pages) madvise(p, len, MADV_HUGEPAGE);  // only advice: a refusal leaves small pages
    return p;
  }
#endif
  void* p = std::calloc(n, 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void release(void* p, std::size_t n) {
  if (p == nullptr) return;
#if defined(__linux__)
  if (n >= kBigBlock) {
    munmap(p, (n + kHugePage - 1) & ~(kHugePage - 1));
    return;
  }
#endif
  std::free(p);
}

}  // namespace tavrin::Hashcons::detail
