// The lexer of the higher-order syntax and its entry points over strings in memory.
// No state survives a call.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/HOTerm.h"
#include "src/terms/LexBuf.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/Result.h"
#include "src/parsers/Ast_ho.h"
#include "src/parsers/Parse_ho.h"

namespace tavrin::Lex_ho {

// A byte that begins no token: "lexer fails on char 'C'", C being the raw byte, even
// above 127.
class Error : public Exception {
 public:
  explicit Error(std::string msg) : Exception("Lex_ho.Error", std::move(msg), true) {}
};

// Skips blanks (space, tab, carriage return, newline) and comments (from "%" or "#"
// to the end of the line) and returns the next token by longest match, a fixed
// lexeme winning a tie, leaving the buffer's start and current positions around it.
// END_OF_INPUT is returned at the end and on every later call.
Parse_ho::token token(LexBuf& b);

// The parser's value over a fresh buffer; "parse error" for a syntax error, the
// lexer's message for a bad byte. Other exceptions pass through.
result<Ast_ho::declaration> decl_of_string(const std::string& text);
result<std::vector<Ast_ho::declaration>> decls_of_string(const std::string& text);
// Nothing on either error.
std::optional<PrologTerm::t> term_of_string(const std::string& text);

// The term typed as a formula in a fresh context over the base signature, type
// variables left polymorphic; nothing when it does not parse or is ill-typed.
//
// The parsed connectives take their operands as lists, as the builders make them,
// while the signature gives them curried binary types. So a copy of the tree is
// rewritten first (see _curry_connectives): inference then sees and/or nested right as binary
// applications, equiv/xor and eq/neq with their operands as arguments.
std::optional<HOTerm::t> pterm(const std::string& text);

// ---- Internals ----

// The rewrite that pterm types: through every subterm, the connective and or or
// applied to one list becomes the binary connective nested to the right over its
// elements (true or false for the empty list, the element for one); equiv or xor
// applied to one two-element list takes the two elements as arguments; eq or neq
// applied to a type and a two-element list takes the type and the two elements. Every
// other node keeps its shape; a rewritten node keeps the outer location. Unchanged
// subtrees are shared.
PrologTerm::t _curry_connectives(const PrologTerm::t& x);

}  // namespace tavrin::Lex_ho
