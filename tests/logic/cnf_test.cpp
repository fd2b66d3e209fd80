/*
 * Checks the conversion of formulas to clauses, from single stages such as miniscoping and clause
 * counting up to the whole of cnf_of. Most tests compare exact text, so they also fix the order of
 * clauses and literals and the numbering of new symbols. That numbering lives in the Skolem
 * context, which carries definitions from one call to the next; a fresh context is made wherever
 * names must start at 0. The last test leaves text aside and compares truth values over random
 * propositional formulas.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "formula_fixture.h"
#include "src/logic/Cnf.h"
#include "src/terms/Signature.h"
#include "src/logic/Skolem.h"
#include "src/terms/Symbol.h"
#include "support/thrown.h"

namespace {

using namespace formula_fixture;
namespace Cnf = tavrin::Cnf;
namespace Sk = tavrin::Skolem;
namespace Sig = tavrin::Signature;
using test_support::thrown;
using CC = Cnf::ClauseCount;

// "[[l1; l2]; [l3]]" with the literals in TPTP form.
std::string show(const std::vector<Cnf::clause>& l) {
  std::string s = "[";
  for (std::size_t k = 0; k < l.size(); ++k) {
    s += k ? "; [" : "[";
    for (std::size_t j = 0; j < l[k].size(); ++j) s += (j ? "; " : "") + F::TPTP::to_string(l[k][j]);
    s += "]";
  }
  return s + "]";
}

form p() { return prop("p"); }
form q() { return prop("q"); }
form r() { return prop("r"); }
form a(int k) { return prop("a" + std::to_string(k)); }
form b(int k) { return prop("b" + std::to_string(k)); }
// Built to make renaming pay: distribution gives 2*2*2 = 8 clauses of three literals, while naming
// each pair gives 1 + 3*2 = 7.
form three_pairs() {
  const form x = B::and_({a(1), b(1)});
  const form y = B::and_({a(2), b(2)});
  const form z = B::and_({a(3), b(3)});
  return B::or_({x, y, z});
}

TEST(Cnf, ResultOrder) {
  struct Case {
    const char* what;
    std::function<std::vector<form>()> input;
    std::vector<Cnf::option> opts;
    std::string expected;
  };
  // Clauses are collected back to front: (p | q) & r comes out as r first, then q; p. An input
  // that is already a clause keeps its literals in place. In the renaming case the proxies occur
  // only positively, so one direction, proxy implies pair, is enough. True yields one clause
  // holding $true, false one holding $false, and no input yields no clause.
  const std::vector<Case> cases = {
      {"a clause keeps its order", [] { return std::vector<form>{B::or_({p(), q()})}; }, {}, "[[p; q]]"},
      {"distribution reverses", [] { return std::vector<form>{B::and_({B::or_({p(), q()}), r()})}; }, {},
       "[[r]; [q; p]]"},
      {"the last formula first", [] { return std::vector<form>{p(), q()}; }, {}, "[[q]; [p]]"},
      {"negated equation", [] { return std::vector<form>{B::not_(B::eq(cst("s"), cst("t")))}; }, {}, "[[s != t]]"},
      {"true", [] { return std::vector<form>{B::eq(cst("s"), cst("s"))}; }, {}, "[[$true]]"},
      {"false", [] { return std::vector<form>{B::neq(cst("s"), cst("s"))}; }, {}, "[[$false]]"},
      {"nothing", [] { return std::vector<form>{}; }, {}, "[]"},
      {"three literals", [] { return std::vector<form>{B::imply(p(), B::or_({q(), r()}))}; }, {},
       "[[r; q; ~ p]]"},
      {"no renaming", [] { return std::vector<form>{three_pairs()}; }, {Cnf::NoRenaming{}},
       "[[a3; b2; b1]; [a3; b2; a1]; [a3; a2; b1]; [a3; a2; a1]; [b3; b2; b1]; [b3; b2; a1]; [b3; a2; b1]; "
       "[b3; a2; a1]]"},
      {"renaming", [] { return std::vector<form>{three_pairs()}; }, {},
       "[[tavrin_prop__0; tavrin_prop__1; tavrin_prop__2]; [a3; ~ tavrin_prop__2]; [b3; ~ tavrin_prop__2]; "
       "[a2; ~ tavrin_prop__1]; [b2; ~ tavrin_prop__1]; [a1; ~ tavrin_prop__0]; [b1; ~ tavrin_prop__0]]"},
      {"a disjunction over a conjunction keeps its shape", [] { return std::vector<form>{B::or_({p(), B::and_({q(), r()})})}; },
       {}, "[[q; p]; [r; p]]"},
  };
  for (const Case& k : cases) {
    // A context per case keeps the proxy numbers independent of the cases before it.
    Sk::ctx c = Sk::create(Sig::empty());
    EXPECT_EQ(show(Cnf::cnf_of_list(k.input(), k.opts, &c)), k.expected) << k.what;
  }
}

TEST(Cnf, VariablesAndSkolemTerms) {
  const term x = var(100);
  const term y = var(101);
  struct Case {
    form input;
    std::string expected;
  };
  // An existential under a universal becomes a function of the outer variable: y turns into
  // sk0(X2). The variables are renamed, so the input numbers 100 and 101 don't reappear.
  const std::vector<Case> cases = {
      {B::forall({x}, pred("p", {x})), "[[p(X2)]]"},
      {B::forall({x, y}, pred("p2", {x, y})), "[[p2(X2, X4)]]"},
      {B::forall({x}, B::exists({y}, pred("p2", {x, y}))), "[[p2(X2, sk0(X2))]]"},
      {B::forall({x}, B::and_({pred("p", {x}), q()})), "[[q]; [p(X3)]]"},
  };
  for (const Case& k : cases) {
    Sk::ctx c = Sk::create(Sig::empty(), std::nullopt, "sk");
    EXPECT_EQ(show(Cnf::cnf_of(k.input, {}, &c)), k.expected) << F::to_string(k.input);
  }
  // Repeats the third case with its own context, because the signature has to be read after the
  // call. One universal variable in scope gives sk0 one argument, hence its type.
  Sk::ctx c = Sk::create(Sig::empty(), std::nullopt, "sk");
  Cnf::cnf_of(B::forall({x}, B::exists({y}, pred("p2", {x, y}))), {}, &c);
  EXPECT_EQ(Ty::to_string(*Sig::find(Sk::to_signature(c), tavrin::Symbol::of_string("sk0"))), "$i → $i");
}

TEST(Cnf, MiniscopingMovesWhatTheVariableIsNotIn) {
  const term x = var(100);
  const form px = pred("p", {x});
  const form qx = pred("q", {x});
  // q doesn't contain x, so it moves out of the quantifier and only p(x) stays inside.
  EXPECT_EQ(F::TPTP::to_string(Cnf::miniscope(B::forall({x}, B::and_({px, q()})))), "![Y0]: p(Y0) & q");
  // The flag allows an existential to be split over a disjunction. Without it, in the next check,
  // the quantifier keeps the whole disjunction, as the parentheses show.
  EXPECT_EQ(F::TPTP::to_string(Cnf::miniscope(B::exists({x}, B::or_({px, qx})), true)),
            "?[Y0]: p(Y0) | ?[Y0]: q(Y0)");
  EXPECT_EQ(F::TPTP::to_string(Cnf::miniscope(B::exists({x}, B::or_({px, qx})))), "?[Y0]: (p(Y0) | q(Y0))");
  EXPECT_EQ(F::TPTP::to_string(Cnf::miniscope(B::forall({x}, B::or_({px, q()})))), "![Y0]: p(Y0) | q");
  // One existential gives one Skolem constant; distributed, each disjunct its own.
  Sk::ctx one = Sk::create(Sig::empty(), std::nullopt, "sk");
  EXPECT_EQ(show(Cnf::cnf_of(B::exists({x}, B::or_({px, qx})), {}, &one)), "[[q(sk0); p(sk0)]]");
  Sk::ctx two = Sk::create(Sig::empty(), std::nullopt, "sk");
  EXPECT_EQ(show(Cnf::cnf_of(B::exists({x}, B::or_({px, qx})), {Cnf::ExistsOverOr{}}, &two)),
            "[[q(sk1); p(sk0)]]");
  // Distributed bodies that are variants share the Skolem symbol.
  Sk::ctx shared = Sk::create(Sig::empty(), std::nullopt, "sk");
  // The two disjuncts differ only in their free variable. Once split, both use sk0, each applied
  // to its own variable, so the counter moves by one only.
  const form pxz = B::or_({pred("p2", {var(1), x}), pred("p2", {var(3), x})});
  EXPECT_EQ(show(Cnf::cnf_of(B::exists({x}, pxz), {Cnf::ExistsOverOr{}}, &shared)),
            "[[p2(X3, sk0(X3)); p2(X1, sk0(X1))]]");
  EXPECT_EQ(shared.counter, 1);
}

TEST(Cnf, CallerFunctionsRunInOptionOrder) {
  std::vector<std::string> log;
  // Builds a function that notes its name and returns the formula untouched, so the log is its
  // only effect.
  auto tag = [&log](std::string name) {
    return [&log, name](form f) {
      log.push_back(name);
      return f;
    };
  };
  const form f = B::and_({p(), B::or_({q(), r()})});
  // The options are deliberately mixed up. The stages decide first, preprocessing before NNF
  // before Skolemization, and within one stage the order given here counts.
  Cnf::cnf_of(f, {Cnf::AfterSkolem{tag("s1")}, Cnf::Preprocess{tag("p1")}, Cnf::AfterNnf{tag("n1")},
                  Cnf::Preprocess{tag("p2")}, Cnf::AfterSkolem{tag("s2")}});
  EXPECT_EQ(log, (std::vector<std::string>{"p1", "p2", "n1", "s1", "s2"}));
}

TEST(Cnf, Failures) {
  const term x = var(100);
  // A negated conjecture that quantifies over a type: not ∀α. ∀x:α. qp(x).
  const term xa = var(200, Ty::var(100));
  const term qp = FT::const_(Ty::arrow(Ty::var(100), o()), tavrin::Symbol::of_string("qp"));
  // Under the negation the type quantifier would turn existential, which the conversion refuses.
  const form not_poly = B::not_(B::forall_ty({Ty::var(100)}, B::forall({xa}, FT::app(qp, {xa}))));
  struct Case {
    std::function<void()> run;
    std::string expected;
  };
  // Declared before the table because one of its functions holds a reference to it.
  Sk::ctx c = Sk::create(Sig::empty());
  // Each stage refuses input that an earlier stage should have removed: implication, equivalence,
  // a quantifier, a negation above a conjunction. The last two cases give the same AfterSkolem
  // function to p alone, which must pass, and to p & q, whose implication must be refused.
  const std::vector<Case> cases = {
      {[&] { Cnf::cnf_of(not_poly); }, "Failure(\"quantification on type variables in contravariant position\")"},
      {[&] { Cnf::skolemize(c, B::imply(p(), q())); }, "Failure(\"can only skolemize a NNF formula\")"},
      {[&] { Cnf::to_cnf(B::equiv(p(), q())); }, "Failure(\"Cnf.to_cnf_rec: can only clausify a NNF formula\")"},
      {[&] { Cnf::to_cnf(B::forall({x}, pred("p", {x}))); },
       "Failure(\"Cnf.to_cnf_rec: can only clausify a skolemized formula\")"},
      {[&] { Cnf::to_cnf(B::not_(B::and_({p(), q()}))); }, "Failure(\"should be atomic: p ∧ q\")"},
      {[&] { Cnf::cnf_of(p(), {Cnf::AfterSkolem{[](form f) { return B::imply(f, f); }}}); }, "none"},
      {[&] { Cnf::cnf_of(B::and_({p(), q()}), {Cnf::AfterSkolem{[](form f) { return B::imply(f, f); }}}); },
       "Failure(\"Cnf.to_cnf_rec: can only clausify a NNF formula\")"},
  };
  for (const Case& k : cases) EXPECT_EQ(thrown(k.run), k.expected);
}

TEST(Cnf, ClauseCounts) {
  // big stands for a count too large to hold and is a value of its own, above bound.
  const CC big = CC::big();
  EXPECT_EQ(Cnf::product(CC::of_int(0), CC::of_int(5)), CC::of_int(0));
  EXPECT_EQ(Cnf::product(CC::of_int(1) , big), big);
  EXPECT_EQ(Cnf::sum(big, CC::of_int(0)), big);
  // 2^59 * 2 = 2^60 is one more than bound, which is 2^60 - 1, so the product saturates. The sum
  // in the next line reaches bound exactly and must stay a number.
  EXPECT_EQ(Cnf::product(CC::of_int(std::uint64_t{1} << 59), CC::of_int(2)), big);
  EXPECT_EQ(Cnf::sum(CC::of_int(CC::bound - 1), CC::of_int(1)), CC::of_int(CC::bound));
  EXPECT_EQ(Cnf::sum(CC::of_int(CC::bound), CC::of_int(1)), big);
  // (2^63 - 1) * 4 doesn't fit into 64 bits, and must still come out as big and not as a wrapped
  // number.
  EXPECT_EQ(Cnf::product(CC::of_int(UINT64_MAX >> 1), CC::of_int(4)), big);
  EXPECT_TRUE(Cnf::geq_or_big(big, big));
  EXPECT_FALSE(Cnf::geq_or_big(CC::of_int(CC::bound), big));
  EXPECT_TRUE(Cnf::geq_or_big(CC::of_int(3), CC::of_int(3)));
  std::string s;
  Cnf::pp(s, big);
  s += " ";
  Cnf::pp(s, CC::of_int(CC::bound));
  EXPECT_EQ(s, "<too_big> 1152921504606846975");

  Cnf::memo tbl;
  const form ab = B::and_({prop("a"), prop("b")});
  const form cd = B::and_({prop("c"), prop("d")});
  const form f = B::or_({ab, cd});
  // The flag is the polarity. Positively, the two pairs multiply, 2*2 = 4; negated, each pair
  // becomes one clause, so 1 + 1 = 2.
  EXPECT_EQ(Cnf::estimate_num_clauses(tbl, true, f), CC::of_int(4));
  EXPECT_EQ(Cnf::estimate_num_clauses(tbl, false, f), CC::of_int(2));
  EXPECT_EQ(Cnf::estimate_num_clauses(tbl, true, B::equiv(prop("a"), prop("b"))), CC::of_int(2));
  // Exclusive or needs (ab | cd) with 4 clauses and (~ab | ~cd) with 1, so 5. The negated
  // implication below is ab & ~cd, 2 + 1 = 3.
  EXPECT_EQ(Cnf::estimate_num_clauses(tbl, true, B::xor_(ab, cd)), CC::of_int(5));
  EXPECT_EQ(Cnf::estimate_num_clauses(tbl, false, B::imply(ab, cd)), CC::of_int(3));
  // A deep product saturates.
  form deep = f;
  // Each round doubles the count, from 4 to 2^72, far beyond bound.
  for (int k = 0; k < 70; ++k) deep = B::or_({deep, ab});
  EXPECT_EQ(Cnf::estimate_num_clauses(tbl, true, deep), big);
}

// The table of counts forgets everything on clear, whether it grew or not, and
// keeps working after it.
TEST(Cnf, MemoClearForgetsEveryCount) {
  // Both tables are made with the argument 4; three entries stay below it and 5000 go far past it.
  for (const int n : {3, 5000}) {
    Cnf::memo tbl(4);
    for (int round = 0; round < 3; ++round) {
      // The count includes the round, so a value left over from the round before would differ: id
      // 1 holds 1, then 2, then 3.
      for (int id = 1; id <= n; ++id) tbl.insert(id, id % 2 == 0, CC::of_int(static_cast<std::uint64_t>(id + round)));
      ASSERT_EQ(tbl.size(), static_cast<std::size_t>(n));
      for (int id = 1; id <= n; ++id) {
        ASSERT_EQ(tbl.find(id, id % 2 == 0), CC::of_int(static_cast<std::uint64_t>(id + round))) << n << " " << id;
        // Polarity is part of the key: an entry stored for one polarity must not answer for the
        // other.
        ASSERT_FALSE(tbl.find(id, id % 2 != 0).has_value());
      }
      tbl.clear();
      EXPECT_EQ(tbl.size(), 0u);
      for (int id = 1; id <= n; ++id) ASSERT_FALSE(tbl.find(id, id % 2 == 0).has_value()) << n << " " << id;
    }
  }
}

TEST(Cnf, DefinitionsAreReusedAndWidened) {
  Sk::ctx c = Sk::create(Sig::empty());
  const form pair = B::and_({a(1), b(1)});
  // A definition already in the context replaces the formula wherever it stands; a
  // negative use widens it to an equivalence.
  Sk::get_definition(c, Sk::polarity::Pos, pair);
  const std::vector<Cnf::clause> l = Cnf::cnf_of(B::or_({B::not_(pair), p()}), {}, &c);
  EXPECT_EQ(show(l), "[[~ tavrin_prop__0; p]; [tavrin_prop__0; ~ b1; ~ a1]; [a1; ~ tavrin_prop__0]; "
                     "[b1; ~ tavrin_prop__0]]");
  // With the renaming off, pending definitions are still taken.
  Sk::get_definition(c, Sk::polarity::Neg, pair);
  EXPECT_EQ(show(Cnf::cnf_of(p(), {Cnf::NoRenaming{}}, &c)), "[[p]; [tavrin_prop__1; ~ b1; ~ a1]]");
  // A quantified negated atom still ends as a single literal, while a negated conjunction becomes
  // a clause of two.
  EXPECT_TRUE(Cnf::will_yield_lit(B::forall({var(100)}, B::not_(pred("p", {var(100)})))));
  EXPECT_FALSE(Cnf::will_yield_lit(B::not_(pair)));
}

// ---- Truth tables over random propositional formulas ----

using assignment = std::map<std::string, bool>;

// Direct truth value of a formula, kept apart from the conversion so that it can judge it. An atom
// missing from the assignment makes at() throw, so an unexpected proxy can't pass as false.
bool eval(form f, const assignment& v) {
  // The view is kept in a local because the pointers from get_if point into it.
  const tavrin::Formula::view_t w = F::view(f);
  if (std::holds_alternative<tavrin::Formula::True>(w)) return true;
  if (std::holds_alternative<tavrin::Formula::False>(w)) return false;
  if (const auto* x = std::get_if<tavrin::Formula::Atom>(&w)) return v.at(tavrin::Symbol::to_string(*FT::head(x->t)));
  if (const auto* x = std::get_if<tavrin::Formula::Not>(&w)) return !eval(x->f, v);
  if (const auto* x = std::get_if<tavrin::Formula::And>(&w)) {
    for (const form& g : x->l)
      if (!eval(g, v)) return false;
    return true;
  }
  if (const auto* x = std::get_if<tavrin::Formula::Or>(&w)) {
    for (const form& g : x->l)
      if (eval(g, v)) return true;
    return false;
  }
  if (const auto* x = std::get_if<tavrin::Formula::Imply>(&w)) return !eval(x->a, v) || eval(x->b, v);
  if (const auto* x = std::get_if<tavrin::Formula::Equiv>(&w)) return eval(x->a, v) == eval(x->b, v);
  if (const auto* x = std::get_if<tavrin::Formula::Xor>(&w)) return eval(x->a, v) != eval(x->b, v);
  // Reports the formula and goes on; the value returned afterwards only ends the function.
  ADD_FAILURE() << "unexpected formula " << F::to_string(f);
  return false;
}

// Clauses are joined by and, literals by or. So an empty list is true and an empty clause false,
// matching the convention of the conversion.
bool satisfies(const std::vector<Cnf::clause>& l, const assignment& v) {
  for (const Cnf::clause& c : l) {
    bool sat = false;
    for (const form& lit : c) sat = sat || eval(lit, v);
    if (!sat) return false;
  }
  return true;
}

form random_form(std::mt19937& rng, int depth) {
  const int atoms = 4;
  // At depth 0 the only choice is 0, an atom, which ends the recursion. Above that an atom still
  // has one chance in eight.
  std::uniform_int_distribution<int> pick(0, depth > 0 ? 7 : 0);
  const int k = pick(rng);
  auto sub = [&] { return random_form(rng, depth - 1); };
  if (k == 0) return prop("v" + std::to_string(std::uniform_int_distribution<int>(0, atoms - 1)(rng)));
  // The subformulas are drawn in separate statements because C++ leaves the order of function
  // arguments open; drawing inside the calls could change the formulas between compilers despite
  // the fixed seed.
  const form x = sub();
  const form y = sub();
  switch (k) {
    case 1: return B::not_(x);
    case 2: {
      const form z = sub();
      return B::and_({x, y, z});
    }
    case 3: {
      const form z = sub();
      return B::or_({x, y, z});
    }
    case 4: return B::imply(x, y);
    case 5: return B::equiv(x, y);
    case 6: return B::xor_(x, y);
    // Repeats the same parts in swapped order, so equal subformulas turn up in more than one
    // place.
    default: return B::or_({B::and_({x, y}), B::and_({y, x})});
  }
}

TEST(Cnf, TruthTables) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    const form f = random_form(rng, 3);
    Sk::ctx plain_ctx = Sk::create(Sig::empty());
    const std::vector<Cnf::clause> plain = Cnf::cnf_of(f, {Cnf::NoRenaming{}}, &plain_ctx);
    // A second context, so that the proxies of the renamed result are numbered from 0 and the
    // counter tells how many there are.
    Sk::ctx ren_ctx = Sk::create(Sig::empty());
    const std::vector<Cnf::clause> renamed = Cnf::cnf_of(f, {}, &ren_ctx);
    std::vector<std::string> proxies;
    for (std::int64_t n = 0; n < ren_ctx.counter; ++n) proxies.push_back("tavrin_prop__" + std::to_string(n));
    // Runs through the 2^4 assignments of the four atoms, one bit each: bits = 5 sets v0 and v2 to
    // true and the others to false.
    for (int bits = 0; bits < 16; ++bits) {
      assignment v;
      for (int k = 0; k < 4; ++k) v["v" + std::to_string(k)] = (bits >> k) & 1;
      const bool truth = eval(f, v);
      // Without renaming the clauses must be equivalent to the formula, assignment by assignment.
      EXPECT_EQ(satisfies(plain, v), truth) << F::to_string(f);
      bool some = false;
      // With renaming only satisfiability is kept, so f must be true exactly when some choice of
      // proxy values satisfies the clauses. Without proxies the bound is 2^0 = 1, and the loop
      // checks the plain assignment once.
      for (std::size_t qs = 0; qs < (std::size_t{1} << proxies.size()) && !some; ++qs) {
        assignment w = v;
        for (std::size_t k = 0; k < proxies.size(); ++k) w[proxies[k]] = (qs >> k) & 1;
        some = satisfies(renamed, w);
      }
      EXPECT_EQ(some, truth) << F::to_string(f) << " renamed to " << show(renamed);
    }
  }
}

}  // namespace
