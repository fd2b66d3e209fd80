// The 64-bit hash state shared by symbols and terms. All arithmetic is modulo 2^64.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavrin::HashState {

using t = uint64_t;

inline constexpr uint64_t M = 0xc6a4a7935bd1e995ULL;

inline constexpr t init = M;

namespace detail {
// Right shift by 47 with sign propagation (x read as signed).
constexpr uint64_t shift47(uint64_t x) {
  return static_cast<uint64_t>(static_cast<int64_t>(x) >> 47);
}
}  // namespace detail

// Mixes k, taken as 64-bit two's complement, into h.
constexpr t mix_int(t h, int64_t k) {
  uint64_t k1 = static_cast<uint64_t>(k) * M;
  uint64_t k2 = k1 ^ detail::shift47(k1);
  uint64_t k3 = k2 * M;
  return (h ^ k3) * M;
}

// Mixes each byte of s (read as 0..255), first to last; the length is not mixed in.
constexpr t mix_string(t h, std::string_view s) {
  for (char c : s) h = mix_int(h, static_cast<unsigned char>(c));
  return h;
}

// The final hash: a non-negative integer of at most 62 bits.
constexpr int64_t finish(t h) {
  uint64_t h1 = h ^ detail::shift47(h);
  uint64_t h2 = h1 * M;
  uint64_t h3 = h2 ^ detail::shift47(h2);
  return static_cast<int64_t>(h3 & ((uint64_t{1} << 62) - 1));
}

}  // namespace tavrin::HashState
