#include <gtest/gtest.h>

#include <limits>

#include "terms/scoped_term_fixture.h"
#include "src/terms/HashState.h"

using namespace scoped_fixture;
namespace Kind = ST::Kind;

TEST(ScopedTerm, TypeOfTypesIsTermZero) {
  t tt = ST::tType();
  EXPECT_EQ(tt.id(), 0);
  EXPECT_FALSE(tt.has_type());
  EXPECT_TRUE(ST::kind(tt) == Kind::TypeOfTypes);
  EXPECT_TRUE(ST::ground(tt));
  EXPECT_TRUE(ST::is_const(tt));
  EXPECT_EQ(ST::hash(tt), 1740067258255157625);
  EXPECT_EQ(error_of([&] { ST::ty_exn(tt); }), "Invalid_argument(\"TavrinScopedTerm.ty_exn\")");
}

TEST(ScopedTerm, HashIsTheMixedIdentityNumber) {
  namespace H = tavrin::HashState;
  EXPECT_EQ(H::finish(H::mix_int(H::init, 1)), 4278139003525548931);
  EXPECT_EQ(H::finish(H::mix_int(H::init, 2)), 3376615508734673376);
  for (t u : {iota(), c("a"), x(0)}) {
    EXPECT_EQ(ST::hash(u), H::finish(H::mix_int(H::init, u.id())));
    EXPECT_EQ(ST::hash_fun(u, H::init), H::mix_int(H::init, u.id()));
  }
}

TEST(ScopedTerm, HashConsingGivesOneRecordPerTerm) {
  std::int64_t before = next_id();
  t a1 = f("g", {x(0), c("a")});
  std::int64_t made = next_id() - before;
  t a2 = f("g", {x(0), c("a")});
  EXPECT_EQ(a1, a2);
  EXPECT_EQ(a1.id(), a2.id());
  EXPECT_EQ(next_id() - before, made);  // the second build made nothing
  // Same node and type under another kind: another record.
  t h = ST::app(Kind::HOTerm, iota(), c("g"), {x(0), c("a")});
  EXPECT_NE(h, a1);
  // Identity numbers follow creation order; cmp and < follow them.
  t n1 = c("n1");
  t n2 = c("n2");
  EXPECT_EQ(n2.id(), n1.id() + 1);
  EXPECT_EQ(ST::cmp(n1, n2), -1);
  EXPECT_EQ(ST::cmp(n2, n1), 1);
  EXPECT_EQ(ST::cmp(n1, n1), 0);
  EXPECT_TRUE(n1 < n2);
}

// A first-order constant made again, at the type of its last making or at another
// one (which the symbol then remembers instead), under another kind, or of a number:
// always the one record of its key, and nothing new once each key was made.
TEST(ScopedTerm, ConstantsMadeAgainAreTheirRecords) {
  const t o = ST::const_(Kind::Type, ST::tType(), sym("o_memo"));
  const tavrin::Symbol::t k = sym("k_memo");
  const t ki = ST::const_(Kind::FOTerm, iota(), k);
  const t ko = ST::const_(Kind::FOTerm, o, k);
  const t kh = ST::const_(Kind::HOTerm, iota(), k);
  const t n = ST::const_(Kind::FOTerm, iota(), tavrin::Symbol::of_int(7));
  EXPECT_NE(ki, ko);
  EXPECT_NE(ki, kh);
  const std::int64_t before = next_id();
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(ST::const_(Kind::FOTerm, iota(), k), ki);
    EXPECT_EQ(ST::const_(Kind::FOTerm, iota(), k), ki);
    EXPECT_EQ(ST::const_(Kind::FOTerm, o, k), ko);
    EXPECT_EQ(ST::const_(Kind::HOTerm, iota(), k), kh);
    EXPECT_EQ(ST::const_(Kind::FOTerm, iota(), tavrin::Symbol::of_int(7)), n);
  }
  EXPECT_EQ(next_id(), before);
  EXPECT_EQ(ko.type(), o);
  EXPECT_EQ(ki.type(), iota());
}

TEST(ScopedTerm, ConstructorSpecialCases) {
  t a = c("a");
  // An empty application is the head itself, whatever kind and type.
  EXPECT_EQ(ST::app(Kind::HOTerm, tcon("other"), a, {}), a);
  // An empty symbol application is a node of its own.
  t s = ST::simple_app(Kind::Type, ST::tType(), sym("i"), {});
  EXPECT_NE(s, iota());
  EXPECT_EQ(s.node(), ST::Node::SimpleApp);
  EXPECT_TRUE(s.args().empty());
  // Multisets are sorted by identity number, repetitions kept.
  t t1 = c("ms1");
  t t2 = c("ms2");
  t m = ST::multiset(K, iota(), {t2, t1, t2});
  EXPECT_EQ(m, ST::multiset(K, iota(), {t1, t2, t2}));
  ASSERT_EQ(m.args().size(), 3u);
  EXPECT_EQ(m.args()[0], t1);
  EXPECT_EQ(m.args()[1], t2);
  // Record access and update are hash-consed like every node.
  t r = ST::record(K, iota(), {{"a", a}}, std::nullopt);
  EXPECT_EQ(ST::record_get(K, iota(), r, "a"), ST::record_get(K, iota(), r, std::string("a")));
  EXPECT_EQ(ST::record_set(K, iota(), r, "a", t1), ST::record_set(K, iota(), r, "a", t1));
  EXPECT_NE(ST::record_get(K, iota(), r, "a"), ST::record_get(K, iota(), r, "b"));
}

TEST(ScopedTerm, IndexChecks) {
  struct Case {
    std::function<void()> make;
    std::string printed;
  } cases[] = {
      {[] { ST::var(K, iota(), -1); }, "TavrinScopedTerm.IllFormedTerm(\"var\")"},
      {[] { ST::bvar(K, iota(), -1); }, "TavrinScopedTerm.IllFormedTerm(\"bvar\")"},
      {[] { ST::rigid_var(K, iota(), -1); }, "TavrinScopedTerm.IllFormedTerm(\"rigid_var\")"},
      {[] { ST::cast(tcon("o"), ST::_var(K, iota(), -1)); }, "none"},
      {[] { ST::_var(K, iota(), -5); }, "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.make), c.printed);
  EXPECT_EQ(ST::cast(tcon("o"), ST::_var(K, iota(), -7)).index(), -7);
}

TEST(ScopedTerm, FreshVariablesCountDownOnOneCounter) {
  t v1 = ST::fresh_var(K, iota());
  t v2 = ST::fresh_var(Kind::Type, ST::tType());
  EXPECT_EQ(v1.index(), -1);
  EXPECT_EQ(v2.index(), -2);
  EXPECT_TRUE(ST::is_var(v1));
}

TEST(ScopedTerm, FreshVariablesStopAtTheMostNegativeIndex) {
  constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
  ST::detail::set_fresh_counter(lo + 1);
  EXPECT_EQ(ST::fresh_var(K, iota()).index(), lo + 1);
  EXPECT_EQ(ST::fresh_var(K, iota()).index(), lo);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(error_of([] { ST::fresh_var(K, iota()); }), "Failure(\"TavrinScopedTerm.fresh_var: overflow\")");
}

TEST(ScopedTerm, RecordNormalisation) {
  t a = c("ra");
  t v = c("rv");
  t w = c("rw");
  t row = x(9);
  // Fields sorted by name, a proper prefix first.
  t r = ST::record(K, iota(), {{"b", v}, {"ab", w}, {"a", a}}, std::nullopt);
  ASSERT_EQ(r.fields().size(), 3u);
  EXPECT_EQ(r.fields()[0].name, "a");
  EXPECT_EQ(r.fields()[1].name, "ab");
  EXPECT_EQ(r.fields()[2].name, "b");
  EXPECT_EQ(r, ST::record(K, iota(), {{"a", a}, {"ab", w}, {"b", v}}, std::nullopt));
  EXPECT_TRUE(ST::ground(r));
  // A record rest merges in; a shared field with the same value is kept once.
  t inner = ST::record(K, iota(), {{"a", a}, {"c", w}}, row);
  t merged = ST::record(K, iota(), {{"b", v}, {"a", a}}, inner);
  ASSERT_EQ(merged.fields().size(), 3u);
  EXPECT_EQ(merged.fields()[2].name, "c");
  EXPECT_EQ(merged.rest(), std::optional<t>(row));
  EXPECT_FALSE(ST::ground(merged));
  struct Case {
    std::function<void()> make;
    std::string printed;
  } cases[] = {
      {[&] { ST::record(K, iota(), {{"a", a}, {"a", a}}, std::nullopt); },
       "Failure(\"ill-formed record: field a appears twice\")"},
      {[&] { ST::record(K, iota(), {{"a", v}}, inner); },
       "Failure(\"ill-formed record: field a has distinct values\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.make), c.printed);
}

TEST(ScopedTerm, GroundBit) {
  t a = c("ga");
  t vx = x(0);
  struct Case {
    t term;
    bool ground;
  } cases[] = {
      {a, true},
      {f("g", {a, a}), true},
      {vx, false},
      {b(0), false},
      {ST::rigid_var(K, iota(), 0), false},
      {all(f("p", {a})), false},
      {f("g", {a, vx}), false},
      {ST::const_(K, ST::var(Kind::Type, ST::tType(), 0), sym("ga")), false},  // non-ground type
      {ST::at(K, iota(), a, a), true},
      {ST::multiset(K, iota(), {a, vx}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(ST::ground(c.term), c.ground) << ST::to_string(c.term);
}

TEST(ScopedTerm, FlagsAndChangeKind) {
  // The first three bits belong to the module; later ones are handed out in turn.
  std::int64_t fl = ST::new_flag();
  EXPECT_GE(fl, 8);
  EXPECT_EQ(fl & (fl - 1), 0);
  EXPECT_EQ(ST::new_flag(), 2 * fl);
  t a = c("fa");
  ST::set_flag(fl, a);
  EXPECT_TRUE(ST::get_flag(fl, a));
  // A new record copies the flag bits; an existing one keeps its own.
  t h = ST::change_kind(Kind::HOTerm, a);
  EXPECT_NE(h, a);
  EXPECT_TRUE(ST::kind(h) == Kind::HOTerm);
  EXPECT_TRUE(ST::ground(h));
  EXPECT_TRUE(ST::get_flag(fl, h));
  t e = ST::const_(Kind::HOTerm, iota(), sym("fe"));
  EXPECT_EQ(ST::change_kind(Kind::HOTerm, ST::const_(K, iota(), sym("fe"))), e);
  ST::set_flag(fl, ST::const_(K, iota(), sym("fe")));
  EXPECT_FALSE(ST::get_flag(fl, e));
  // Kinds compare structurally; a formula kind carries its inner kind.
  EXPECT_TRUE(Kind::Formula(Kind::FOTerm) == Kind::Formula(Kind::FOTerm));
  EXPECT_FALSE(Kind::Formula(Kind::FOTerm) == Kind::Formula(Kind::HOTerm));
  EXPECT_TRUE(Kind::Formula(Kind::FOTerm).inner() == Kind::FOTerm);
  EXPECT_TRUE(Kind::Formula(Kind::FOTerm).tag() == Kind::Tag::Formula);
  EXPECT_TRUE(Kind::Formula(Kind::Formula(Kind::FOTerm)).inner() == Kind::Formula(Kind::FOTerm));
  EXPECT_EQ(error_of([] { Kind::t k(Kind::Tag::Formula); }), "assert");
  EXPECT_EQ(error_of([] { Kind::FOTerm.inner(); }), "assert");
}

TEST(ScopedTerm, FlagGeneratorRunsOut) {
  std::int64_t last = 0;
  while (last < (std::int64_t{1} << 61)) last = ST::new_flag();
  EXPECT_EQ(last, std::int64_t{1} << 61);
  EXPECT_EQ(error_of([] { ST::new_flag(); }), "Failure(\"TavrinUtil.Flag.get_new: too many flags allocated\")");
}

TEST(ScopedTerm, CastRebuildsWithTheNewType) {
  t o = tcon("co");
  struct Case {
    t term;
  } cases[] = {{c("ca")}, {x(3)}, {b(1)}, {f("g", {c("ca")})}, {all(b(0))},
               {ST::record(K, iota(), {{"k", c("ca")}}, x(2))}, {ST::at(K, iota(), c("ca"), x(1))},
               {ST::multiset(K, iota(), {x(1), c("ca")})}, {ST::simple_app(K, iota(), sym("s"), {x(1)})}};
  for (const auto& c : cases) {
    t r = ST::cast(o, c.term);
    EXPECT_EQ(r.node(), c.term.node());
    EXPECT_EQ(r.type(), o);
    EXPECT_TRUE(r.kind() == c.term.kind());
    EXPECT_EQ(ST::cast(iota(), r), c.term);
  }
  t tt = ST::cast(o, ST::tType());
  EXPECT_EQ(tt.type(), o);
  EXPECT_TRUE(ST::is_const(tt));
}

TEST(ScopedTerm, ViewsAndTests) {
  t a = c("va");
  t g = f("g", {a});
  ST::view_t v = ST::view(g);
  ASSERT_TRUE(std::holds_alternative<ST::App>(v));
  EXPECT_EQ(std::get<ST::App>(v).head, c("g"));
  EXPECT_EQ(std::get<ST::App>(v).args[0], a);
  EXPECT_EQ(v.index(), static_cast<std::size_t>(ST::Node::App));
  EXPECT_TRUE(ST::is_app(g));
  EXPECT_FALSE(ST::is_at(g));
  EXPECT_EQ(ST::ty(g), std::optional<t>(iota()));
  EXPECT_EQ(ST::ty(ST::tType()), std::nullopt);
  EXPECT_THROW(a.index(), tavrin::AssertFailure);
}

// Records spread over many arena chunks, child arrays of every length opening chunks
// between a record and its children, and one child array bigger than a chunk: every
// term made again is found as its record, and the table grows through it all.
TEST(ScopedTerm, TermsAcrossArenaChunksAreFoundAgain) {
  const tavrin::Symbol::t g = sym("g_chunks");
  std::vector<t> leaves;
  for (int k = 0; k < 64; ++k) leaves.push_back(c("leaf" + std::to_string(k)));
  const auto build = [&](int k) {
    std::vector<t> args;
    for (int j = 0; j <= k % 61; ++j) args.push_back(leaves[(k + j * 7) % 64]);
    args.push_back(x(5000000 + k));  // a variable no other test makes
    return ST::simple_app(K, iota(), g, args);
  };
  const std::int64_t before = next_id();
  std::vector<t> made;
  for (int k = 0; k < 60000; ++k) {
    made.push_back(build(k));
    if (k == 30000) {
      std::vector<t> wide(600000, leaves[0]);
      made.push_back(ST::simple_app(K, iota(), g, wide));
    }
  }
  const std::int64_t after = next_id();
  EXPECT_EQ(after - before, 60000 + 1 + 60000);  // each term and its variable
  for (int k = 0; k < 60000; ++k) {
    const t u = build(k);
    ASSERT_EQ(u, made[k <= 30000 ? k : k + 1]) << k;
  }
  EXPECT_EQ(ST::simple_app(K, iota(), g, std::vector<t>(600000, leaves[0])), made[30001]);
  EXPECT_EQ(made[30001].args().size(), 600000u);
  EXPECT_EQ(next_id(), after);
  const tavrin::Hashcons::Stats st = ST::hashcons_stats();
  EXPECT_EQ(st.entries, after);
  EXPECT_LE(st.entries * 4, st.buckets * 3);
}

TEST(ScopedTerm, Collections) {
  t a = c("la");
  t z = c("lz");
  ST::Set s = ST::Set::of_list({z, a, z});
  EXPECT_EQ(ST::Set::to_list(s), (std::vector<t>{a, z}));
  ST::Tbl<int> tbl = ST::Tbl<int>::of_list({{a, 1}, {z, 2}, {a, 3}});
  EXPECT_EQ(tbl.size(), 2u);
  EXPECT_EQ(tbl.at(a), 3);
  std::vector<std::pair<t, int>> back = ST::Tbl<int>::to_list(tbl);
  EXPECT_EQ(back.size(), 2u);
  tavrin::Hashcons::Stats st = ST::hashcons_stats();
  EXPECT_EQ(st.entries, next_id());
  EXPECT_EQ(st.sum_bucket_lengths, st.entries);
  EXPECT_GE(st.buckets, 1024);
}
