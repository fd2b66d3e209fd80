// The higher-order grammar: trees with their locations, the offsets of the tokens at
// which syntax errors are raised, a round trip of random formulas through two
// printers, and deep nesting.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/BigStack.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/Symbol.h"
#include "src/parsers/Ast_ho.h"
#include "src/parsers/Lex_ho.h"
#include "src/parsers/Parse_ho.h"
#include "support/ho_trees.h"

namespace {

namespace PT = tavrin::PrologTerm;
namespace A = tavrin::Ast_ho;
namespace P = tavrin::Parse_ho;
namespace L = tavrin::Lex_ho;
namespace Tm = tavrin::Ast_ho::Term;
using test_support::dump;

std::string dump_decl(const A::declaration& d) {
  if (const auto* ty = std::get_if<A::Type>(&d)) return "val " + ty->name + " : " + dump(ty->ty) + ".";
  const auto& c = std::get<A::Clause>(d);
  std::string s = dump(c.head);
  // The first body term is preceded by " <- " and later ones by ", ", so a clause with an empty
  // body prints as its head and a dot.
  for (size_t i = 0; i < c.body.size(); ++i) s += (i ? ", " : " <- ") + dump(c.body[i]);
  return s + ".";
}

// The dump of what parse builds from s, or "!" and the offset of the token at which
// the syntax error is raised, or "!lex" for a lexer error.
template <class F>
std::string outcome(const std::string& s, F parse) {
  // Declared outside the try so that the handler can still read the position of the last token
  // after the parser has thrown.
  auto b = tavrin::LexBuf::of_string(s);
  try {
    return parse(b);
  } catch (const P::Error&) {
    // The last token read is the offending one, so its start is the error offset. For "(a" that
    // token is the end of input, giving "!2".
    return "!" + std::to_string(b.start_p.cnum);
  } catch (const L::Error&) {
    return "!lex";
  }
}

// The term must be followed by the end of input: "a)" fails at offset 1, on the bracket left over.
std::string term(const std::string& s) {
  return outcome(s, [](tavrin::LexBuf& b) { return dump(P::parse_term(L::token, b)); });
}

// An empty list of declarations gives "", so blank or comment-only input succeeds here, although
// decl rejects it.
std::string decls(const std::string& s) {
  return outcome(s, [](tavrin::LexBuf& b) {
    std::string out;
    for (const auto& d : P::parse_decls(L::token, b)) out += (out.empty() ? "" : " ") + dump_decl(d);
    return out;
  });
}

std::string decl(const std::string& s) {
  return outcome(s, [](tavrin::LexBuf& b) { return dump_decl(P::parse_decl(L::token, b)); });
}

struct Case {
  std::string input, want;
};

}  // namespace

// In the dumps, name@start-end gives byte offsets with the end exclusive, or line:column once a
// term spans lines. Parentheses do not widen the term inside them but do count for the term around
// it: in "(f X) Y" the inner application is 1-4 and the outer one 0-7.
TEST(ParseHo, UnaryTermsAndApplications) {
  // Record fields come out in name order whatever order they were written in, and a repeated field
  // is kept. "p X . 1" fails at the dot, before the lexer reaches the 1 that it would refuse.
  std::vector<Case> cases = {
      {"f X Y", "f@0-1(X@2-3,Y@4-5)@0-5"},
      {"(f X) Y", "f@1-2(X@3-4)@1-4(Y@6-7)@0-7"},
      {"f (g X)", "f@0-1(g@3-4(X@5-6)@3-6)@0-7"},
      {"(a)", "a@1-2"},
      {"((f) X)", "f@2-3(X@5-6)@1-6"},
      {"_", "_@0-1"},
      {"?x", "?x@0-2"},
      {"?", "?@0-1"},
      {"$i", "$i@0-2"},
      {"$true", "$true@0-5"},
      {"$$foo", "$$foo@0-5"},
      {"X Y", "X@0-1(Y@2-3)@0-3"},
      {"[]", "[]@0-2"},
      {"[a, f X]", "[a@1-2,f@4-5(X@6-7)@4-7]@0-8"},
      {"[a && b]", "[and([a@1-2,b@6-7])@1-7]@0-8"},
      {"{ }", "{}@0-3"},
      {"{ | R }", "{|R@4-5}@0-7"},
      {"{ a = f, b = X }", "{a=f@6-7,b=X@13-14}@0-16"},
      {"{ b = X, a = Y | R }", "{a=Y@13-14,b=X@6-7|R@17-18}@0-20"},
      {"{ a = x, a = y }", "{a=x@6-7,a=y@13-14}@0-16"},
      {"{ a = X = Y }", "{a=eq(_,[X@6-7,Y@10-11])@6-11}@0-13"},
      {"{ a = X | p && q }", "{a=X@6-7|and([p@10-11,q@15-16])@10-16}@0-18"},
      {"f {a = x} []", "f@0-1({a=x@7-8}@2-9,[]@10-12)@0-12"},
      {"a\n  b", "a@0-1(b@2:2-2:3)@1:0-2:3"},
      // Errors, at the offset of the offending token.
      {"[a, b,]", "!6"},
      {"[,]", "!1"},
      {"[H | T]", "!3"},
      {"{ a = b, }", "!9"},
      {"{ a = b, | R }", "!9"},
      {"{ A = x }", "!2"},
      {"{ a : x }", "!4"},
      {"{ a = 1 }", "!lex"},
      {"(a", "!2"},
      {"a)", "!1"},
      {"", "!0"},
      {"f ~ x", "!2"},
      {"f (~ x)", "f@0-1(not(x@5-6)@3-6)@0-7"},
      {"p X.", "!3"},
      {"p X . 1", "!4"},
      {"a <- b", "!2"},
      {"val", "!0"},
      {"a : b", "!2"},
      {"/\\ A A", "!0"},
      {"a -> b", "!2"},
  };
  for (const auto& c : cases) EXPECT_EQ(term(c.input), c.want) << "input: " << c.input;
}

// Equality is looser than && and ||, and => is tighter than both, so "a || b => c" is a
// disjunction whose right side is an implication. The leading _ in eq, neq and --> is an extra
// argument that the source text does not contain; -| and ->> get none.
TEST(ParseHo, Formulas) {
  std::vector<Case> cases = {
      {"X = Y", "eq(_,[X@0-1,Y@4-5])@0-5"},
      {"X != Y", "neq(_,[X@0-1,Y@5-6])@0-6"},
      {"a && b", "and([a@0-1,b@5-6])@0-6"},
      {"a || b", "or([a@0-1,b@5-6])@0-6"},
      {"a <=> b", "equiv([a@0-1,b@6-7])@0-7"},
      {"a <~> b", "xor([a@0-1,b@6-7])@0-7"},
      {"a => b", "imply(a@0-1,b@5-6)@0-6"},
      {"~ a", "not(a@2-3)@0-3"},
      {"(a && b) && c", "and([and([a@1-2,b@6-7])@1-7,c@12-13])@0-13"},
      {"a => b => c", "imply(a@0-1,imply(b@5-6,c@10-11)@5-11)@0-11"},
      {"(a => b) => c", "imply(imply(a@1-2,b@6-7)@1-7,c@12-13)@0-13"},
      // Levels: a tighter connective binds first.
      {"a && b = c", "eq(_,[and([a@0-1,b@5-6])@0-6,c@9-10])@0-10"},
      {"a = b && c", "eq(_,[a@0-1,and([b@4-5,c@9-10])@4-10])@0-10"},
      {"x = y && z", "eq(_,[x@0-1,and([y@4-5,z@9-10])@4-10])@0-10"},
      {"a || b => c", "or([a@0-1,imply(b@5-6,c@10-11)@5-11])@0-11"},
      {"a => b || c", "or([imply(a@0-1,b@5-6)@0-6,c@10-11])@0-11"},
      {"a <=> b <~> c", "equiv([a@0-1,xor([b@6-7,c@12-13])@6-13])@0-13"},
      {"a <~> b <=> c", "equiv([xor([a@0-1,b@6-7])@0-7,c@12-13])@0-13"},
      {"a = b <=> c = d", "equiv([eq(_,[a@0-1,b@4-5])@0-5,eq(_,[c@10-11,d@14-15])@10-15])@0-15"},
      {"a && b = c && d", "eq(_,[and([a@0-1,b@5-6])@0-6,and([c@9-10,d@14-15])@9-15])@0-15"},
      {"a != b = c", "eq(_,[neq(_,[a@0-1,b@5-6])@0-6,c@9-10])@0-10"},
      // Negation reads an operand at the level of implication.
      {"~ p => q", "not(imply(p@2-3,q@7-8)@2-8)@0-8"},
      {"~ a || b", "or([not(a@2-3)@0-3,b@7-8])@0-8"},
      {"~ a = b", "eq(_,[not(a@2-3)@0-3,b@6-7])@0-7"},
      {"a = ~ b", "eq(_,[a@0-1,not(b@6-7)@4-7])@0-7"},
      {"a => ~ b || c", "or([imply(a@0-1,not(b@7-8)@5-8)@0-8,c@12-13])@0-13"},
      {"a => ~ b => c", "imply(a@0-1,not(imply(b@7-8,c@12-13)@7-13)@5-13)@0-13"},
      {"~ ~ a", "not(not(a@4-5)@2-5)@0-5"},
      // Infix words.
      {"a --> b", "-->@0-7(_,a@0-1,b@6-7)@0-7"},
      {"a -| b", "-|@0-6(a@0-1,b@5-6)@0-6"},
      {"a ->> b", "->>@0-7(a@0-1,b@6-7)@0-7"},
      {"f x --> g y", "-->@0-11(_,f@0-1(x@2-3)@0-3,g@8-9(y@10-11)@8-11)@0-11"},
      {"~ a --> b", "not(-->@2-9(_,a@2-3,b@8-9)@2-9)@0-9"},
      {"a & b && c", "and([&@0-5(a@0-1,b@4-5)@0-5,c@9-10])@0-10"},
      {"(a --> b) --> c", "-->@0-15(_,-->@1-8(_,a@1-2,b@7-8)@1-8,c@14-15)@0-15"},
      // Chains of one non-associative connective, even across a tighter one.
      {"a && b && c", "!7"},
      {"a || b || c", "!7"},
      {"a = b = c", "!6"},
      {"a != b != c", "!7"},
      {"a <=> b <=> c", "!8"},
      {"a <~> b <~> c", "!8"},
      {"a = b && c = d", "!11"},
      {"a = b => c = d", "!11"},
      {"~ a = b = c", "!8"},
      {"a = ~ b = c", "!8"},
      {"a || ~ b || c", "!9"},
      {"a --> b --> c", "!8"},
      {"a --> b & c", "!8"},
      {"f a --> ~ b", "!8"},
      {"a && ", "!5"},
      {"~", "!1"},
  };
  for (const auto& c : cases) EXPECT_EQ(term(c.input), c.want) << "input: " << c.input;
}

TEST(ParseHo, Declarations) {
  std::vector<Case> cases = {
      {"", ""},
      {"  % only a comment\n# and another", ""},
      {"p X.", "p@0-1(X@2-3)@0-3."},
      {"p X <- q X, r.", "p@0-1(X@2-3)@0-3 <- q@7-8(X@9-10)@7-10, r@12-13."},
      {"p q.", "p@0-1(q@2-3)@0-3."},
      {"a && b <- ~ c.", "and([a@0-1,b@5-6])@0-6 <- not(c@12-13)@10-13."},
      {"p. val f : a. q <- r.", "p@0-1. val f : a@11-12. q@14-15 <- r@19-20."},
      {"val f : a -> b.", "val f : (a@8-9 -> b@13-14)@8-14."},
      {"val f : A -> B -> C.", "val f : (A@8-9 -> (B@13-14 -> C@18-19)@13-19)@8-19."},
      {"val f : (A -> B) -> C.", "val f : ((A@9-10 -> B@14-15)@9-15 -> C@20-21)@8-21."},
      {"val f : (list a) -> b.", "val f : (list@9-15(a@14-15)@9-15 -> b@20-21)@8-21."},
      {"val f : a -> list b.", "val f : (a@8-9 -> list@13-19(b@18-19)@13-19)@8-19."},
      {"val f : map a b c.", "val f : map@8-17(a@12-13,b@14-15,c@16-17)@8-17."},
      {"val f : pair (list a) b.", "val f : pair@8-23(list@14-20(a@19-20)@14-20,b@22-23)@8-23."},
      {"val f : /\\ A A -> list A.",
       "val f : forall_ty[A@8-24]:(A@13-14 -> list@18-24(A@23-24)@18-24)@13-24@8-24."},
      {"val f : (/\\ A A) -> B.", "val f : (forall_ty[A@9-15]:A@14-15@9-15 -> B@20-21)@8-21."},
      {"val f : a -> /\\ A A.", "val f : (a@8-9 -> forall_ty[A@13-19]:A@18-19@13-19)@8-19."},
      {"val f : [a, b].", "val f : [a@9-10,b@12-13]@8-14."},
      {"val f : _ -> ?X.", "val f : (_ -> ?X@13-15)@8-15."},
      {"val f : $i -> $$o.", "val f : ($i@8-10 -> $$o@14-17)@8-17."},
      {"val f : { }.", "val f : {}@8-11."},
      {"val f : { y : B, x : A | R }.", "val f : {x=A@21-22,y=B@14-15|R@25-26}@8-28."},
      {"val f : { | /\\ A A }.", "val f : {|forall_ty[A@12-18]:A@17-18@12-18}@8-20."},
      {"val f : [/\\ A A].", "val f : [forall_ty[A@9-15]:A@14-15@9-15]@8-16."},
      {"val val1 : a.", "val val1 : a@11-12."},
      // Errors.
      {"p <- .", "!5"},
      {"p <- q, .", "!8"},
      {"p <- q,.", "!7"},
      {"p X", "!3"},
      {"p X. q", "!6"},
      {"p. .", "!3"},
      {"p, q.", "!1"},
      {"p X. 1", "!lex"},
      {"val f : a -> b", "!14"},
      {"val F : a.", "!4"},
      {"val f a.", "!6"},
      {"val : a.", "!4"},
      {"val f : list a -> b.", "!15"},
      {"val f : [].", "!9"},
      {"val f : X a.", "!10"},
      {"val f : list /\\ A A.", "!13"},
      {"val f : /\\ a a.", "!11"},
      {"val f : /\\ A B C.", "!15"},
      {"val f : a && b.", "!10"},
      {"val f : ~ a.", "!8"},
      {"val f : { x = A }.", "!12"},
      {"val f : { x : A, }.", "!17"},
      {"val f : { X : A }.", "!10"},
      {"val f : a. val", "!14"},
      {"p. val f : a. q", "!15"},
  };
  for (const auto& c : cases) EXPECT_EQ(decls(c.input), c.want) << "input: " << c.input;
}

// Exactly one declaration must fill the input. A second one fails at its first token, and input
// without any fails at its end, which is offset 10 for the comment line.
TEST(ParseHo, OneDeclaration) {
  std::vector<Case> cases = {
      {"p X.", "p@0-1(X@2-3)@0-3."},
      {"val f : a.", "val f : a@8-9."},
      {"val f : a. val g : b.", "!11"},
      {"p. q.", "!3"},
      {"", "!0"},
      {"% nothing\n", "!10"},
  };
  for (const auto& c : cases) EXPECT_EQ(decl(c.input), c.want) << "input: " << c.input;
  EXPECT_EQ(P::Error().printed(), "Parse_ho.Error");
}

// ---- round trip of random formulas

namespace {

// Binding levels as the parser reads them, loosest first.
enum Level { EQUIV = 1, XOR, EQ, NEQ, AND, OR, NOT, IMPLY, INFIX, APP, ATOM };

// A formula together with the term that its text should parse to. The printers use level, op and
// kids, and the test compares against tree, so both halves must describe the same formula.
struct Node {
  // Serves as the node kind and as a number that minimal compares, so the order of the enumerators
  // matters.
  Level level;
  std::string op;  // connective or infix word; head text for an atom
  // An application holds its head first and then its arguments; a negation has one child, infix
  // words and connectives have two, and an atom has none.
  std::vector<Node> kids;
  PT::t tree;  // built by the builders
};

// "$" and "$$" are infix words when they stand alone, whereas $d and $$e below are atoms.
const std::vector<std::string> infix_words = {"-->", "&", "<", ">", "-|", "$$", "|||", "<->", "->>", "__", "&$", "$"};
const std::vector<std::string> atoms = {"a", "b", "f", "X", "Y", "_", "?x", "$d", "$$e"};

PT::t atom_tree(const std::string& s) {
  if (s == "_") return PT::wildcard();
  // Must sort texts as the parser does. The question mark stays in the variable's name. The cast
  // is needed because isupper is undefined for negative char values.
  if (s[0] == '?' || std::isupper(static_cast<unsigned char>(s[0]))) return PT::var(s);
  return PT::const_(tavrin::Symbol::of_string(s));
}

Node random_node(std::mt19937& rng, int depth) {
  // Depth drops by one on each nested call and zero gives an atom, so the recursion ends. One draw
  // in five stops earlier, which varies the shapes.
  if (depth == 0 || rng() % 5 == 0) {
    const std::string& s = atoms[rng() % atoms.size()];
    return {ATOM, s, {}, atom_tree(s)};
  }
  auto sub = [&] { return random_node(rng, depth - 1); };
  switch (rng() % 10) {
    case 0: {
      // About one head in three may be compound, which produces applications of applications such
      // as (f X) Y.
      Node h = rng() % 3 == 0 ? sub() : random_node(rng, 0);
      std::vector<Node> kids{h};
      std::vector<PT::t> args;
      // One to three arguments. With none, full would print "(f)", which reads back as the bare
      // atom.
      for (int i = 0, n = 1 + static_cast<int>(rng() % 3); i < n; ++i) {
        kids.push_back(sub());
        args.push_back(kids.back().tree);
      }
      return {APP, "", kids, PT::app(h.tree, args)};
    }
    case 1: {
      // Declarators are evaluated left to right, which fixes the order of the random draws. Two
      // sub() calls passed as function arguments could run in either order and change the formulas
      // between compilers.
      Node a = sub(), b = sub();
      const std::string& w = infix_words[rng() % infix_words.size()];
      // No location is passed, since the two printed texts can place the same node at different
      // offsets.
      return {INFIX, w, {a, b}, Tm::app_infix(std::nullopt, w, a.tree, b.tree)};
    }
    case 2: {
      Node a = sub();
      return {NOT, "~", {a}, Tm::not_(std::nullopt, a.tree)};
    }
    default: {
      static const Level ops[] = {EQUIV, XOR, EQ, NEQ, AND, OR, IMPLY};
      static const char* texts[] = {"<=>", "<~>", "=", "!=", "&&", "||", "=>"};
      // One index picks from both arrays, so they must stay in step, and the 7 must match their
      // length.
      size_t k = rng() % 7;
      Node a = sub(), b = sub();
      PT::t t;
      switch (ops[k]) {
        case EQUIV: t = Tm::equiv(std::nullopt, a.tree, b.tree); break;
        case XOR: t = Tm::xor_(std::nullopt, a.tree, b.tree); break;
        case EQ: t = Tm::eq(std::nullopt, a.tree, b.tree); break;
        case NEQ: t = Tm::neq(std::nullopt, a.tree, b.tree); break;
        case AND: t = Tm::and_(std::nullopt, {a.tree, b.tree}); break;
        case OR: t = Tm::or_(std::nullopt, {a.tree, b.tree}); break;
        default: t = Tm::imply(std::nullopt, a.tree, b.tree); break;
      }
      return {ops[k], texts[k], {a, b}, t};
    }
  }
}

// Every compound node in parentheses.
std::string full(const Node& n) {
  // Binding levels play no part here, so this text still reads correctly if a precedence is wrong,
  // and minimal is the one that tests precedence.
  switch (n.level) {
    case ATOM: return n.op;
    case APP: {
      std::string s = "(" + full(n.kids[0]);
      for (size_t i = 1; i < n.kids.size(); ++i) s += " " + full(n.kids[i]);
      return s + ")";
    }
    case NOT: return "(~ " + full(n.kids[0]) + ")";
    // The spaces matter: "$" printed against a following name would be read as a dollar word.
    default: return "(" + full(n.kids[0]) + " " + n.op + " " + full(n.kids[1]) + ")";
  }
}

// The fewest parentheses: a child is bracketed when its level is below the least
// level that its place admits.
std::string minimal(const Node& n) {
  // For example, a disjunction (6) under && asks for at least 6 and stays bare, while a
  // conjunction (5) under || asks for 7 and is bracketed.
  auto at_least = [](const Node& k, int lv) { return k.level >= lv ? minimal(k) : "(" + minimal(k) + ")"; };
  switch (n.level) {
    case ATOM: return n.op;
    case APP: {
      // Requiring ATOM brackets a head that is itself an application; without that, "(f X) Y"
      // would become "f X Y", one application with two arguments.
      std::string s = at_least(n.kids[0], ATOM);
      for (size_t i = 1; i < n.kids.size(); ++i) s += " " + at_least(n.kids[i], ATOM);
      return s;
    }
    // Infix words do not chain and do not take a bare negation as operand, so both sides must be
    // applications or atoms.
    case INFIX: return at_least(n.kids[0], APP) + " " + n.op + " " + at_least(n.kids[1], APP);
    // A negation, or anything from implication up, may be negated.
    case NOT: return "~ " + at_least(n.kids[0], NOT);
    // Right-associative; a negation may stand on the right.
    case IMPLY: return at_least(n.kids[0], INFIX) + " => " + at_least(n.kids[1], NOT);
    // Non-associative: both operands bind tighter.
    default: return at_least(n.kids[0], n.level + 1) + " " + n.op + " " + at_least(n.kids[1], n.level + 1);
  }
}

}  // namespace

TEST(ParseHo, RandomFormulasReadBackFromBothPrinters) {
  // The standard fixes the output of mt19937 for a given seed, and the draws use plain remainders,
  // so a failing formula comes back on the next run.
  std::mt19937 rng(7);
  int fewer = 0;
  for (int i = 0; i < 3000; ++i) {
    // The depth limit cycles from 1 to 6, so small and large formulas are mixed throughout.
    Node n = random_node(rng, 1 + i % 6);
    for (const std::string& text : {full(n), minimal(n)}) {
      auto got = L::term_of_string(text);
      // Has to be fatal, because the next check dereferences the result.
      ASSERT_TRUE(got.has_value()) << text;
      ASSERT_TRUE(PT::eq(*got, n.tree)) << text << "\n got  " << PT::to_string(*got) << "\n want "
                                        << PT::to_string(n.tree);
    }
    if (minimal(n).size() < full(n).size()) ++fewer;
  }
  // Guards the test itself: if minimal stopped dropping parentheses, both texts would agree and
  // precedence would go untested.
  EXPECT_GT(fewer, 1000);
}

// ---- deep nesting, parsed and released on the default stack

// Deep nesting recurses: it is read on a large stack, as a program reads it.
TEST(ParseHo, DeepNesting) {
  // Returns nothing because a failing ASSERT_TRUE leaves the function with a bare return.
  auto read_all = [] {
    const int n = 2000;
    std::string parens = std::string(n, '(') + "a" + std::string(n, ')');
    std::string nots, imps, lists = std::string(n, '[') + "a" + std::string(n, ']');
    for (int i = 0; i < n; ++i) nots += "~ ";
    nots += "a";
    for (int i = 0; i < n; ++i) imps += "a => ";
    imps += "a";
    // Each shape nests through a different rule: parentheses, negation, the right side of an
    // implication, and lists. The term is destroyed at the end of each pass, so its release
    // happens on the large stack too.
    for (const std::string& s : {parens, nots, imps, lists}) {
      auto t = L::term_of_string(s);
      ASSERT_TRUE(t.has_value()) << s.substr(0, 20);
    }
    // Puts the long implication in a clause body and 2000 parentheses in a type, so the two
    // declarations cover both grammars.
    auto d = L::decls_of_string("p <- " + imps + ".\nval f : " + std::string(n, '(') + "a" + std::string(n, ')') + ".");
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.value().size(), 2u);
  };
  // The outer lambda supplies a return value that read_all lacks. A fatal assertion leaves
  // read_all alone, and 0 is still returned.
  tavrin::run_with_big_stack([&] {
    read_all();
    return 0;
  });
}
