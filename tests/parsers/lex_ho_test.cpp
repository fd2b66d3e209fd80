// The higher-order lexer: a table of corners, a differential run against a naive
// longest-match lexer, positions, and the string entry points with the typing of pterm.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "src/terms/HOTerm.h"
#include "src/terms/ParseLocation.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/Signature.h"
#include "src/terms/Symbol.h"
#include "src/terms/Type.h"
#include "src/logic/TypeInference.h"
#include "src/logic/TypeInferenceHO.h"
#include "src/parsers/Ast_ho.h"
#include "src/parsers/Lex_ho.h"
#include "src/parsers/Parse_ho.h"
#include "support/ho_trees.h"

namespace {

namespace L = tavrin::Lex_ho;
namespace P = tavrin::Parse_ho;
using P::Tok;

// The tokens of s up to END_OF_INPUT (excluded) as NAME(lexeme)@start-end with byte
// offsets, space-separated, then " !" and the message when the lexer fails.
std::string lex(const std::string& s) {
  auto b = tavrin::LexBuf::of_string(s);
  std::string out;
  try {
    for (;;) {
      P::token t = L::token(b);
      if (t.kind == Tok::END_OF_INPUT) break;
      if (!out.empty()) out += ' ';
      // The positions live in the buffer and describe the latest token, so they must be read
      // before the next call moves them.
      out += P::token_to_string(t) + "@" + std::to_string(b.start_p.cnum) + "-" + std::to_string(b.curr_p.cnum);
    }
  } catch (const L::Error& e) {
    // Tokens read before the failure stay in the result. The blank is added even when there are
    // none, so expected texts for a bad first byte begin with a space.
    out += " !" + e.text();
  }
  return out;
}

struct Case {
  std::string input, want;
};

void check(const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(lex(c.input), c.want) << "input: " << c.input;
}

}  // namespace

TEST(LexHo, LayoutAndEnd) {
  // A comment runs to the newline or to the end of input, and its bytes still count in later
  // offsets: in the fourth row c starts at 4.
  check({
      {"", ""},
      {" \t\r\n % a comment\n# another\n", ""},
      {"a % comment to the end", "LOWER_WORD(a)@0-1"},
      {"a#b\nc", "LOWER_WORD(a)@0-1 LOWER_WORD(c)@4-5"},
      {"a%", "LOWER_WORD(a)@0-1"},
  });
  auto b = tavrin::LexBuf::of_string("x");
  EXPECT_EQ(L::token(b).kind, Tok::LOWER_WORD);
  // Asking again after the end is allowed and gives the same token at the same empty range.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(L::token(b).kind, Tok::END_OF_INPUT);
    EXPECT_EQ(b.start_p.cnum, 1);
    EXPECT_EQ(b.curr_p.cnum, 1);
  }
}

TEST(LexHo, WordsAndKeyword) {
  check({
      {"val", "VAL@0-3"},
      {"value val1 val_x Val", "LOWER_WORD(value)@0-5 LOWER_WORD(val1)@6-10 LOWER_WORD(val_x)@11-16 UPPER_WORD(Val)@17-20"},
      {"f_1x X_9", "LOWER_WORD(f_1x)@0-4 UPPER_WORD(X_9)@5-8"},
      {"?", "QUESTION_WORD(?)@0-1"},
      {"?X1 ?a_b", "QUESTION_WORD(?X1)@0-3 QUESTION_WORD(?a_b)@4-8"},
      {"??", "QUESTION_WORD(?)@0-1 QUESTION_WORD(?)@1-2"},
      {"$abc", "DOLLAR_WORD($abc)@0-4"},
      {"$$abc", "DOLLAR_DOLLAR_WORD($$abc)@0-5"},
      {"$true", "DOLLAR_WORD($true)@0-5"},
      {"a1", "LOWER_WORD(a1)@0-2"},
  });
}

TEST(LexHo, SymbolRuns) {
  // A run of symbol characters is one infix word unless it equals a fixed token. The signs = and ~
  // are not in that class, so "<=" falls apart while "<=>" matches as a whole. In "-<=>" the run
  // "-<" is taken first, which leaves "=>" and not "<=>". In "$$$abc" the run of three is longer
  // than any dollar word starting there.
  check({
      {"_", "WILDCARD@0-1"},
      {"__", "INFIX_WORD(__)@0-2"},
      {"_|", "INFIX_WORD(_|)@0-2"},
      {"_abc", "WILDCARD@0-1 LOWER_WORD(abc)@1-4"},
      {"_Abc", "WILDCARD@0-1 UPPER_WORD(Abc)@1-4"},
      {"|", "VLINE@0-1"},
      {"||", "OR@0-2"},
      {"|||", "INFIX_WORD(|||)@0-3"},
      {"&", "INFIX_WORD(&)@0-1"},
      {"&&", "AND@0-2"},
      {"&&&", "INFIX_WORD(&&&)@0-3"},
      {"->", "ARROW@0-2"},
      {"-->", "INFIX_WORD(-->)@0-3"},
      {"->>", "INFIX_WORD(->>)@0-3"},
      {"<-", "LEFT_ARROW@0-2"},
      {"<->", "INFIX_WORD(<->)@0-3"},
      {"<=>", "EQUIV@0-3"},
      {"<~>", "XOR@0-3"},
      {"<=", "INFIX_WORD(<)@0-1 EQ@1-2"},
      {"<~", "INFIX_WORD(<)@0-1 NOT@1-2"},
      {"<==>", "INFIX_WORD(<)@0-1 EQ@1-2 IMPLY@2-4"},
      {"-<=>", "INFIX_WORD(-<)@0-2 IMPLY@2-4"},
      {"<=>>", "EQUIV@0-3 INFIX_WORD(>)@3-4"},
      {"$", "INFIX_WORD($)@0-1"},
      {"$$", "INFIX_WORD($$)@0-2"},
      {"$&", "INFIX_WORD($&)@0-2"},
      {"$A", "INFIX_WORD($)@0-1 UPPER_WORD(A)@1-2"},
      {"&$abc", "INFIX_WORD(&$)@0-2 LOWER_WORD(abc)@2-5"},
      {"$$$abc", "INFIX_WORD($$$)@0-3 LOWER_WORD(abc)@3-6"},
      {"$1", "INFIX_WORD($)@0-1 !lexer fails on char '1'"},
      {"a-->b", "LOWER_WORD(a)@0-1 INFIX_WORD(-->)@1-4 LOWER_WORD(b)@4-5"},
  });
}

TEST(LexHo, FixedTokens) {
  // There is no token "==", so it reads as two equal signs, and "=>>" gives the longest fixed
  // token and then an infix word.
  check({
      {"()[]{},.:~", "LEFT_PAREN@0-1 RIGHT_PAREN@1-2 LEFT_BRACKET@2-3 RIGHT_BRACKET@3-4 LEFT_BRACE@4-5 "
                     "RIGHT_BRACE@5-6 COMMA@6-7 DOT@7-8 COLUMN@8-9 NOT@9-10"},
      {"~~", "NOT@0-1 NOT@1-2"},
      {"=>", "IMPLY@0-2"},
      {"=>>", "IMPLY@0-2 INFIX_WORD(>)@2-3"},
      {"==", "EQ@0-1 EQ@1-2"},
      {"!=", "NEQ@0-2"},
      {"/\\", "FORALL_TY@0-2"},
      {"f(X) <- g(X), h.", "LOWER_WORD(f)@0-1 LEFT_PAREN@1-2 UPPER_WORD(X)@2-3 RIGHT_PAREN@3-4 LEFT_ARROW@5-7 "
                          "LOWER_WORD(g)@8-9 LEFT_PAREN@9-10 UPPER_WORD(X)@10-11 RIGHT_PAREN@11-12 COMMA@12-13 "
                          "LOWER_WORD(h)@14-15 DOT@15-16"},
  });
}

TEST(LexHo, BadBytes) {
  // Some of these bytes are fine inside a longer token: "!" needs an equals sign directly after it
  // and "/" a backslash, so a blank between them is an error. A character of two bytes is reported
  // by its first byte alone. The zero byte is built with an explicit length because a C string
  // would end there.
  check({
      {"1", " !lexer fails on char '1'"},
      {"a 1", "LOWER_WORD(a)@0-1 !lexer fails on char '1'"},
      {"!", " !lexer fails on char '!'"},
      {"! =", " !lexer fails on char '!'"},
      {"/", " !lexer fails on char '/'"},
      {"\\", " !lexer fails on char '\\'"},
      {"/ \\", " !lexer fails on char '/'"},
      {"\"", " !lexer fails on char '\"'"},
      {"'", " !lexer fails on char '''"},
      {"*", " !lexer fails on char '*'"},
      {"+", " !lexer fails on char '+'"},
      {";", " !lexer fails on char ';'"},
      {"@", " !lexer fails on char '@'"},
      {"^", " !lexer fails on char '^'"},
      {"`", " !lexer fails on char '`'"},
      {"\v", " !lexer fails on char '\v'"},
      {"\f", " !lexer fails on char '\f'"},
      {"\x7f", " !lexer fails on char '\x7f'"},
      {"a \xC3\xA9", "LOWER_WORD(a)@0-1 !lexer fails on char '\xC3'"},
      {std::string("\0", 1), " !lexer fails on char '" + std::string("\0", 1) + "'"},
  });
}

TEST(LexHo, PositionsAcrossLines) {
  auto b = tavrin::LexBuf::of_string("a\n  b % c\n\nc");
  struct Want {
    long lnum, bol, start, end;
  };
  for (Want w : {Want{1, 0, 0, 1}, Want{2, 2, 4, 5}, Want{4, 11, 11, 12}, Want{4, 11, 12, 12}}) {
    L::token(b);
    EXPECT_EQ(b.start_p.lnum, w.lnum);
    EXPECT_EQ(b.start_p.bol, w.bol);
    EXPECT_EQ(b.curr_p.lnum, w.lnum);
    EXPECT_EQ(b.start_p.cnum, w.start);
    EXPECT_EQ(b.curr_p.cnum, w.end);
  }
  EXPECT_EQ(L::Error("m").printed(), "Lex_ho.Error(\"m\")");
}

// ---- differential test

namespace {

// The underscore is in both this class and the symbol class, so which token it joins depends on
// how the token began. The unsigned parameter keeps bytes above 127 valid for isalnum.
bool word_char(unsigned char c) { return std::isalnum(c) || c == '_'; }
bool symbol_char(unsigned char c) { return std::string_view("$&-<>_|").find(static_cast<char>(c)) != std::string_view::npos; }

// One token or the final error in a form both lexers can produce. An error has equal start and
// end, at the offending byte.
struct NaiveTok {
  std::string text;  // the token as token_to_string prints it
  long start, end, lnum, bol;
  friend bool operator==(const NaiveTok&, const NaiveTok&) = default;
};

// Tries every rule at each offset and keeps the longest match, a fixed lexeme winning
// a tie; the list ends with END_OF_INPUT, or with the error message instead.
std::vector<NaiveTok> naive_lex(const std::string& s) {
  struct Fixed {
    std::string_view lexeme;
    Tok kind;
  };
  // The order of the entries does not matter, because a later one must be strictly longer to
  // replace an earlier one and no lexeme occurs twice.
  static const Fixed fixed[] = {
      {"(", Tok::LEFT_PAREN}, {")", Tok::RIGHT_PAREN}, {"[", Tok::LEFT_BRACKET}, {"]", Tok::RIGHT_BRACKET},
      {"{", Tok::LEFT_BRACE}, {"}", Tok::RIGHT_BRACE}, {",", Tok::COMMA},        {".", Tok::DOT},
      {":", Tok::COLUMN},     {"~", Tok::NOT},         {"=>", Tok::IMPLY},       {"=", Tok::EQ},
      {"!=", Tok::NEQ},       {"/\\", Tok::FORALL_TY}, {"<=>", Tok::EQUIV},      {"<~>", Tok::XOR},
      {"_", Tok::WILDCARD},   {"|", Tok::VLINE},       {"||", Tok::OR},          {"&&", Tok::AND},
      {"->", Tok::ARROW},     {"<-", Tok::LEFT_ARROW}, {"val", Tok::VAL},
  };
  // Gives 0 past the end, which belongs to no character class, so the rules can look one or two
  // bytes ahead without checking the length.
  auto at = [&](size_t i) -> unsigned char { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0; };
  // Returns the offset just after the last word character, or i itself when there is none.
  auto words_from = [&](size_t i) {
    while (i < s.size() && word_char(at(i))) ++i;
    return i;
  };
  std::vector<NaiveTok> out;
  long lnum = 1, bol = 0;
  size_t p = 0;
  for (;;) {
    if (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\r')) {
      ++p;
      continue;
    }
    if (p < s.size() && s[p] == '\n') {
      ++p;
      ++lnum;
      // The line start is the offset after the newline, hence the step forward comes first.
      bol = static_cast<long>(p);
      continue;
    }
    // The comment stops in front of its newline, so the branch above still counts the line.
    if (p < s.size() && (s[p] == '%' || s[p] == '#')) {
      while (p < s.size() && s[p] != '\n') ++p;
      continue;
    }
    long at_p = static_cast<long>(p);
    if (p >= s.size()) {
      out.push_back({"END_OF_INPUT", at_p, at_p, lnum, bol});
      return out;
    }
    size_t best = 0;
    std::string text;
    for (const Fixed& f : fixed) {
      if (f.lexeme.size() > best && s.compare(p, f.lexeme.size(), f.lexeme) == 0) {
        best = f.lexeme.size();
        text = P::tok_name(f.kind);
      }
    }
    // Takes a candidate when it is strictly longer than the best so far. For "val" the keyword
    // already has length 3 and an equal match cannot replace it, while "value" with length 5 can.
    auto pattern = [&](size_t end, Tok kind) {
      if (end > p && end - p > best) {
        best = end - p;
        text = P::token_to_string({kind, s.substr(p, end - p)});
      }
    };
    size_t run = p;
    while (run < s.size() && symbol_char(at(run))) ++run;
    pattern(run, Tok::INFIX_WORD);
    // The scan starts after the dollar and the letter already tested. In "$abc" the symbol run has
    // length 1 and this match length 4, so the word wins.
    if (at(p) == '$' && std::islower(at(p + 1))) pattern(words_from(p + 2), Tok::DOLLAR_WORD);
    if (at(p) == '$' && at(p + 1) == '$' && std::islower(at(p + 2))) pattern(words_from(p + 3), Tok::DOLLAR_DOLLAR_WORD);
    if (std::islower(at(p))) pattern(words_from(p + 1), Tok::LOWER_WORD);
    if (std::isupper(at(p))) pattern(words_from(p + 1), Tok::UPPER_WORD);
    // The rule needs no character after the question mark, as the end is then p + 1 and the match
    // has length 1.
    if (at(p) == '?') pattern(words_from(p + 1), Tok::QUESTION_WORD);
    // No rule matched, so the list ends with the error, as the real lexer stops there too.
    if (best == 0) {
      out.push_back({"!lexer fails on char '" + std::string(1, s[p]) + "'", at_p, at_p, lnum, bol});
      return out;
    }
    p += best;
    out.push_back({text, at_p, static_cast<long>(p), lnum, bol});
  }
}

std::vector<NaiveTok> real_lex(const std::string& s) {
  auto b = tavrin::LexBuf::of_string(s);
  std::vector<NaiveTok> out;
  for (;;) {
    try {
      P::token t = L::token(b);
      // Line data come from the start of the token, to match the reference, which records them
      // before it moves on.
      out.push_back({P::token_to_string(t), b.start_p.cnum, b.curr_p.cnum, b.start_p.lnum, b.start_p.bol});
      if (t.kind == Tok::END_OF_INPUT) return out;
    } catch (const L::Error& e) {
      // The offending byte is the last one consumed.
      long at = b.curr_p.cnum - 1;
      out.push_back({"!" + e.text(), at, at, b.curr_p.lnum, b.curr_p.bol});
      return out;
    }
  }
}

}  // namespace

TEST(LexHo, AgreesWithNaiveLongestMatch) {
  // Pieces that meet at every boundary that matters; bad bytes are rare so that most
  // strings lex for a while.
  static const std::vector<std::string> pieces = {
      "$", "&", "-", "<", ">", "_", "|", "=", "~", "!", "/", "\\", "?", "(", ")", ",", ".", ":", "{", "]",
      "a", "v", "val", "l", "X", "1", " ", " ", "\n", "%", "#", "\t", "$a", "<=", "<~", "=>", "->", "&&", "||",
  };
  static const std::vector<std::string> bad = {"*", "\v", "\xC3", "'", "@"};
  // The fixed seed gives the same strings in each run, so a mismatch can be repeated.
  std::mt19937 rng(20261226);
  for (int n = 0; n < 20000; ++n) {
    std::string s;
    // The length is 0 to 13 pieces, so the empty string occurs as well.
    int len = static_cast<int>(rng() % 14);
    for (int i = 0; i < len; ++i) {
      s += rng() % 40 == 0 ? bad[rng() % bad.size()] : pieces[rng() % pieces.size()];
    }
    // Stops at the first difference and shows the input that caused it.
    ASSERT_EQ(real_lex(s), naive_lex(s)) << "input: \"" << s << "\"";
  }
}

// ---- entry points

TEST(LexHo, EntryPointsMapErrors) {
  // One text goes through three entry points with different demands: a single declaration must be
  // followed by the end, a list may be empty or hold several, and a term must have no final dot.
  // So "p X. q." suits just the list, and "p X" just the term.
  struct Row {
    std::string text, decl, decls;  // "ok" or the error message
    bool term;                      // term_of_string gives a term
  };
  std::vector<Row> rows = {
      {"p X.", "ok", "ok", false},
      {"p X", "parse error", "parse error", true},
      {"p X. q.", "parse error", "ok", false},
      {"p ) .", "parse error", "parse error", false},
      {"p 1.", "lexer fails on char '1'", "lexer fails on char '1'", false},
      {"p X 1.", "lexer fails on char '1'", "lexer fails on char '1'", false},
      {"p \xC3", "lexer fails on char '\xC3'", "lexer fails on char '\xC3'", false},
      {"", "parse error", "ok", false},
  };
  // Generic because the two entry points return results with different value types.
  auto outcome = [](const auto& r) { return r.ok() ? std::string("ok") : r.error(); };
  for (const Row& r : rows) {
    EXPECT_EQ(outcome(L::decl_of_string(r.text)), r.decl) << r.text;
    EXPECT_EQ(outcome(L::decls_of_string(r.text)), r.decls) << r.text;
    EXPECT_EQ(L::term_of_string(r.text).has_value(), r.term) << r.text;
  }
  auto ok = L::decls_of_string("p X. % c\nval f : a -> b.");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value().size(), 2u);
  auto t = L::term_of_string("f X && g");
  ASSERT_TRUE(t.has_value());
  // The conjunction holds its parts in one list and spans bytes 0 to 8, while f X spans 0 to 3.
  EXPECT_EQ(test_support::dump(*t), "and([f@0-1(X@2-3)@0-3,g@7-8])@0-8");
}

// The DOT is the lookahead that fails the term, so the byte after it is never read;
// a whole declaration reads its lookahead after the last argument, where the digit is.
TEST(LexHo, LookaheadIsReadAtOnce) {
  auto b = tavrin::LexBuf::of_string("p X . 1");
  EXPECT_THROW(P::parse_term(L::token, b), P::Error);
  // The buffer still stands on the dot at offset 4, which shows that the digit at offset 6 was not
  // touched and so raised no lexer error.
  EXPECT_EQ(b.start_p.cnum, 4);
  EXPECT_EQ(b.curr_p.cnum, 5);
  auto r = L::decl_of_string("p X 1.");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "lexer fails on char '1'");
}

TEST(LexHo, PtermTypesFormulas) {
  for (std::string s : {"p => q", "~ p", "p && q", "(p || q) => r", "X = Y", "a <=> b", "a <~> b", "f X != g X",
                        "f X --> g X", "$true && p", "(a = b) <=> ~ c",
                        "{ x = p } = { x = q }", "[p, q] = [r]"}) {
    bool parses = L::term_of_string(s).has_value();
    // A text here must type exactly when it parses, so the expected value comes from the parser
    // and not from the table.
    EXPECT_EQ(L::pterm(s).has_value(), parses) << s;
  }
  // Typed inconsistently, or not parsed at all.
  for (std::string s : {"f X && f", "p && p X", "p X Y => p X", "p && q && r", "1 = 1"}) {
    // One symbol cannot be both a proposition and a function, nor be applied to one and to two
    // arguments. The row with digits fails earlier, in the lexer.
    EXPECT_FALSE(L::pterm(s).has_value()) << s;
  }
}

TEST(LexHo, PtermLeavesVariablesPolymorphic) {
  auto px = L::pterm("p X");
  ASSERT_TRUE(px.has_value());
  auto open = tavrin::HOTerm::open_at(*px);
  ASSERT_EQ(open.args.size(), 1u);
  tavrin::Type::t x_ty = tavrin::HOTerm::ty(open.args[0]);
  EXPECT_TRUE(tavrin::Type::is_var(x_ty));
  EXPECT_NE(x_ty, tavrin::Type::TPTP::i());
  // The result types of f and g are pending and so bound to $i; X stays a variable.
  auto fg = L::pterm("f X != g X");
  ASSERT_TRUE(fg.has_value());
  auto eq = tavrin::HOTerm::open_at(*fg);
  // Equality carries one type argument, the type shared by its two sides.
  ASSERT_EQ(eq.tyargs.size(), 1u);
  EXPECT_EQ(eq.tyargs[0], tavrin::Type::TPTP::i());
  ASSERT_EQ(eq.args.size(), 2u);
  auto fx = tavrin::HOTerm::open_at(eq.args[0]);
  ASSERT_EQ(fx.args.size(), 1u);
  EXPECT_TRUE(tavrin::Type::is_var(tavrin::HOTerm::ty(fx.args[0])));
}

namespace {

namespace PT = tavrin::PrologTerm;
namespace Tm = tavrin::Ast_ho::Term;

PT::Loc at(long a, long b) { return tavrin::ParseLocation::mk("", 1, a, 1, b); }
PT::t c(const std::string& s, const PT::Loc& l = std::nullopt) {
  return PT::const_(tavrin::Symbol::of_string(s), l);
}

}  // namespace

// The connective shapes become curried applications at every depth; other nodes keep
// their shape and unchanged trees are shared.
TEST(LexHo, CurryConnectives) {
  // The three leaves have different locations, so the dumps show that the rewrite keeps the
  // location of each.
  PT::t a = c("a", at(0, 1)), b = c("b", at(2, 3)), d = c("d", at(4, 5));
  struct Row {
    PT::t in;
    std::string want;
  };
  // Longer lists nest to the right, and just the outermost application keeps the location of the
  // whole: and of a, b, d becomes and(a, and(b, d)). An empty list gives true or false, and a
  // single element replaces the connective, whose own location is dropped. An equation without a
  // type gets the placeholder _.
  std::vector<Row> rows = {
      {Tm::and_(at(0, 9), {a, b, d}), "and(a@0-1,and(b@2-3,d@4-5))@0-9"},
      {Tm::or_(at(0, 9), {a, b}), "or(a@0-1,b@2-3)@0-9"},
      {Tm::and_(at(0, 9), {}), "true@0-9"},
      {Tm::or_(at(0, 9), {}), "false@0-9"},
      {Tm::and_(at(0, 9), {a}), "a@0-1"},
      {Tm::equiv(at(0, 9), a, b), "equiv(a@0-1,b@2-3)@0-9"},
      {Tm::xor_(at(0, 9), a, b), "xor(a@0-1,b@2-3)@0-9"},
      {Tm::eq(at(0, 9), a, b), "eq(_,a@0-1,b@2-3)@0-9"},
      {Tm::neq(at(0, 9), c("ty"), a, b), "neq(ty,a@0-1,b@2-3)@0-9"},
      {Tm::not_(at(0, 9), Tm::and_(std::nullopt, {a, Tm::or_(at(5, 8), {b, d})})),
       "not(and(a@0-1,or(b@2-3,d@4-5)@5-8))@0-9"},
      {Tm::imply(std::nullopt, a, Tm::equiv(std::nullopt, b, d)), "imply(a@0-1,equiv(b@2-3,d@4-5))"},
      // Lists as data, wrong list lengths, records and infix words keep their shapes.
      {PT::list_({Tm::and_(std::nullopt, {a, b})}), "[and(a@0-1,b@2-3)]"},
      {PT::app(PT::const_(tavrin::Symbol::Base::equiv), {PT::list_({a, b, d})}), "equiv([a@0-1,b@2-3,d@4-5])"},
      {PT::app(PT::const_(tavrin::Symbol::Base::and_), {a, b}), "and(a@0-1,b@2-3)"},
      {PT::app(PT::const_(tavrin::Symbol::Base::and_), {a}), "and(a@0-1)"},
      {PT::record({{"x", Tm::xor_(std::nullopt, a, b)}}, Tm::or_(std::nullopt, {d})), "{x=xor(a@0-1,b@2-3)|d@4-5}"},
      {Tm::app_infix(at(0, 9), "-->", Tm::and_(std::nullopt, {a, b}), d), "-->@0-9(_,and(a@0-1,b@2-3),d@4-5)@0-9"},
  };
  for (const Row& r : rows) EXPECT_EQ(test_support::dump(L::_curry_connectives(r.in)), r.want) << PT::to_string(r.in);
  PT::t plain = PT::app(c("f"), {PT::list_({a, b}), PT::record({{"x", d}})});
  // With no connective inside, even a list and a record must come back equal to the input.
  EXPECT_EQ(L::_curry_connectives(plain), plain);
}

// Without the rewrite the parsed connectives do not type: the reason pterm rewrites.
TEST(LexHo, ParsedShapesAloneDoNotType) {
  for (std::string s : {"p && q", "X = Y", "a <=> b"}) {
    auto x = L::term_of_string(s);
    ASSERT_TRUE(x.has_value());
    // A new context for each text keeps the types inferred for one from influencing the next.
    auto ctx = tavrin::TypeInference::Ctx::create(tavrin::Signature::TPTP::base());
    EXPECT_FALSE(tavrin::TypeInference::HO::convert(ctx, *x, true).ok()) << s;
  }
}
