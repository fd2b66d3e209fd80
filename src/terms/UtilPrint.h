// Formatted output over buffers and streams, and generic printers for pairs,
// optional values, lists, arrays and internal iterators. A printer is a callable
// `void(Buffer&, const T&)` that appends the value's text. Call the output functions
// qualified (`Util::printf`): unqualified, argument-dependent lookup can also find
// the C library's printf.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "src/terms/Format.h"
#include "src/terms/Seq.h"

namespace tavrin::Util {

// The formatted text as a new string.
template <class... Ts>
std::string sprintf(std::string_view fmt, const Ts&... args) {
  return tavrin::format(fmt, args...);
}

// Writes the whole text in one write once it is formatted; no flush.
void write_all(std::FILE* out, const Buffer& b);

template <class... Ts>
void fprintf(std::FILE* out, std::string_view fmt, const Ts&... args) {
  write_all(out, Util::sprintf(fmt, args...));
}

template <class... Ts>
void printf(std::string_view fmt, const Ts&... args) {
  Util::fprintf(stdout, fmt, args...);
}

template <class... Ts>
void eprintf(std::string_view fmt, const Ts&... args) {
  Util::fprintf(stderr, fmt, args...);
}

// The text that pp appends for x.
template <class F, class T>
std::string on_buffer(F pp, const T& x) {
  Buffer b;
  b.reserve(24);
  pp(b, x);
  return b;
}

template <class FA, class FB, class A, class B>
void pp_pair(FA pa, FB pb, Buffer& b, const std::pair<A, B>& p, std::string_view sep = " ") {
  pa(b, p.first);
  b.append(sep);
  pb(b, p.second);
}

// "None", or "Some " and the value's text.
template <class F, class T>
void pp_opt(F pp, Buffer& b, const std::optional<T>& x) {
  if (!x) {
    b += "None";
    return;
  }
  bprintf(b, "Some %a", pp_arg(pp, *x));
}

// The elements of a list, first to last, the separator between two of them.
template <class F, class L>
void pp_list(F pp, Buffer& b, const L& l, std::string_view sep = ", ") {
  bool first = true;
  for (const auto& x : l) {
    if (!first) b.append(sep);
    first = false;
    pp(b, x);
  }
}

// The elements of an array in index order.
template <class F, class A>
void pp_array(F pp, Buffer& b, const A& a, std::string_view sep = ", ") {
  pp_list(pp, b, a, sep);
}

// As pp_array, the printer also receiving each element's index.
template <class F, class A>
void pp_arrayi(F pp, Buffer& b, const A& a, std::string_view sep = ", ") {
  std::int64_t i = 0;
  for (const auto& x : a) {
    if (i > 0) b.append(sep);
    pp(b, i, x);
    ++i;
  }
}

// The elements an internal iterator produces, in order.
template <class F, class T>
void pp_seq(F pp, Buffer& b, const Seq<T>& s, std::string_view sep = ", ") {
  std::int64_t i = 0;
  s([&](const T& x) {
    if (i > 0) b.append(sep);
    pp(b, x);
    ++i;
  });
}

// The printers above with their printers (and separator) bound, as printers of
// the composite value, e.g. `pp_arg(Util::list_printer(Term::pp), terms)`.
template <class FA, class FB>
auto pair_printer(FA pa, FB pb, std::string sep = " ") {
  return [pa, pb, sep](Buffer& b, const auto& p) { pp_pair(pa, pb, b, p, sep); };
}
template <class F>
auto opt_printer(F pp) {
  return [pp](Buffer& b, const auto& x) { pp_opt(pp, b, x); };
}
template <class F>
auto list_printer(F pp, std::string sep = ", ") {
  return [pp, sep](Buffer& b, const auto& l) { pp_list(pp, b, l, sep); };
}
template <class F>
auto arrayi_printer(F pp, std::string sep = ", ") {
  return [pp, sep](Buffer& b, const auto& a) { pp_arrayi(pp, b, a, sep); };
}
template <class T, class F>
auto seq_printer(F pp, std::string sep = ", ") {
  return [pp, sep](Buffer& b, const Seq<T>& s) { pp_seq(pp, b, s, sep); };
}

// A position in a source text, as a lexer keeps it.
struct SourcePos {
  std::string file;
  std::int64_t line = 1;
  std::int64_t bol = 0;   // offset of the line's start
  std::int64_t cnum = 0;  // offset of the character
};

// "line %d, column %d", the column counted from the line's start.
std::string pp_pos(const SourcePos& p);

}  // namespace tavrin::Util
