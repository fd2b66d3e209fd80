// The TPTP parser: tokens and a recursive-descent reader with one token of
// lookahead, read as soon as the previous one is consumed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/LexBuf.h"
#include "src/terms/ParseLocation.h"
#include "src/terms/PrologTerm.h"
#include "src/parsers/Ast_tptp.h"

namespace tavrin::Parse_tptp {

enum class Tok {
  FOF,
  CNF,
  TFF,
  INCLUDE,
  TRUE,
  FALSE,
  TTYPE,
  WILDCARD,
  LEFT_PAREN,
  RIGHT_PAREN,
  LEFT_BRACKET,
  RIGHT_BRACKET,
  COMMA,
  DOT,
  COLON,
  UNDERSCORE,
  STAR,
  ARROW,
  AND,
  VLINE,
  NOT,
  NAND,
  NOR,
  IMPLY,
  LEFT_IMPLY,
  EQUIV,
  XOR,
  EQUAL,
  NOT_EQUAL,
  FORALL,
  EXISTS,
  FORALL_TYPE,
  GENTZEN_ARROW,
  END_OF_INPUT,
  // Tokens that carry their lexeme.
  LOWER_WORD,
  UPPER_WORD,
  DOLLAR_WORD,
  DOLLAR_DOLLAR_WORD,
  SINGLE_QUOTED,
  DISTINCT_OBJECT,
  INTEGER,
  RATIONAL,
  REAL,
};

struct token {
  Tok kind = Tok::END_OF_INPUT;
  std::string value;  // the lexeme, for the tokens that carry one; else empty
};

// The token's name, such as "LOWER_WORD".
const char* tok_name(Tok k);
// "NAME" or "NAME(lexeme)".
std::string token_to_string(const token& t);

using lexer = std::function<token(LexBuf&)>;

// A syntax error under the lone term, formula and answer-tuple entry points.
class Error : public Exception {
 public:
  Error() : Exception("Parse_tptp.Error", "", false) {}
};

// Input refused with a reason at a known place: phrases nested deeper than
// max_nesting, and the wildcard "$_" standing as a term of a statement.
class Refused : public Failure {
 public:
  Refused(std::string msg, ParseLocation::t loc) : Failure(std::move(msg)), loc_(std::move(loc)) {}
  const ParseLocation::t& loc() const { return loc_; }

 private:
  ParseLocation::t loc_;
};

// A failure of a grammar action (a role word that is no role, a statement number
// that does not fit) with the place of the token it was about. Its text is the
// action's own.
class ActionFailure : public Failure {
 public:
  ActionFailure(std::string msg, ParseLocation::t loc) : Failure(std::move(msg)), loc_(std::move(loc)) {}
  const ParseLocation::t& loc() const { return loc_; }

 private:
  ParseLocation::t loc_;
};

// Phrases (formulas, terms, types, annotation terms) open at once, at most. Every
// later walk over what the parser builds handles this depth.
inline constexpr int max_nesting = 120000;

// Syntax errors under these two raise Ast_tptp::ParseError at the offending token,
// after reading one more token. With `where`, each statement's location is
// appended to it, in order.
std::vector<Ast_tptp::Untyped::declaration> parse_declarations(const lexer& lex, LexBuf& b,
                                                              std::vector<ParseLocation::t>* where = nullptr);
// Each statement handed to k with its location as soon as it is read (the
// statements before it may be gone by then); errors as under parse_declarations,
// and whatever k raises passes through.
void each_declaration(const lexer& lex, LexBuf& b,
                      const std::function<void(Ast_tptp::Untyped::declaration, const ParseLocation::t&)>& k);
Ast_tptp::Untyped::declaration parse_declaration(const lexer& lex, LexBuf& b);
// Syntax errors under these raise Error; a real number where a term may stand
// raises Ast_tptp::ParseError under every entry point.
PrologTerm::t parse_formula(const lexer& lex, LexBuf& b);
PrologTerm::t parse_term(const lexer& lex, LexBuf& b);
// The bracketed tuples in reverse textual order, "_" skipped.
std::vector<std::vector<PrologTerm::t>> parse_answer_tuple(const lexer& lex, LexBuf& b);

// The text between the quotes of a single-quoted lexeme.
std::string remove_quotes(std::string_view s);

}  // namespace tavrin::Parse_tptp
