/*
 * Packs node codes into single bytes and integers into 7-bit groups, lowest first; the readers
 * leave their output unchanged on failure.
 */
#include "zdd/StoreCodes.h"

namespace ddk {

std::uint8_t packCode(const BinaryCode& c) {
  // The masks keep an oversized field out of its neighbours; v = 1, t = 2, e = 3 gives 0x33.
  return static_cast<std::uint8_t>((c.unused & 1) << 7 | (c.v & 3) << 5 | (c.t & 3) << 3 | (c.ecompl & 1) << 2 |
                                   (c.e & 3));
}

BinaryCode unpackCode(std::uint8_t b) {
  BinaryCode c;
  c.unused = (b >> 7) & 1;
  c.v = (b >> 5) & 3;
  c.t = (b >> 3) & 3;
  c.ecompl = (b >> 2) & 1;
  c.e = b & 3;
  return c;
}

bool writeCode(std::FILE* fp, const BinaryCode& c) { return std::fputc(packCode(c), fp) != EOF; }

bool readCode(std::FILE* fp, BinaryCode& c) {
  const int b = std::fgetc(fp);
  if (b == EOF) return false;
  c = unpackCode(static_cast<std::uint8_t>(b));
  return true;
}

bool writeInt(std::FILE* fp, std::uint32_t x) {
  // Zero still writes one byte; 300 becomes 0xAC 0x02.
  do {
    const std::uint8_t b = static_cast<std::uint8_t>((x & 0x7F) | (x > 0x7F ? 0x80 : 0));
    if (std::fputc(b, fp) == EOF) return false;
    x >>= 7;
  } while (x != 0);
  return true;
}

bool readInt(std::FILE* fp, std::uint32_t& x) {
  std::uint64_t v = 0;
  // At most five bytes; their 35 bits can exceed 32, so v is 64-bit and checked before narrowing.
  for (unsigned shift = 0; shift < 35; shift += 7) {
    const int b = std::fgetc(fp);
    if (b == EOF) return false;
    v |= std::uint64_t(b & 0x7F) << shift;
    if (!(b & 0x80)) {
      if (v > 0xFFFFFFFFull) return false;
      x = static_cast<std::uint32_t>(v);
      return true;
    }
  }
  return false;
}

}  // namespace ddk
