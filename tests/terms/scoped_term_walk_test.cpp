/*
 * Builds small terms with the fixture's helpers and checks how they are walked, measured,
 * addressed by position and rewritten. Walk results are compared as whole vectors, so visiting
 * order and repeats are part of the contract, not just which terms turn up. Positions are nested
 * constructors ending in P::stop; ST::Pos::at reads through them, ST::Pos::replace rebuilds the
 * term around them, and ST::all_positions hands them to a callback. Tests that cover many term
 * shapes use a local Case table with a loop.
 */
#include <gtest/gtest.h>

#include <limits>

#include "terms/scoped_term_fixture.h"
#include "src/terms/Position.h"

using namespace scoped_fixture;
namespace P = tavrin::Position;
using tavrin::seq_to_vector;

namespace {

// Takes the type as an argument so that the types() checks can give each subterm its own type and
// tell from the result which node a type came from.
t typed_const(const std::string& name, t ty) { return ST::const_(K, ty, sym(name)); }

}  // namespace

TEST(ScopedTermWalk, Iterators) {
  t vx = x(0);
  t vy = x(1);
  t a = c("a");
  t bb = c("b");
  t gb = f("g", {bb});
  t fag = f("f", {a, gb});
  // One entry per occurrence, from left to right: vx is listed twice because it occurs both
  // directly and inside g.
  EXPECT_EQ(seq_to_vector(ST::Seq::vars(f("f", {vx, f("g", {vx}), vy}))), (std::vector<t>{vx, vx, vy}));
  EXPECT_TRUE(seq_to_vector(ST::Seq::vars(fag)).empty());
  // The walk is preorder and an application's head counts as a subterm, visited after the
  // application itself and before its arguments.
  EXPECT_EQ(seq_to_vector(ST::Seq::subterms(fag)), (std::vector<t>{fag, c("f"), a, gb, c("g"), bb}));
  using D = std::pair<t, std::int64_t>;
  // Unlike subterms, this walk leaves out the heads f and g, so four pairs come back instead of
  // six. Depth counts enclosing applications: bb sits in g, which sits in f, giving 2.
  EXPECT_EQ(seq_to_vector(ST::Seq::subterms_depth(fag)), (std::vector<D>{{fag, 0}, {a, 1}, {gb, 1}, {bb, 2}}));
  t z0 = ST::rigid_var(K, iota(), 0);
  t z1 = ST::rigid_var(K, iota(), 1);
  // The order is that of occurrence, not of index: z1 comes first because it is the first
  // argument.
  EXPECT_EQ(seq_to_vector(ST::Seq::rigid_vars(f("f", {z1, f("g", {z0})}))), (std::vector<t>{z1, z0}));
  // Symbols: a binder's symbol first, then its variable type and body.
  t sa = ST::simple_app(K, iota(), sym("s"), {a});
  // The symbol i appears once, from the bound variable's type; the iota type given to the
  // application of s adds no second i.
  EXPECT_EQ(seq_to_vector(ST::Seq::symbols(all(f("p", {sa})))),
            (std::vector<tavrin::Symbol::t>{forall_sym(), sym("i"), sym("p"), sym("s"), sym("a")}));
  // Types of every subterm; a binder leads only into its body.
  t g = ST::app(K, tcon("T0"), typed_const("g", tcon("T1")), {typed_const("a2", tcon("T2"))});
  // The application's own type comes first, then the head's, then the argument's.
  EXPECT_EQ(seq_to_vector(ST::Seq::types(g)), (std::vector<t>{tcon("T0"), tcon("T1"), tcon("T2")}));
  t bind = ST::bind(K, tcon("T3"), tcon("VT"), forall_sym(), typed_const("c4", tcon("T4")));
  // VT is the type of the bound variable and is absent from the result, while the body's T4 is
  // present.
  EXPECT_EQ(seq_to_vector(ST::Seq::types(bind)), (std::vector<t>{tcon("T3"), tcon("T4")}));
}

TEST(ScopedTermWalk, EarlyStop) {
  t vx = x(0);
  t vy = x(1);
  t u = f("f", {vx, f("g", {vy}), vx});
  std::vector<t> seen;
  // The callback's false ends the walk and becomes the return value. The third argument is vx
  // again, so a walk that ran on would leave three entries in seen.
  EXPECT_FALSE(ST::detail::vars_while(u, [&](t v) {
    seen.push_back(v);
    return v != vy;
  }));
  EXPECT_EQ(seen, (std::vector<t>{vx, vy}));
  std::int64_t n = 0;
  // The third call computes 3 < 3 and stops the walk; n staying at 3 shows that no further subterm
  // was visited.
  EXPECT_FALSE(ST::detail::subterms_while(u, [&](t) { return ++n < 3; }));
  EXPECT_EQ(n, 3);
  EXPECT_TRUE(ST::detail::subterms_while(u, [](t) { return true; }));
}

TEST(ScopedTermWalk, VariableBoundsAndCollections) {
  t f1 = ST::fresh_var(K, iota());
  t f2 = ST::fresh_var(K, iota());
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // With no variables the results are 0 for the maximum and the largest int64 for the minimum.
  // Fresh variables have negative indices, so {f1, f2} gives a minimum of -2 while the maximum
  // stays at 0. The constant between x(3) and x(7) has no influence.
  struct Case {
    std::vector<t> terms;
    std::int64_t max, min;
  } cases[] = {
      {{}, 0, kMax},
      {{f1, f2}, 0, -2},
      {{x(3), c("a"), x(7)}, 7, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ST::Seq::max_var(tavrin::seq_of_vector(c.terms)), c.max);
    EXPECT_EQ(ST::Seq::min_var(tavrin::seq_of_vector(c.terms)), c.min);
  }
  t vx = x(0);
  t vy = x(1);
  // vy is already in the set and vx comes twice from the walk, yet each is kept once. to_list puts
  // vx first although vy was inserted before it.
  ST::Set s = ST::Seq::add_set(ST::Set{vy}, ST::Seq::vars(f("f", {vx, vy, vx})));
  EXPECT_EQ(ST::Set::to_list(s), (std::vector<t>{vx, vy}));
  ST::Tbl<std::monostate> tbl;
  ST::Seq::add_tbl(tbl, ST::Seq::vars(f("f", {vx, vy, vx})));
  EXPECT_EQ(tbl.size(), 2u);
}

TEST(ScopedTermWalk, Measures) {
  t a = c("a");
  t fa = f("f", {a});
  // Size counts the node, its head and its arguments: f(a, g(b)) is 1 + 1 + 1 + 3 = 6. In
  // simple_app the symbol is no separate subterm, so s(a) has size 2. The bind row with a large
  // variable type measures the same as the plain forall row, so that type is not counted. The head
  // of an at node is taken from its left side, giving f; variables, multisets and records have
  // none.
  struct Case {
    t term;
    std::int64_t size, depth;
    std::optional<tavrin::Symbol::t> head;
  } cases[] = {
      {a, 1, 0, sym("a")},
      {x(0), 1, 0, std::nullopt},
      {f("f", {a, f("g", {c("b")})}), 6, 2, sym("f")},
      {all(f("p", {b(0)})), 4, 2, forall_sym()},
      {ST::bind(K, iota(), f("big", {a, a, a}), forall_sym(), f("p", {b(0)})), 4, 2, forall_sym()},
      {ST::at(K, iota(), fa, a), 5, 2, sym("f")},
      {ST::multiset(K, iota(), {a, a}), 3, 1, std::nullopt},
      {ST::simple_app(K, iota(), sym("s"), {a}), 2, 1, sym("s")},
      {ST::record(K, iota(), {{"k", a}}, x(1)), 3, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string s = ST::to_string(c.term);
    EXPECT_EQ(ST::size(c.term), c.size) << s;
    EXPECT_EQ(ST::depth(c.term), c.depth) << s;
    EXPECT_EQ(ST::head(c.term), c.head) << s;
  }
}

TEST(ScopedTermWalk, PositionAccess) {
  t vx = x(0);
  t a = c("a");
  t fxa = f("f", {vx, a});
  t r = ST::record(K, iota(), {{"k", a}}, x(5));
  t atm = ST::at(K, iota(), fxa, a);
  // A row with want set expects that subterm; a row with nullopt expects the exception text in
  // error. Argument indices start at 0, so in f(x, a) index 1 is a and index 2 is already out of
  // range. An at node is entered by left or right and has no head position. Stepping into a
  // variable and stepping into a constant give different messages.
  struct Case {
    const char* name;
    t term;
    P::t pos;
    std::optional<t> want;
    std::string error;
  } cases[] = {
      {"stop", fxa, P::stop, fxa, ""},
      {"arg", fxa, P::arg(1, P::stop), a, ""},
      {"head", fxa, P::head(P::stop), c("f"), ""},
      {"type", fxa, P::type_(P::stop), iota(), ""},
      {"type of type", vx, P::type_(P::type_(P::stop)), ST::tType(), ""},
      {"binder body", all(b(0)), P::right(P::stop), b(0), ""},
      {"at sides", atm, P::left(P::arg(0, P::stop)), vx, ""},
      {"record field", r, P::record_field("k", P::stop), a, ""},
      {"record rest", r, P::record_rest(P::stop), x(5), ""},
      {"arg too high", fxa, P::arg(2, P::stop), std::nullopt, "Invalid_argument(\"position 2.ε not valid in term\")"},
      {"negative arg", fxa, P::arg(-1, P::stop), std::nullopt, "Invalid_argument(\"position -1.ε not valid in term\")"},
      {"head of at", atm, P::head(P::stop), std::nullopt, "Invalid_argument(\"position @.ε not valid in term\")"},
      {"deeper failure", fxa, P::arg(0, P::arg(0, P::stop)), std::nullopt, "Invalid_argument(\"wrong position in term\")"},
      {"untyped", ST::tType(), P::type_(P::stop), std::nullopt, "Invalid_argument(\"wrong position: term has no type\")"},
      {"no field", r, P::record_field("z", P::stop), std::nullopt,
       "Invalid_argument(\"wrong position: no such record field: z\")"},
      {"inside a constant", a, P::arg(0, P::right(P::stop)), std::nullopt,
       "Invalid_argument(\"position 0.→.ε not valid in term\")"},
  };
  for (const auto& c : cases) {
    if (c.want) {
      EXPECT_EQ(ST::Pos::at(c.term, c.pos), *c.want) << c.name;
    } else {
      // Reading and replacing must reject a bad position with the same text. The replacement a
      // never lands in a term here, since the position fails first.
      EXPECT_EQ(error_of([&] { ST::Pos::at(c.term, c.pos); }), c.error) << c.name;
      EXPECT_EQ(error_of([&] { ST::Pos::replace(c.term, c.pos, a); }), c.error) << c.name;
    }
  }
}

TEST(ScopedTermWalk, PositionReplace) {
  t vx = x(0);
  t a = c("a");
  t older = c("older");
  t newer = c("newer");
  t r = ST::record(K, iota(), {{"j", a}, {"k", a}}, x(5));
  // The replacements run while the table is being initialised, so an exception from one of them
  // ends the test before any row is compared. In the multiset row, element 0 is a, and the result
  // must equal a multiset built directly from older and newer. In the type row the variable keeps
  // index 0 and only its type changes.
  struct Case {
    const char* name;
    t got, want;
  } cases[] = {
      {"arg", ST::Pos::replace(f("f", {vx, a}), P::arg(0, P::stop), older), f("f", {older, a})},
      {"head", ST::Pos::replace(f("f", {vx}), P::head(P::stop), c("g")), f("g", {vx})},
      {"multiset resorts", ST::Pos::replace(ST::multiset(K, iota(), {a, older}), P::arg(0, P::stop), newer),
       ST::multiset(K, iota(), {older, newer})},
      {"type", ST::Pos::replace(vx, P::type_(P::stop), tcon("o")), ST::var(K, tcon("o"), 0)},
      {"record field", ST::Pos::replace(r, P::record_field("k", P::stop), older),
       ST::record(K, iota(), {{"j", a}, {"k", older}}, x(5))},
      {"record rest", ST::Pos::replace(r, P::record_rest(P::stop), x(6)),
       ST::record(K, iota(), {{"j", a}, {"k", a}}, x(6))},
      {"binder body", ST::Pos::replace(all(f("p", {b(0)})), P::right(P::arg(0, P::stop)), a), all(f("p", {a}))},
      {"at argument", ST::Pos::replace(ST::at(K, iota(), a, a), P::right(P::stop), vx), ST::at(K, iota(), a, vx)},
      {"stop", ST::Pos::replace(a, P::stop, vx), vx},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name << ": " << ST::to_string(c.got);
}

TEST(ScopedTermWalk, ReplaceAndClose) {
  t vx = x(0);
  t vy = x(1);
  t alpha = ST::var(ST::Kind::Type, ST::tType(), 0);
  t beta = ST::var(ST::Kind::Type, ST::tType(), 1);
  t ta = ST::app(K, alpha, c("f"), {c("a")});
  EXPECT_EQ(ST::replace(f("f", {vx, f("g", {vx})}), vx, vy), f("f", {vy, f("g", {vy})}));
  EXPECT_EQ(ST::replace(ta, alpha, beta), ta);  // types are left alone
  EXPECT_EQ(ST::replace(vx, vx, vy), vy);
  // The inserted b(0) ends up under the forall and refers to it, just like the b(0) that was
  // already there. A caller who needs the replacement to keep pointing outside the binder has to
  // shift it first.
  EXPECT_EQ(ST::replace(all(f("p", {vx, b(0)})), vx, b(0)), all(f("p", {b(0), b(0)})));  // nothing shifted
  // close_vars: the oldest variable outermost.
  t xo = x(20);
  t yn = x(21);
  // xo has the lower index and becomes b(1), the outer binder, while yn becomes b(0), the inner
  // one. yn occurs first in the body, so order of occurrence does not decide the nesting.
  EXPECT_EQ(ST::close_vars(K, iota(), forall_sym(), f("p", {yn, xo})), all(all(f("p", {b(0), b(1)}))));
  // A term without free variables comes back with no binder around it.
  EXPECT_EQ(ST::close_vars(K, iota(), forall_sym(), c("a")), c("a"));
}

TEST(ScopedTermWalk, AllPositions) {
  t vx = x(0);
  t a = c("a");
  t fxa = f("f", {vx, a});
  using Seen = std::vector<std::pair<t, std::string>>;
  // The accumulator is passed by value and returned, so each visit hands its extended list to the
  // next. Positions are stored as text to keep the expected tables readable.
  auto collect = [](t u, bool vars, P::t start) {
    return ST::all_positions(
        u, Seen{},
        [](Seen acc, t s, const P::t& p) {
          acc.emplace_back(s, P::to_string(p));
          return acc;
        },
        vars, start);
  };
  // With vars false, vx is skipped but a keeps its index 1, so the reported positions remain valid
  // in the term.
  EXPECT_EQ(collect(fxa, false, P::stop), (Seen{{fxa, "ε"}, {c("f"), "@.ε"}, {a, "1.ε"}}));
  // The start position becomes a prefix of each reported path, which lets a caller walk a subterm
  // and still obtain positions relative to the enclosing term.
  EXPECT_EQ(collect(fxa, true, P::arg(3, P::stop)),
            (Seen{{fxa, "3.ε"}, {c("f"), "3.@.ε"}, {vx, "3.0.ε"}, {a, "3.1.ε"}}));
  t r = ST::record(K, iota(), {{"j", a}, {"k", vx}}, x(5));
  t rs = ST::record_set(K, iota(), r, "j", a);
  // Record fields are addressed here by number, j as 0 and k as 1. In the record_set node, left
  // leads to the record and right to the new value. The record's rest x(5) is not among the
  // expected entries.
  EXPECT_EQ(collect(ST::at(K, iota(), all(b(0)), rs), true, P::stop),
            (Seen{{ST::at(K, iota(), all(b(0)), rs), "ε"},
                  {all(b(0)), "←.ε"},
                  {b(0), "←.→.ε"},
                  {rs, "→.ε"},
                  {r, "→.←.ε"},
                  {a, "→.←.0.ε"},
                  {vx, "→.←.1.ε"},
                  {a, "→.→.ε"}}));
  // vars and start are left to their defaults. The multiset and its two equal elements give 3
  // visits, so duplicates are not merged.
  std::int64_t count = ST::all_positions(ST::multiset(K, iota(), {a, a}), std::int64_t{0},
                                         [](std::int64_t n, t, const P::t&) { return n + 1; });
  EXPECT_EQ(count, 3);
}
