// The TPTP lexer: longest match over the bytes of a lexer buffer.
#pragma once

#include "src/terms/LexBuf.h"
#include "src/parsers/Parse_tptp.h"

namespace tavrin::Lex_tptp {

// Skips blanks, newlines and comments and returns the next token, leaving the
// buffer's start and current positions around it. END_OF_INPUT is returned at the
// end and on every later call. Raises Failure("lexer fails on char C\n") when no
// token starts at the current byte C.
Parse_tptp::token token(LexBuf& b);

}  // namespace tavrin::Lex_tptp
