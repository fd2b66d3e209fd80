/*
 * Renders token kinds and tokens as text from a table indexed by enum value, so both functions
 * depend on the order of Tok.
 */
#include "src/parsers/Parse_tptp.h"

namespace tavrin::Parse_tptp {

const char* tok_name(Tok k) {
  static const char* const names[] = {
      "FOF",        "CNF",         "TFF",          "INCLUDE",
      "TRUE",       "FALSE",       "TTYPE",        "WILDCARD",
      "LEFT_PAREN", "RIGHT_PAREN", "LEFT_BRACKET", "RIGHT_BRACKET",
      "COMMA",      "DOT",         "COLON",        "UNDERSCORE",
      "STAR",       "ARROW",       "AND",          "VLINE",
      "NOT",        "NAND",        "NOR",          "IMPLY",
      "LEFT_IMPLY", "EQUIV",       "XOR",          "EQUAL",
      "NOT_EQUAL",  "FORALL",      "EXISTS",       "FORALL_TYPE",
      "GENTZEN_ARROW", "END_OF_INPUT", "LOWER_WORD", "UPPER_WORD",
      "DOLLAR_WORD", "DOLLAR_DOLLAR_WORD", "SINGLE_QUOTED", "DISTINCT_OBJECT",
      "INTEGER",    "RATIONAL",    "REAL",
  };
  // Checks the count only, and only while REAL is the last kind.
  static_assert(sizeof(names) / sizeof(names[0]) == static_cast<size_t>(Tok::REAL) + 1);
  return names[static_cast<size_t>(k)];
}

std::string token_to_string(const token& t) {
  std::string s = tok_name(t.kind);
  // Kinds from LOWER_WORD on carry text: an INTEGER with value 12 gives "INTEGER(12)", a COMMA
  // just "COMMA".
  if (t.kind >= Tok::LOWER_WORD) s += "(" + t.value + ")";
  return s;
}

}  // namespace tavrin::Parse_tptp
