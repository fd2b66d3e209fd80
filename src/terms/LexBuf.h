// Lexer buffers: the whole input text and the positions that bound the token last
// read; the read position is the current position's offset.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrin {

// An interned file name: equal names share one immortal string, so copying a name
// (into every position and location) copies a pointer.
class FileName {
 public:
  FileName();  // the empty name
  FileName(std::string_view name);  // NOLINT: a name converts implicitly
  FileName(const std::string& name) : FileName(std::string_view(name)) {}  // NOLINT
  FileName(const char* name) : FileName(std::string_view(name)) {}         // NOLINT
  const std::string& str() const { return *p_; }
  operator std::string_view() const { return *p_; }  // NOLINT
  friend bool operator==(FileName a, FileName b) { return a.p_ == b.p_; }

 private:
  const std::string* p_;
};

// A point in a lexer's input: file name, line (from 1), byte offset of the
// line's beginning, and the byte offset itself (from 0).
struct LexPos {
  FileName fname;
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
