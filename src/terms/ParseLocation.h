// Source locations: a stretch of an input file from a start line and column to a
// stop line and column. Columns are byte offsets from the beginning of the line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "src/terms/Format.h"
#include "src/terms/LexBuf.h"

namespace tavrin::ParseLocation {

struct t {
  FileName file;
  long start_line = 0;
  long start_column = 0;
  long stop_line = 0;
  long stop_column = 0;
};

t mk(FileName file, long start_line, long start_column, long stop_line, long stop_column);
t mk_pair(FileName file, std::pair<long, long> start, std::pair<long, long> stop);
// From two lexer positions; the file is the start position's.
t mk_pos(const LexPos& start, const LexPos& stop);
// The location of the token last read.
t of_lexbuf(const LexBuf& b);
// Names the file of the buffer's current position, and so of every later token.
void set_file(LexBuf& b, std::string_view name);

bool eq(const t& a, const t& b);
long hash(const t& l);

// The smallest location covering both; the file is a's.
t combine(const t& a, const t& b);
// Raises InvalidArgument on an empty list.
t combine_list(const std::vector<t>& ls);
// True when a lies within b (files are not compared).
bool smaller(const t& a, const t& b);

void pp(Buffer& b, const t& l);
std::string to_string(const t& l);
void fmt(Formatter& out, const t& l);
void pp_opt(Buffer& b, const std::optional<t>& l);

}  // namespace tavrin::ParseLocation
