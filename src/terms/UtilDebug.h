// Levelled debug output through a tree of debug sections, and the time origin.
// A line prints when its level is at most its section's effective level; it goes
// to standard output with an elapsed-time prefix and is flushed at once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/terms/Format.h"

namespace tavrin::Util {

namespace Section {

enum class Descr : std::uint8_t { Root, Sub };

struct t {
  Descr descr = Descr::Root;
  std::string name;                 // Sub only
  t* parent = nullptr;              // Sub only
  std::vector<t*> inheriting;       // Sub only
  std::string full_name;            // "" for the root
  std::int64_t level = -1;          // -1: unset
};

// The unnamed root (own level 0 at start).
t& root();
// The toolkit's section "tavrin", made at start-up.
t& tavrin();

// The section with the dotted full name of parent's path and name: the registered
// one if it exists (its inheriting list unchanged), else a new registered section.
t& make(const std::string& name, t& parent = root(), std::vector<t*> inheriting = {});

const std::string& full_name(const t& s);
// A negative level is an assertion failure.
void set_debug(t& s, std::int64_t level);
void clear_debug(t& s);
std::optional<std::int64_t> get_debug(const t& s);
// The own level when set; else 0 for the root, else the greatest effective level of
// the parent and of the inherited sections.
std::int64_t cur_level(const t& s);
// f("", root), then f on every registered section in creation order.
void iter(const std::function<void(const std::string&, t&)>& f);

}  // namespace Section

// The root's level (the option "-debug").
void set_debug(std::int64_t level);
// The root's own level, -1 when cleared.
std::int64_t get_debug();

// Seconds since the epoch at start-up, and seconds elapsed since then.
double start_time();
double elapsed_seconds();

// When true, each printed debug line first clears the terminal line.
inline bool need_cleanup = false;

// "\r", 57 blanks, "\r" on standard output, flushed.
void clear_line();

namespace detail {
// Prints one debug line of section s whose message `body` appends.
void debug_line(const Section::t& s, const std::function<void(Buffer&)>& body);
}  // namespace detail

// Prints "% [secs] message" (or "% [secs name] message" for a section other than the
// root) and a newline when level is at most the section's effective level. Nothing is
// formatted, and no "%a" printer runs, for a line that does not print.
template <class... Ts>
void debug(const Section::t& s, std::int64_t level, std::string_view fmt, const Ts&... args) {
  if (level > Section::cur_level(s)) return;
  detail::debug_line(s, [&](Buffer& b) { bprintf(b, fmt, args...); });
}

template <class... Ts>
void debug(std::int64_t level, std::string_view fmt, const Ts&... args) {
  debug(Section::root(), level, fmt, args...);
}

// Start-up of the debug state: the time origin and the section "tavrin".
void init_debug();

}  // namespace tavrin::Util
