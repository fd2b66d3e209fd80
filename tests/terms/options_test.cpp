/*
 * Tests the table of command-line options by looking entries up by key and running their actions
 * directly, without a parser. global_opts is expected to keep a fixed set of debug sections, while
 * mk_global_opts lists the sections registered when it is called. Many actions write process-wide
 * state such as debug levels, printing flags and the global option record. Checks of default
 * values therefore come before the runs that change them, and a new test must not disturb those
 * defaults.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/FOTerm.h"
#include "src/terms/HOTerm.h"
#include "src/terms/Options.h"
#include "src/terms/UtilDebug.h"
#include "src/terms/UtilProfile.h"
#include "support/thrown.h"

namespace {

namespace O = tavrin::Options;
namespace Sec = tavrin::Util::Section;
using test_support::thrown;

std::vector<std::string> keys(const std::vector<O::Entry>& opts) {
  std::vector<std::string> out;
  for (const auto& e : opts) out.push_back(e.key);
  return out;
}

// Runs one option as a command-line parser would, with its argument word.
void run(const std::vector<O::Entry>& opts, const std::string& key, const std::string& arg = "") {
  for (const auto& e : opts) {
    if (e.key != key) continue;
    if (auto* a = std::get_if<O::Unit>(&e.act)) a->f();
    // The word is converted before the action sees it, so "-1" arrives as a negative number and
    // the action has to refuse it. An Int option run without a word makes stoll throw.
    if (auto* a = std::get_if<O::Int>(&e.act)) a->f(std::stoll(arg));
    if (auto* a = std::get_if<O::String>(&e.act)) a->f(arg);
    // Every word other than "true" counts as false.
    if (auto* a = std::get_if<O::Bool>(&e.act)) a->f(arg == "true");
    if (auto* a = std::get_if<O::SetFlag>(&e.act)) *a->cell = true;
    // Stops at the first entry with the key, so the failure below is reached only when no entry
    // matches.
    return;
  }
  FAIL() << "no option " << key;
}

// Kept in sorted order, because the tests compare whole key lists and one of them inserts at a
// fixed index.
const std::vector<std::string> toolkit_keys = {
    "-bt",        "-debug", "-debug.tavrin", "-debug.tavrin.cnf", "-debug.tavrin.precedence", "-debug.tavrin.skolem",
    "-mem-limit", "-print", "-print-types",  "-profile",          "-stats"};

TEST(Options, GlobalOptsHoldTheSectionsMadeBeforeTheOptionModule) {
  EXPECT_EQ(keys(O::global_opts()), toolkit_keys);
}

TEST(Options, GlobalOptsAreSortedAndLackLaterSections) {
  const auto k = keys(O::global_opts());
  EXPECT_TRUE(std::is_sorted(k.begin(), k.end()));
  for (const char* fixed :
       {"-bt", "-debug", "-debug.tavrin", "-mem-limit", "-print", "-print-types", "-profile", "-stats"})
    EXPECT_NE(std::find(k.begin(), k.end(), fixed), k.end()) << fixed;
  EXPECT_EQ(std::find(k.begin(), k.end(), "-debug.tavrin.ty_infer"), k.end());
}

TEST(Options, MakeListsEverySectionRegisteredAtTheCall) {
  // Three of these names are already in the list above. Making them again must not produce a
  // second entry, or the comparison below would fail.
  for (const char* name : {"skolem", "cnf", "precedence", "ty_infer"}) Sec::make(name, Sec::tavrin());
  std::vector<std::string> with_ty_infer = toolkit_keys;
  // Index 6 is just after "-debug.tavrin.skolem" and before "-mem-limit", where the sorted list
  // must place ty_infer.
  with_ty_infer.insert(with_ty_infer.begin() + 6, "-debug.tavrin.ty_infer");
  EXPECT_EQ(keys(O::mk_global_opts()), with_ty_infer);
  // Registered only after the exact comparison above, since a registered section shows up in every
  // list made later.
  Sec::make("later", Sec::tavrin());
  const auto k = keys(O::mk_global_opts());
  EXPECT_NE(std::find(k.begin(), k.end(), "-debug.tavrin.later"), k.end());
}

TEST(Options, HelpTexts) {
  Sec::make("cnf", Sec::tavrin());
  const std::vector<std::pair<std::string, std::string>> docs = {
      {"-bt", " enable backtraces"},
      {"-debug", " tavrin: debug level"},
      {"-debug.tavrin.cnf", " debug level for section tavrin.cnf"},
      {"-mem-limit", " memory limit (in MB)"},
      {"-print", " choose printing format for terms and formulas (default \"debug\")"},
      {"-print-types", " print type annotations everywhere"},
      {"-profile", " tavrin: enable profiling"},
      {"-stats", " gather and print statistics"},
  };
  const auto opts = O::mk_global_opts();
  for (const auto& entry : docs) {
    const auto& key = entry.first;
    const auto& doc = entry.second;
    auto it = std::find_if(opts.begin(), opts.end(), [&](const O::Entry& e) { return e.key == key; });
    // Has to be an ASSERT: the next line dereferences the iterator, which must not be the end.
    ASSERT_NE(it, opts.end()) << key;
    EXPECT_EQ(it->doc, doc) << key;
  }
}

TEST(Options, DebugSectionOptionSetsOnlyThatSection) {
  // The reference must denote the very section that the option changes, so the new level can be
  // read back through it.
  Sec::t& cnf = Sec::make("cnf", Sec::tavrin());
  run(O::mk_global_opts(), "-debug.tavrin.cnf", "3");
  EXPECT_EQ(Sec::get_debug(cnf), 3);
  EXPECT_EQ(tavrin::Util::get_debug(), 0);
  // Setting a child leaves its parent without a level of its own, which is different from level 0.
  EXPECT_EQ(Sec::get_debug(Sec::tavrin()), std::nullopt);
  run(O::global_opts(), "-debug", "2");
  EXPECT_EQ(tavrin::Util::get_debug(), 2);
}

TEST(Options, PrintAndStatsReplaceTheRecord) {
  O::t cell = O::default_();
  // The actions are tied to this cell: running them changes the local record, while the global one
  // keeps its defaults.
  const auto opts = O::make(cell);
  run(opts, "-stats");
  EXPECT_TRUE(cell.stats);
  EXPECT_EQ(cell.print, "debug");
  run(opts, "-print", "tptp");
  EXPECT_EQ(cell.print, "tptp");
  // Choosing a format must keep the stats flag set before it; the new record differs in one field.
  EXPECT_TRUE(cell.stats);
  EXPECT_FALSE(O::global.stats);
  run(O::global_opts(), "-print", "tptp");
  run(O::global_opts(), "-stats");
  EXPECT_EQ(O::global.print, "tptp");
  EXPECT_TRUE(O::global.stats);
}

TEST(Options, SwitchesReachTheirModules) {
  run(O::global_opts(), "-profile");
  EXPECT_TRUE(tavrin::Util::enable_profiling);
  run(O::global_opts(), "-print-types");
  EXPECT_TRUE(tavrin::FOTerm::print_all_types);
  EXPECT_TRUE(tavrin::HOTerm::print_all_types);
  // This exception is built before backtraces are turned on, so its trace is empty. The one built
  // after the switch has to carry one.
  EXPECT_TRUE(tavrin::NotFound().backtrace().empty());
  run(O::global_opts(), "-bt", "true");
  EXPECT_TRUE(tavrin::backtrace_status());
  EXPECT_FALSE(tavrin::NotFound().backtrace().empty());
  // Switches backtraces off again, so later tests in the process start from the same state. The
  // profiling and type-printing flags stay on.
  run(O::global_opts(), "-bt", "false");
  EXPECT_FALSE(tavrin::backtrace_status());
}

TEST(Options, ActionsRaiseTheErrorsOfWhatTheyCall) {
  EXPECT_EQ(thrown([] { run(O::global_opts(), "-mem-limit", "0"); }),
            "Invalid_argument(\"set_memory_limit: expect positive arg\")");
  // Only part of the text is compared, so the rest of the assertion message may vary.
  EXPECT_NE(thrown([] { run(O::global_opts(), "-debug", "-1"); }).find("Assert_failure"), std::string::npos);
  EXPECT_NE(thrown([] { run(O::global_opts(), "-debug.tavrin", "-1"); }).find("Assert_failure"), std::string::npos);
}

}  // namespace
