#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "src/logic/Congruence.h"
#include "src/terms/Exn.h"

namespace {

// Tiny hash-consed terms: a head, a sort and arguments, identified by number.
struct SortError : std::exception {};

struct Pool {
  struct Rec {
    std::string head;
    char sort;
    std::vector<int> args;
  };
  std::vector<Rec> recs;
  std::map<std::tuple<std::string, char, std::vector<int>>, int> index;

  int mk(const std::string& head, char sort, const std::vector<int>& args) {
    auto key = std::make_tuple(head, sort, args);
    auto it = index.find(key);
    if (it != index.end()) return it->second;
    recs.push_back(Rec{head, sort, args});
    return index[key] = static_cast<int>(recs.size()) - 1;
  }
  std::string show(int x) const {
    const Rec& r = recs[static_cast<size_t>(x)];
    std::string s = r.head;
    for (size_t i = 0; i < r.args.size(); ++i) s += (i ? "," : "(") + show(r.args[i]);
    return r.args.empty() ? s : s + ")";
  }
};
Pool pool;

int cst(const std::string& name, char sort = 'i') { return pool.mk(name, sort, {}); }
int app(const std::string& f, std::vector<int> args) { return pool.mk(f, 'i', args); }

// Rebuilding over a subterm of another sort than the old one is ill-typed.
struct TermTraits {
  using t = int;
  using type_error = SortError;
  static bool eq(int a, int b) { return a == b; }
  static std::size_t hash(int a) { return static_cast<std::size_t>(a); }
  static std::vector<int> subterms(int a) { return pool.recs[static_cast<size_t>(a)].args; }
  static int update_subterms(int a, const std::vector<int>& args) {
    Pool::Rec r = pool.recs[static_cast<size_t>(a)];
    if (args.empty()) return a;
    TAVRIN_ASSERT(args.size() == r.args.size());
    for (size_t i = 0; i < args.size(); ++i)
      if (pool.recs[static_cast<size_t>(args[i])].sort != pool.recs[static_cast<size_t>(r.args[i])].sort) throw SortError();
    return pool.mk(r.head, r.sort, args);
  }
};
using CC = tavrin::Congruence::Make<TermTraits>;

std::vector<std::string> table_of(CC::t& c) {
  std::vector<std::string> out;
  CC::iter(c, [&](int x, int r) { out.push_back(pool.show(x) + "->" + pool.show(r)); });
  return out;
}

const int a = cst("a"), b = cst("b"), c = cst("c"), d = cst("d");

TEST(Congruence, EqualArgumentsMakeEqualApplications) {
  CC::t cc = CC::create();
  CC::mk_eq(cc, a, b);
  EXPECT_EQ(CC::find(cc, a), b);
  EXPECT_EQ(CC::find(cc, app("f", {a})), CC::find(cc, app("f", {b})));
  EXPECT_TRUE(CC::is_eq(cc, app("g", {a, app("f", {a})}), app("g", {b, app("f", {b})})));
  EXPECT_FALSE(CC::is_eq(cc, app("g", {a, b}), app("g", {a, c})));

  // Equalities below a known application reach it later.
  CC::t c2 = CC::create();
  CC::mk_eq(c2, app("f", {a}), c);
  CC::mk_eq(c2, a, b);
  EXPECT_EQ(CC::find(c2, app("f", {b})), CC::find(c2, c));
  CC::mk_eq(c2, c, d);
  EXPECT_TRUE(CC::is_eq(c2, app("f", {b}), d));
}

TEST(Congruence, TableInInsertionOrderTermsBeforeSubterms) {
  CC::t cc = CC::create();
  CC::find(cc, app("f", {app("g", {a}), b}));
  CC::mk_eq(cc, a, b);
  EXPECT_EQ(table_of(cc), (std::vector<std::string>{"f(g(a),b)->f(g(a),b)", "g(a)->g(a)", "a->b", "b->b"}));
  std::vector<std::string> roots;
  CC::iter_roots(cc, [&](int x) { roots.push_back(pool.show(x)); });
  EXPECT_EQ(roots, (std::vector<std::string>{"f(g(a),b)", "g(a)", "b"}));
}

TEST(Congruence, IllTypedRebuildIsNotCongruent) {
  const int u = cst("u", 'o');
  CC::t cc = CC::create();
  CC::find(cc, app("f", {a}));
  CC::find(cc, app("f", {u}));
  CC::mk_eq(cc, a, u);
  EXPECT_TRUE(CC::is_eq(cc, a, u));
  EXPECT_FALSE(CC::is_eq(cc, app("f", {a}), app("f", {u})));
}

TEST(Congruence, PopRestoresLevels) {
  CC::t cc = CC::create();
  CC::mk_eq(cc, a, b);
  CC::find(cc, c);
  const auto before = table_of(cc);
  CC::push(cc);
  CC::mk_eq(cc, b, c);
  CC::mk_less(cc, a, d);
  CC::push(cc);
  CC::mk_eq(cc, app("f", {a}), d);
  EXPECT_EQ(CC::stack_size(cc), 2);
  EXPECT_TRUE(CC::is_eq(cc, app("f", {c}), d));
  CC::pop(cc);
  EXPECT_FALSE(CC::is_eq(cc, app("f", {c}), d));
  EXPECT_TRUE(CC::is_eq(cc, a, c));
  EXPECT_TRUE(CC::is_less(cc, c, d));
  CC::pop(cc);
  EXPECT_EQ(table_of(cc), before);
  EXPECT_FALSE(CC::is_eq(cc, a, c));
  EXPECT_FALSE(CC::is_less(cc, a, d));
  EXPECT_EQ(CC::stack_size(cc), 0);
}

TEST(Congruence, PopWithoutLevelUndoesAllThenFails) {
  CC::t cc = CC::create();
  try {
    CC::pop(cc);
    FAIL();
  } catch (const tavrin::InvalidArgument& e) {
    EXPECT_EQ(e.printed(), "Invalid_argument(\"Congruence.pop\")");
  }
  EXPECT_EQ(CC::stack_size(cc), 0);

  CC::mk_eq(cc, a, b);
  EXPECT_THROW(CC::pop(cc), tavrin::InvalidArgument);
  EXPECT_TRUE(table_of(cc).empty());
  EXPECT_FALSE(CC::is_eq(cc, a, b));

  CC::push(cc);
  CC::mk_eq(cc, a, b);
  CC::clear(cc);
  EXPECT_EQ(CC::stack_size(cc), 0);
  EXPECT_TRUE(table_of(cc).empty());
  EXPECT_THROW(CC::pop(cc), tavrin::InvalidArgument);
}

TEST(Congruence, LessEdgesAndCycles) {
  enum Op { Less, Eq };
  struct Step {
    Op op;
    int x, y;
  };
  struct Case {
    std::vector<Step> steps;
    std::vector<std::pair<int, int>> less, not_less;
    bool cycles;
  } cases[] = {
      {{}, {{a, a}}, {{a, b}}, false},
      {{{Less, a, b}, {Less, b, c}}, {{a, c}, {a, b}}, {{c, a}, {b, a}}, false},
      {{{Less, a, b}, {Less, b, c}, {Less, c, a}}, {{c, a}}, {}, true},
      {{{Less, a, b}, {Eq, a, c}, {Less, b, c}}, {{c, b}, {b, a}}, {}, true},
      {{{Less, a, b}, {Eq, a, b}}, {{b, a}, {a, b}}, {}, false},
      {{{Less, a, a}}, {{a, a}}, {}, false},
      {{{Less, a, b}, {Less, c, d}, {Eq, b, c}}, {{a, d}}, {{d, a}}, false},
      {{{Less, a, b}, {Less, c, d}, {Eq, b, c}, {Eq, d, a}}, {{b, a}, {a, b}}, {}, true},
      {{{Less, a, b}, {Less, b, c}, {Less, c, d}, {Less, d, b}}, {{a, d}, {c, b}}, {{b, a}}, true},
  };
  for (size_t n = 0; n < std::size(cases); ++n) {
    SCOPED_TRACE(n);
    const Case& k = cases[n];
    CC::t cc = CC::create();
    for (const Step& s : k.steps) (s.op == Less ? CC::mk_less : CC::mk_eq)(cc, s.x, s.y);
    EXPECT_EQ(CC::cycles(cc), k.cycles);
    for (auto [x, y] : k.less) EXPECT_TRUE(CC::is_less(cc, x, y)) << pool.show(x) << " < " << pool.show(y);
    for (auto [x, y] : k.not_less) EXPECT_FALSE(CC::is_less(cc, x, y)) << pool.show(x) << " < " << pool.show(y);
  }
}

// The closure of a set of equations over a set of terms, recomputed from scratch.
struct Naive {
  std::vector<int> terms;
  std::map<int, int> parent;
  int root(int x) { return parent[x] == x ? x : root(parent[x]); }
  void add(int x) {
    if (parent.count(x)) return;
    parent[x] = x;
    terms.push_back(x);
    for (int s : pool.recs[static_cast<size_t>(x)].args) add(s);
  }
  void close(const std::vector<std::pair<int, int>>& eqs) {
    for (auto [x, y] : eqs) parent[root(x)] = root(y);
    for (bool changed = true; changed;) {
      changed = false;
      for (int x : terms)
        for (int y : terms) {
          const auto &rx = pool.recs[static_cast<size_t>(x)], &ry = pool.recs[static_cast<size_t>(y)];
          if (root(x) == root(y) || rx.head != ry.head || rx.args.size() != ry.args.size() || rx.args.empty()) continue;
          bool same = true;
          for (size_t i = 0; i < rx.args.size(); ++i) same = same && root(rx.args[i]) == root(ry.args[i]);
          if (same) parent[root(x)] = root(y), changed = true;
        }
    }
  }
};

struct Model {
  // Per level: terms mentioned, equations and less edges asserted.
  struct Level {
    std::vector<int> terms;
    std::vector<std::pair<int, int>> eqs, less;
  };
  std::vector<Level> levels{Level{}};

  Naive closure() const {
    Naive n;
    std::vector<std::pair<int, int>> eqs;
    for (const auto& l : levels) {
      for (int x : l.terms) n.add(x);
      eqs.insert(eqs.end(), l.eqs.begin(), l.eqs.end());
    }
    n.close(eqs);
    return n;
  }
  // Class of x reachable from class of y (or the same class).
  bool reach(Naive& n, int x, int y) const {
    std::set<int> seen;
    std::vector<int> work{n.root(y)};
    while (!work.empty()) {
      int v = work.back();
      work.pop_back();
      if (v == n.root(x)) return true;
      if (!seen.insert(v).second) continue;
      for (const auto& l : levels)
        for (auto [lo, hi] : l.less)
          if (n.root(hi) == v) work.push_back(n.root(lo));
    }
    return false;
  }
  bool cycles(Naive& n) const {
    for (const auto& l : levels)
      for (auto [lo, hi] : l.less)
        if (n.root(lo) != n.root(hi) && reach(n, hi, lo)) return true;
    return false;
  }
};

int random_term(std::mt19937& rng, int depth) {
  static const int consts[] = {a, b, c, d};
  unsigned r = rng() % 10;
  if (depth == 0 || r < 4) return consts[rng() % 4];
  if (r < 7) return app("g", {random_term(rng, depth - 1)});
  int x = random_term(rng, depth - 1);
  int y = random_term(rng, depth - 1);
  return app("f", {x, y});
}

TEST(Congruence, RandomSequencesMatchClosureFromScratch) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 40; ++round) {
    CC::t cc = CC::create();
    Model model;
    for (int step = 0; step < 40; ++step) {
      unsigned r = rng() % 20;
      int x = random_term(rng, 3), y = random_term(rng, 3);
      if (r < 3) {
        CC::push(cc);
        model.levels.push_back({});
      } else if (r < 6) {
        if (model.levels.size() > 1) {
          CC::pop(cc);
          model.levels.pop_back();
        }
      } else if (r < 14) {
        CC::mk_eq(cc, x, y);
        model.levels.back().terms.insert(model.levels.back().terms.end(), {x, y});
        model.levels.back().eqs.emplace_back(x, y);
      } else if (r < 17) {
        CC::mk_less(cc, x, y);
        model.levels.back().terms.insert(model.levels.back().terms.end(), {x, y});
        model.levels.back().less.emplace_back(x, y);
      } else {
        CC::find(cc, x);
        model.levels.back().terms.push_back(x);
      }
      Naive n = model.closure();
      std::vector<std::pair<int, int>> got;
      CC::iter(cc, [&](int t, int rep) { got.emplace_back(t, rep); });
      std::set<int> got_terms, want_terms(n.terms.begin(), n.terms.end());
      for (auto [t, rep] : got) got_terms.insert(t);
      ASSERT_EQ(got_terms, want_terms) << "round " << round << " step " << step;
      for (auto [t1, r1] : got)
        for (auto [t2, r2] : got) ASSERT_EQ(r1 == r2, n.root(t1) == n.root(t2)) << pool.show(t1) << " ~ " << pool.show(t2);
      ASSERT_EQ(CC::cycles(cc), model.cycles(n)) << "round " << round << " step " << step;
      if (n.terms.empty()) continue;
      int p = n.terms[rng() % n.terms.size()], q = n.terms[rng() % n.terms.size()];
      ASSERT_EQ(CC::is_less(cc, p, q), model.reach(n, p, q));
    }
  }
}

}  // namespace
