// The TPTP grammar's tokens.
#pragma once

#include <string>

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

}  // namespace tavrin::Parse_tptp
