/*
 * Runs the TPTP parser on short texts and compares printed trees, source locations and failures
 * with expected strings. The helpers lex a string under the file name p.p, pass it to one of the
 * entry points and turn the way it ends into a text, so most tests are tables of input and wanted
 * text. Columns in those texts count from zero and the end column is one past the last character.
 * Later tests print what was read and read it again, push nesting to its bound, and look at how
 * nodes for applied symbols are shared between trees. No state is kept between tests, since a new
 * buffer is made for each parse.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/BigStack.h"
#include "src/terms/Exn.h"
#include "src/terms/ParseLocation.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/Symbol.h"
#include "src/parsers/Ast_tptp.h"
#include "src/parsers/Lex_tptp.h"
#include "src/parsers/Parse_tptp.h"

namespace PT = tavrin::PrologTerm;
namespace PL = tavrin::ParseLocation;
namespace P = tavrin::Parse_tptp;
namespace A = tavrin::Ast_tptp;
namespace U = tavrin::Ast_tptp::Untyped;

namespace {

// The file name is set before the first token is read, because the locations built from the tokens
// print it as file 'p.p'.
tavrin::LexBuf buf(const std::string& s) {
  auto b = tavrin::LexBuf::of_string(s);
  PL::set_file(b, "p.p");
  return b;
}

// Reads a whole text as a list of statements. Text that is empty or holds just a comment gives an
// empty vector, not an error.
std::vector<U::declaration> decls(const std::string& s) {
  auto b = buf(s);
  return P::parse_declarations(tavrin::Lex_tptp::token, b);
}

PT::t formula(const std::string& s) {
  auto b = buf(s);
  return P::parse_formula(tavrin::Lex_tptp::token, b);
}

// The printed statements, one per line.
std::string printed(const std::string& s) {
  // Statements come out in the order they were read, each closed by a newline, so an input without
  // statements prints as the empty string.
  std::string out;
  for (const auto& d : decls(s)) out += U::to_string(d) + "\n";
  return out;
}

// How parsing the statements of s ends: "ok", the location of a parse error, "Error"
// for the lone entry points' error, or the text of a failure.
template <class F>
std::string outcome(F&& run) {
  // The result of run is thrown away; only the way it ends matters. An exception that fits none of
  // the handlers leaves this function and fails the running test instead of turning into a text.
  try {
    run();
    return "ok";
  } catch (const A::ParseError& e) {
    return PL::to_string(e.loc());
  } catch (const P::Error&) {
    return "Error";
  } catch (const tavrin::Failure& e) {
    return "Failure: " + e.text();
  }
}

std::string decls_outcome(const std::string& s) {
  return outcome([&] { decls(s); });
}

std::string formula_outcome(const std::string& s) {
  return outcome([&] { formula(s); });
}

// The term entry point expects one term and then the end of the input, so "X = Y" ends in "Error"
// although it starts with a good term.
std::string term_outcome(const std::string& s) {
  return outcome([&] {
    auto b = buf(s);
    P::parse_term(tavrin::Lex_tptp::token, b);
  });
}

// The meaning of want depends on the table: a printed tree or statement where parsing should
// succeed, otherwise a text as outcome builds it.
struct Case {
  std::string input, want;
};

}  // namespace

// The rows fix how operators group. Implications and equivalences bind tighter than & and |, and &
// binds tighter than |, so "a & b => c" reads as a & (b => c) and "a => b & c" as (a => b) & c. A
// quantifier or ~ takes just the unit after it, where an equation counts as one unit: "~ a = b"
// negates the equation. Some forms are rewritten while reading: "a <= b" becomes an implication
// from b to a, ~& and ~| become a negation over the plain connective, and 2/4 is reduced to 1/2.
TEST(ParseTptp, FormulaTrees) {
  std::vector<Case> cases = {
      {"a & b => c", "∧(a, →(b, c))"},
      {"a | b & c", "∨(a, ∧(b, c))"},
      {"a => b & c", "∧(→(a, b), c)"},
      {"a <=> b & c", "∧(<=>(a, b), c)"},
      {"a <~> b <=> c", "<=>(<~>(a, b), c)"},
      {"a => b <= c", "→(a, →(c, b))"},
      {"a <= b => c", "→(→(b, a), c)"},
      {"a ~| b ~& c", "¬(∨(a, ¬(∧(b, c))))"},
      {"a | b | c", "∨(∨(a, b), c)"},
      {"a & b & c", "∧(∧(a, b), c)"},
      {"a <= b", "→(b, a)"},
      {"a ~& b", "¬(∧(a, b))"},
      {"a => b | c => d", "∨(→(a, b), →(c, d))"},
      {"a & b => c & d", "∧(∧(a, →(b, c)), d)"},
      {"a => b & c => d", "∧(→(a, b), →(c, d))"},
      {"(a => b) => c", "→(→(a, b), c)"},
      {"~ a & b", "∧(¬(a), b)"},
      {"~ a = b", "¬(=(_, a, b))"},
      {"~ ~ a", "¬(¬(a))"},
      {"~ $true", "¬(true)"},
      {"! [X] : p(X) & q", "∧(∀[X]:p(X), q)"},
      {"! [X] : p(X) => q(X)", "→(∀[X]:p(X), q(X))"},
      {"? [X : $i, Y] : p(X, Y)", "∃[X:$i,Y]:p(X,Y)"},
      {"!> [A : $tType, B : $tType] : p", "Λ[A,B]:p"},
      {"[a, b] --> [c]", "→(∧(a, b), ∨(c))"},
      {"[] --> []", "→(∧(), ∨())"},
      {"([a] --> [b])", "→(∧(a), ∨(b))"},
      {"X = Y", "=(_, X, Y)"},
      {"X : $i != Y", "≠(_, X:$i, Y)"},
      {"p | ~ q", "∨(p, ¬(q))"},
      {"f(X, 'q w', $_)", "f(X,q w,_)"},
      {"$sum(1, 1/2, \"d\") = -0", "=(_, $sum(1,1/2,\"d\"), 0)"},
      {"p(X : $i)", "p(X:$i)"},
      {"\"d\"", "\"d\""},
      {"$_", "_"},
      {"(p)", "p"},
      {"'a\\'b'", "a\\'b"},
      {"+5 = 2/4", "=(_, 5, 1/2)"},
      {"$$sys(a) & $$c", "∧($$sys(a), $$c)"},
  };
  // The input is added to the message because the rows share one check; a mismatch does not stop
  // the loop, so a single run reports all rows that differ.
  for (const auto& c : cases) EXPECT_EQ(PT::to_string(formula(c.input)), c.want) << c.input;
}

// An arrow does not chain with itself: a => b => c has to be written with parentheses. For the
// columns, "fof(a, axiom, " takes 14 characters, so the formula starts at column 14 and the second
// => of the first row stands at 14 + 7 = 21 and ends at 23. A lone variable is a term and not a
// formula, so "X" fails on the closing parenthesis after it, at column 15, where = or != could
// still have followed.
TEST(ParseTptp, FormulaSyntaxErrors) {
  // Under the statement entry point the error is located on the offending token.
  std::vector<Case> cases = {
      {"fof(a, axiom, a => b => c).", "file 'p.p': line 1, col 21 to 23"},
      {"fof(a, axiom, a <=> b <=> c).", "file 'p.p': line 1, col 22 to 25"},
      {"fof(a, axiom, a => ~ b => c).", "file 'p.p': line 1, col 23 to 25"},
      {"fof(a, axiom, ! [X] : a => b => c).", "file 'p.p': line 1, col 29 to 31"},
      {"fof(a, axiom, a => b <= c => d).", "file 'p.p': line 1, col 26 to 28"},
      {"fof(a, axiom, a ~| b ~& c ~| d).", "file 'p.p': line 1, col 26 to 28"},
      {"fof(a, axiom, a <=> b <~> c <=> d).", "file 'p.p': line 1, col 28 to 31"},
      {"fof(a, axiom, a => (b | c) => d).", "file 'p.p': line 1, col 27 to 29"},
      {"fof(a, axiom, ! [] : p).", "file 'p.p': line 1, col 17 to 18"},
      {"fof(a, axiom, !> [A] : p).", "file 'p.p': line 1, col 19 to 20"},
      {"fof(a, axiom, !> [A : $i] : p).", "file 'p.p': line 1, col 22 to 24"},
      {"fof(a, axiom, [a] --> [b] & c).", "file 'p.p': line 1, col 26 to 27"},
      {"fof(a, axiom, a & [a] --> [b]).", "file 'p.p': line 1, col 18 to 19"},
      {"fof(a, axiom, [a] & b).", "file 'p.p': line 1, col 18 to 19"},
      {"fof(a, axiom, X).", "file 'p.p': line 1, col 15 to 16"},
      {"fof(a, axiom, $true = a).", "file 'p.p': line 1, col 20 to 21"},
      {"fof(a, axiom, a = $true).", "file 'p.p': line 1, col 18 to 23"},
      {"fof(a, axiom, a = b = c).", "file 'p.p': line 1, col 20 to 21"},
      {"fof(a, axiom, (a) = b).", "file 'p.p': line 1, col 18 to 19"},
      {"fof(a, axiom, f()).", "file 'p.p': line 1, col 16 to 17"},
      {"fof(a, axiom, f(a,)).", "file 'p.p': line 1, col 18 to 19"},
      {"fof(a, axiom, f(a)(b)).", "file 'p.p': line 1, col 18 to 19"},
      {"fof(a, axiom, X(a) = b).", "file 'p.p': line 1, col 15 to 16"},
      {"fof(a, axiom, 1(a)).", "file 'p.p': line 1, col 15 to 16"},
      {"fof(a, axiom, p(X : !>[A : $tType] : A)).", "file 'p.p': line 1, col 20 to 22"},
      {"fof(a, axiom, p(1.5)).", "file 'p.p': line 1, col 16 to 19"},
      {"fof(a, axiom, p : $i).", "file 'p.p': line 1, col 16 to 17"},
  };
  for (const auto& c : cases) EXPECT_EQ(decls_outcome(c.input), c.want) << c.input;
}

// A clause body is a disjunction of literals with at most one pair of parentheses around the
// whole. Printing adds that pair when it was absent, so both spellings come out alike.
TEST(ParseTptp, ClauseBodies) {
  EXPECT_EQ(printed("cnf(c, axiom, p | ~ q | X = Y).\ncnf(d, axiom, (p | q))."),
            "cnf(c, axiom, (p | ~q | X = Y)).\ncnf(d, axiom, (p | q)).\n");
  // These rows mark the limits of a clause. Negation stands directly before an atom, so a second ~
  // or a parenthesis after it is refused, and parentheses cannot enclose just a part: in "(p) | q"
  // the error falls on the | at column 18, where the body has already ended.
  std::vector<Case> errors = {
      {"cnf(c, axiom, ~ ~ p).", "file 'p.p': line 1, col 16 to 17"},
      {"cnf(c, axiom, ~ (p)).", "file 'p.p': line 1, col 16 to 17"},
      {"cnf(c, axiom, p & q).", "file 'p.p': line 1, col 16 to 17"},
      {"cnf(c, axiom, (p) | q).", "file 'p.p': line 1, col 18 to 19"},
      {"cnf(c, axiom, ((p | q))).", "file 'p.p': line 1, col 15 to 16"},
      {"cnf(c, axiom, ! [X] : p(X)).", "file 'p.p': line 1, col 14 to 15"},
  };
  for (const auto& c : errors) EXPECT_EQ(decls_outcome(c.input), c.want) << c.input;
}

// The term and formula entry points report a grammar error as P::Error, which outcome shows
// without a place. A real number is different: it raises a located ParseError here too, as
// "f(1.5)" shows with columns 2 to 5. Input left over after a complete term or formula is an error
// as well, as in "p q".
TEST(ParseTptp, LoneEntryPoints) {
  EXPECT_EQ(term_outcome("f()"), "Error");
  EXPECT_EQ(term_outcome("X = Y"), "Error");
  EXPECT_EQ(term_outcome("f(1.5)"), "file 'p.p': line 1, col 2 to 5");
  EXPECT_EQ(formula_outcome("p q"), "Error");
  EXPECT_EQ(formula_outcome("a => b => c"), "Error");
  EXPECT_EQ(formula_outcome("X"), "Error");
  EXPECT_EQ(formula_outcome("1.5 = a"), "file 'p.p': line 1, col 0 to 3");
  // The real raises once the next token is read: a lexer failure comes first.
  EXPECT_EQ(formula_outcome("p(1.5 @)"), "Failure: lexer fails on char @\n");

  // The _ alternative contributes no tuple, and the others come back in reverse order of the text:
  // three alternatives give two tuples, with [b] ahead of [a,X].
  auto b = buf("[[a, X] | _ | [b]]");
  auto tuples = P::parse_answer_tuple(tavrin::Lex_tptp::token, b);
  // This has to be an ASSERT, since the lines below index the vector and would read past its end
  // if fewer tuples came back.
  ASSERT_EQ(tuples.size(), 2u);
  EXPECT_EQ(PT::to_string(PT::list_(tuples[0])), "[b]");
  EXPECT_EQ(PT::to_string(PT::list_(tuples[1])), "[a,X]");
  // A result with tuples in it is turned into a Failure, so "ok" says two things at once: the text
  // was accepted and the list was empty.
  auto answers = [](const std::string& s) {
    return outcome([&] {
      auto bb = buf(s);
      if (!P::parse_answer_tuple(tavrin::Lex_tptp::token, bb).empty()) throw tavrin::Failure("non-empty");
    });
  };
  EXPECT_EQ(answers("[_]"), "ok");
  EXPECT_EQ(answers("[[]]"), "Error");
  EXPECT_EQ(answers("[_] a"), "Error");
}

// A term's location runs from its first character to just past its closing parenthesis, even over
// a line break, and columns start again at zero on the new line. The second line here is two
// blanks, $_ and the parenthesis, which ends the term at column 5.
TEST(ParseTptp, TermLocations) {
  auto b = buf("f(X, 'q w',\n  $_)");
  PT::t t = P::parse_term(tavrin::Lex_tptp::token, b);
  const auto& app = std::get<PT::App>(PT::view(t));
  EXPECT_EQ(PL::to_string(*t->loc), "file 'p.p': line 1, col 0 to line 2, col 5");
  // Applications of the same symbol share one head node within a parse, so a location stored on
  // the head could not be right for all of them. Code that needs the place of a symbol has to take
  // it from the application.
  EXPECT_FALSE(app.head->loc.has_value());
  EXPECT_EQ(PL::to_string(*app.args[1]->loc), "file 'p.p': line 1, col 5 to 10");

  auto c = buf("f(X : $i)");
  PT::t typed = std::get<PT::App>(PT::view(P::parse_term(tavrin::Lex_tptp::token, c))).args[0];
  // The location sits on the node that joins the variable with its type and covers "X : $i",
  // columns 2 to 8. The variable inside has none of its own, so a reader of locations must ask the
  // outer node.
  EXPECT_EQ(PL::to_string(*typed->loc), "file 'p.p': line 1, col 2 to 8");
  EXPECT_FALSE(std::get<PT::Column>(PT::view(typed)).x->loc.has_value());
}

// A connective spans its operands, so in "a & b => c" the inner implication covers columns 4 to 10
// and the whole 0 to 10. Parentheses belong to the formula around them: in "(a | b) & c" the
// disjunction is 1 to 6 but the conjunction starts at 0. Where one piece of syntax makes two
// nodes, as "a ~& b" does with a negation over a conjunction, both get the full range, and so does
// the left side of a sequent.
TEST(ParseTptp, FormulaLocations) {
  // Maps a missing location to "none" so that absence can be checked with the same comparison;
  // equations and typed bound variables are expected to have none.
  auto loc_of = [](const PT::t& x) { return x->loc ? PL::to_string(*x->loc) : std::string("none"); };
  auto args = [](const PT::t& x) { return std::get<PT::Syntactic>(PT::view(x)).args; };
  PT::t f = formula("a & b => c");
  EXPECT_EQ(loc_of(f), "file 'p.p': line 1, col 0 to 10");
  EXPECT_EQ(loc_of(args(f)[1]), "file 'p.p': line 1, col 4 to 10");
  PT::t g = formula("(a | b) & c");
  EXPECT_EQ(loc_of(g), "file 'p.p': line 1, col 0 to 11");
  EXPECT_EQ(loc_of(args(g)[0]), "file 'p.p': line 1, col 1 to 6");
  PT::t n = formula("a ~& b");
  EXPECT_EQ(loc_of(n), "file 'p.p': line 1, col 0 to 6");
  EXPECT_EQ(loc_of(args(n)[0]), "file 'p.p': line 1, col 0 to 6");
  PT::t q = formula("? [X : $i, Y] : p(X, Y)");
  EXPECT_EQ(loc_of(q), "file 'p.p': line 1, col 0 to 23");
  PT::t s = formula("[a] --> [b]");
  EXPECT_EQ(loc_of(s), "file 'p.p': line 1, col 0 to 11");
  EXPECT_EQ(loc_of(args(s)[0]), "file 'p.p': line 1, col 0 to 11");
  EXPECT_EQ(loc_of(formula("a = b")), "none");
  EXPECT_EQ(loc_of(formula("~ p")), "file 'p.p': line 1, col 0 to 3");
  auto ty = std::get<PT::Bind>(PT::view(formula("!> [A : $tType] : p"))).vars[0];
  EXPECT_EQ(loc_of(ty), "none");
}

// Printing gives a normal form, not the original spelling. The body gets parentheses, quotes are
// dropped from names that read the same without them ('ok' becomes ok, while 'my name' and 'Q'
// keep theirs), an empty annotation after the last comma disappears, and the type in "X : $i = X"
// is not printed.
TEST(ParseTptp, Statements) {
  std::vector<Case> cases = {
      {"fof(1, axiom, p).", "fof(1, axiom, (p)).\n"},
      {"fof(-1, lemma, p).", "fof(-1, lemma, (p)).\n"},
      {"fof('my name', axiom, p).", "fof('my name', axiom, (p)).\n"},
      {"fof('ok', fi_domain, p).", "fof(ok, fi_domain, (p)).\n"},
      {"cnf(c, axiom, X = X, inference(r, [status(thm)], [c1]), [x]).",
       "cnf(c, axiom, (X = X), inference(r, [status(thm)], [c1]), [x]).\n"},
      {"fof(a, axiom, p, ).", "fof(a, axiom, (p)).\n"},
      {"fof(a, axiom, p, x:y:z, [x, 3, Z], \"d\", 'Q', file('x.p', a1)).",
       "fof(a, axiom, (p), x: y: z, [x, 3, Z], \"d\", 'Q', file('x.p', a1)).\n"},
      {"include('Axioms/A.ax').", "include('Axioms/A.ax').\n"},
      {"include('a.ax', [x, 2, 'y']).", "include('a.ax', [x, 2, y]).\n"},
      {"include('a.ax', []).", "include('a.ax', []).\n"},
      {"tff(t, type, p(X)).", "tff(t, type, (p(X))).\n"},
      {"tff(a, axiom, X : $i = X & p).", "tff(a, axiom, ((X = X) & p)).\n"},
      {"% only a comment\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(printed(c.input), c.want) << c.input;

  // An integer name and a word name are held in different alternatives, so code that looks up
  // names must handle both. An include statement has no name, and asking for one throws
  // InvalidArgument.
  auto ds = decls("fof(1, axiom, p). tff(t, type, f: $i). include('a').");
  EXPECT_EQ(std::get<A::NameInt>(U::get_name(ds[0])).value, 1);
  EXPECT_EQ(std::get<A::NameString>(U::get_name(ds[1])).value, "t");
  EXPECT_THROW(U::get_name(ds[2]), tavrin::InvalidArgument);
}

TEST(ParseTptp, StatementErrors) {
  std::vector<Case> cases = {
      {"fof(+1, axiom, p).", "Failure: invalid integer: +1"},
      {"fof(99999999999999999999, axiom, p).", "Failure: invalid integer: 99999999999999999999"},
      {"fof(N, axiom, p).", "file 'p.p': line 1, col 4 to 5"},
      {"fof(a, bogus, p).", "Failure: not a proper TPTP role: bogus"},
      {"fof(a, bogus @", "Failure: lexer fails on char @\n"},
      {"fof(a, 'axiom', p).", "file 'p.p': line 1, col 7 to 14"},
      {"fof(a, axiom, p, s, ).", "file 'p.p': line 1, col 20 to 21"},
      {"fof(a, axiom, p, f()).", "file 'p.p': line 1, col 19 to 20"},
      {"fof(a, axiom, p, $fot(p)).", "file 'p.p': line 1, col 17 to 21"},
      {"fof(a, axiom, p, [x]:y).", "file 'p.p': line 1, col 20 to 21"},
      {"include(a).", "file 'p.p': line 1, col 8 to 9"},
      {"include('f', a).", "file 'p.p': line 1, col 13 to 14"},
      {"include('f', [a,]).", "file 'p.p': line 1, col 16 to 17"},
      {"fof(a, axiom, p)\nfof(b, axiom, q).", "file 'p.p': line 2, col 0 to 3"},
      {"fof(a, axiom, p)..", "file 'p.p': line 1, col 17 to 18"},
      {"thf(a, axiom, p).", "file 'p.p': line 1, col 0 to 3"},
      {"fof(a, axiom, p)! $", "Failure: lexer fails on char $\n"},
      {"fof(1.5, axiom, p).", "file 'p.p': line 1, col 4 to 7"},
  };
  for (const auto& c : cases) EXPECT_EQ(decls_outcome(c.input), c.want) << c.input;

  // The single statement entry point demands exactly one statement. A second one is refused at its
  // first token, columns 18 to 21, and a text with just a comment fails at its end, an empty range
  // from 9 to 9.
  auto one = [](const std::string& s) {
    return outcome([&] {
      auto b = buf(s);
      P::parse_declaration(tavrin::Lex_tptp::token, b);
    });
  };
  EXPECT_EQ(one("fof(a, axiom, p). fof(b, axiom, q)."), "file 'p.p': line 1, col 18 to 21");
  EXPECT_EQ(one("% nothing"), "file 'p.p': line 1, col 9 to 9");
  EXPECT_EQ(one("fof(a, axiom, p)."), "ok");
}

// The result type decides what a declaration is. If it is $tType the symbol is a type constructor,
// otherwise it is an ordinary symbol with a type, even when $tType stands left of the arrow as in
// "g: $tType > $o". Redundant parentheses are removed, and the role is printed as type even when
// the input said axiom.
TEST(ParseTptp, TypeDeclarations) {
  std::vector<Case> cases = {
      {"tff(t, type, f: $i).", "tff(t, type, (f : $i)).\n"},
      {"tff(t, type, ((f: $i))).", "tff(t, type, (f : $i)).\n"},
      {"tff(t, type, s: $tType).", "tff(t, type, (s: $tType)).\n"},
      {"tff(t, type, list: $tType > $tType).", "tff(t, type, (list: $tType > $tType)).\n"},
      {"tff(t, type, pair: ($tType * $tType) > $tType).", "tff(t, type, (pair: ($tType * $tType) > $tType)).\n"},
      {"tff(t, type, g: $tType > $o).", "tff(t, type, (g : $tType > $o)).\n"},
      {"tff(t, axiom, f: $i > $o).", "tff(t, type, (f : $i > $o)).\n"},
      {"tff(t, type, 'q w': $i).", "tff(t, type, ('q w' : $i)).\n"},
      {"tff(t, type, 'Q': $tType).", "tff(t, type, ('Q': $tType)).\n"},
      {"tff(t, type, $f: $i).", "tff(t, type, ($f : $i)).\n"},
      {"tff(t, type, f: ($i * $int * $rat) > $o).", "tff(t, type, (f : ($i * $int * $rat) > $o)).\n"},
      {"tff(t, type, f: map($i, B)).", "tff(t, type, (f : map($i,B))).\n"},
      {"tff(t, type, id: !>[A: $tType]: (A > A)).", "tff(t, type, (id : !>[A]:(A > A))).\n"},
      {"tff(t, type, id: !>[A: $tType]: A > A).", "tff(t, type, (id : !>[A]:(A > A))).\n"},
      {"tff(t, type, k: !>[A: $tType]: !>[B: $tType]: A).", "tff(t, type, (k : !>[A]:(!>[B]:A))).\n"},
      {"tff(t, type, f: ($i) > $o).", "tff(t, type, (f : $i > $o)).\n"},
      {"tff(t, type, f: ($i > $o) > $o).", "tff(t, type, (f : ($i > $o) > $o)).\n"},
      {"tff(t, type, f: (($i > $o) * $i) > $o).", "tff(t, type, (f : (($i > $o) * $i) > $o)).\n"},
      {"tff(t, type, f: list($i > $o)).", "tff(t, type, (f : list($i > $o))).\n"},
      {"tff(t, type, f: $i, s1).", "tff(t, type, (f : $i), s1).\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(printed(c.input), c.want) << c.input;
  // The two kinds print almost alike, differing by a blank before the colon, so the alternative
  // that was built is checked directly.
  EXPECT_TRUE(std::holds_alternative<U::NewType>(decls("tff(t, type, s: $tType).")[0]));
  EXPECT_TRUE(std::holds_alternative<U::TypeDecl>(decls("tff(t, type, s: $i).")[0]));

  // An arrow has one left side and does not chain, so several arguments need a product in
  // parentheses, and a product cannot stand alone or in doubled parentheses. A quantified type is
  // accepted at the outside or directly under another quantifier, but not inside parentheses, as
  // an argument, or right of an arrow.
  std::vector<Case> errors = {
      {"tff(t, bogus, f: $i).", "Failure: not a proper TPTP role: bogus"},
      {"tff(t, type, $$f: $i).", "file 'p.p': line 1, col 16 to 17"},
      {"tff(t, type, f: $i > $i > $o).", "file 'p.p': line 1, col 24 to 25"},
      {"tff(t, type, f: $i * $i > $o).", "file 'p.p': line 1, col 19 to 20"},
      {"tff(t, type, f: ($i * $i)).", "file 'p.p': line 1, col 25 to 26"},
      {"tff(t, type, f: (($i * $i)) > $o).", "file 'p.p': line 1, col 26 to 27"},
      {"tff(t, type, f: $i > !>[A: $tType]: A).", "file 'p.p': line 1, col 21 to 23"},
      {"tff(t, type, f: (!>[A: $tType]: A)).", "file 'p.p': line 1, col 17 to 19"},
      {"tff(t, type, f: list(!>[A: $tType]: A)).", "file 'p.p': line 1, col 21 to 23"},
      {"tff(t, type, f: !>[]: $i).", "file 'p.p': line 1, col 19 to 20"},
      {"tff(t, type, f: list()).", "file 'p.p': line 1, col 21 to 22"},
      {"tff(t, type, f: A($i)).", "file 'p.p': line 1, col 17 to 18"},
      {"tff(t, type, f: 'q').", "file 'p.p': line 1, col 16 to 19"},
  };
  for (const auto& c : errors) EXPECT_EQ(decls_outcome(c.input), c.want) << c.input;
}

// Printed text need not equal the input, so the test compares the first reading with a reading of
// its own printed form. That form must print the same again and hold equal formulas, which would
// fail if printing lost a quote, a parenthesis or a type.
TEST(ParseTptp, RoundTripThroughPrinting) {
  const std::string problem =
      "% arrays\n"
      "fof(ax1, axiom, ! [A, I, V] : select(store(A, I, V), I) = V).\n"
      "fof(ax2, axiom, ! [A, I, J, V] : (I = J | select(store(A, I, V), J) = select(A, J))).\n"
      "fof(c, conjecture, ? [X] : (p(X) <=> ~ q(X, 'Hello world'))).\n"
      "cnf(1, negated_conjecture, ~ p(a) | b != c | $false).\n"
      "cnf('quoted name', axiom, (f(-3, 1/2) = \"d\")).\n"
      "tff(array, type, array: $tType).\n"
      "tff(q, type, 'an array': $tType).\n"
      "tff(sel, type, select: (array * $int) > $int).\n"
      "tff(ax3, axiom, ! [X : $int, Y : array] : (select(Y, X) = X => $true)).\n"
      "fof(seq, axiom, [a, b] --> [c, d]).\n"
      "fof(x, axiom, (a ~| b) <~> (c <= d)).\n"
      "include('Axioms/A.ax', [ax1, 'b c', 7]).\n"
      "fof(ann, axiom, p, file('x.p', a1), [u, V:w]).\n";
  auto first = decls(problem);
  std::string text;
  for (const auto& d : first) text += U::to_string(d) + "\n";
  auto second = decls(text);
  // The counts must agree before the loop, because both vectors are indexed by the position of the
  // first.
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(U::to_string(first[i]), U::to_string(second[i]));
    std::vector<PT::t> fa = tavrin::seq_to_vector(U::Seq::forms(first[i]));
    std::vector<PT::t> fb = tavrin::seq_to_vector(U::Seq::forms(second[i]));
    ASSERT_EQ(fa.size(), fb.size());
    for (size_t j = 0; j < fa.size(); ++j) EXPECT_TRUE(PT::eq(fa[j], fb[j])) << U::to_string(first[i]);
  }
}

TEST(ParseTptp, PrintedRandomFormulasReadBackEqual) {
  namespace T = PT::TPTP;
  // The seed is fixed, so a given build repeats the same formulas. The order in which the two
  // operands of calls such as T::imply are generated is left to the compiler, so another compiler
  // may build different ones from the same seed.
  std::mt19937 rng(12345);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto sym = [](const char* n) { return PT::const_(tavrin::Symbol::of_string(n)); };
  std::function<PT::t(int)> gen = [&](int depth) -> PT::t {
    // At depth 0 just the three atoms can be picked, which ends the recursion; above that, all
    // eleven cases are possible.
    int k = depth == 0 ? pick(3) : pick(11);
    switch (k) {
      case 0: return PT::app(sym("p"), {PT::var("X"), sym("a")});
      case 1: return T::eq(PT::var("Y"), sym("b"));
      case 2: return sym("q");
      case 3: return T::and_({gen(depth - 1), gen(depth - 1)});
      case 4: return T::or_({gen(depth - 1), gen(depth - 1)});
      case 5: return T::imply(gen(depth - 1), gen(depth - 1));
      case 6: return T::equiv(gen(depth - 1), gen(depth - 1));
      case 7: return T::xor_(gen(depth - 1), gen(depth - 1));
      case 8: return T::not_(gen(depth - 1));
      case 9: return T::forall({PT::var("X"), PT::var("Z", std::nullopt, sym("$int"))}, gen(depth - 1));
      default: return T::exists({PT::var("Y")}, gen(depth - 1));
    }
  };
  // With depth 4 at most four connectives, negations or quantifiers lie on a path to an atom. That
  // is enough to nest arrows within arrows, where the printer has to add the parentheses that the
  // grammar insists on.
  for (int i = 0; i < 300; ++i) {
    PT::t f = gen(4);
    std::string text = T::to_string(f);
    EXPECT_TRUE(PT::eq(formula(text), f)) << text;
  }
}

namespace {

// The space is reserved once because the nesting tests ask for well over ten thousand copies.
std::string repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// What reading the text ends in: "ok", "refused: <text> at <location>" or another
// exception's printed form. Runs on a big stack, as the programs do.
std::string read_deep(const std::string& text) {
  std::string r;
  // The exceptions are caught inside the callback, so none has to travel out of the big stack; r
  // is filled by reference and read after the call has returned. Refused is caught ahead of the
  // general handler so that its text and location are both kept.
  tavrin::run_with_big_stack([&] {
    try {
      decls(text);
      r = "ok";
    } catch (const P::Refused& e) {
      r = "refused: " + e.text() + " at " + PL::to_string(e.loc());
    } catch (const std::exception& e) {
      r = tavrin::printed_form(e);
    }
    return 0;
  });
  return r;
}

// Each shape holds exactly `levels(k)` phrases open at once; at max_nesting it is
// read and one level deeper it is refused at the token that opens the extra level.
TEST(ParseTptp, NestingBound) {
  const int n = P::max_nesting;
  ASSERT_GE(n, 100000);
  const std::string deeper = "nesting deeper than " + std::to_string(n);
  // The text of a shape is head, k times open, inner, k times close, then tail. Prefix forms such
  // as ~ leave close empty, since nothing ends them.
  struct Shape {
    const char* name;
    std::string head, open, inner, close, tail;
    int extra;  // levels outside the repeated part
  } shapes[] = {
      {"term", "cnf(a, axiom, p(", "f(", "c", ")", ")).", 2},  // p, f..., c
      {"negation", "fof(a, axiom, ", "~", "p", "", ").", 3},  // top, ~..., p and its term
      {"parentheses", "fof(a, axiom, ", "(", "p", ")", ").", 3},  // top and (..., p, its term
      {"quantifiers", "fof(a, axiom, ", "![X]: ", "p(X)", "", ").", 4},  // top, !..., p, p(X), X
      {"annotation", "fof(a, axiom, p, ", "[", "a", "]", ").", 1},
      {"type", "tff(a, type, f: ", "(", "$i", ")", ").", 3},  // top, declared type, (..., $i
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    auto text = [&](int levels) {
      // The levels that the fixed parts use up are taken off first. For a bound of 100000 the term
      // shape, with 2 extra levels for p and c, gets 99998 copies of f( at the bound and 99999 one
      // level above it.
      const int k = levels - s.extra;
      return s.head + repeat(s.open, k) + s.inner + repeat(s.close, k) + s.tail;
    };
    EXPECT_EQ(read_deep(text(n)), "ok");
    const std::string refused = read_deep(text(n + 1));
    // Searching backwards from position 0 makes this a test for a prefix. The column is left out
    // because it differs from shape to shape.
    EXPECT_EQ(refused.rfind("refused: " + deeper + " at file 'p.p': line 1, col ", 0), 0u) << refused;
  }
  // The place is the token that opens the extra level.
  EXPECT_EQ(read_deep("cnf(a, axiom, p(" + repeat("f(", n - 1) + "c" + repeat(")", n) + ")."),
            "refused: " + deeper + " at file 'p.p': line 1, col " + std::to_string(16 + 2 * (n - 1)) +
                " to " + std::to_string(17 + 2 * (n - 1)));
}

// Within a statement $_ is accepted where a type is expected, as in a binder or a declared type,
// but refused as an argument. The lone term and formula entry points do take it as a term, so the
// same text can pass there and be refused here.
TEST(ParseTptp, WildcardIsNoTermOfAStatement) {
  EXPECT_EQ(read_deep("cnf(a, axiom, p(X, $_))."), "refused: the wildcard $_ stands for a type only at file 'p.p': line 1, col 19 to 21");
  EXPECT_EQ(read_deep("tff(a, axiom, ![X: $_]: p(X))."), "ok");
  EXPECT_EQ(read_deep("tff(a, type, f: $_ > $i)."), "ok");
}

}  // namespace

namespace {

// The depth of a term costs the reader no machine stack: a term at the nesting
// bound is read, walked and dropped on a thread of a small stack, where a frame
// per level would overflow it many times over.
// Applications of a symbol share one head node within a parse. Parsers that run
// one inside another, or one after another once the trees of the first are gone,
// each give their trees heads of the right symbols, which live as long as the trees.
TEST(ParseTptp, HeadNodesBelongToTheirParseAndLiveWithTheTrees) {
  // Each call starts a parse of its own, so two terms made here do not share head nodes even when
  // they use the same symbols.
  auto term = [](const std::string& s) {
    auto b = buf(s);
    return P::parse_term(tavrin::Lex_tptp::token, b);
  };
  auto head = [](const PT::t& x) { return std::get<PT::App>(PT::view(x)).head; };
  auto arg = [](const PT::t& x, size_t k) { return std::get<PT::App>(PT::view(x)).args[k]; };

  // The trees of one round are gone before the next begins, so a head kept from an earlier round
  // without an owner would show up as a wrong symbol or a crash.
  for (int round = 0; round < 3; ++round) {
    PT::t x = term("g(f(c), f(f(d)), h(c))");
    EXPECT_EQ(PT::to_string(x), "g(f(c),f(f(d)),h(c))");
    EXPECT_EQ(head(arg(x, 0)).get(), head(arg(x, 1)).get());
    EXPECT_EQ(head(arg(x, 1)).get(), head(arg(arg(x, 1), 0)).get());
    EXPECT_FALSE(head(x)->loc.has_value());
  }

  std::vector<PT::t> outer, inner;
  auto b = buf("fof(a, axiom, p(f(c), g(d))). fof(b, axiom, q(g(f(d)), h(c))). fof(c, axiom, h(f(e))).");
  // The callback runs while the outer parse is still between two statements, so the call to term
  // nests a full parse inside an unfinished one.
  P::each_declaration(tavrin::Lex_tptp::token, b, [&](U::declaration d, const PL::t&) {
    outer.push_back(std::get<A::FOF<PT::t, PT::t, PT::t>>(d).form);
    inner.push_back(term("h(g(f(c)), p(c, d))"));
  });
  std::vector<std::string> printed;
  for (const PT::t& x : outer) printed.push_back(PT::to_string(x));
  EXPECT_EQ(printed, (std::vector<std::string>{"p(f(c),g(d))", "q(g(f(d)),h(c))", "h(f(e))"}));
  for (const PT::t& x : inner) EXPECT_EQ(PT::to_string(x), "h(g(f(c)),p(c,d))");
  // The outer parse kept sharing its own heads while inner parses ran between its statements.
  EXPECT_EQ(head(arg(outer[0], 0)).get(), head(arg(arg(outer[1], 0), 0)).get());
  // Comparing addresses is sound here because both trees are still held; a freed node's address
  // could otherwise have been used again for the other.
  EXPECT_NE(head(arg(outer[0], 0)).get(), head(arg(arg(inner[0], 0), 0)).get());
  EXPECT_NE(head(arg(arg(inner[0], 0), 0)).get(), head(arg(arg(inner[1], 0), 0)).get());
}

TEST(ParseTptp, DeepTermsNeedNoStackOfTheirDepth) {
  const int k = P::max_nesting - 2;  // p, then k applications of f over c
  const std::string text = "cnf(a, axiom, p(" + repeat("f(", k) + "c" + repeat(")", k) + ")).";
  int depth = -1;
  std::string inner, outer, leaf;
  tavrin::run_with_big_stack(
      [&] {
        // The statements are local to the callback, so freeing the deep tree also happens on the
        // small stack and not just reading it.
        std::vector<U::declaration> ds = decls(text);
        const PT::t& atom = std::get<A::CNF<PT::t, PT::t, PT::t>>(ds[0]).clause[0];
        PT::t x = std::get<PT::App>(PT::view(atom)).args[0];
        outer = PL::to_string(*x->loc);
        depth = 0;
        // The list ds still owns the tree, so app stays valid while x is moved on to the argument.
        // A node that is not f with one argument ends the walk early, and then leaf stays empty
        // and the checks below fail.
        while (const auto* app = std::get_if<PT::App>(&PT::view(x))) {
          if (PT::to_string(app->head) != "f" || app->args.size() != 1) return 0;
          inner = PL::to_string(*x->loc);
          x = app->args[0];
          ++depth;
        }
        leaf = PT::to_string(x) + " at " + PL::to_string(*x->loc);
        return 0;
      },
      size_t{1} << 20);
  EXPECT_EQ(depth, k);
  // Each level adds two characters before c and one after it. With k = 3 the term is f(f(f(c))),
  // ten characters, so the outermost runs from 16 to 26, the innermost f(c) from 20 to 24, and c
  // from 22 to 23.
  EXPECT_EQ(outer, "file 'p.p': line 1, col 16 to " + std::to_string(16 + 3 * k + 1));
  EXPECT_EQ(inner, "file 'p.p': line 1, col " + std::to_string(16 + 2 * (k - 1)) + " to " +
                       std::to_string(16 + 2 * k + 2));
  EXPECT_EQ(leaf, "c at file 'p.p': line 1, col " + std::to_string(16 + 2 * k) + " to " +
                      std::to_string(17 + 2 * k));
}

}  // namespace
