#pragma once
// Compact coding for stored diagrams: one byte per node code and
// little-endian base-128 integers.
//
// Code byte, most significant bit first: unused (1 bit, 0), V (2 bits),
// T (2 bits), Ecompl (1 bit), E (2 bits).

#include <cstdint>
#include <cstdio>

namespace ddk {

struct BinaryCode {
  std::uint8_t unused = 0;
  std::uint8_t v = 0;
  std::uint8_t t = 0;
  std::uint8_t ecompl = 0;
  std::uint8_t e = 0;
};

std::uint8_t packCode(const BinaryCode& c);
BinaryCode unpackCode(std::uint8_t byte);

// Each returns true on success, false on a write error or end of input.
bool writeCode(std::FILE* fp, const BinaryCode& c);
bool readCode(std::FILE* fp, BinaryCode& c);
bool writeInt(std::FILE* fp, std::uint32_t x);
// Fails on end of input and on a value that does not fit in 32 bits.
bool readInt(std::FILE* fp, std::uint32_t& x);

}  // namespace ddk
