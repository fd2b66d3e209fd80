#include "src/parsers/Lex_tptp.h"

#include <string_view>

#include "src/terms/Exn.h"

namespace tavrin::Lex_tptp {

using Parse_tptp::Tok;


namespace {

using Tk = Parse_tptp::token;

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_nonzero(char c) { return c >= '1' && c <= '9'; }
bool is_alnum(char c) { return is_lower(c) || is_upper(c) || is_digit(c) || c == '_'; }

class Scanner {
 public:
  explicit Scanner(LexBuf& b) : b_(b), s_(b.text) {}

  Tk next() {
    if (b_.eof) return at_end();
    skip_layout();
    size_t p = pos();
    b_.start_p = b_.curr_p;
    if (p >= s_.size()) {
      b_.eof = true;
      return at_end();
    }
    char c = s_[p];
    if (is_lower(c)) return lower_word(p);
    if (is_upper(c)) return word(p, Tok::UPPER_WORD);
    if (is_digit(c)) return number(p, p);
    switch (c) {
      case '|': return fixed(p, 1, Tok::VLINE);
      case '&': return fixed(p, 1, Tok::AND);
      case '?': return fixed(p, 1, Tok::EXISTS);
      case '!':
        if (at(p + 1) == '>') return fixed(p, 2, Tok::FORALL_TYPE);
        if (at(p + 1) == '=') return fixed(p, 2, Tok::NOT_EQUAL);
        return fixed(p, 1, Tok::FORALL);
      case '$': return dollar(p);
      case ':': return fixed(p, 1, Tok::COLON);
      case '>': return fixed(p, 1, Tok::ARROW);
      case '*': return fixed(p, 1, Tok::STAR);
      case '<':
        if (at(p + 1) == '=') return at(p + 2) == '>' ? fixed(p, 3, Tok::EQUIV) : fixed(p, 2, Tok::LEFT_IMPLY);
        if (at(p + 1) == '~' && at(p + 2) == '>') return fixed(p, 3, Tok::XOR);
        fail(p);
      case '=': return at(p + 1) == '>' ? fixed(p, 2, Tok::IMPLY) : fixed(p, 1, Tok::EQUAL);
      case '~':
        if (at(p + 1) == '|') return fixed(p, 2, Tok::NOR);
        if (at(p + 1) == '&') return fixed(p, 2, Tok::NAND);
        return fixed(p, 1, Tok::NOT);
      case '(': return fixed(p, 1, Tok::LEFT_PAREN);
      case ')': return fixed(p, 1, Tok::RIGHT_PAREN);
      case '[': return fixed(p, 1, Tok::LEFT_BRACKET);
      case ']': return fixed(p, 1, Tok::RIGHT_BRACKET);
      case ',': return fixed(p, 1, Tok::COMMA);
      case '.': return fixed(p, 1, Tok::DOT);
      case '_': return fixed(p, 1, Tok::UNDERSCORE);
      case '-':
        if (at(p + 1) == '-' && at(p + 2) == '>') return fixed(p, 3, Tok::GENTZEN_ARROW);
        [[fallthrough]];
      case '+':
        if (is_digit(at(p + 1))) return number(p, p + 1);
        fail(p);
      case '\'': return quoted(p, '\'', Tok::SINGLE_QUOTED, false);
      case '"': return quoted(p, '"', Tok::DISTINCT_OBJECT, true);
      default: fail(p);
    }
  }

 private:
  size_t pos() const { return static_cast<size_t>(b_.curr_p.cnum); }
  // The byte at p, or NUL past the end (NUL starts no token and continues none).
  char at(size_t p) const { return p < s_.size() ? s_[p] : '\0'; }

  Tk at_end() {
    b_.start_p = b_.curr_p;
    return Tk{Tok::END_OF_INPUT, {}};
  }

  // Moves the current position to q, counting the newlines in [pos, q).
  void advance_to(size_t q) {
    for (size_t i = pos(); i < q; ++i) {
      if (s_[i] == '\n') {
        ++b_.curr_p.lnum;
        b_.curr_p.bol = static_cast<long>(i + 1);
      }
    }
    b_.curr_p.cnum = static_cast<long>(q);
  }

  // Blanks, newlines and comments. An unclosed block comment is left for next().
  void skip_layout() {
    for (;;) {
      size_t p = pos();
      char c = at(p);
      if (p >= s_.size()) return;
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        advance_to(p + 1);
      } else if (c == '%' || c == '#') {
        size_t e = s_.find('\n', p);
        advance_to(e == std::string_view::npos ? s_.size() : e);
      } else if (c == '/' && at(p + 1) == '*') {
        size_t e = s_.find("*/", p + 2);
        if (e == std::string_view::npos) return;
        advance_to(e + 2);
      } else {
        return;
      }
    }
  }

  [[noreturn]] void fail(size_t p) {
    advance_to(p + 1);
    std::string msg = "lexer fails on char ";
    msg += s_[p];
    msg += '\n';
    throw Failure(std::move(msg));
  }

  Tk fixed(size_t p, size_t len, Tok k) {
    advance_to(p + len);
    return Tk{k, {}};
  }

  Tk with_lexeme(size_t p, size_t end, Tok k) {
    advance_to(end);
    return Tk{k, std::string(s_.substr(p, end - p))};
  }

  size_t word_end(size_t q) const {
    while (q < s_.size() && is_alnum(s_[q])) ++q;
    return q;
  }

  Tk word(size_t p, Tok k) { return with_lexeme(p, word_end(p + 1), k); }

  Tk lower_word(size_t p) {
    size_t e = word_end(p + 1);
    std::string_view w = s_.substr(p, e - p);
    if (w == "fof") return fixed(p, 3, Tok::FOF);
    if (w == "cnf") return fixed(p, 3, Tok::CNF);
    if (w == "tff") return fixed(p, 3, Tok::TFF);
    if (w == "include") return fixed(p, 7, Tok::INCLUDE);
    return with_lexeme(p, e, Tok::LOWER_WORD);
  }

  Tk dollar(size_t p) {
    if (at(p + 1) == '_') return fixed(p, 2, Tok::WILDCARD);
    if (at(p + 1) == '$') {
      if (!is_lower(at(p + 2))) fail(p);
      return with_lexeme(p, word_end(p + 3), Tok::DOLLAR_DOLLAR_WORD);
    }
    if (!is_lower(at(p + 1))) fail(p);
    size_t e = word_end(p + 2);
    std::string_view w = s_.substr(p, e - p);
    if (w == "$true") return fixed(p, e - p, Tok::TRUE);
    if (w == "$false") return fixed(p, e - p, Tok::FALSE);
    if (w == "$tType") return fixed(p, e - p, Tok::TTYPE);
    return with_lexeme(p, e, Tok::DOLLAR_WORD);
  }

  // The end of a decimal ("0" alone, or 1-9 then digits) starting at q, or q when
  // none starts there.
  size_t decimal_end(size_t q) const {
    if (at(q) == '0') return q + 1;
    if (!is_nonzero(at(q))) return q;
    ++q;
    while (is_digit(at(q))) ++q;
    return q;
  }

  // The end of an exponent (E or e, an optional sign, a decimal) starting at q, or
  // q when none is complete there.
  size_t exponent_end(size_t q) const {
    if (at(q) != 'e' && at(q) != 'E') return q;
    size_t d = q + 1;
    if (at(d) == '+' || at(d) == '-') ++d;
    size_t e = decimal_end(d);
    return e == d ? q : e;
  }

  // A number whose first byte is at p (a sign or a digit) and whose digits start at
  // d. Takes the longest complete integer, rational or real.
  Tk number(size_t p, size_t d) {
    size_t int_end = decimal_end(d);
    if (at(int_end) == '/' && is_nonzero(at(int_end + 1))) {
      size_t e = int_end + 2;
      while (is_digit(at(e))) ++e;
      return with_lexeme(p, e, Tok::RATIONAL);
    }
    if (at(int_end) == '.' && is_digit(at(int_end + 1))) {
      size_t e = int_end + 2;
      while (is_digit(at(e))) ++e;
      return with_lexeme(p, exponent_end(e), Tok::REAL);
    }
    size_t e = exponent_end(int_end);
    return with_lexeme(p, e, e == int_end ? Tok::INTEGER : Tok::REAL);
  }

  // A quoted atom or distinct object: items are any byte but the quote and the
  // backslash, or a backslash before the quote or a backslash.
  Tk quoted(size_t p, char quote, Tok k, bool may_be_empty) {
    size_t q = p + 1;
    for (;;) {
      if (q >= s_.size()) fail(p);
      char c = s_[q];
      if (c == quote) break;
      if (c == '\\') {
        char n = at(q + 1);
        if (q + 1 >= s_.size() || (n != quote && n != '\\')) fail(p);
        q += 2;
      } else {
        ++q;
      }
    }
    if (q == p + 1 && !may_be_empty) fail(p);
    return with_lexeme(p, q + 1, k);
  }

  LexBuf& b_;
  std::string_view s_;
};

}  // namespace

Parse_tptp::token token(LexBuf& b) { return Scanner(b).next(); }

}  // namespace tavrin::Lex_tptp
