// The parser of the higher-order syntax: tokens, and a recursive-descent reader of
// terms, formulas, types and declarations with one token of lookahead, read as soon
// as the previous one is consumed. Connectives are read by precedence climbing.
//
// Nesting recurses, as in the TPTP reader: a caller that reads untrusted, deeply
// nested text runs the entry points on a large stack.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/LexBuf.h"
#include "src/terms/PrologTerm.h"
#include "src/parsers/Ast_ho.h"

namespace tavrin::Parse_ho {

enum class Tok {
  XOR,            // <~>
  WILDCARD,       // _
  VAL,            // val
  RIGHT_PAREN,    // )
  RIGHT_BRACKET,  // ]
  RIGHT_BRACE,    // }
  ARROW,          // ->
  VLINE,          // |
  OR,             // ||
  NOT,            // ~
  NEQ,            // !=
  LEFT_PAREN,     // (
  LEFT_BRACKET,   // [
  LEFT_BRACE,     // {
  LEFT_ARROW,     // <-
  IMPLY,          // =>
  FORALL_TY,      // slash and backslash
  EQUIV,          // <=>
  EQ,             // =
  END_OF_INPUT,
  DOT,     // .
  COMMA,   // ,
  COLUMN,  // :
  AND,     // &&
  // Tokens that carry their lexeme, sigils included.
  UPPER_WORD,
  INFIX_WORD,
  LOWER_WORD,
  QUESTION_WORD,
  DOLLAR_WORD,
  DOLLAR_DOLLAR_WORD,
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

// Any syntax error. It carries nothing: the buffer's start position shows the
// offending token, which is the last one read.
class Error : public Exception {
 public:
  Error() : Exception("Parse_ho.Error", "", false) {}
};

// Each reads its first token at once and returns only after reading END_OF_INPUT
// where the grammar allows it. Syntax errors raise Error; the lexer's exceptions pass
// through. The buffer is not rewound.
PrologTerm::t parse_term(const lexer& lex, LexBuf& b);
Ast_ho::declaration parse_decl(const lexer& lex, LexBuf& b);
std::vector<Ast_ho::declaration> parse_decls(const lexer& lex, LexBuf& b);

}  // namespace tavrin::Parse_ho
