/*
 * Checks the operations on De Bruijn indices: which are loose, and what shifting, replacing,
 * evaluating and binding do to them. An index counts the binders between its place and its own
 * binder, so a walk must allow for the depth it has reached, in the types of variables as well.
 * Terms are hash-consed, so expected results are built with the same constructors and compared
 * directly. The last test uses identity numbers to pin the order in which walks create terms.
 */
#include <gtest/gtest.h>

#include "terms/scoped_term_fixture.h"
#include "src/terms/DBEnv.h"

using namespace scoped_fixture;
namespace DB = ST::DB;

namespace {

t p(std::vector<t> args) { return f("p", std::move(args)); }
t tyb(std::int64_t i) { return ST::bvar(ST::Kind::Type, ST::tType(), i); }
tavrin::DBEnv::t<t> env1(t v) { return tavrin::DBEnv::singleton(v); }

}  // namespace

// An index is loose when it is at least the number of binders above it, and `contains` takes it as
// seen from the root: in all(p(b(1))) the one binder makes it 1 - 1 = 0.
TEST(ScopedTermDB, ClosedAndContains) {
  struct Case {
    t term;
    bool closed;
    std::vector<std::int64_t> contains;  // the root indices it mentions among 0..2
  } cases[] = {
      {all(b(0)), true, {}},
      {b(0), false, {0}},
      {b(2), false, {2}},
      {ST::var(K, tyb(0), 0), false, {0}},  // a loose index in the type counts
      {all(all(p({b(1)}))), true, {}},
      {all(p({b(1)})), false, {0}},  // body of !x.!y.p(x)
      {all(p({b(0)})), true, {}},     // body of !x.!y.p(y)
      {ST::record(K, iota(), {{"a", b(1)}}, b(0)), false, {0, 1}},
      {p({c("a")}), true, {}},
  };
  for (const auto& c : cases) {
    std::string s = ST::to_string(c.term);
    EXPECT_EQ(DB::closed(c.term), c.closed) << s;
    EXPECT_TRUE(ST::get_flag(ST::flag_db_closed_computed, c.term)) << s;
    EXPECT_EQ(DB::closed(c.term), c.closed) << s;  // from the cached bits
    for (std::int64_t n = 0; n < 3; ++n) {
      bool want = std::find(c.contains.begin(), c.contains.end(), n) != c.contains.end();
      EXPECT_EQ(DB::contains(c.term, n), want) << s << " " << n;
    }
  }
}

// Under one binder, shift 2 turns b(1) into b(3) and leaves the bound b(0). Replacing vx gives
// b(0) at the root but b(1) under a binder. push_none puts an empty slot at index 0, which moves a
// to index 1. bind_vars makes the first variable the outermost binder, so vx becomes b(1) and vy
// b(0); an index already loose, b(1) under a binder, grows to b(2) to skip the new one.
TEST(ScopedTermDB, RebuildingOperations) {
  t a = c("a");
  t vx = x(0);
  t vy = x(1);
  t shifted = DB::shift(1, all(p({b(1), b(0)})));
  t alpha = ST::var(ST::Kind::Type, ST::tType(), 7);
  t xa = ST::var(K, alpha, 3);
  struct Case {
    const char* name;
    t got, want;
  } cases[] = {
      {"shift 2", DB::shift(2, all(p({b(1), b(0)}))), all(p({b(3), b(0)}))},
      {"shift 0", DB::shift(0, all(p({b(1), b(0)}))), all(p({b(1), b(0)}))},
      {"shift types", DB::shift(1, ST::var(K, tyb(0), 0)), ST::var(K, tyb(1), 0)},
      {"unshift", DB::unshift(1, shifted), all(p({b(1), b(0)}))},
      {"replace", DB::replace(p({vx, f("g", {vx})}), vx), p({b(0), f("g", {b(0)})})},
      {"replace under binder", DB::replace(all(p({vx, b(0)})), vx), all(p({b(1), b(0)}))},
      {"replace in types", DB::replace(xa, alpha), ST::var(K, tyb(0), 3)},
      {"from_var", DB::from_var(p({vx}), vx), p({b(0)})},
      {"eval", DB::eval(env1(a), all(p({b(1), b(0)}))), all(p({a, b(0)}))},
      {"eval beyond env", DB::eval(env1(a), b(3)), b(3)},
      {"eval empty slot", DB::eval(tavrin::DBEnv::push_none(env1(a)), p({b(0), b(1)})), p({b(0), a})},
      {"_eval", DB::_eval(env1(a), p({b(0)})), p({a})},
      {"bind_vars", ST::bind_vars(K, iota(), forall_sym(), {vx, vy}, p({vx, vy})), all(all(p({b(1), b(0)})))},
      {"bind_vars empty", ST::bind_vars(K, iota(), forall_sym(), {}, p({vx, vy})), p({vx, vy})},
      {"bind_vars over binder", ST::bind_vars(K, iota(), forall_sym(), {vx}, all(p({vx, b(0), b(1)}))),
       all(all(p({b(1), b(0), b(2)})))},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name << ": " << ST::to_string(c.got);
}

TEST(ScopedTermDB, OpenVars) {
  std::vector<t> open = tavrin::seq_to_vector(DB::open_vars(all(p({b(2), b(0), b(2)}))));
  EXPECT_EQ(open, (std::vector<t>{b(1), b(1)}));
  // The type of an occurrence is unshifted by its depth.
  t deep = all(ST::var(K, tyb(0), 0));
  EXPECT_TRUE(tavrin::seq_to_vector(DB::open_vars(deep)).empty());
  // Under one binder both indices drop by one, 2 to 1 in the type and 1 to 0 in the variable. The
  // type's loose index is reported before the variable itself.
  std::vector<t> in_ty = tavrin::seq_to_vector(DB::open_vars(all(ST::bvar(K, tyb(2), 1))));
  EXPECT_EQ(in_ty, (std::vector<t>{ST::bvar(ST::Kind::Type, ST::tType(), 1), ST::bvar(K, tyb(1), 0)}));
}

// Unshifting b(0) by 1 would give index -1, which is reported as an ill-formed term, while broken
// preconditions end in assertions: a shift must not be negative, INT64_MAX + 1 must not wrap,
// environment values must be closed, and a constant can't be bound. The final row shows that a
// valid call throws nothing.
TEST(ScopedTermDB, Failures) {
  t vx = x(0);
  struct Case {
    const char* name;
    std::function<void()> run;
    std::string want;
  } cases[] = {
      {"unshift below 0", [] { DB::unshift(1, b(0)); }, "TavrinScopedTerm.IllFormedTerm(\"bvar\")"},
      {"negative shift", [] { DB::shift(-1, b(0)); }, "assert"},
      {"shift overflow", [] { DB::shift(INT64_MAX, b(1)); }, "assert"},
      {"from_var of a constant", [] { DB::from_var(p({c("a")}), c("a")); }, "assert"},
      {"eval with an open value", [] { DB::eval(env1(b(0)), b(0)); }, "assert"},
      {"bind_vars over a constant", [] { ST::bind_vars(K, iota(), forall_sym(), {c("a")}, c("a")); }, "assert"},
      {"bind_vars keeps a clean term", [=] { ST::bind_vars(K, iota(), forall_sym(), {vx}, vx); }, "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.run), c.want) << c.name;
}

// Each walk creates the rebuilt children of a node in a fixed order: `first` must get
// a smaller identity number than `second`, both new.
TEST(ScopedTermDB, CreationOrder) {
  // `mark` is the number the next new term would get, read after the input is built and before the
  // walk, so an id at or above it belongs to a term made later.
  struct Made {
    std::int64_t mark;
    t first, second;
  };
  t vx = x(0);
  // Unary applications; each row uses its own symbols so that its results are new.
  auto h = [](t a, const char* s = "h") { return f(s, {a}); };
  auto k = [](t a, const char* s = "k") { return f(s, {a}); };
  auto at = [](t a, t b2) { return ST::at(K, iota(), a, b2); };
  struct Case {
    const char* walk;
    std::function<Made()> run;
  } cases[] = {
      {"shift: type before node",
       [] {
         t u = ST::var(K, tyb(0), 0);
         std::int64_t m = next_id();
         // The shift rows use different large offsets to reach indices that earlier rows haven't
         // made: 50 and 51, then 60 and 61, then 70 and 71. A term that already existed would keep
         // its old number and say nothing about order.
         t r = DB::shift(50, u);
         return Made{m, r.type(), r};
       }},
      {"shift: App args before head",
       [] {
         t u = ST::app(K, iota(), b(0), {b(1)});
         std::int64_t m = next_id();
         t r = DB::shift(50, u);
         return Made{m, r.args()[0], r.head()};
       }},
      {"shift: At argument before function",
       [&] {
         t u = at(b(0), b(1));
         std::int64_t m = next_id();
         t r = DB::shift(60, u);
         return Made{m, r.arg(), r.fn()};
       }},
      {"shift: Bind varty before body",
       [] {
         t u = ST::bind(K, iota(), tyb(0), forall_sym(), b(1));
         std::int64_t m = next_id();
         t r = DB::shift(70, u);
         return Made{m, r.varty(), r.body()};
       }},
      {"unshift: Record rest before fields",
       [] {
         // The two indices must not be neighbours: 182 would be lowered to 181, which the input
         // has already made, so that child wouldn't be new.
         t u = ST::record(K, iota(), {{"a", b(181)}}, b(282));
         std::int64_t m = next_id();
         t r = DB::unshift(1, u);
         return Made{m, *r.rest(), r.fields()[0].value};
       }},
      {"unshift: RecordSet record before value",
       [] {
         t u = ST::record_set(K, iota(), b(191), "a", b(292));
         std::int64_t m = next_id();
         t r = DB::unshift(1, u);
         return Made{m, r.record(), r.value()};
       }},
      {"DB.replace: App args before head",
       [&] {
         t u = ST::app(K, iota(), h(vx), {k(vx)});
         std::int64_t m = next_id();
         t r = DB::replace(u, vx);
         return Made{m, r.args()[0], r.head()};
       }},
      {"DB.replace: At argument before function",
       [&] {
         // h(b(0)) and k(b(0)) exist since the row above, so this one needs symbols of its own.
         t u = at(h(vx, "h2"), k(vx, "k2"));
         std::int64_t m = next_id();
         t r = DB::replace(u, vx);
         return Made{m, r.arg(), r.fn()};
       }},
      {"DB.replace: RecordSet record before value",
       [&] {
         t u = ST::record_set(K, iota(), h(vx, "h3"), "a", k(vx, "k3"));
         std::int64_t m = next_id();
         t r = DB::replace(u, vx);
         return Made{m, r.record(), r.value()};
       }},
      {"eval: RecordSet value before record",
       [&] {
         t u = ST::record_set(K, iota(), h(b(0)), "a", k(b(0)));
         // A separate constant per row makes h(ev1) and k(ev1) new although h and k are reused.
         // Unlike unshift and DB::replace, eval builds the value before the record.
         t v = c("ev1");
         std::int64_t m = next_id();
         t r = DB::eval(env1(v), u);
         return Made{m, r.value(), r.record()};
       }},
      {"eval: App args before head",
       [&] {
         t u = ST::app(K, iota(), h(b(0)), {k(b(0))});
         t v = c("ev2");
         std::int64_t m = next_id();
         t r = DB::eval(env1(v), u);
         return Made{m, r.args()[0], r.head()};
       }},
      {"eval: At argument before function",
       [&] {
         t u = at(h(b(0)), k(b(0)));
         t v = c("ev3");
         std::int64_t m = next_id();
         t r = DB::eval(env1(v), u);
         return Made{m, r.arg(), r.fn()};
       }},
      {"bind_vars: last variable first",
       [] {
         t u = p({x(10), x(11)});
         std::int64_t m = next_id();
         t r = ST::bind_vars(K, iota(), forall_sym(), {x(10), x(11)}, u);
         // Binding x(11) first leaves p(x(10), b(0)) as an intermediate, and the next step makes
         // p(b(1), b(0)). Building the intermediate again here finds that record; had the walk
         // started with x(10), it would be made only now, numbered above the final body, and the
         // order check would fail.
         return Made{m, p({x(10), b(0)}), r.body().body()};
       }},
      {"replace: App head before args",
       [&] {
         t u = ST::app(K, iota(), h(vx), {k(vx)});
         t by = c("rb1");
         std::int64_t m = next_id();
         // ST::replace rebuilds the head first, whereas DB::replace starts with the arguments, so
         // merging the two traversals would change identity numbers.
         t r = ST::replace(u, vx, by);
         return Made{m, r.head(), r.args()[0]};
       }},
      {"replace: At function before argument",
       [&] {
         t u = at(h(vx), k(vx));
         t by = c("rb2");
         std::int64_t m = next_id();
         t r = ST::replace(u, vx, by);
         return Made{m, r.fn(), r.arg()};
       }},
      {"replace: RecordSet value before record",
       [&] {
         t u = ST::record_set(K, iota(), h(vx), "a", k(vx));
         t by = c("rb3");
         std::int64_t m = next_id();
         t r = ST::replace(u, vx, by);
         return Made{m, r.value(), r.record()};
       }},
      {"replace: Record rest before fields",
       [&] {
         t u = ST::record(K, iota(), {{"a", k(vx)}}, h(vx));
         t by = c("rb4");
         std::int64_t m = next_id();
         t r = ST::replace(u, vx, by);
         return Made{m, *r.rest(), r.fields()[0].value};
       }},
  };
  for (const auto& c : cases) {
    Made r = c.run();
    EXPECT_GE(r.first.id(), r.mark) << c.walk;
    EXPECT_GE(r.second.id(), r.mark) << c.walk;
    EXPECT_LT(r.first.id(), r.second.id()) << c.walk;
  }
}
