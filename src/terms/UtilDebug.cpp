/*
 * Keeps the process-wide debug state and writes the debug lines. The debug templates compare a
 * line's level with Section::cur_level, and only a line that passes reaches detail::debug_line,
 * which formats it in a buffer and writes it in one go. Sections live in a registry keyed by their
 * dotted name and are not removed from it. init_debug has to run first: before it, Section::tavrin
 * fails its assertion and elapsed times count from the epoch.
 */
#include "src/terms/UtilDebug.h"

#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "src/terms/Exn.h"

namespace tavrin::Util {

namespace {

// in_order owns the sections and by_name only points at them. Holding them by pointer keeps the
// references returned by make valid when the vector grows.
struct Registry {
  std::unordered_map<std::string, Section::t*> by_name;
  std::vector<std::unique_ptr<Section::t>> in_order;
};

// Built on first use and never deleted, so sections can be made from static initialisers and still
// used during static destruction.
Registry& registry() {
  static Registry* r = [] {
    auto* reg = new Registry();
    reg->by_name.reserve(15);
    return reg;
  }();
  return *r;
}

// This is the wall clock, so elapsed times jump if the system clock is set.
double time_of_day() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

double time_origin = 0.0;
Section::t* tavrin_section = nullptr;

// The line buffer, reused from line to line; a printer that itself prints a debug
// line while one is being formatted gets a buffer of its own.
Buffer debug_buffer;
bool debug_buffer_busy = false;

}  // namespace

namespace Section {

t& root() {
  static t* r = [] {
    auto* s = new t();
    s->level = 0;
    return s;
  }();
  return *r;
}

t& tavrin() {
  TAVRIN_ASSERT(tavrin_section != nullptr);
  return *tavrin_section;
}

t& make(const std::string& name, t& parent, std::vector<t*> inheriting) {
  if (name.empty()) throw InvalidArgument("Section.make: empty name");
  // Under the root, "a" stays "a", and "b" below it becomes "a.b". Lookup uses this full name
  // alone, so make("a.b") on the root finds the same section.
  std::string full = parent.descr == Descr::Root ? name : parent.full_name + "." + name;
  Registry& reg = registry();
  auto found = reg.by_name.find(full);
  if (found != reg.by_name.end()) return *found->second;
  auto s = std::make_unique<t>();
  s->descr = Descr::Sub;
  s->name = name;
  s->parent = &parent;
  s->inheriting = std::move(inheriting);
  s->full_name = full;
  // Taken before the move below empties s.
  t* raw = s.get();
  reg.in_order.push_back(std::move(s));
  reg.by_name.emplace(std::move(full), raw);
  return *raw;
}

const std::string& full_name(const t& s) { return s.full_name; }

void set_debug(t& s, std::int64_t level) {
  TAVRIN_ASSERT(level >= 0);
  s.level = level;
}

void clear_debug(t& s) { s.level = -1; }

std::optional<std::int64_t> get_debug(const t& s) {
  if (s.level < 0) return std::nullopt;
  return s.level;
}

// A level set on the section itself wins outright, even when lower: an own 0 hides a parent's 3.
// An unset section with parent level 1 and an inherited level 3 gets 3. The recursion ends only if
// the inheriting links form no cycle.
std::int64_t cur_level(const t& s) {
  if (s.level >= 0) return s.level;
  if (s.descr == Descr::Root) return 0;
  std::int64_t m = cur_level(*s.parent);
  for (const t* i : s.inheriting) m = std::max(m, cur_level(*i));
  return m;
}

void iter(const std::function<void(const std::string&, t&)>& f) {
  f("", root());
  Registry& reg = registry();
  // Index loop: f may make new sections.
  for (size_t i = 0; i < reg.in_order.size(); ++i) {
    // Binds to the section, not to the vector slot, which may move when f makes a new section.
    t& s = *reg.in_order[i];
    f(s.full_name, s);
  }
}

}  // namespace Section

void set_debug(std::int64_t level) { Section::set_debug(Section::root(), level); }

std::int64_t get_debug() { return Section::root().level; }

double start_time() { return time_origin; }

double elapsed_seconds() { return time_of_day() - time_origin; }

void clear_line() {
  static const std::string blank = "\r" + std::string(57, ' ') + "\r";
  std::fwrite(blank.data(), 1, blank.size(), stdout);
  std::fflush(stdout);
}

namespace detail {

void debug_line(const Section::t& s, const std::function<void(Buffer&)>& body) {
  Buffer local;
  // Remembers whether an outer line holds the shared buffer. A nested line is written while the
  // outer body still runs, so it appears first.
  const bool nested = debug_buffer_busy;
  Buffer& b = nested ? local : debug_buffer;
  debug_buffer_busy = true;
  b.clear();
  try {
    if (need_cleanup) clear_line();
    double secs = elapsed_seconds();
    if (&s == &Section::root()) {
      bprintf(b, "%% [%.3f] ", secs);
    } else {
      bprintf(b, "%% [%.3f %s] ", secs, s.full_name);
    }
    body(b);
  } catch (...) {
    // Restoring the earlier value, not plain false, keeps the outer line's claim on the buffer.
    // The failed line itself is not written.
    debug_buffer_busy = nested;
    throw;
  }
  debug_buffer_busy = nested;
  b.push_back('\n');
  std::fwrite(b.data(), 1, b.size(), stdout);
  std::fflush(stdout);
}

}  // namespace detail

void init_debug() {
  time_origin = time_of_day();
  debug_buffer.reserve(32);
  tavrin_section = &Section::make("tavrin");
}

}  // namespace tavrin::Util
