/*
 * Scans the higher-order syntax one token at a time for the parser and wraps parsing of in-memory
 * strings into results or optionals. token makes a new Scanner for each call, so the scanning
 * state lives entirely in the LexBuf, as its positions and its eof flag. pterm goes further: it
 * parses, rewrites connective applications with curry, and types the rewritten tree. The rewrite
 * works from the leaves up and returns the very same node when nothing below it changed, which is
 * how callers detect a change.
 */
#include "src/parsers/Lex_ho.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "src/terms/Signature.h"
#include "src/terms/Symbol.h"
#include "src/logic/TypeInference.h"
#include "src/logic/TypeInferenceHO.h"
#include "src/terms/UtilPrint.h"

namespace tavrin::Lex_ho {

using Parse_ho::Tok;
using Tk = Parse_ho::token;

namespace {

// These tests use ASCII ranges on unsigned bytes, so bytes above 127 are never letters, whatever
// the locale.
bool is_lower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool is_word_char(unsigned char c) { return is_lower(c) || is_upper(c) || (c >= '0' && c <= '9') || c == '_'; }
// The underscore is both a word and a symbol character: it continues a word but cannot begin one.
// "=" and "~" are absent, which is why symbol_run treats "<=>" and "<~>" separately.
bool is_symbol_char(unsigned char c) {
  switch (c) {
    case '$':
    case '&':
    case '-':
    case '<':
    case '>':
    case '_':
    case '|': return true;
    default: return false;
  }
}

// Holds a reference to the buffer and a view of its text, so the text must not change while a
// Scanner exists.
class Scanner {
 public:
  explicit Scanner(LexBuf& b) : b_(b), s_(b.text) {}

  Tk next() {
    if (b_.eof) return at_end();
    skip_layout();
    size_t p = pos();
    // Set after the layout is skipped, so the token's span leaves out preceding blanks and
    // comments.
    b_.start_p = b_.curr_p;
    if (p >= s_.size()) {
      b_.eof = true;
      return at_end();
    }
    unsigned char c = at(p);
    if (is_lower(c)) return lower_word(p);
    if (is_upper(c)) return with_lexeme(p, word_end(p + 1), Tok::UPPER_WORD);
    if (is_symbol_char(c)) return symbol_run(p);
    switch (c) {
      case '(': return fixed(p, 1, Tok::LEFT_PAREN);
      case ')': return fixed(p, 1, Tok::RIGHT_PAREN);
      case '[': return fixed(p, 1, Tok::LEFT_BRACKET);
      case ']': return fixed(p, 1, Tok::RIGHT_BRACKET);
      case '{': return fixed(p, 1, Tok::LEFT_BRACE);
      case '}': return fixed(p, 1, Tok::RIGHT_BRACE);
      case ',': return fixed(p, 1, Tok::COMMA);
      case '.': return fixed(p, 1, Tok::DOT);
      case ':': return fixed(p, 1, Tok::COLUMN);
      case '~': return fixed(p, 1, Tok::NOT);
      // At the end of the text the lookahead reads NUL, so a final "=" is still EQ.
      case '=': return at(p + 1) == '>' ? fixed(p, 2, Tok::IMPLY) : fixed(p, 1, Tok::EQ);
      case '!':
        if (at(p + 1) == '=') return fixed(p, 2, Tok::NEQ);
        // fail does not return, so control cannot fall into the next case. A "!" without "=" after
        // it is an error, as is a "/" without a backslash.
        fail(p);
      case '/':
        if (at(p + 1) == '\\') return fixed(p, 2, Tok::FORALL_TY);
        fail(p);
      // The word part may be empty: a lone "?" is a QUESTION_WORD whose lexeme is "?".
      case '?': return with_lexeme(p, word_end(p + 1), Tok::QUESTION_WORD);
      default: fail(p);
    }
  }

 private:
  size_t pos() const { return static_cast<size_t>(b_.curr_p.cnum); }
  // The byte at p, or NUL past the end (NUL begins no token and continues none).
  unsigned char at(size_t p) const { return p < s_.size() ? static_cast<unsigned char>(s_[p]) : '\0'; }

  // Gives the end token an empty span at the current position.
  Tk at_end() {
    b_.start_p = b_.curr_p;
    return Tk{Tok::END_OF_INPUT, {}};
  }

  // Blanks, newlines and comments. Only a newline counts lines.
  void skip_layout() {
    // The offset is read again on each round because every branch that continues moves curr_p.
    for (size_t p = pos(); p < s_.size(); p = pos()) {
      char c = s_[p];
      if (c == ' ' || c == '\t' || c == '\r') {
        b_.curr_p.cnum = static_cast<long>(p + 1);
      } else if (c == '\n') {
        ++b_.curr_p.lnum;
        b_.curr_p.bol = static_cast<long>(p + 1);
        b_.curr_p.cnum = static_cast<long>(p + 1);
      } else if (c == '%' || c == '#') {
        // Stops at the newline rather than after it, so the next round counts the line. A comment
        // on the last line runs to the end of the text.
        size_t e = s_.find('\n', p);
        b_.curr_p.cnum = static_cast<long>(e == std::string_view::npos ? s_.size() : e);
      } else {
        return;
      }
    }
  }

  // No token ever holds a newline, so moving past one only changes the offset.
  void advance_to(size_t q) { b_.curr_p.cnum = static_cast<long>(q); }

  // The position moves past the offending byte before the throw, so the buffer's span covers it. p
  // must lie inside the text.
  [[noreturn]] void fail(size_t p) {
    advance_to(p + 1);
    throw Error(format("lexer fails on char '%c'", s_[p]));
  }

  // Fixed tokens carry an empty lexeme, since their kind already says what was read.
  Tk fixed(size_t p, size_t len, Tok k) {
    advance_to(p + len);
    return Tk{k, {}};
  }

  Tk with_lexeme(size_t p, size_t end, Tok k) {
    advance_to(end);
    return Tk{k, std::string(s_.substr(p, end - p))};
  }

  size_t word_end(size_t q) const {
    while (q < s_.size() && is_word_char(at(q))) ++q;
    return q;
  }

  Tk lower_word(size_t p) {
    size_t e = word_end(p + 1);
    // The keyword has to be the whole word: "val" is VAL, while "value" is five bytes long and
    // stays a LOWER_WORD.
    if (e - p == 3 && s_.compare(p, 3, "val") == 0) return fixed(p, 3, Tok::VAL);
    return with_lexeme(p, e, Tok::LOWER_WORD);
  }

  // A token that begins with a symbol character. The equivalence, the exclusive or
  // and the dollar words reach past the run of symbol characters, and only from the
  // token's first byte; otherwise the maximal run is a fixed token or a word.
  Tk symbol_run(size_t p) {
    unsigned char c = at(p);
    // The run of symbol characters would stop at "=" or "~", so these two are recognised first. In
    // "<<=>" the test fails at the first byte, and the tokens are the infix word "<<" and then
    // IMPLY.
    if (c == '<' && at(p + 2) == '>') {
      if (at(p + 1) == '=') return fixed(p, 3, Tok::EQUIV);
      if (at(p + 1) == '~') return fixed(p, 3, Tok::XOR);
    }
    if (c == '$') {
      // A dollar word ends with its word characters, so "$o->" gives the word "$o" and then ARROW.
      // A "$" not followed by a lowercase letter, or by "$" and one, is left to the run below.
      if (is_lower(at(p + 1))) return with_lexeme(p, word_end(p + 2), Tok::DOLLAR_WORD);
      if (at(p + 1) == '$' && is_lower(at(p + 2))) return with_lexeme(p, word_end(p + 3), Tok::DOLLAR_DOLLAR_WORD);
    }
    // The whole run is measured before it is compared, so "-->" is one INFIX_WORD and not "-"
    // followed by ARROW. In "_x" the run is just "_", which gives WILDCARD and then a LOWER_WORD.
    size_t e = p + 1;
    while (e < s_.size() && is_symbol_char(at(e))) ++e;
    std::string_view run = s_.substr(p, e - p);
    if (run == "_") return fixed(p, 1, Tok::WILDCARD);
    if (run == "|") return fixed(p, 1, Tok::VLINE);
    if (run == "||") return fixed(p, 2, Tok::OR);
    if (run == "&&") return fixed(p, 2, Tok::AND);
    if (run == "->") return fixed(p, 2, Tok::ARROW);
    if (run == "<-") return fixed(p, 2, Tok::LEFT_ARROW);
    return with_lexeme(p, e, Tok::INFIX_WORD);
  }

  LexBuf& b_;
  std::string_view s_;
};

// Runs parse over a fresh buffer on the text with token as the lexer.
template <class F>
auto run(const std::string& text, F parse) {
  // The buffer is local, so positions and the end flag start anew for each string.
  LexBuf b = LexBuf::of_string(text);
  return parse(Parse_ho::lexer(token), b);
}

// Turns the two expected kinds of failure into error results; just the lexer's keeps its own
// message.
template <class T, class F>
result<T> to_result(const std::string& text, F parse) {
  try {
    return result<T>::Ok(run(text, parse));
  } catch (const Parse_ho::Error&) {
    return result<T>::Error("parse error");
  } catch (const Error& e) {
    return result<T>::Error(e.text());
  }
}

namespace PT = PrologTerm;
namespace B = Symbol::Base;

bool is_const(const PT::t& x, Symbol::t s) {
  const auto* c = std::get_if<PT::Const>(&PT::view(x));
  return c && c->sym == s;
}

// The pointer leads into the node of x, so it is valid only while that node is alive.
const std::vector<PT::t>* list_elems(const PT::t& x) {
  const auto* l = std::get_if<PT::List>(&PT::view(x));
  return l ? &l->elems : nullptr;
}

// Declared ahead because curry and curry_all call each other.
PT::t curry(const PT::t& x);

// The rewritten elements of xs, or nothing when each comes back unchanged; a new
// list is made only from the first change on.
std::optional<std::vector<PT::t>> curry_all(const std::vector<PT::t>& xs) {
  std::optional<std::vector<PT::t>> out;
  for (size_t i = 0; i < xs.size(); ++i) {
    PT::t y = curry(xs[i]);
    if (!out) {
      if (y == xs[i]) continue;
      // First change found: the elements before i came back unchanged and are copied over. For [a,
      // b, c] with b alone rewritten, a is copied at i = 1, then the new b and later c are
      // appended.
      out.emplace();
      out->reserve(xs.size());
      out->insert(out->end(), xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(i));
    }
    out->push_back(std::move(y));
  }
  return out;
}

// head applied to [a; b], at loc.
PT::t app2(const PT::t& head, PT::t a, PT::t b, const PT::Loc& loc) {
  std::vector<PT::t> args;
  args.reserve(2);
  args.push_back(std::move(a));
  args.push_back(std::move(b));
  return PT::app(head, std::move(args), loc);
}

// The connective shapes of an application whose parts are already rewritten, or
// null when the application has none of them.
PT::t curry_connective(const PT::t& head, const std::vector<PT::t>& args, const PT::Loc& loc) {
  if (args.size() == 1 && (is_const(head, B::and_) || is_const(head, B::or_))) {
    const std::vector<PT::t>* xs = list_elems(args[0]);
    if (!xs) return nullptr;
    // An empty list yields the neutral element: true for a conjunction, false for a disjunction.
    // Returning here also keeps back() and size() - 1 below from meeting an empty list.
    if (xs->empty()) return PT::const_(is_const(head, B::and_) ? B::true_ : B::false_, loc);
    PT::t acc = xs->back();
    // Folds from the right. For [p, q, r] the result starts as r, becomes (q, r) without a
    // location at i = 1, and then (p, (q, r)) with the outer location at i = 0. For one element
    // the loop does not run, and the element keeps its own location.
    for (size_t i = xs->size() - 1; i-- > 0;) acc = app2(head, (*xs)[i], std::move(acc), i == 0 ? loc : std::nullopt);
    return acc;
  }
  if (args.size() == 1 && (is_const(head, B::equiv) || is_const(head, B::xor_))) {
    // Any other number of operands is no known shape, so the application is left as it is.
    const std::vector<PT::t>* xs = list_elems(args[0]);
    if (!xs || xs->size() != 2) return nullptr;
    return app2(head, (*xs)[0], (*xs)[1], loc);
  }
  // The first argument is the type and the second the list of operands, so the rewritten
  // application has three arguments.
  if (args.size() == 2 && (is_const(head, B::eq) || is_const(head, B::neq))) {
    const std::vector<PT::t>* xs = list_elems(args[1]);
    if (!xs || xs->size() != 2) return nullptr;
    std::vector<PT::t> out{args[0], (*xs)[0], (*xs)[1]};
    return PT::app(head, std::move(out), loc);
  }
  return nullptr;
}

// Parts are rewritten before the node itself, so nested connectives are already in binary form
// when the outer one is examined. x must not be null.
PT::t curry(const PT::t& x) {
  const PT::view_t& v = PT::view(x);
  if (const auto* a = std::get_if<PT::App>(&v)) {
    PT::t head = curry(a->head);
    std::optional<std::vector<PT::t>> args = curry_all(a->args);
    // Tried before the unchanged test, because a connective over a list must be rewritten even
    // when its head and arguments came back the same.
    if (PT::t c = curry_connective(head, args ? *args : a->args, x->loc)) return c;
    if (!args && head == a->head) return x;
    return PT::app(std::move(head), args ? std::move(*args) : a->args, x->loc);
  }
  if (const auto* s = std::get_if<PT::Syntactic>(&v)) {
    std::optional<std::vector<PT::t>> args = curry_all(s->args);
    return args ? PT::syntactic(s->sym, std::move(*args), x->loc) : x;
  }
  if (const auto* b = std::get_if<PT::Bind>(&v)) {
    std::optional<std::vector<PT::t>> vars = curry_all(b->vars);
    PT::t body = curry(b->body);
    if (!vars && body == b->body) return x;
    return PT::bind(b->binder, vars ? std::move(*vars) : b->vars, std::move(body), x->loc);
  }
  if (const auto* l = std::get_if<PT::List>(&v)) {
    std::optional<std::vector<PT::t>> elems = curry_all(l->elems);
    return elems ? PT::list_(std::move(*elems), x->loc) : x;
  }
  if (const auto* r = std::get_if<PT::Record>(&v)) {
    // Fields are pairs of a name and a term, so curry_all does not apply. The new fields are
    // collected throughout and dropped if neither a field nor the rest changed.
    bool changed = false;
    std::vector<PT::Field> fields;
    fields.reserve(r->fields.size());
    for (const PT::Field& f : r->fields) {
      fields.emplace_back(f.first, curry(f.second));
      if (fields.back().second != f.second) changed = true;
    }
    // A record may have no rest, and curry cannot take a null term.
    PT::t rest = r->rest ? curry(r->rest) : nullptr;
    if (!changed && rest == r->rest) return x;
    return PT::record(std::move(fields), std::move(rest), x->loc);
  }
  if (const auto* c = std::get_if<PT::Column>(&v)) {
    PT::t y = curry(c->x);
    PT::t ty = curry(c->ty);
    if (y == c->x && ty == c->ty) return x;
    return PT::column(std::move(y), std::move(ty), x->loc);
  }
  // The remaining kinds of node are returned as they are.
  return x;
}

}  // namespace

Parse_ho::token token(LexBuf& b) { return Scanner(b).next(); }

result<Ast_ho::declaration> decl_of_string(const std::string& text) {
  return to_result<Ast_ho::declaration>(text, Parse_ho::parse_decl);
}

result<std::vector<Ast_ho::declaration>> decls_of_string(const std::string& text) {
  return to_result<std::vector<Ast_ho::declaration>>(text, Parse_ho::parse_decls);
}

std::optional<PrologTerm::t> term_of_string(const std::string& text) {
  try {
    return run(text, Parse_ho::parse_term);
  } catch (const Parse_ho::Error&) {
    return std::nullopt;
  } catch (const Error&) {
    return std::nullopt;
  }
}

PrologTerm::t _curry_connectives(const PrologTerm::t& x) { return curry(x); }

// Parse failures and type errors both give nothing, so a caller cannot tell them apart.
std::optional<HOTerm::t> pterm(const std::string& text) {
  std::optional<PrologTerm::t> x = term_of_string(text);
  if (!x) return std::nullopt;
  // A new context for each call keeps what is inferred for one string from affecting the next.
  TypeInference::Ctx::t ctx = TypeInference::Ctx::create(Signature::TPTP::base());
  result<HOTerm::t> r = TypeInference::HO::convert(ctx, curry(*x), true);
  if (!r.ok()) return std::nullopt;
  return r.value();
}

}  // namespace tavrin::Lex_ho
