/*
 * Checks that a diagram written to a DDDMP file comes back as the same set, and that bad requests,
 * failed writes and damaged files are refused with the expected message. A SolverFixture builds a
 * diagram from a clause family, save_zbdd or store_zdd writes it under a temporary path, and the
 * test compares the bytes or loads the file again. There are two ways back: load_store_manager
 * makes a fresh manager with renumbered variables, whose literals read_loaded maps back, while
 * load_zdd_array and load_zbdd put the roots into an existing manager. Stores and loads run inside
 * capture because their messages are part of what is checked.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>

#include "model.h"
#include "solver/divers.h"
#include "solver/global.h"
#include "solver/store_read.h"
#include "solver/store_write.h"
#include "support.h"

namespace vontra {
namespace {

namespace fs = std::filesystem;
using vontra_test::capture;
using vontra_test::Captured;
using vontra_test::Clause;
using vontra_test::Family;
using vontra_test::read_file;
using vontra_test::SolverFixture;

// {{v1, ~v2}} in the natural order of two variables.
const char* const kWorked =
    ".ver DDDMP-1.0-ZBDD\n.mode A\n.varinfo 3\n.nnodes 4\n.nvars 4\n.nsuppvars 2\n.varnames +v1 -v2\n"
    ".ids 0 3\n.permids 0 3\n.metanames v1 v2\n.nroots 1\n.rootids 4\n.nodes\n1 T 1 0 0\n2 F 0 0 0\n"
    "3 -v2 1 1 2\n4 +v1 0 3 2\n.end\n";

// Goes through save_zbdd, so the text has the names and meta names of the run; the progress line
// is checked on the way, and the caller gets the file's bytes to compare.
std::string store_text(Run& run, NodeId s) {
  std::string path = vontra_test::temp_path("s.zbdd");
  std::string out;
  Captured c = capture([&] { EXPECT_EQ(save_zbdd(run, s, path), 1); });
  EXPECT_EQ(c.out, "Saving bdd from zbdd to " + path + "... Done.\n");
  return read_file(path);
}

// Files in a directory, temporaries included.
std::vector<std::string> listing(const std::string& dir) {
  std::vector<std::string> r;
  for (const auto& e : fs::directory_iterator(dir)) r.push_back(e.path().filename());
  // directory_iterator gives entries in no specified order, so they are sorted before a test
  // compares the list.
  std::sort(r.begin(), r.end());
  return r;
}

TEST(StoreWriter, WorkedExampleAndTerminalsByteForByte) {
  SolverFixture fx(2);
  Zdd s = fx.build({{1, -2}});
  const std::size_t keys = fx.m().keys();
  // A text record holds its number, the variable, the position among the stored variables, the
  // then-child and the else-child. "4 +v1 0 3 2" is thus the root on +v1 at position 0, with
  // record 3 as then-child and record 2, the zero terminal, as else-child. Children are numbered
  // before their parents.
  EXPECT_EQ(store_text(fx.run, s.id()), kWorked);
  // The manager is unchanged: the same nodes, found again by lookup.
  EXPECT_EQ(fx.m().keys(), keys);
  // Building the same set again must end at the same id, which it does only if the unique table
  // still finds the nodes after the store.
  EXPECT_EQ(fx.build({{1, -2}}).id(), s.id());
  EXPECT_EQ(fx.m().checkKeys(stdout), 0);

  // .nvars counts the manager's literals, 2 * 2 = 4, even when the set uses none and the support
  // tables stay empty. A lone terminal is record 1 whichever it is; the letter and the value after
  // it tell the two apart.
  const std::string empty_header =
      ".ver DDDMP-1.0-ZBDD\n.mode A\n.varinfo 3\n.nnodes 1\n.nvars 4\n.nsuppvars 0\n.varnames\n.ids\n"
      ".permids\n.metanames\n.nroots 1\n.rootids 1\n.nodes\n";
  EXPECT_EQ(store_text(fx.run, fx.m().zero()), empty_header + "1 F 0 0 0\n.end\n");
  EXPECT_EQ(store_text(fx.run, fx.m().base()), empty_header + "1 T 1 0 0\n.end\n");
}

TEST(StoreWriter, HeaderTablesFollowIndexOrderAndSkipAbsentVariables) {
  // Order v3, v1, v2; only the negative literal of v2 occurs.
  SolverFixture fx(3, {2, 0, 1});
  Zdd s = fx.build({{1, -2}, {3, 1}});
  std::string text = store_text(fx.run, s.id());
  // The levels are +v3 0, -v3 1, +v1 2, -v1 3, +v2 4, -v2 5. The tables go by index, not by level:
  // +v1 is index 0 at level 2, -v2 index 3 at level 5, +v3 index 4 at level 0. Hence .ids 0 3 4
  // and .permids 2 5 0, while the unused indices 1, 2 and 5 are left out.
  EXPECT_NE(text.find(".nvars 6\n.nsuppvars 3\n.varnames +v1 -v2 +v3\n.ids 0 3 4\n.permids 2 5 0\n"
                      ".metanames v1 v2 v3\n"),
            std::string::npos)
      << text;
}

TEST(StoreWriter, VarinfoWithoutItsTableOrOutOfRangeIsWrittenAsDefault) {
  SolverFixture fx(2);
  Zdd s = fx.build({{1, -2}});
  std::vector<int> aux = {7, 8, 9, 10};
  struct Case {
    int varinfo;
    bool names, auxids;
    const char* header;
    const char* record;
  };
  // The varinfo value decides whether a record has a column between its number and its position.
  // Default, 4, has none: "4 0 3 2". Auxiliary ids put aux[0] = 7 there for the root, "4 7 0 3 2";
  // plain ids put index 0, "4 0 0 3 2"; levels put 3 for -v2, "3 3 1 1 2". A request for auxiliary
  // ids without their table becomes the default even if names are given.
  const Case cases[] = {
      {kStoreVarNames, false, false, ".varinfo 4\n", "4 0 3 2\n"},
      {kStoreVarAuxIds, true, false, ".varinfo 4\n", "4 0 3 2\n"},
      {9, true, true, ".varinfo 4\n", "4 0 3 2\n"},
      {-1, true, true, ".varinfo 4\n", "4 0 3 2\n"},
      {kStoreVarAuxIds, false, true, ".varinfo 2\n", "4 7 0 3 2\n"},
      {kStoreVarIds, false, false, ".varinfo 0\n", "4 0 0 3 2\n"},
      {kStoreVarPermIds, false, false, ".varinfo 1\n", "3 3 1 1 2\n"},
  };
  for (const Case& c : cases) {
    StoreRequest req;
    req.varinfo = c.varinfo;
    if (c.names) req.varnames = &fx.run.nomNoeudZ;
    if (c.auxids) req.auxids = &aux;
    std::string path = vontra_test::temp_path("v.zbdd");
    capture([&] { EXPECT_EQ(store_zdd(fx.m(), s.id(), req, path), 1); });
    std::string text = read_file(path);
    EXPECT_NE(text.find(c.header), std::string::npos) << c.varinfo << text;
    EXPECT_NE(text.find(c.record), std::string::npos) << c.varinfo << text;
    // What is announced is what the reader finds.
    Captured r = capture([&] {
      // The reader takes the number of columns from .varinfo, so a header that disagreed with its
      // records would make this load fail.
      EXPECT_TRUE(load_zdd_array(fx.m(), kLoadRootsByList, nullptr, kLoadMatchIds, 'A', path).has_value());
    });
  }
}

TEST(StoreWriter, BlankNamesAreRefusedAndNothingIsWritten) {
  SolverFixture fx(2);
  Zdd s = fx.build({{1, -2}});
  for (std::string bad : {"", "a b", "tab\there", "nl\n"}) {
    std::vector<std::string> names = fx.run.nomNoeudZ, metas = fx.run.nomvars;
    // Index 3 is -v2, which the set uses, so its name would have to be written. Names are words
    // separated by white space in the file: "a b" would be read back as two names and an empty one
    // as none, shifting whatever follows.
    names[3] = bad;
    for (int which = 0; which < 2; which++) {
      StoreRequest req;
      req.varinfo = kStoreVarNames;
      req.varnames = which == 0 ? &names : &fx.run.nomNoeudZ;
      // The comma expression spoils the meta name of the second variable and then yields the
      // vector, whose address is taken. Both vectors are copies, so the names of the run stay good
      // for the other pass.
      req.metanames = which == 1 ? &(metas[1] = bad, metas) : &fx.run.nomvars;
      std::string path = vontra_test::temp_path("b.zbdd");
      Captured c = capture([&] { EXPECT_EQ(store_zdd(fx.m(), s.id(), req, path), 0); });
      EXPECT_EQ(c.out, "DdStore Error: name \"" + bad + "\" is empty or holds white space\n");
      // The refusal must leave neither the target nor a temporary file in the directory.
      EXPECT_TRUE(listing(fs::path(path).parent_path()).empty());
    }
  }
}

TEST(StoreWriter, CompactModeRoundTripsAndStopsOnTheZeroTerminal) {
  SolverFixture fx(3);
  // {∅, {v1}, {v1, ~v2}, {v3}}: every else-chain ends in the one terminal.
  Zdd s = fx.build({{}, {1}, {1, -2}, {3}});
  StoreRequest req;
  // Asking for mode 'D' gives a file marked B here. Reading it back as 'A' is a mode mismatch,
  // whereas 'D' accepts it.
  req.mode = 'D';
  std::string path = vontra_test::temp_path("c.zbdd");
  capture([&] { EXPECT_EQ(store_zdd(fx.m(), s.id(), req, path), 1); });
  // The version line takes 20 characters with its newline and ".mode B" takes 7, hence 27; what
  // follows the mode letter is not compared as text.
  EXPECT_EQ(read_file(path).substr(0, 27), ".ver DDDMP-1.0-ZBDD\n.mode B");
  Captured r = capture([&] {
    EXPECT_FALSE(load_zdd_array(fx.m(), kLoadRootsByList, nullptr, kLoadMatchIds, 'A', path));
    std::optional<std::vector<Zdd>> back = load_zdd_array(fx.m(), kLoadRootsByList, nullptr, kLoadMatchIds, 'D', path);
    ASSERT_TRUE(back && back->size() == 1);
    // Loading into the manager that still holds s must find the same nodes again, so the handles
    // compare equal and no family needs to be read.
    EXPECT_EQ(back->front(), s);
  });
  EXPECT_EQ(r.out, "DdLoad Error: mode mismatch\n");

  // The zero terminal: the message, status 2, and no file left behind.
  Zdd z = fx.build({{1}, {2}});
  std::string dir = fs::path(path).parent_path();
  // The earlier compact file has to go first, or the check for an empty directory below could not
  // show that the failed store left nothing.
  fs::remove(path);
  int status = -1;
  Captured c = capture([&] {
    try {
      // In {{v1}, {v2}} the node on +v2 has the zero terminal as its else-child, so compact mode
      // meets it. This failure arrives as a RunExit carrying the status, not as a return value of
      // 0.
      store_zdd(fx.m(), z.id(), req, dir + "/z.zbdd");
    } catch (const RunExit& e) {
      status = e.status;
    }
  });
  EXPECT_EQ(status, 2);
  // The octal escape is one Latin-1 byte. Typing the accented letter in a UTF-8 source would give
  // two bytes and the comparison would fail.
  EXPECT_EQ(c.out, "ddddmp, ligne 3051 \340 finir !\n");
  EXPECT_TRUE(listing(dir).empty());
}

TEST(StoreWriter, FailedStoresKeepTheEarlierFile) {
  SolverFixture fx(8);
  Family f;
  for (int a = 1; a <= 8; a++)
    for (int b = a + 1; b <= 8; b++) f.insert({a, -b});
  // The loops give 28 clauses, one for each pair a < b, which makes the file longer than the
  // 400-byte limit set further down.
  Zdd s = fx.build(f);
  std::string path = vontra_test::temp_path("keep.zbdd");
  std::string dir = fs::path(path).parent_path();
  {
    std::ofstream(path) << "earlier\n";
  }
  // A directory as the target: the rename fails.
  fs::create_directory(dir + "/sub");
  Captured c = capture([&] { EXPECT_EQ(save_zbdd(fx.run, s.id(), dir + "/sub"), 0); });
  // Failing at the replacement step shows the order of a store: the data goes to another file
  // first, and the target is touched only by the final rename.
  EXPECT_EQ(c.out, "Saving bdd from zbdd to " + dir + "/sub...DdStore: Error replacing " + dir + "/sub\n");
  // A file size limit: a write, the flush or the close fails.
  std::signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write past the limit fails with an error that the store can report;
  // the default action of the signal would end the test process.
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Just the soft limit is lowered. It can be raised again up to the hard limit, whereas a lowered
  // hard limit could not be restored without privileges.
  small.rlim_cur = 400;  // the captured output must still fit
  setrlimit(RLIMIT_FSIZE, &small);
  c = capture([&] { EXPECT_EQ(save_zbdd(fx.run, s.id(), path), 0); });
  // The limit applies to regular files the process writes, a redirected test log included, so it
  // is put back before the checks print anything.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(c.out, "Saving bdd from zbdd to " + path + "...DdStore: Error writing to file\n");
  EXPECT_EQ(read_file(path), "earlier\n");
  // No temporary file is left from either failure: the list has the earlier file and the directory
  // made above, nothing else.
  EXPECT_EQ((listing(dir)), (std::vector<std::string>{"keep.zbdd", "sub"}));
  // Missing directory.
  c = capture([&] { EXPECT_EQ(save_zbdd(fx.run, s.id(), dir + "/none/x.zbdd"), 0); });
  EXPECT_EQ(c.out, "Saving bdd from zbdd to " + dir + "/none/x.zbdd...DdStore: Error opening " + dir +
                       "/none/x.zbdd\n");
}

// The family of a loaded manager, in the original literals: variable k of
// the loaded manager is named names[k] = "v<original>".
Family read_loaded(const LoadedManager& lm) {
  Family loaded = vontra_test::read_family(*lm.manager, lm.roots.front().id());
  Family f;
  for (const Clause& c : loaded) {
    Clause d;
    for (int l : c) {
      // Literals count from 1 and names from 0. With names v1, v3, v4, the loaded literal -2 takes
      // names[1], "v3", drops the letter and becomes -3. A name without a number after its first
      // character would make stoi throw.
      int orig = std::stoi(lm.names[std::abs(l) - 1].substr(1));
      d.insert(l > 0 ? orig : -orig);
    }
    f.insert(d);
  }
  return f;
}

// Loads a text-mode file into a manager of its own, sized from the file's header. The result is
// empty when the file is rejected; the messages go to out if the caller passes one.
std::optional<LoadedManager> load_file(const std::string& path, std::string* out = nullptr) {
  std::optional<LoadedManager> r;
  Captured c = capture(
      [&] { r = load_store_manager(kLoadRootsByList, nullptr, kLoadMatchIds, 'A', path, nullptr, 256, 262144); });
  if (out) *out = c.out;
  return r;
}

TEST(StoreLoader, RandomSetsRoundTripInShuffledOrders) {
  std::mt19937 rng(20);
  for (int round = 0; round < 200; round++) {
    int n = 1 + static_cast<int>(rng() % 8);
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    Family f = vontra_test::minimal(vontra_test::random_family(rng, n, 8, 4));
    Zdd s = fx.build(f);
    std::string path = vontra_test::temp_path("r.zbdd");
    capture([&] { ASSERT_EQ(save_zbdd(fx.run, s.id(), path), 1); });
    std::optional<LoadedManager> lm = load_file(path);
    ASSERT_TRUE(lm) << round;
    ASSERT_EQ(lm->roots.size(), 1u);
    EXPECT_EQ(read_loaded(*lm), f) << round;
    // Variables go in pairs, +v and -v, so the loader must add the missing partner of a literal
    // stored alone, and the count stays even.
    EXPECT_EQ(lm->manager->zddVarCount() % 2, 0u);
    // The handles in roots hold references themselves. Once they are dropped, a count above zero
    // would mean that the loader kept one of its own.
    lm->roots.clear();
    EXPECT_EQ(lm->manager->countReferencedNodes(), 0u);
  }
}

TEST(StoreLoader, HolesRenumberingAndNames) {
  // Variables 1, 3, 4; only ~v3 of variable 3.
  SolverFixture fx(4);
  Zdd s = fx.build({{1, -3}, {-1, 4}, {-4, -3}});
  std::string path = vontra_test::temp_path("h.zbdd");
  capture([&] { ASSERT_EQ(save_zbdd(fx.run, s.id(), path), 1); });
  std::string out;
  std::optional<LoadedManager> lm = load_file(path, &out);
  ASSERT_TRUE(lm);
  // Five literals occur: +v1, -v1, -v3, +v4 and -v4. The missing +v3 is the one hole, which makes
  // 5 + 1 = 6 variables.
  EXPECT_EQ(out, "DdLoad : Creating dd with 6 vars (5 + 1 trous).\nNombre de variables suppl\351mentaires : 1\n");
  // There is one name per pair. Variable 2 does not occur and gets no pair, so v3 moves to indices
  // 2 and 3 and v4 to 4 and 5.
  EXPECT_EQ(lm->names, (std::vector<std::string>{"v1", "v3", "v4"}));
  std::optional<std::vector<std::uint32_t>> sup = lm->manager->support(lm->roots.front().id());
  EXPECT_EQ(*sup, (std::vector<std::uint32_t>{0, 1, 3, 4, 5}));  // ~v3 at 3, 2 is the hole
  // The roots refer to nodes of this manager, so they are given back before the next load replaces
  // it.
  lm->roots.clear();

  // The worked example: two holes, and the root (0, (3, one, zero), zero).
  lm = load_file(vontra_test::write_temp("w.zbdd", kWorked), &out);
  ASSERT_TRUE(lm);
  EXPECT_EQ(out, "DdLoad : Creating dd with 4 vars (2 + 2 trous).\nNombre de variables suppl\351mentaires : 2\n");
  EXPECT_EQ(lm->names, (std::vector<std::string>{"v1", "v2"}));
  ddk::Manager& m = *lm->manager;
  NodeId r = lm->roots.front().id();
  EXPECT_EQ(m.var(r), 0u);
  EXPECT_EQ(m.lo(r), m.zero());
  EXPECT_EQ(m.var(m.hi(r)), 3u);
  EXPECT_EQ(m.hi(m.hi(r)), m.base());
  EXPECT_EQ(m.lo(m.hi(r)), m.zero());
  // Index 0 belongs to the pair 0, 1 and index 3 to the pair 2, 3. Indices 1 and 2 have no stored
  // name, and their places are filled with "undefined".
  EXPECT_EQ(widen_varnames({"+v1", "-v2"}, {0, 3}),
            (std::vector<std::string>{"+v1", "undefined", "undefined", "-v2"}));
  lm->roots.clear();

  // The empty family and {∅}: managers without variables; comments anywhere.
  SolverFixture none(1);
  for (NodeId t : {none.m().zero(), none.m().base()}) {
    capture([&] { ASSERT_EQ(save_zbdd(none.run, t, path), 1); });
    std::string text = "# a comment\n" + read_file(path);
    // The commented line stands right before the real .nvars. If it were taken as a header line,
    // the count would be wrong or given twice.
    text.insert(text.find(".nvars"), "#.nvars 99\n");
    lm = load_file(vontra_test::write_temp("t.zbdd", text));
    ASSERT_TRUE(lm);
    EXPECT_EQ(lm->manager->zddVarCount(), 0u);
    // Ids from two managers are compared here, which works because the terminals have the same ids
    // in both.
    EXPECT_EQ(lm->roots.front().id(), t);
    EXPECT_TRUE(lm->names.empty());
  }
}

TEST(StoreLoader, LoadZbddMatchesByLevelIntoTheRunsManager) {
  SolverFixture fx(3, {2, 0, 1});
  Zdd s = fx.build({{1, -2}, {3}, {-3, 2}});
  StoreRequest req;
  req.varnames = &fx.run.nomNoeudZ;
  req.varinfo = kStoreVarNames;
  const NodeId roots[2] = {s.id(), s.id()};
  std::string path = vontra_test::temp_path("l.zbdd");
  capture([&] { ASSERT_EQ(store_zdd_array(fx.m(), roots, req, path), 1); });
  // The nodes on +v3, -v3, +v1, +v2 and -v2 and the two terminals make 7 records, the root being
  // the last. Giving the root twice repeats its number in .rootids without storing its nodes
  // again.
  EXPECT_NE(read_file(path).find(".rootids 7 7\n"), std::string::npos) << read_file(path);
  Zdd back;
  Captured c = capture([&] { back = load_zbdd(fx.run, path); });
  // The target manager is the one that still holds s, with the same levels, so the load must
  // arrive at the very same node.
  EXPECT_EQ(back, s);
  EXPECT_EQ(c.out, "Loading ZBDD from file " + path + "...Warning: 2 BDD roots found in file. Only first retrieved.\n");
  // The files of save_zbdd carry meta names, which the root loaders do not know.
  capture([&] { save_zbdd(fx.run, s.id(), path); });
  c = capture([&] { back = load_zbdd(fx.run, path); });
  EXPECT_FALSE(back);
  // The reader does not consume the words after .metanames, so v1 turns up where a new header line
  // should begin.
  EXPECT_NE(c.out.find("DdLoad Error at\nv1\nline must begin with '.' or '#'\n"), std::string::npos) << c.out;
}

// Every corruption is rejected with a DdLoad message, by both loaders.
TEST(StoreLoader, CorruptFilesAreRejected) {
  const std::string good = kWorked;
  // Every truncation (only the last newline may go).
  for (std::size_t len = 0; len + 1 < good.size(); len++) {
    std::string out;
    EXPECT_FALSE(load_file(vontra_test::write_temp("t.zbdd", good.substr(0, len)), &out)) << len;
    EXPECT_NE(out.find("DdLoad"), std::string::npos) << len;
  }
  EXPECT_TRUE(load_file(vontra_test::write_temp("t.zbdd", good.substr(0, good.size() - 1))));
  // One change to the worked example: the first occurrence of from becomes to, and message is what
  // the output must end with.
  struct Edit {
    const char* from;
    const char* to;
    const char* message;
  };
  // Some messages name a later symptom of the change. A missing meta name makes the reader take
  // ".nroots" as the second name, so it stops at the "1" after it. Without its newline, .nodes
  // swallows record 1, and record 2 comes where 1 was due. With .nnodes 5, ".end" is read as a
  // fifth record. With root 3, only records 3, 1 and 2 are reached, three of the four. With
  // .permids 0 2 1, -v1 lies at level 2, apart from +v1 at level 0.
  const Edit edits[] = {
      {".ver DDDMP-1.0-ZBDD", ".ver DDDMP-2.0", "DdLoad Error: version DDDMP-2.0 is not DDDMP-1.0-ZBDD\n"},
      {".ver DDDMP-1.0-ZBDD\n", "", "DdLoad Error: .ver missing in the header\n"},
      {".mode A", ".mode B", "DdLoad Error: mode mismatch\n"},
      {".mode A", ".mode Axy", "DdLoad Error: mode word Axy longer than 2 characters\n"},
      {".varinfo 3", ".varinfo 5", "DdLoad Error: .varinfo 5 outside 0..4\n"},
      {".varinfo 3\n", "", "DdLoad Error: .varinfo missing in the header\n"},
      {".nnodes 4", ".nnodes 4\n.nnodes 4", "DdLoad Error: .nnodes given twice\n"},
      {".nnodes 4", ".nnodes -4", "DdLoad Error: negative count -4\n"},
      {".nnodes 4", ".nnodes 99999999999", "DdLoad Error: '99999999999' is not an integer that fits\n"},
      {".nnodes 4", ".nnodes 5", "DdLoad: Error reading nodes in text mode\n"},
      {".nnodes 4", ".nnodes 3", "DdLoad Error: root id 4 outside 0..3\n"},
      {"4 +v1 0 3 2\n.end\n", "", "DdLoad Error: unexpected EOF while reading DD nodes\n"},
      {"4 +v1 0 3 2\n", "4 +v1 0 3 2\n5 +v1 0 3 2\n", "DdLoad Error: .end not found\n"},
      {".nvars 4", ".nvars 1", "DdLoad Error: .nsuppvars 2 above .nvars 1\n"},
      {".nvars 4\n.nsuppvars 2", ".nsuppvars 2\n.nvars 4", "DdLoad Error: .nsuppvars before .nvars\n"},
      {".ids 0 3", ".ids 3 0", "DdLoad Error: .ids not increasing in 0..3\n"},
      {".ids 0 3", ".ids 0 4", "DdLoad Error: .ids not increasing in 0..3\n"},
      {".permids 0 3", ".permids 3 3", "DdLoad Error: .permids not distinct levels in 0..3\n"},
      {".permids 0 3", ".permids 0 4", "DdLoad Error: .permids not distinct levels in 0..3\n"},
      {".nsuppvars 2\n.varnames +v1 -v2\n.ids 0 3\n.permids 0 3",
       ".nsuppvars 3\n.varnames +v1 -v1 +v2\n.ids 0 1 2\n.permids 0 2 1",
       "DdLoad Error: the two literals of variable 1 are not next to each other in the order\n"},
      {".ids 0 3\n.permids 0 3\n.metanames v1 v2", ".ids 0 1\n.permids 3 2\n.metanames v1",
       "DdLoad Error: the two literals of variable 1 are not next to each other in the order\n"},
      {".metanames v1 v2\n", "", "DdLoad Error: .metanames missing in the header\n"},
      {".nroots 1\n.rootids 4", ".rootids 4\n.nroots 1", "DdLoad Error: .rootids before .nroots\n"},
      {".rootids 4", ".rootids 5", "DdLoad Error: root id 5 outside 0..4\n"},
      {".rootids 4", ".rootids -4", "DdLoad Error: root id -4 outside 0..4\n"},
      {".rootids 4", ".rootids 3", "DdLoad Error: 3 distinct nodes reached from the roots, 4 records\n"},
      {".nodes\n", ".nodes", "DdLoad Error: node record 2 where 1 was due\n"},
      {"v1 v2\n.nroots", "v1 v2\nextra\n.nroots", "DdLoad Error at\nextra\nline must begin with '.' or '#'\n"},
      {"3 -v2 1 1 2", "3 -v2 1 1", "DdLoad: Error reading nodes in text mode\n"},
      {"3 -v2 1 1 2", "3 -v2 1 1 2 0", "DdLoad: Error reading nodes in text mode\n"},
      {"3 -v2 1 1 2", "3 -v2 1 1\n2", "DdLoad: Error reading nodes in text mode\n"},
      {"3 -v2 1 1 2", "7 -v2 1 1 2", "DdLoad Error: node record 7 where 3 was due\n"},
      {"3 -v2 1 1 2", "3 -v2 2 1 2", "DdLoad Error: node 3: position or child out of range\n"},
      {"3 -v2 1 1 2", "3 -v2 1 3 2", "DdLoad Error: node 3: position or child out of range\n"},
      {"3 -v2 1 1 2", "3 -v2 1 1 -2", "DdLoad Error: node 3: position or child out of range\n"},
      {"3 -v2 1 1 2", "3 -v2 1 2 1", "DdLoad Error: node 3: then-child is the zero terminal\n"},
      {"3 -v2 1 1 2", "3 -v2 0 1 2", "DdLoad Error: node 4: variable not above its children\n"},
      {"4 +v1 0 3 2", "4 +v1 1 3 2", "DdLoad Error: node 4: variable not above its children\n"},
      {"2 F 0 0 0", "2 F 1 0 0", "DdLoad Error: 3 distinct nodes reached from the roots, 4 records\n"},
      {"2 F 0 0 0", "2 F 0 1 0", "DdLoad Error: node 2: position or child out of range\n"},
      {"1 T 1 0 0", "1 T 2 0 0", "DdLoad Error: node 1: position or child out of range\n"},
      {".end\n", ".end\nx\n", "DdLoad Error: more than white space after .end\n"},
      {".end\n", ".endx\n", "DdLoad Error: more than white space after .end\n"},
      {".end\n", "", "DdLoad Error: .end not found\n"},
      {".metanames v1 v2", ".metanames v1", "DdLoad Error at\n1\nline must begin with '.' or '#'\n"},
  };
  for (const Edit& e : edits) {
    std::string text = good;
    // An edit whose from text is no longer in kWorked stops the test here; otherwise replace would
    // get npos and throw.
    ASSERT_NE(text.find(e.from), std::string::npos) << e.from;
    text.replace(text.find(e.from), std::strlen(e.from), e.to);
    std::string out;
    EXPECT_FALSE(load_file(vontra_test::write_temp("e.zbdd", text), &out)) << e.to;
    // Only the end is compared, since the line about creating the manager may come before the
    // error. The size is tested first because the unsigned subtraction would wrap around on a
    // shorter output.
    EXPECT_TRUE(out.size() >= std::strlen(e.message) &&
                out.compare(out.size() - std::strlen(e.message), std::string::npos, e.message) == 0)
        << e.to << "\n"
        << out;
  }
  // Long words.
  std::string text = good;
  // "v1 v2" without signs first occurs in .metanames, as .varnames has "+v1 -v2". Its two
  // characters "v1" become 500, one more than the longest word accepted.
  text.replace(text.find("v1 v2"), 2, std::string(500, 'x'));
  std::string out;
  EXPECT_FALSE(load_file(vontra_test::write_temp("e.zbdd", text), &out));
  EXPECT_EQ(out, "DdLoad : Creating dd with 4 vars (2 + 2 trous).\nDdLoad Error: a word of more than 499 characters\n");
  // The root loader releases what it built.
  SolverFixture fx(2);
  text = good;
  // .metanames has to go because this loader does not know it and would stop there. The root
  // number 3 leaves record 4 unreached, an error found after nodes have been built.
  text.replace(text.find(".metanames v1 v2\n"), 17, "");
  text.replace(text.find(".rootids 4"), 10, ".rootids 3");
  Captured c = capture([&] {
    EXPECT_FALSE(load_zdd_array(fx.m(), kLoadRootsByList, nullptr, kLoadMatchIds, 'A',
                                vontra_test::write_temp("e.zbdd", text)));
  });
  EXPECT_EQ(c.out, "DdLoad Error: 3 distinct nodes reached from the roots, 4 records\n");
  // Collection frees nodes without references. No keys may remain afterwards, so a reference
  // forgotten on the failure path would show up here.
  fx.m().collectGarbage();
  EXPECT_EQ(fx.m().keys(), 0u);
}

}  // namespace
}  // namespace vontra
