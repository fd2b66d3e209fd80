/*
 * Holds the non-template helpers: integer lists, the shared random generator and byte-string
 * searches, where str_find relies on str_sub for each comparison.
 */
#include "src/terms/UtilList.h"

namespace tavrin::Util {

int lexicograph_combine(const std::vector<int>& l) {
  for (int c : l)
    if (c != 0) return c;
  return 0;
}

std::vector<std::int64_t> list_range(std::int64_t low, std::int64_t high) {
  TAVRIN_ASSERT(low <= high);
  std::vector<std::int64_t> out;
  out.reserve(static_cast<size_t>(high - low));
  for (std::int64_t i = low; i < high; ++i) out.push_back(i);
  return out;
}

// The generator is default-seeded, so each run draws the same sequence; the shuffles in the header
// advance it.
std::mt19937_64& random_state() {
  static std::mt19937_64 gen;
  return gen;
}

bool str_sub(std::string_view s1, std::int64_t i1, std::string_view s2, std::int64_t i2) {
  if (i1 < 0 || i2 < 0) throw InvalidArgument("index out of bounds");
  // Nothing is compared when i1 is at or past the end of s1, so the answer is then true. A
  // mismatch found before s2 runs out returns false instead of throwing.
  for (std::uint64_t j = static_cast<std::uint64_t>(i1); j < s1.size(); ++j) {
    std::uint64_t k = static_cast<std::uint64_t>(i2) + (j - static_cast<std::uint64_t>(i1));
    if (k >= s2.size()) throw InvalidArgument("index out of bounds");
    if (s1[j] != s2[k]) return false;
  }
  return true;
}

std::vector<std::string> str_split(std::string_view sep, std::string_view s) {
  TAVRIN_ASSERT(!sep.empty());
  std::vector<std::string> out;
  size_t p = 0, i = 0;
  while (i < s.size()) {
    if (s.compare(i, sep.size(), sep) == 0) {
      out.emplace_back(s.substr(p, i - p));
      i += sep.size();
      p = i;
    } else {
      ++i;
    }
  }
  // The last piece is added even when empty: "a,b," split at "," gives "a", "b" and "", and an
  // empty s gives one empty piece.
  out.emplace_back(s.substr(p));
  return out;
}

std::int64_t str_find(std::string_view sub, std::string_view s, std::int64_t start) {
  TAVRIN_ASSERT(start >= 0);
  // The bound keeps str_sub inside s, so it cannot throw here. An empty sub matches at start
  // itself if start is at most the size of s.
  for (std::uint64_t i = static_cast<std::uint64_t>(start); i + sub.size() <= s.size(); ++i)
    if (str_sub(sub, 0, s, static_cast<std::int64_t>(i))) return static_cast<std::int64_t>(i);
  return -1;
}

std::string str_repeat(std::string_view s, std::int64_t n) {
  TAVRIN_ASSERT(n >= 0 && !s.empty());
  std::string out;
  out.reserve(s.size() * static_cast<size_t>(n));
  for (std::int64_t k = 0; k < n; ++k) out.append(s);
  return out;
}

bool str_prefix(std::string_view pre, std::string_view s) { return s.substr(0, pre.size()) == pre; }

}  // namespace tavrin::Util
