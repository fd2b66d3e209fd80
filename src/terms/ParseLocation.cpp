/*
 * Builds, compares, merges and prints stretches of source text. The builders all end in mk, fed by
 * plain numbers, pairs or lexer positions. Merging and containment treat a start or a stop as a
 * (line, column) pair in which the line decides first. The text forms go through pp, with
 * to_string and fmt on top of it.
 */
#include "src/terms/ParseLocation.h"

#include <functional>

#include "src/terms/Exn.h"

namespace tavrin::ParseLocation {

t mk(FileName file, long start_line, long start_column, long stop_line, long stop_column) {
  return t{file, start_line, start_column, stop_line, stop_column};
}

t mk_pair(FileName file, std::pair<long, long> start, std::pair<long, long> stop) {
  return mk(file, start.first, start.second, stop.first, stop.second);
}

t mk_pos(const LexPos& start, const LexPos& stop) {
  // cnum and bol count from the same origin, so their difference is the column: a token at 120 on
  // a line that begins at 100 gets column 20.
  return mk(start.fname, start.lnum, start.cnum - start.bol, stop.lnum, stop.cnum - stop.bol);
}

t of_lexbuf(const LexBuf& b) { return mk_pos(b.start_p, b.curr_p); }

void set_file(LexBuf& b, std::string_view name) { b.curr_p.fname = name; }

bool eq(const t& a, const t& b) {
  return a.file == b.file && a.start_line == b.start_line && a.start_column == b.start_column &&
         a.stop_line == b.stop_line && a.stop_column == b.stop_column;
}

long hash(const t& l) {
  size_t h = std::hash<std::string>{}(l.file.str());
  for (long v : {l.start_line, l.start_column, l.stop_line, l.stop_column})
    h = h * 65599 + static_cast<size_t>(v);
  // The mask keeps the low 62 bits, so with a 64-bit long the result is never negative.
  return static_cast<long>(h & ((size_t{1} << 62) - 1));
}

// Start and stop are chosen independently: 3:5 to 3:9 combined with 2:8 to 3:4 gives 2:8 to 3:9.
t combine(const t& a, const t& b) {
  t r = a;
  if (b.start_line < a.start_line || (b.start_line == a.start_line && b.start_column < a.start_column)) {
    r.start_line = b.start_line;
    r.start_column = b.start_column;
  }
  if (b.stop_line > a.stop_line || (b.stop_line == a.stop_line && b.stop_column > a.stop_column)) {
    r.stop_line = b.stop_line;
    r.stop_column = b.stop_column;
  }
  return r;
}

t combine_list(const std::vector<t>& ls) {
  if (ls.empty()) throw InvalidArgument("location.combine_list: empty list");
  // Right fold: l1 combined with the combination of the rest keeps l1's file.
  t acc = ls.back();
  // The test reads i before lowering it, so the loop begins at the last but one element, ends at 0
  // and does nothing for a list of one.
  for (size_t i = ls.size() - 1; i-- > 0;) acc = combine(ls[i], acc);
  return acc;
}

bool smaller(const t& a, const t& b) {
  bool starts_within =
      a.start_line > b.start_line || (a.start_line == b.start_line && a.start_column >= b.start_column);
  bool stops_within =
      a.stop_line < b.stop_line || (a.stop_line == b.stop_line && a.stop_column <= b.stop_column);
  return starts_within && stops_within;
}

void pp(Buffer& b, const t& l) {
  if (l.start_line == l.stop_line)
    bprintf(b, "file '%s': line %d, col %d to %d", l.file, l.start_line, l.start_column, l.stop_column);
  else
    bprintf(b, "file '%s': line %d, col %d to line %d, col %d", l.file, l.start_line, l.start_column,
            l.stop_line, l.stop_column);
}

std::string to_string(const t& l) {
  Buffer b;
  pp(b, l);
  return b;
}

void fmt(Formatter& out, const t& l) { out.string(to_string(l)); }

void pp_opt(Buffer& b, const std::optional<t>& l) {
  if (l)
    pp(b, *l);
  else
    b += "<no location>";
}

}  // namespace tavrin::ParseLocation
