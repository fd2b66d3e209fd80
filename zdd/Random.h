#pragma once
// The manager's own pseudo-random generator: non-negative 31-bit values from
// a 64-bit xorshift* state, independent of the C library's rand().

#include <cstdint>

namespace ddk {

class Random {
 public:
  Random() { seed(1); }
  void seed(std::int32_t s) {
    // splitmix64 of the seed, so that nearby seeds give unrelated streams
    std::uint64_t z = static_cast<std::uint64_t>(static_cast<std::uint32_t>(s)) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    state_ = (z ^ (z >> 31)) | 1;
  }
  std::int32_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<std::int32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 33);
  }

 private:
  std::uint64_t state_;
};

}  // namespace ddk
