/*
 * Builds the table of command-line options as closures that take effect only when an entry's
 * action is invoked. The table is assembled afresh by each make call, and init stores one such
 * table, which global_opts then hands out by reference.
 */
#include "src/terms/Options.h"

#include <algorithm>
#include <utility>

#include "src/terms/Exn.h"
#include "src/terms/FOTerm.h"
#include "src/terms/HOTerm.h"
#include "src/terms/UtilDebug.h"
#include "src/terms/UtilProfile.h"

namespace tavrin::Options {

namespace {
// Empty until init runs; a later init replaces the contents, invalidating references to the old
// entries.
std::vector<Entry> built;
}  // namespace

t default_() { return t{}; }

std::vector<Entry> make(t& cell) {
  std::vector<Entry> opts;
  Util::Section::iter([&](const std::string& name, Util::Section::t& s) {
    if (name.empty()) return;
    // The action keeps this address, so the section must outlive the entry.
    Util::Section::t* sec = &s;
    opts.push_back({"-debug." + name, Int{[sec](std::int64_t l) { Util::Section::set_debug(*sec, l); }},
                    " debug level for section " + name});
  });
  // Likewise, the cell must outlive the returned list.
  t* c = &cell;
  opts.push_back({"-bt", Bool{[](bool on) { record_backtrace(on); }}, " enable backtraces"});
  opts.push_back({"-debug", Int{[](std::int64_t l) { Util::set_debug(l); }}, " tavrin: debug level"});
  opts.push_back({"-mem-limit", Int{[](std::int64_t mb) { Util::set_memory_limit(mb); }}, " memory limit (in MB)"});
  opts.push_back({"-print",
                  String{[c](const std::string& p) {
                    // Working on a copy keeps the other setting and leaves the cell untouched if
                    // copying the string throws.
                    t next = *c;
                    next.print = p;
                    *c = std::move(next);
                  }},
                  " choose printing format for terms and formulas (default \"debug\")"});
  opts.push_back({"-print-types",
                  Unit{[] {
                    // These flags live outside the record, so the option acts the same whichever
                    // cell was given.
                    FOTerm::print_all_types = true;
                    HOTerm::print_all_types = true;
                  }},
                  " print type annotations everywhere"});
  opts.push_back({"-profile", SetFlag{&Util::enable_profiling}, " tavrin: enable profiling"});
  opts.push_back({"-stats",
                  Unit{[c] {
                    t next = *c;
                    next.stats = true;
                    *c = std::move(next);
                  }},
                  " gather and print statistics"});
  // Keys compare as plain strings, so "-debug" precedes every "-debug.NAME"; equal keys keep their
  // insertion order.
  std::stable_sort(opts.begin(), opts.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return opts;
}

std::vector<Entry> mk_global_opts() { return make(global); }

const std::vector<Entry>& global_opts() { return built; }

// Sections registered after this call get no entry in the stored list.
void init() { built = mk_global_opts(); }

}  // namespace tavrin::Options
