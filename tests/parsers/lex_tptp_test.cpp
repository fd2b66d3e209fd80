/*
 * Feeds short strings to the TPTP lexer and compares the tokens, written out as one line of text,
 * with the expected line. The table tests hand their rows to check, which runs lex on each; lex
 * pulls tokens from one buffer until END_OF_INPUT or a Failure. The read position lives in that
 * buffer, so each input gets a new one and tokens must be taken in order. Two tests call the lexer
 * directly, because they need what the text form drops: repeated end tokens and source positions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/ParseLocation.h"
#include "src/parsers/Lex_tptp.h"

using tavrin::Parse_tptp::Tok;

namespace {

// The tokens of s up to END_OF_INPUT (excluded), space-separated, then
// " !<failure text>" when the lexer fails.
std::string lex(const std::string& s) {
  auto b = tavrin::LexBuf::of_string(s);
  std::string out;
  // The try surrounds the whole loop, so tokens read before a failure stay in out: "1/0" gives
  // INTEGER(1) and then the failure text.
  try {
    for (;;) {
      auto t = tavrin::Lex_tptp::token(b);
      if (t.kind == Tok::END_OF_INPUT) break;
      if (!out.empty()) out += ' ';
      out += tavrin::Parse_tptp::token_to_string(t);
    }
  } catch (const tavrin::Failure& e) {
    // The space is added even when out is empty, so a failure on the first token yields text that
    // starts with a space, as the tables expect.
    out += " !" + e.text();
  }
  return out;
}

struct Case {
  std::string input, want;
};

// EXPECT_EQ lets the remaining rows run after a mismatch; the input is printed because all rows
// share this one source line.
void check(const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(lex(c.input), c.want) << "input: " << c.input;
}

}  // namespace

// The statement has nine tokens and the loop makes twelve calls, so the last three check that
// reading past the end keeps returning END_OF_INPUT.
TEST(LexTptp, StatementAndStickyEnd) {
  auto b = tavrin::LexBuf::of_string("fof(a,axiom,p).");
  std::vector<std::string> got;
  for (int i = 0; i < 12; ++i) got.push_back(tavrin::Parse_tptp::token_to_string(tavrin::Lex_tptp::token(b)));
  std::vector<std::string> want = {"FOF",       "LEFT_PAREN", "LOWER_WORD(a)", "COMMA",       "LOWER_WORD(axiom)",
                                   "COMMA",     "LOWER_WORD(p)", "RIGHT_PAREN", "DOT", "END_OF_INPUT",
                                   "END_OF_INPUT", "END_OF_INPUT"};
  EXPECT_EQ(got, want);
}

// A keyword must match the whole word, so fof_1 and includes stay ordinary words. $_ is different:
// it ends at once, and "$_x" splits into WILDCARD and x.
TEST(LexTptp, WordsAndKeywords) {
  check({
      {"thf Fof fof_1 fofx includes include cnf tff", "LOWER_WORD(thf) UPPER_WORD(Fof) LOWER_WORD(fof_1) "
                                                       "LOWER_WORD(fofx) LOWER_WORD(includes) INCLUDE CNF TFF"},
      {"$true $false $tType $_ $trueish $tTypes $sum $$bar", "TRUE FALSE TTYPE WILDCARD DOLLAR_WORD($trueish) "
                                                             "DOLLAR_WORD($tTypes) DOLLAR_WORD($sum) "
                                                             "DOLLAR_DOLLAR_WORD($$bar)"},
      {"$_x", "WILDCARD LOWER_WORD(x)"},
      {"_X_1", "UNDERSCORE UPPER_WORD(X_1)"},
  });
}

// The longest operator wins: "<=>" is one token, while the space in "<= >" leaves LEFT_IMPLY and
// ARROW. ":=" has no token of its own and splits in two.
TEST(LexTptp, Operators) {
  check({
      {"X!=Y", "UPPER_WORD(X) NOT_EQUAL UPPER_WORD(Y)"},
      {"!>[", "FORALL_TYPE LEFT_BRACKET"},
      {"! ? | &", "FORALL EXISTS VLINE AND"},
      {"<=>", "EQUIV"},
      {"<= >", "LEFT_IMPLY ARROW"},
      {"=> = <~> -->", "IMPLY EQUAL XOR GENTZEN_ARROW"},
      {"~|", "NOR"},
      {"~ |", "NOT VLINE"},
      {"~&~", "NAND NOT"},
      {"(),.:*>[]", "LEFT_PAREN RIGHT_PAREN COMMA DOT COLON STAR ARROW LEFT_BRACKET RIGHT_BRACKET"},
      {":=", "COLON EQUAL"},
  });
}

// The longest valid number is taken and the rest is read afresh. In "1e05" the exponent ends at
// its leading zero, giving REAL(1e0) and INTEGER(5). A sign needs a digit directly after it.
TEST(LexTptp, Numbers) {
  check({
      {"-12 +0 1/2 -3/40", "INTEGER(-12) INTEGER(+0) RATIONAL(1/2) RATIONAL(-3/40)"},
      {"-1.5e-3 1.25 3E+2 1.0e0", "REAL(-1.5e-3) REAL(1.25) REAL(3E+2) REAL(1.0e0)"},
      {"007", "INTEGER(0) INTEGER(0) INTEGER(7)"},
      {"2.e3", "INTEGER(2) DOT LOWER_WORD(e3)"},
      {"1.", "INTEGER(1) DOT"},
      {"1e", "INTEGER(1) LOWER_WORD(e)"},
      {"1e05", "REAL(1e0) INTEGER(5)"},
      {"1.5e", "REAL(1.5) LOWER_WORD(e)"},
      {"1.05", "REAL(1.05)"},
      {"1/02", "INTEGER(1) !lexer fails on char /\n"},
      {"1/0", "INTEGER(1) !lexer fails on char /\n"},
      {"- 1", " !lexer fails on char -\n"},
      {"+", " !lexer fails on char +\n"},
      {"--x", " !lexer fails on char -\n"},
  });
}

// Token text keeps its quotes and escapes as written. A backslash may precede a quote or another
// backslash, not a letter. The empty form is accepted in double quotes but not in single ones, and
// failures name the opening quote.
TEST(LexTptp, QuotedAtomsAndDistinctObjects) {
  check({
      {"'a\\'b'", "SINGLE_QUOTED('a\\'b')"},
      {"'\\\\' 'x y'", "SINGLE_QUOTED('\\\\') SINGLE_QUOTED('x y')"},
      {"\"\"", "DISTINCT_OBJECT(\"\")"},
      {"\"a\\\"b\"", "DISTINCT_OBJECT(\"a\\\"b\")"},
      {"'\xc3\xa9'", "SINGLE_QUOTED('\xc3\xa9')"},
      {"''", " !lexer fails on char '\n"},
      {"'abc", " !lexer fails on char '\n"},
      {"'a\\b'", " !lexer fails on char '\n"},
      {"\"abc", " !lexer fails on char \"\n"},
      {"\"a\\n\"", " !lexer fails on char \"\n"},
  });
}

TEST(LexTptp, CommentsAndLayout) {
  check({
      {"a % comment", "LOWER_WORD(a)"},
      {"# hash\nb", "LOWER_WORD(b)"},
      {"/* x */a/**/b/***/c/* x **/d", "LOWER_WORD(a) LOWER_WORD(b) LOWER_WORD(c) LOWER_WORD(d)"},
      {"/*/ still open */e", "LOWER_WORD(e)"},
      {"/* \xff */ % \xfe\nf", "LOWER_WORD(f)"},
      {"a\r\n\tb", "LOWER_WORD(a) LOWER_WORD(b)"},
      {"a /* open", "LOWER_WORD(a) !lexer fails on char /\n"},
      {"a / b", "LOWER_WORD(a) !lexer fails on char /\n"},
  });
}

TEST(LexTptp, FailingCharacters) {
  // The row with a NUL byte passes explicit lengths, 2 and 37, since a plain literal would be cut
  // at the NUL.
  std::vector<Case> cases = {
      {"a;", "LOWER_WORD(a) !lexer fails on char ;\n"},
      {"@", " !lexer fails on char @\n"},
      {"^", " !lexer fails on char ^\n"},
      {"`", " !lexer fails on char `\n"},
      {"{", " !lexer fails on char {\n"},
      {"}", " !lexer fails on char }\n"},
      {"\\", " !lexer fails on char \\\n"},
      {"<", " !lexer fails on char <\n"},
      {"<~", " !lexer fails on char <\n"},
      {"$", " !lexer fails on char $\n"},
      {"$A", " !lexer fails on char $\n"},
      {"$$_", " !lexer fails on char $\n"},
      {"\f", " !lexer fails on char \f\n"},
      {"\v", " !lexer fails on char \v\n"},
      {std::string("a\0", 2), std::string("LOWER_WORD(a) !lexer fails on char \0\n", 37)},
      {"\xc3\xa9", " !lexer fails on char \xc3\n"},
  };
  check(cases);
}

// Lines count from 1 and columns from 0, with the end column exclusive. Here the failure covers
// one byte of a two-byte character, hence col 2 to 3.
TEST(LexTptp, PositionsCountLinesAndBytes) {
  auto b = tavrin::LexBuf::of_string("/* one\ntwo */\n  \xc3\xa9x");
  tavrin::ParseLocation::set_file(b, "p.p");
  EXPECT_THROW(tavrin::Lex_tptp::token(b), tavrin::Failure);
  EXPECT_EQ(tavrin::ParseLocation::to_string(tavrin::ParseLocation::of_lexbuf(b)), "file 'p.p': line 3, col 2 to 3");

  auto w = tavrin::LexBuf::of_string("/* one\ntwo */\n  word");
  tavrin::ParseLocation::set_file(w, "w.p");
  EXPECT_EQ(tavrin::Lex_tptp::token(w).kind, Tok::LOWER_WORD);
  EXPECT_EQ(tavrin::ParseLocation::to_string(tavrin::ParseLocation::of_lexbuf(w)), "file 'w.p': line 3, col 2 to 6");

  auto c = tavrin::LexBuf::of_string("a\n  'x\ny' bb\n");
  tavrin::ParseLocation::set_file(c, "q.p");
  std::vector<std::string> locs;
  for (int i = 0; i < 4; ++i) {
    tavrin::Lex_tptp::token(c);
    locs.push_back(tavrin::ParseLocation::to_string(tavrin::ParseLocation::of_lexbuf(c)));
  }
  std::vector<std::string> want = {
      "file 'q.p': line 1, col 0 to 1",
      "file 'q.p': line 2, col 2 to line 3, col 2",
      "file 'q.p': line 3, col 3 to 5",
      "file 'q.p': line 4, col 0 to 0",
  };
  EXPECT_EQ(locs, want);
}
