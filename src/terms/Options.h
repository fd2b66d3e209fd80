// The toolkit's command-line options, which every program appends to its own: debug
// levels per section, profiling, the memory limit, exception backtraces, typed term
// printing, and the two settings of the option record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace tavrin::Options {

// The option record.
struct t {
  bool stats = false;           // gather and print statistics
  std::string print = "debug";  // printing format for terms and formulas
};

// The record with the default values.
t default_();

// The program's record, replaced by a modified copy by "-stats" and "-print".
inline t global{};

// What an option does with its argument, if any.
struct Unit {
  std::function<void()> f;
};
struct Int {
  std::function<void(std::int64_t)> f;
};
struct String {
  std::function<void(const std::string&)> f;
};
struct Bool {
  std::function<void(bool)> f;
};
// Sets the cell to true.
struct SetFlag {
  bool* cell;
};
using action = std::variant<Unit, Int, String, Bool, SetFlag>;

// One option: its key ("-debug"), its action and its help text.
struct Entry {
  std::string key;
  action act;
  std::string doc;
};

// The option list over the given record cell, sorted by key: the fixed options and
// one "-debug.NAME" per registered debug section (root excluded). Building it has no
// effect; the actions raise the errors of what they call.
std::vector<Entry> make(t& cell);
// make over the global record, with the sections registered now.
std::vector<Entry> mk_global_opts();
// The list built at start-up.
const std::vector<Entry>& global_opts();

// Start-up: builds global_opts.
void init();

}  // namespace tavrin::Options
