/*
 * Checks first-order terms on small hand-built examples: traversals, measures, variable and symbol
 * collection, positions, and normal forms modulo associativity and commutativity. Fixture
 * constructors build each term, the operation under test walks it, and the helper all turns a
 * returned sequence into a vector so that order and repeats are compared too. Creation order is
 * part of the input in the AC tests: terms are sorted by identity numbers given at creation, so
 * moving a line that builds a constant can change an expected normal form.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "terms/foterm_fixture.h"
#include "src/terms/Position.h"
#include "src/terms/ScopedTerm.h"

using namespace fo_fixture;
namespace ST = tavrin::ScopedTerm;
namespace P = tavrin::Position;

namespace {

template <class T>
std::vector<T> all(const tavrin::Seq<T>& s) {
  return tavrin::seq_to_vector(s);
}

// Wraps a vector as a sequence, for the overloads that take many terms at once.
tavrin::Seq<t> seq(std::vector<t> v) { return tavrin::seq_of_vector(std::move(v)); }

}  // namespace

TEST(FOTermWalk, IteratorsVisitInPrefixOrder) {
  t a = c("a");
  t b = c("b");
  t gb = f("g", {b});
  t u = f("f", {a, gb});
  t fh = u.head();
  // For u = f(a, g(b)) the head constant comes right after its application and before the
  // arguments: u, f, a, g(b), g, b.
  EXPECT_EQ(all(F::Seq::subterms(u)), (std::vector<t>{u, fh, a, gb, gb.head(), b}));
  // The depth variant leaves heads out and adds one per argument step, so b inside g inside f is
  // at depth 2.
  EXPECT_EQ(all(F::Seq::subterms_depth(u)),
            (std::vector<std::pair<t, std::int64_t>>{{u, 0}, {a, 1}, {gb, 1}, {b, 2}}));
  t fa = f("f", {a});
  EXPECT_EQ(all(F::Seq::subterms_depth(fa)), (std::vector<std::pair<t, std::int64_t>>{{fa, 0}, {a, 1}}));
  t v = f("f", {X(1), f("g", {X(1)})});
  // Repeats are kept: X1 occurs twice and is yielded twice. Collecting the same sequence with
  // add_set below leaves one entry.
  EXPECT_EQ(all(F::Seq::vars(v)), (std::vector<t>{X(1), X(1)}));
  EXPECT_TRUE(all(F::Seq::vars(u)).empty());
  EXPECT_EQ(all(F::Seq::symbols(f("f", {a, f("g", {a})}))), (std::vector<Sym::t>{sym("f"), sym("a"), sym("g"), sym("a")}));
  // Each symbol comes with the type of its constant, so f carries the arrow $i → $i and not the
  // result type of the application.
  EXPECT_EQ(all(F::Seq::typed_symbols(fa)), (std::vector<std::pair<Sym::t, T::t>>{{sym("f"), T::arrow(i(), i())}, {sym("a"), i()}}));
  EXPECT_EQ(F::Seq::add_set({}, F::Seq::vars(v)), (F::Set{X(1)}));

  // Type applications are entered through their function part only.
  t ni = F::tyapp(nil(), i());
  EXPECT_EQ(all(F::Seq::subterms(ni)), (std::vector<t>{ni, nil()}));
  EXPECT_EQ(all(F::Seq::symbols(ni)), (std::vector<Sym::t>{sym("nil")}));
  // Entering the function part of a type application does not count as a step down, so nil is at
  // depth 0 like ni itself.
  EXPECT_EQ(all(F::Seq::subterms_depth(ni)), (std::vector<std::pair<t, std::int64_t>>{{ni, 0}, {nil(), 0}}));
}

TEST(FOTermWalk, VariableIndexBoundsStartAtZero) {
  t x3 = X(3);
  t x7 = X(7);
  // The index -2 is needed to bring the minimum below its starting value of 0.
  t fresh = ST::_var(F::kind, i(), -2);
  struct Row {
    std::vector<t> elems;
    std::int64_t max, min;
  };
  // Both bounds start at 0, so {X3, X7} gives maximum 7 but minimum 0, not 3, and the index -2
  // alone gives maximum 0 and minimum -2. Only elements that are variables themselves count: f(X7)
  // leaves both at 0.
  for (const Row& r : {Row{{}, 0, 0}, Row{{c("a")}, 0, 0}, Row{{x3, x7}, 7, 0}, Row{{fresh}, 0, -2},
                       Row{{f("f", {x7})}, 0, 0}}) {
    EXPECT_EQ(F::Seq::max_var(seq(r.elems)), r.max);
    EXPECT_EQ(F::Seq::min_var(seq(r.elems)), r.min);
  }
  EXPECT_EQ(F::max_var(F::Set{x3, x7}), 7);
  EXPECT_EQ(F::min_var(F::Set{x3, x7}), 0);
  // Unlike the bounds above, this overload looks inside the terms, and it merges the two
  // occurrences of X7.
  EXPECT_EQ(F::vars(seq({f("f", {x7}), f("g", {x3, x7})})), (F::Set{x3, x7}));
}

TEST(FOTermWalk, Measures) {
  t a = c("a");
  t u = f("f", {a, f("g", {c("b")})});
  struct Row {
    t term;
    std::int64_t size, depth, weight;
  };
  // Size counts applied heads and leaves, so f(a, g(b)) has 4, while depth counts argument steps,
  // here 2. A type argument adds to neither: nil($i) measures like a plain constant.
  for (const Row& r : {Row{a, 1, 0, 1}, Row{X(0), 1, 0, 1}, Row{f("f", {a}), 2, 1, 2}, Row{u, 4, 2, 4},
                       Row{F::tyapp(nil(), i()), 1, 0, 1}}) {
    EXPECT_EQ(F::size(r.term), r.size);
    EXPECT_EQ(F::depth(r.term), r.depth);
    EXPECT_EQ(F::weight(r.term), r.weight);
  }
  EXPECT_EQ(F::weight(f("f", {X(0)})), 2);
  // The second argument is the weight of a variable: 1 for f plus 3 for X0 gives 4.
  EXPECT_EQ(F::weight(f("f", {X(0)}), 3), 4);
  auto five = [](Sym::t) -> std::int64_t { return 5; };
  EXPECT_EQ(F::weight(a, 1, five), 5);
  // The function weighs the constant a but not the applied head: 1 for f plus 5 for a gives 6,
  // where weighing both would give 10.
  EXPECT_EQ(F::weight(f("f", {a}), 1, five), 6);
}

TEST(FOTermWalk, VariableCollections) {
  t v = f("f", {X(1), f("g", {X(0), X(1)})});
  // A variable is listed at its first occurrence only, so f(X1, g(X0, X1)) gives X1 before X0
  // although 0 is the smaller index.
  EXPECT_EQ(F::vars_prefix_order(v), (std::vector<t>{X(1), X(0)}));
  EXPECT_TRUE(F::var_occurs(X(0), v));
  EXPECT_FALSE(F::var_occurs(X(0), f("f", {X(1)})));
  // Index and type together identify a variable: X1 of type $int does not occur where X1 of type
  // $i does.
  EXPECT_FALSE(F::var_occurs(X(1, int_()), v));
  F::Tbl<std::monostate> tbl;
  F::add_vars(tbl, v);
  EXPECT_EQ(tbl.size(), 2u);
  EXPECT_TRUE(tbl.count(X(0)) && tbl.count(X(1)));
  EXPECT_TRUE(F::is_ground(f("f", {c("a")})));
  EXPECT_FALSE(F::is_ground(v));
}

TEST(FOTermWalk, TypeVariablesAndMonomorphism) {
  T::t a0 = T::var(0);
  t y = X(0, a0);
  // cons takes its type argument first, then the element y and the tail nil(a0), so a0 appears
  // both in type arguments and in the type of y.
  t l = F::app_full(cons(), std::vector<T::t>{a0}, std::vector<t>{y, F::tyapp(nil(), a0)});
  EXPECT_FALSE(F::monomorphic(l));
  EXPECT_EQ(F::ty_vars(l), (T::Set{a0}));
  EXPECT_FALSE(all(F::Seq::ty_vars(l)).empty());
  // A term variable such as X2 leaves a term monomorphic; only type variables count.
  EXPECT_TRUE(F::monomorphic(f("f", {c("a"), X(2)})));
  EXPECT_TRUE(F::ty_vars(f("f", {c("a")})).empty());
}

TEST(FOTermWalk, HeadSymbols) {
  t a = c("a");
  EXPECT_EQ(F::head_exn(a), sym("a"));
  EXPECT_EQ(F::head_exn(f("f", {a})), sym("f"));
  t l = F::app_full(cons(), std::vector<T::t>{i()}, std::vector<t>{a, F::tyapp(nil(), i())});
  EXPECT_EQ(F::head_exn(l), sym("cons"));
  EXPECT_EQ(F::head(l), sym("cons"));
  // A free variable, a bound variable and an application headed by a variable have no head symbol.
  // head_exn throws for them, while head returns an empty optional.
  for (t u : {X(0), F::bvar(i(), 0), F::app(X(0, T::arrow(i(), i())), {a})}) {
    EXPECT_EQ(thrown([&] { F::head_exn(u); }), "Invalid_argument(\"TavrinFOTerm.head\")");
    EXPECT_EQ(F::head(u), std::nullopt);
  }
}

TEST(FOTermPos, CompactPositionsNumberArgumentsInPrefixOrder) {
  t a = c("a");
  t b = c("b");
  t gb = f("g", {b});
  t u = f("f", {a, gb});
  // The result is the highest valid number, not the count: u is 0, a is 1, g(b) is 2 and b is 3.
  EXPECT_EQ(F::Pos::max_cpos(u), 3);
  std::vector<t> expect = {u, a, gb, b};
  for (std::int64_t n = 0; n <= 3; ++n) EXPECT_EQ(F::Pos::at_cpos(u, n), expect[static_cast<size_t>(n)]);
  EXPECT_EQ(F::Pos::max_cpos(a), 0);
  EXPECT_EQ(F::Pos::at_cpos(a, 0), a);
  // The cases lie just past the end, far past it and below zero; a constant has only position 0,
  // so 1 is already out of range.
  for (std::pair<t, std::int64_t> bad : {std::pair{a, 1}, std::pair{u, 4}, std::pair{u, 17}, std::pair{u, -1}})
    EXPECT_EQ(thrown([&] { F::Pos::at_cpos(bad.first, bad.second); }), "Failure(\"bad compact position\")");
}

TEST(FOTermPos, AtReplaceAndReplaceAll) {
  t a = c("a");
  t b = c("b");
  t u = f("f", {a, f("g", {a})});
  // Steps read from the outside in: argument 1 of f is g(a), and argument 0 of that is the inner
  // a.
  P::t p10 = P::arg(1, P::arg(0, P::stop));
  EXPECT_EQ(F::Pos::at(u, p10), a);
  EXPECT_EQ(F::Pos::replace(u, p10, b), f("f", {a, f("g", {b})}));
  // Replacing by term changes every occurrence of a, where replacing by position above left the
  // first one alone.
  EXPECT_EQ(F::replace(u, a, b), f("f", {b, f("g", {b})}));
  // A position into a type leaves the first-order kind.
  EXPECT_EQ(thrown([&] { F::Pos::at(u, P::type_(P::stop)); }), "Invalid_argument(\"Term.of_term_exn\")");
  EXPECT_EQ(thrown([&] { F::Pos::at(u, P::arg(2, P::stop)); }), "Invalid_argument(\"position 2.ε not valid in term\")");
}

TEST(FOTermPos, AllPositionsInPrefixOrder) {
  using Hit = std::pair<t, std::string>;
  // The visitor receives the accumulator by value and has to return it, since the returned vector
  // is what the next hit extends.
  auto collect = [](std::vector<Hit> acc, t s, const P::t& p) {
    acc.emplace_back(s, P::to_string(p));
    return acc;
  };
  t a = c("a");
  t u = f("f", {X(0), a});
  // Variables are skipped unless the flag is set, but they still take up an argument index, so a
  // is reported at 1 and not at 0.
  EXPECT_EQ(F::all_positions(u, std::vector<Hit>{}, collect), (std::vector<Hit>{{u, "ε"}, {a, "1.ε"}}));
  EXPECT_EQ(F::all_positions(u, std::vector<Hit>{}, collect, true),
            (std::vector<Hit>{{u, "ε"}, {X(0), "0.ε"}, {a, "1.ε"}}));
  P::t p = P::left(P::stop);
  // The given position is a prefix of every reported one: a is found at left and then argument 1.
  EXPECT_EQ(F::all_positions(u, std::vector<Hit>{}, collect, false, p), (std::vector<Hit>{{u, "←.ε"}, {a, "←.1.ε"}}));
  // Type applications are reported and not entered.
  t ni = F::tyapp(nil(), i());
  EXPECT_EQ(F::all_positions(ni, std::vector<Hit>{}, collect), (std::vector<Hit>{{ni, "ε"}}));
}

TEST(FOTermPos, SymbolsIgnoreTypes) {
  t ni = F::tyapp(nil(), i());
  t u = f("f", {c("a"), ni});
  EXPECT_EQ(F::symbols(u), (Sym::Set{sym("f"), sym("a"), sym("nil")}));
  // The set passed in is extended rather than replaced, so its a stays beside the b that was
  // found.
  EXPECT_EQ(F::symbols(c("b"), Sym::Set{sym("a")}), (Sym::Set{sym("a"), sym("b")}));
  EXPECT_TRUE(F::contains_symbol(sym("nil"), u));
  // "list" occurs only in the type of nil($i).
  EXPECT_FALSE(F::contains_symbol(sym("list"), u));
}

namespace {

// Tells F::AC which symbols to reorder: plus is associative and commutative, comm is commutative
// only. is_comm also answers true for AC symbols.
struct PlusAC {
  static bool is_ac(Sym::t s) { return s == Sym::of_string("plus"); }
  static bool is_comm(Sym::t s) { return s == Sym::of_string("comm") || is_ac(s); }
};
using AC = F::AC<PlusAC>;

t plus(t x, t y) { return f("plus", {x, y}); }
t comm(t x, t y) { return f("comm", {x, y}); }

}  // namespace

TEST(FOTermAC, FlattenReversesTheLeaves) {
  t a = c("a");
  t b = c("b");
  t cc = c("c");
  t d = c("d");
  t bc = plus(b, cc);
  std::vector<t> l = {a, bc, d};
  // The nested plus(b, cc) is opened into its leaves, giving a, b, cc, d, which come out last
  // first.
  EXPECT_EQ(AC::flatten(sym("plus"), l), (std::vector<t>{d, cc, b, a}));
  // Type arguments are not leaves and are dropped.
  std::vector<t> with_type = {a, i()};
  EXPECT_EQ(AC::flatten(sym("plus"), with_type), (std::vector<t>{a}));
}

TEST(FOTermAC, EqualModuloACGivesOneObject) {
  t a = c("a");
  t b = c("b");
  t cc = c("c");
  // Commutative: the older argument first.
  EXPECT_EQ(AC::normal_form(comm(b, a)), comm(a, b));
  EXPECT_EQ(AC::normal_form(comm(a, b)), comm(a, b));
  // AC: fold hd(xn, ... hd(x2, x1)) over the leaves sorted by identity number.
  t abc = plus(a, plus(b, cc));
  // The leaves sort as a, b, cc by creation; the fold first makes plus(b, a) and then puts cc in
  // front.
  EXPECT_EQ(AC::normal_form(abc), plus(cc, plus(b, a)));
  t cab = plus(plus(cc, a), b);
  EXPECT_EQ(AC::normal_form(abc), AC::normal_form(cab));
  EXPECT_TRUE(AC::eq(abc, cab));
  EXPECT_FALSE(AC::eq(abc, plus(a, plus(b, b))));
  // A single leaf stands alone.
  t plus1 = F::app(c("plus", T::arrow(i(), i())), {a});
  EXPECT_EQ(AC::normal_form(plus1), a);
  // Nested under another symbol, AC arguments normalise even when already ordered.
  EXPECT_TRUE(AC::eq(comm(plus(b, a), cc), comm(plus(a, b), cc)));
  EXPECT_TRUE(AC::eq(f("h", {plus(b, a), cc}), f("h", {plus(a, b), cc})));
  // Variables, constants and type applications are unchanged.
  for (t u : {X(0), a, F::tyapp(nil(), i())}) EXPECT_EQ(AC::normal_form(u), u);
  // A variable head cannot be decided.
  t xa = F::app(X(0, T::arrow(i(), i())), {a});
  EXPECT_EQ(thrown([&] { AC::normal_form(xa); }), "Invalid_argument(\"TavrinFOTerm.head\")");
  // Only AC symbols are collected, so comm is missing although it heads the first term.
  EXPECT_EQ(AC::symbols(seq({comm(plus(b, a), cc), a})), (Sym::Set{sym("plus")}));
}

TEST(FOTermAC, LeavesNormaliseInFlattenedOrder) {
  // Flattening reverses the leaves, so comm(c, d) is made before comm(a, b) and
  // comes first in the identity order that the fold follows.
  t a = c("oa");
  t b = c("ob");
  t cc = c("oc");
  t d = c("od");
  t u = plus(comm(b, a), comm(d, cc));
  std::int64_t before = ST::hashcons_stats().entries;
  t nf = AC::normal_form(u);
  t cd = comm(cc, d);
  t ab = comm(a, b);
  EXPECT_GE(cd.id(), before);
  EXPECT_LT(cd.id(), ab.id());
  // comm(cc, d) is older and so is x1 in the fold, which places the second leaf, comm(a, b), in
  // front of it.
  EXPECT_EQ(nf, plus(ab, cd));
}
