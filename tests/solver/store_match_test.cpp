// Matching stored variables to a manager's by auxiliary ids, by names and by
// compose ids.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "model.h"
#include "solver/store_read.h"
#include "solver/store_write.h"
#include "support.h"

namespace vontra {
namespace {

using vontra_test::capture;
using vontra_test::Captured;
using vontra_test::Clause;
using vontra_test::Family;
using vontra_test::SolverFixture;

// Variables 1 and 2 exchanged.
Family swap12(const Family& f) {
  Family r;
  for (const Clause& c : f) {
    Clause d;
    for (int l : c) {
      const int v = std::abs(l) == 1 ? 2 : std::abs(l) == 2 ? 1 : std::abs(l);
      d.insert(l > 0 ? v : -v);
    }
    r.insert(d);
  }
  return r;
}

// Stores s of fx's manager with (or without) names and, when given,
// auxiliary ids.
std::string store(SolverFixture& fx, NodeId s, const std::vector<int>* auxids, int varinfo = kStoreVarNames,
                  bool names = true) {
  StoreRequest req;
  if (names) req.varnames = &fx.run.nomNoeudZ;
  req.auxids = auxids;
  req.varinfo = varinfo;
  static int stored = 0;
  const std::string path = vontra_test::temp_path("m" + std::to_string(stored++) + ".zbdd");
  capture([&] { EXPECT_EQ(store_zdd(fx.m(), s, req, path), 1); });
  return path;
}

struct Loaded {
  Family family;
  bool ok = false;
  std::string out;
};

// Loads the first root into a fresh manager of 3 variables in the given
// order; every reference is given back before the manager goes.
Loaded load(const std::string& path, LoadVarMatch match, const LoadMatchTables& tables,
            const std::vector<int>& order = {1, 0, 2}) {
  SolverFixture into(3, order);
  Loaded r;
  Zdd root;
  r.out = capture([&] { root = load_zdd(into.m(), match, 'A', path, nullptr, tables); }).out;
  r.ok = root.valid();
  if (r.ok) r.family = into.read(root);
  return r;
}

const Family kSet = {{1, -2}, {2, 3}, {-1, -3}, {-2, -3}};

// Random sets over three variables, each matching mode exchanging variables 1
// and 2 into a manager that has variable 2 on top.
TEST(StoreMatching, EachModeExchangesTwoVariables) {
  std::mt19937 rng(52);
  const std::vector<int> sigma = {2, 3, 0, 1, 4, 5};  // index of the same literal of the other variable
  int by_aux = 0;
  for (int round = 0; round < 60; round++) {
    const Family f = vontra_test::minimal(vontra_test::random_family(rng, 3, 8, 3));
    SolverFixture fx(3);
    Zdd s = fx.build(f);
    // The file gives index i the auxiliary id 100 + i; the manager gives
    // index i the id of the other variable's literal.
    const std::vector<int> file_aux = {100, 101, 102, 103, 104, 105};
    std::vector<int> manager_aux(6);
    for (int i = 0; i < 6; i++) manager_aux[i] = 100 + sigma[i];
    const std::string path = store(fx, s.id(), &file_aux, kStoreVarAuxIds);
    const std::vector<std::string> names = {"+v2", "-v2", "+v1", "-v1", "+v3", "-v3"};
    Family expected = swap12(f);
    EXPECT_NE(vontra_test::read_file(path).find(".auxids"), std::string::npos);

    LoadMatchTables aux;
    aux.auxids = &manager_aux;
    const Loaded a = load(path, kLoadMatchAuxIds, aux);
    // Every entry finds its target when the other variable's same literal is
    // stored too; otherwise some entry is forced, with a warning.
    std::set<int> literals;
    for (const Clause& c : f) literals.insert(c.begin(), c.end());
    bool closed = true;
    for (int l : literals)
      if (std::abs(l) <= 2 && !literals.count(l > 0 ? 3 - l : -(3 + l))) closed = false;
    EXPECT_EQ(a.out.empty(), closed) << round << "\n" << a.out;
    if (closed) {
      by_aux++;
      ASSERT_TRUE(a.ok) << round;
      EXPECT_EQ(a.family, expected) << round;
    }

    LoadMatchTables byname;
    byname.varnames = &names;
    const Loaded n = load(store(fx, s.id(), nullptr), kLoadMatchNames, byname);
    ASSERT_TRUE(n.ok) << round << n.out;
    EXPECT_EQ(n.family, expected) << round;
    EXPECT_EQ(n.out, "");

    LoadMatchTables compose;
    compose.composeids = &sigma;
    const Loaded c = load(path, kLoadComposeIds, compose);
    ASSERT_TRUE(c.ok) << round << c.out;
    EXPECT_EQ(c.family, expected) << round;
    EXPECT_EQ(c.out, "");
  }
  EXPECT_GT(by_aux, 10);
}

TEST(StoreMatching, FallbacksAndWarnings) {
  SolverFixture fx(3);
  Zdd s = fx.build(kSet);  // every literal of variables 1 and 2, and of 3
  const std::vector<int> file_aux = {100, 101, 102, 103, 104, 105};
  const std::string with_aux = store(fx, s.id(), &file_aux, kStoreVarAuxIds);
  const std::string plain = store(fx, s.id(), nullptr, kStoreVarDefault, false);
  EXPECT_EQ(vontra_test::read_file(plain).find(".varnames"), std::string::npos);
  EXPECT_NE(vontra_test::read_file(with_aux).find(".auxids 100 101 102 103 104 105\n"), std::string::npos);

  // No .auxids, no .varnames: the ids are matched, the identity.
  {
    std::vector<int> manager_aux(6, 0);
    LoadMatchTables t;
    t.auxids = &manager_aux;
    const Loaded r = load(plain, kLoadMatchAuxIds, t, {0, 1, 2});
    EXPECT_EQ(r.out,
              "DdLoad Error: variable auxids matching requested\nbut .auxids not found in BDD file\n"
              "Matching IDs forced.\n");
    EXPECT_EQ(r.family, kSet);
  }
  {
    const std::vector<std::string> names = {"+v1", "-v1", "+v2", "-v2", "+v3", "-v3"};
    LoadMatchTables t;
    t.varnames = &names;
    const Loaded r = load(plain, kLoadMatchNames, t, {0, 1, 2});
    EXPECT_EQ(r.out,
              "DdLoad Error: variable names matching requested\nbut .varnames not found in BDD file\n"
              "Matching IDs forced.\n");
    EXPECT_EQ(r.family, kSet);
  }
  // Auxiliary ids the manager does not have: every entry forced to index j
  // (here the stored index itself), with a warning each.
  {
    const std::vector<int> manager_aux = {100, 101, 102, 103, 104};  // index 5 has none: 105 is above the greatest
    LoadMatchTables t;
    t.auxids = &manager_aux;
    const Loaded r = load(with_aux, kLoadMatchAuxIds, t, {0, 1, 2});
    EXPECT_EQ(r.out,
              "DdLoad Error: auxid 105 not found in DD manager. ID matching forced (5)\n"
              "Beware of possible overlappings with other variables\n");
    EXPECT_EQ(r.family, kSet);
  }
  // Names: a manager variable without a name is ignored with a warning; a
  // stored name that no manager variable has is forced to index j.
  {
    const std::vector<std::string> names = {"+v1", "-v1", "+v2", "", "+v3", "-v3"};
    LoadMatchTables t;
    t.varnames = &names;
    const Loaded r = load(store(fx, s.id(), nullptr), kLoadMatchNames, t, {0, 1, 2});
    EXPECT_EQ(r.out,
              "DdLoad Warning: NULL match variable name (id: 3). Ignored.\n"
              "DdLoad Error: varname -v2 not found in DD manager. ID matching forced (3)\n");
    EXPECT_EQ(r.family, kSet);
  }
  // Forcing index j moves a variable whose literals are not the first ones:
  // {{v2, ~v3}} holds indices 2 and 5, forced to 0 and 1.
  {
    SolverFixture two(3);
    Zdd t = two.build({{2, -3}});
    const std::vector<int> aux = {0, 0, 7, 0, 0, 8};
    const std::string path = store(two, t.id(), &aux, kStoreVarAuxIds);
    const std::vector<int> manager_aux = {1, 2, 3, 4, 5, 6};
    LoadMatchTables tables;
    tables.auxids = &manager_aux;
    const Loaded r = load(path, kLoadMatchAuxIds, tables, {0, 1, 2});
    ASSERT_TRUE(r.ok) << r.out;
    EXPECT_EQ(r.family, (Family{{1, -1}}));
  }
}

// Matchings the manager cannot follow are rejected and leave nothing behind.
TEST(StoreMatching, Rejections) {
  SolverFixture fx(3);
  Zdd s = fx.build(kSet);
  const std::string path = store(fx, s.id(), nullptr);
  struct Case {
    const char* what;
    LoadVarMatch match;
    std::vector<int> compose;
    bool table;
    const char* message;
  };
  const Case cases[] = {
      {"no compose table", kLoadComposeIds, {}, false, "DdLoad Error: no compose id for the stored variable 0\n"},
      {"a short compose table",
       kLoadComposeIds,
       {0, 1, 2},
       true,
       "DdLoad Error: no compose id for the stored variable 3\n"},
      {"a target beyond the manager",
       kLoadComposeIds,
       {0, 1, 2, 3, 4, 9},
       true,
       "DdLoad Error: variable 9 outside the manager's 6 variables\n"},
      {"a negative target",
       kLoadComposeIds,
       {0, -1, 2, 3, 4, 5},
       true,
       "DdLoad Error: variable -1 outside the manager's 6 variables\n"},
      {"exchanged variables against the order", kLoadComposeIds, {2, 3, 0, 1, 4, 5}, true, "not above its children"},
      {"two entries on one variable", kLoadComposeIds, {0, 1, 0, 1, 4, 5}, true, "not above its children"},
      {"an unknown mode", static_cast<LoadVarMatch>(7), {}, false, "DdLoad Error: unknown variable matching mode 7\n"},
  };
  for (const Case& c : cases) {
    LoadMatchTables t;
    if (c.table) t.composeids = &c.compose;
    const Loaded r = load(path, c.match, t, {0, 1, 2});
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.what << "\n" << r.out;
  }
}

TEST(StoreMatching, WidenedIds) {
  EXPECT_EQ(widen_ids({0, 3}), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(widen_ids({0, 1, 5, 6}), (std::vector<int>{0, 1, 4, 5, 6, 7}));
  EXPECT_EQ(widen_ids({2, 3}), (std::vector<int>{2, 3}));
  EXPECT_EQ(widen_ids({}), std::vector<int>{});
  // The same pairs as the widened names.
  EXPECT_EQ(widen_varnames({"a", "b", "c", "d"}, {0, 1, 5, 6}),
            (std::vector<std::string>{"a", "b", "undefined", "c", "d", "undefined"}));
}

}  // namespace
}  // namespace vontra
