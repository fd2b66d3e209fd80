/*
 * Builds small term trees and checks how they print, compare, get walked and get rebuilt, against
 * exact expected values. Plain equality on trees asks whether two handles are the same node, while
 * PT::eq and PT::cmp look at structure, and the location tests rely on that difference. The last
 * test frees a very deep tree on a small stack.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/Symbol.h"
#include "support/small_stack.h"

namespace PT = tavrin::PrologTerm;
namespace PL = tavrin::ParseLocation;
namespace S = tavrin::Symbol;

namespace {

PT::t c(const char* name) { return PT::const_(S::of_string(name)); }
PT::t v(const char* name) { return PT::var(name); }
PT::t f(const char* name, std::vector<PT::t> args) { return PT::app(c(name), std::move(args)); }
PL::t loc(long line) { return PL::mk("a.p", line, 0, line, 1); }

std::vector<std::string> names(const tavrin::Seq<PT::t>& s) {
  std::vector<std::string> out;
  s([&](const PT::t& x) { out.push_back(PT::to_string(x)); });
  return out;
}

using Strings = std::vector<std::string>;

}  // namespace

// T::eq stores an extra leading slot that the generic text shows as `_`. A bare syntactic node
// with two arguments lacks it, and TPTP then prints the prefix form =(a, b) instead of a = b. TPTP
// also drops the annotation $i but keeps $int, and the rational 2/4 is reduced to 1/2 in both
// texts.
TEST(PrologTerm, PrintersExactTexts) {
  namespace T = PT::TPTP;
  PT::t a = c("a"), b = c("b"), cc = c("c");
  struct Case {
    PT::t tree;
    std::string tptp, generic;
  } cases[] = {
      {T::and_({T::or_({a, b}), cc}), "(a | b) & c", "∧(∨(a, b), c)"},
      {T::forall({v("X")}, T::and_({a, b})), "![X]:(a & b)", "∀[X]:∧(a, b)"},
      {T::not_(T::eq(a, b)), "~(a = b)", "¬(=(_, a, b))"},
      {T::eq(a, b), "a = b", "=(_, a, b)"},
      {T::mk_fun_ty({a}, b), "a > b", "a -> b"},
      {T::mk_fun_ty({a, b}, cc), "(a * b) > c", "(a * b) -> c"},
      {T::mk_fun_ty({T::mk_fun_ty({a}, b)}, cc), "(a > b) > c", "a -> b -> c"},
      {PT::app(c("f"), {a, b}), "f(a,b)", "f(a,b)"},
      {PT::var("X", std::nullopt, c("$i")), "X", "X:$i"},
      {PT::var("X", std::nullopt, c("$int")), "X:$int", "X:$int"},
      {T::forall_ty({PT::var("X", std::nullopt, T::tType())}, a), "!>[X]:a", "Λ[X:TType]:a"},
      {T::exists({PT::var("X", std::nullopt, c("$int")), v("Y")}, a), "?[X:$int,Y]:a", "∃[X:$int,Y]:a"},
      {T::and_({}), "", "∧()"},
      {T::and_({a}), "a", "∧(a)"},
      {PT::syntactic(S::Base::eq, {a, b}), "=(a, b)", "=(a, b)"},
      {T::imply(T::xor_(a, b), T::equiv(a, T::neq(a, b))), "(a <~> b) => (a <=> (a != b))",
       "→(<~>(a, b), <=>(a, ≠(_, a, b)))"},
      {PT::list_({a, PT::of_int(-3), PT::rat(tavrin::Q(tavrin::Z(2), tavrin::Z(4)))}), "[a,-3,1/2]", "[a,-3,1/2]"},
      {T::not_(T::not_(a)), "~~a", "¬(¬(a))"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(T::to_string(k.tree), k.tptp);
    EXPECT_EQ(PT::to_string(k.tree), k.generic);
  }
}

TEST(PrologTerm, RecordsPrintGenericallyOnly) {
  PT::t r = PT::record({{"m", c("b")}, {"l", c("a")}});
  EXPECT_EQ(PT::to_string(r), "{l:a, m:b}");
  EXPECT_EQ(PT::to_string(PT::record({{"l", c("a")}}, v("X"))), "{l:a | X}");
  // The buffer already holds text, so the check after the catch can show that the failed print
  // appended nothing.
  tavrin::Buffer b = "f(";
  try {
    PT::TPTP::pp(b, r);
    FAIL();
  } catch (const tavrin::Failure& e) {
    EXPECT_EQ(e.text(), "cannot print records in TPTP");
  }
  EXPECT_EQ(b, "f(");
}

TEST(PrologTerm, BuildersKeepOrDropLocations) {
  PT::t head = PT::const_(S::of_string("f"), loc(1));
  // With no arguments there is no node to build: the head itself comes back and loc(2) is lost. An
  // empty variable list does the same in bind.
  PT::t same = PT::app(head, {}, loc(2));
  EXPECT_EQ(same, head);
  EXPECT_EQ(PT::bind(S::Base::forall, {}, head, loc(3)), head);
  // A typed variable is two nodes, a Column that takes the location and a bare variable inside
  // without one, so is_var is false for the outer node.
  PT::t typed = PT::var("X", loc(4), c("$i"));
  const auto& col = std::get<PT::Column>(PT::view(typed));
  EXPECT_TRUE(typed->loc.has_value());
  EXPECT_FALSE(col.x->loc.has_value());
  EXPECT_FALSE(PT::is_var(typed));
  EXPECT_TRUE(PT::is_var(col.x));
  PT::t moved = PT::at_loc(loc(5), head);
  EXPECT_EQ(moved->loc->start_line, 5);
  EXPECT_TRUE(PT::eq(moved, head));
  EXPECT_EQ(PT::hash(moved), PT::hash(head));
}

TEST(PrologTerm, RecordSortIsStableAndKeepsDuplicates) {
  // The two b fields keep their input order, x then z, and neither is merged or rejected.
  PT::t r = PT::record({{"b", c("x")}, {"a", c("y")}, {"b", c("z")}});
  EXPECT_EQ(PT::to_string(r), "{a:y, b:x, b:z}");
}

// Integers compare by value, so 2 comes before 10, which text order would reverse. A list comes
// before a longer one that it begins, and a record without a rest before the same record with one.
// For binders, Y over a against X over b gives -1 because a < b, although Y > X.
TEST(PrologTerm, Compare) {
  PT::t a = c("a"), b = c("b");
  struct Case {
    PT::t x, y;
    int want;  // sign, or the exact value when across cases
  } cases[] = {
      {v("X"), PT::of_int(1), -1},
      {PT::column(v("X"), a), v("X"), 9},
      {PT::list_({a}), PT::list_({a, b}), -1},
      {PT::list_({a, b}), PT::list_({a}), 1},
      {PT::list_({a}), PT::list_({b}), -1},
      {PT::record({{"l", a}}), PT::record({{"l", b}}), -1},
      {PT::record({{"l", a}}), PT::record({{"l", a}}, v("R")), -1},
      {PT::record({{"l", a}}, v("R")), PT::record({{"l", a}}, v("R")), 0},
      {PT::of_int(2), PT::of_int(10), -1},
      {v("X"), v("Y"), -1},
      {f("f", {a}), f("f", {a}), 0},
      {PT::TPTP::forall({v("X")}, a), PT::TPTP::forall({v("Y")}, a), -1},
      {PT::TPTP::forall({v("Y")}, a), PT::TPTP::forall({v("X")}, b), -1},  // bodies before variables
  };
  for (const auto& k : cases) {
    int got = PT::cmp(k.x, k.y);
    if (k.want == 0 || k.want == 1 || k.want == -1)
      EXPECT_EQ((got > 0) - (got < 0), k.want) << PT::to_string(k.x) << " vs " << PT::to_string(k.y);
    else
      EXPECT_EQ(got, k.want);
    EXPECT_EQ(PT::eq(k.x, k.y), k.want == 0);
  }
}

TEST(PrologTerm, SubtermWalks) {
  // p(X : list(A))
  PT::t ty = f("list", {v("A")});
  PT::t t = f("p", {PT::var("X", std::nullopt, ty)});
  // Parent first, then head, then arguments; in a column the value precedes its type. The type
  // list(A) is reported whole but not entered, so neither list nor A follows.
  EXPECT_EQ(names(PT::Seq::subterms(t)), (Strings{"p(X:list(A))", "p", "X:list(A)", "X", "list(A)"}));
  // The walk descends into an annotated tree: (f(X) : $i).
  PT::t ann = PT::column(f("f", {v("X")}), c("$i"));
  EXPECT_EQ(names(PT::Seq::vars(ann)), (Strings{"X"}));
  EXPECT_FALSE(PT::ground(ann));
  EXPECT_EQ(names(PT::Seq::free_vars(ann)), (Strings{"X"}));
  EXPECT_EQ(PT::to_string(PT::close_all(S::Base::forall, ann)), "∀[X]:f(X):$i");
}

TEST(PrologTerm, BoundAndFreeVariables) {
  namespace T = PT::TPTP;
  PT::t body = f("p", {v("X"), v("Y")});
  PT::t q = T::forall({v("X")}, body);
  EXPECT_EQ(names(PT::Seq::free_vars(q)), (Strings{"Y"}));
  EXPECT_EQ(names(PT::Seq::vars(q)), (Strings{"X", "X", "Y"}));
  PT::t qt = T::forall({PT::var("X", std::nullopt, c("$i"))}, body);
  EXPECT_EQ(names(PT::Seq::free_vars(qt)), (Strings{"Y"}));
  // Ground means without variables at all, not closed: binding both X and Y isn't enough.
  EXPECT_FALSE(PT::ground(T::forall({v("X"), v("Y")}, body)));
  EXPECT_TRUE(PT::ground(f("p", {c("a")})));

  PT::t yxy = f("g", {v("Y"), v("X"), v("Y")});
  EXPECT_EQ(PT::to_string(PT::close_all(S::Base::forall, yxy)), "∀[X,Y]:g(Y,X,Y)");
  PT::t closed = PT::close_all(S::Base::forall, yxy);
  // Nothing is free any more, so the same node comes back and no exists is added.
  EXPECT_EQ(PT::close_all(S::Base::exists, closed), closed);
}

TEST(PrologTerm, SymbolsAndSubterm) {
  namespace T = PT::TPTP;
  PT::t conj = T::and_({c("a"), c("b")});
  std::vector<std::string> syms;
  // The quantifier's symbol is reported, but the connective ∧ and the variable X are not.
  PT::Seq::symbols(T::exists({v("X")}, conj))([&](const S::t& s) { syms.push_back(S::to_string(s)); });
  EXPECT_EQ(syms, (Strings{"∃", "a", "b"}));
  EXPECT_FALSE(PT::subterm(conj, conj, true));
  EXPECT_TRUE(PT::subterm(conj, conj));
  EXPECT_TRUE(PT::subterm(conj, c("b"), true));
  EXPECT_FALSE(PT::subterm(conj, c("z")));
}

TEST(PrologTerm, IdentityVisitorRebuildsAndDropsNumberLocations) {
  namespace T = PT::TPTP;
  PT::t num = PT::at_loc(loc(2), PT::of_int(7));
  PT::t t = T::forall({v("X")}, T::and_({f("p", {num, v("X")}), PT::column(v("X"), c("$int"))}), loc(1));
  PT::id_visitor id;
  PT::t back = id.visit(t);
  // PT::eq ignores locations, so it holds although the rebuilt 7 has lost its own; that loss needs
  // the separate check below.
  EXPECT_TRUE(PT::eq(back, t));
  EXPECT_TRUE(back->loc.has_value());
  const auto& args = std::get<PT::App>(PT::view(std::get<PT::Syntactic>(PT::view(std::get<PT::Bind>(PT::view(back)).body)).args[0])).args;
  EXPECT_FALSE(args[0]->loc.has_value());
}

TEST(PrologTerm, VisitOrder) {
  // Each override notes a leaf and then calls the base, which supplies the rebuilt node the visit
  // needs.
  struct Trace : PT::id_visitor {
    std::vector<std::string> seen;
    PT::t var(const PT::Loc& l, const std::string& n) override {
      seen.push_back(n);
      return PT::id_visitor::var(l, n);
    }
    PT::t const_(const PT::Loc& l, S::t s) override {
      seen.push_back(S::to_string(s));
      return PT::id_visitor::const_(l, s);
    }
  } tr;
  // f(X, Y), ![Z]: g, {l: a | R}, (W : ty)
  tr.visit(PT::list_({f("f", {v("X"), v("Y")}), PT::TPTP::forall({v("Z")}, c("g")),
                      PT::record({{"l", c("a")}}, v("R")), PT::column(v("W"), c("ty"))}));
  // An application visits its arguments before the head, a binder its body before the variable, a
  // record its rest before the fields, and a column its type before the value.
  EXPECT_EQ(tr.seen, (Strings{"X", "Y", "f", "g", "Z", "R", "a", "ty", "W"}));
}

namespace {


// A tree a million levels deep, every kind of inner node in turn, is freed on a
// stack of 256 KB; a subtree still held elsewhere stays whole.
TEST(PrologTerm, DeepTreesAreFreedWithoutAFramePerLevel) {
  struct Run {
    PT::t kept;
    std::string kept_text;
  } run;
  suite_test::on_small_stack(
      [&] {
        auto& r = run;
        r.kept = f("g", {c("a"), v("X")});
        PT::t x = r.kept;
        for (int i = 0; i < 1000000; ++i) {
          switch (i % 6) {
            case 0: x = f("f", {x, c("b")}); break;
            case 1: x = PT::TPTP::not_(x); break;
            case 2: x = PT::TPTP::forall({v("Y")}, x); break;
            case 3: x = PT::list_({c("b"), x}); break;
            case 4: x = PT::record({{"l", x}}, v("R")); break;
            default: x = PT::column(x, c("ty")); break;
          }
        }
        // Drops the last outside handle to the outer levels. 256 KB for 1000000 levels is about a
        // quarter of a byte per level, so recursive destructors would overflow the stack.
        x = nullptr;
        r.kept_text = PT::to_string(r.kept);
      });
  EXPECT_EQ(run.kept_text, "g(a,X)");
  // One owner left means the chain was freed right down to its innermost link, which held the
  // second reference.
  EXPECT_EQ(run.kept.use_count(), 1);
}

}  // namespace
