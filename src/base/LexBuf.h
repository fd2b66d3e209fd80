// Lexer buffers: the whole input text and the positions that bound the token last
// read; the read position is the current position's offset.
#pragma once

#include <cstddef>
#include <string>

namespace tavrin {

// A point in a lexer's input: file name, line (from 1), byte offset of the
// line's beginning, and the byte offset itself (from 0).
struct LexPos {
  std::string fname;
  long lnum = 1;
  long bol = 0;
  long cnum = 0;
};

struct LexBuf {
  std::string text;
  LexPos start_p;     // first byte of the token last read
  LexPos curr_p;      // just after the token last read
  bool eof = false;   // the end of the input has been returned

  static LexBuf of_string(std::string s) {
    LexBuf b;
    b.text = std::move(s);
    return b;
  }
};

}  // namespace tavrin
