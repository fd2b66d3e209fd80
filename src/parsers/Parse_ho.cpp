// The higher-order grammar by recursive descent. The parser always holds one token of
// lookahead and reads the next one as soon as it consumes one, so a syntax error is
// raised with the offending token as the last one read.
//
// Connectives, loosest first: <=>, <~>, =, !=, &&, || (none of them chains, not even
// across a tighter one), prefix ~, then => (right-associative). An infix word binds
// tighter than all of them and looser than application, and does not chain.
#include "src/parsers/Parse_ho.h"

#include <utility>

#include "src/terms/ParseLocation.h"
#include "src/terms/Symbol.h"

namespace tavrin::Parse_ho {

// Indexes the table directly by the enum value, so the names must stand in the order in which Tok
// declares its members.
const char* tok_name(Tok k) {
  static const char* const names[] = {
      "XOR",          "WILDCARD",   "VAL",          "RIGHT_PAREN",   "RIGHT_BRACKET", "RIGHT_BRACE",
      "ARROW",        "VLINE",      "OR",           "NOT",           "NEQ",           "LEFT_PAREN",
      "LEFT_BRACKET", "LEFT_BRACE", "LEFT_ARROW",   "IMPLY",         "FORALL_TY",     "EQUIV",
      "EQ",           "END_OF_INPUT", "DOT",        "COMMA",         "COLUMN",        "AND",
      "UPPER_WORD",   "INFIX_WORD", "LOWER_WORD",   "QUESTION_WORD", "DOLLAR_WORD",   "DOLLAR_DOLLAR_WORD",
  };
  // Compares only the number of names with the number of kinds: a forgotten name stops the build,
  // two swapped names do not.
  static_assert(sizeof(names) / sizeof(names[0]) == static_cast<size_t>(Tok::DOLLAR_DOLLAR_WORD) + 1);
  return names[static_cast<size_t>(k)];
}

std::string token_to_string(const token& t) {
  std::string s = tok_name(t.kind);
  // Relies on the lexeme-carrying kinds standing together from UPPER_WORD to the end of Tok. A
  // LOWER_WORD with value foo gives "LOWER_WORD(foo)", a DOT just "DOT".
  if (t.kind >= Tok::UPPER_WORD) s += "(" + t.value + ")";
  return s;
}

namespace {

namespace PT = PrologTerm;
namespace T = Ast_ho::Term;
using PT::t;

// A phrase's tree with the positions of its first and last tokens.
struct Span {
  t tree;
  LexPos start, end;
};

PT::Loc loc(const LexPos& s, const LexPos& e) { return ParseLocation::mk_pos(s, e); }

// Binding levels of the binary connectives, loosest first; 0 for other tokens.
// Prefix negation sits at NOT_LEVEL and reads its operand at IMPLY_LEVEL.
constexpr int NOT_LEVEL = 7;
constexpr int IMPLY_LEVEL = 8;

// Zero is climb's signal to stop, so a binary connective needs a level of 1 or more. Negation has
// no case because prefix() reads it.
int level(Tok k) {
  switch (k) {
    case Tok::EQUIV: return 1;
    case Tok::XOR: return 2;
    case Tok::EQ: return 3;
    case Tok::NEQ: return 4;
    case Tok::AND: return 5;
    case Tok::OR: return 6;
    case Tok::IMPLY: return IMPLY_LEVEL;
    default: return 0;
  }
}
static_assert(NOT_LEVEL > 6 && NOT_LEVEL < IMPLY_LEVEL);

// The tokens that begin a unary term, and equally a unary type.
bool starts_unary(Tok k) {
  // app_term and type_ keep reading arguments while this holds, so each kind listed needs a case
  // in both unary_term and unary_type.
  switch (k) {
    case Tok::WILDCARD:
    case Tok::UPPER_WORD:
    case Tok::QUESTION_WORD:
    case Tok::LOWER_WORD:
    case Tok::DOLLAR_WORD:
    case Tok::DOLLAR_DOLLAR_WORD:
    case Tok::LEFT_PAREN:
    case Tok::LEFT_BRACKET:
    case Tok::LEFT_BRACE: return true;
    default: return false;
  }
}

// One parse over one buffer. A method that reads a phrase finds its first unread token in la_ and
// leaves la_ on the first token after the phrase.
class Parser {
 public:
  // Reads the first token, so an exception of the lexer can already leave the constructor.
  Parser(const lexer& lex, LexBuf& b) : lex_(lex), b_(b) { advance(); }

  t lone_term() {
    t x = term().tree;
    end_of_input();
    return x;
  }

  // The closing dot belongs to the declaration; a second declaration after it is a syntax error
  // here.
  Ast_ho::declaration lone_declaration() {
    Ast_ho::declaration d = declaration();
    end_of_input();
    return d;
  }

  // Empty input gives an empty vector. An error in a later declaration discards the ones already
  // gathered.
  std::vector<Ast_ho::declaration> declarations() {
    std::vector<Ast_ho::declaration> out;
    while (!at(Tok::END_OF_INPUT)) out.push_back(declaration());
    return out;
  }

 private:
  // ---- tokens

  void advance() {
    // The buffer describes only the last token read, so its positions are copied here before
    // another call to the lexer replaces them.
    la_ = lex_(b_);
    la_start_ = b_.start_p;
    la_end_ = b_.curr_p;
  }

  bool at(Tok k) const { return la_.kind == k; }

  // Consuming k also reads its successor, so a caller that needs the end of k copies la_end_
  // before the call.
  void expect(Tok k) {
    if (!at(k)) error();
    advance();
  }

  void end_of_input() {
    if (!at(Tok::END_OF_INPUT)) error();
  }

  // The lookahead cannot continue the phrase.
  [[noreturn]] static void error() { throw Error(); }

  // A one-token phrase built from the lookahead's lexeme and location.
  template <class F>
  Span word(F build) {
    // Positions and lexeme are saved first because advance() overwrites them, while build runs
    // only after the next token has been read.
    LexPos s = la_start_, e = la_end_;
    std::string w = std::move(la_.value);
    advance();
    return {build(std::move(w), loc(s, e)), s, e};
  }

  // One or more items separated by commas.
  template <class F>
  std::vector<t> comma_list(F item) {
    // A trailing comma fails, since item() must then find a phrase. Callers that allow an empty
    // list test for the closing token beforehand.
    std::vector<t> out;
    out.push_back(item().tree);
    while (at(Tok::COMMA)) {
      advance();
      out.push_back(item().tree);
    }
    return out;
  }

  // ---- terms and formulas

  Span term() { return formula(1); }

  // A formula whose binary connectives all have at least the given level.
  Span formula(int min_level) { return climb(prefix(), min_level); }

  // Folds connectives of at least min_level into lhs and leaves looser ones to the caller. In "a
  // => b && c" the right side of => is read at level 8, so && at 5 ends it and the result is (a =>
  // b) && c.
  Span climb(Span lhs, int min_level) {
    for (;;) {
      Tok op = la_.kind;
      int lv = level(op);
      if (lv == 0 || lv < min_level) return lhs;
      advance();
      // Staying on the same level nests => to the right: a => (b => c). The others ask for one
      // level more, so in "a && b || c" the right side, read at level 6, is b || c.
      Span rhs = formula(op == Tok::IMPLY ? lv : lv + 1);
      lhs = combine(op, std::move(lhs), std::move(rhs));
      // In "a && b && c" the right side stops before the second &&, which is rejected here;
      // otherwise the loop would group it to the left.
      if (op != Tok::IMPLY && at(op)) error();
    }
  }

  static Span combine(Tok op, Span a, Span b) {
    PT::Loc l = loc(a.start, b.end);
    t x;
    switch (op) {
      case Tok::EQUIV: x = T::equiv(l, std::move(a.tree), std::move(b.tree)); break;
      case Tok::XOR: x = T::xor_(l, std::move(a.tree), std::move(b.tree)); break;
      case Tok::EQ: x = T::eq(l, std::move(a.tree), std::move(b.tree)); break;
      case Tok::NEQ: x = T::neq(l, std::move(a.tree), std::move(b.tree)); break;
      case Tok::AND:
      case Tok::OR: {
        std::vector<t> xs;
        xs.reserve(2);
        xs.push_back(std::move(a.tree));
        xs.push_back(std::move(b.tree));
        x = op == Tok::AND ? T::and_(l, std::move(xs)) : T::or_(l, std::move(xs));
        break;
      }
      // climb passes only operators with a nonzero level, which leaves IMPLY. A connective added
      // to level() without a case here would be built as an implication.
      default: x = T::imply(l, std::move(a.tree), std::move(b.tree)); break;
    }
    return {std::move(x), a.start, b.end};
  }

  // A negation, or an infix application or an application.
  Span prefix() {
    if (!at(Tok::NOT)) return infix_term();
    LexPos s = la_start_;
    advance();
    // Negation takes in a whole implication but nothing looser: "~ a => b" is ~ (a => b), and "~ a
    // && b" is (~ a) && b.
    Span a = formula(IMPLY_LEVEL);
    return {T::not_(loc(s, a.end), std::move(a.tree)), s, a.end};
  }

  Span infix_term() {
    Span a = app_term();
    // Both operands are full applications. A second infix word has level 0, so it ends the formula
    // and no caller accepts it.
    if (!at(Tok::INFIX_WORD)) return a;
    std::string w = std::move(la_.value);
    advance();
    Span b = app_term();
    return {T::app_infix(loc(a.start, b.end), w, std::move(a.tree), std::move(b.tree)), a.start, b.end};
  }

  Span app_term() {
    Span h = unary_term();
    // Without arguments the head is returned as it is, not wrapped in an application. "f a b"
    // becomes one application with two arguments.
    if (!starts_unary(la_.kind)) return h;
    std::vector<t> args;
    LexPos e;
    do {
      Span a = unary_term();
      e = a.end;
      args.push_back(std::move(a.tree));
    } while (starts_unary(la_.kind));
    return {PT::app(std::move(h.tree), std::move(args), loc(h.start, e)), h.start, e};
  }

  Span unary_term() {
    switch (la_.kind) {
      case Tok::WILDCARD:
        return word([](std::string, PT::Loc l) { return PT::const_(Symbol::Base::wildcard, l); });
      case Tok::UPPER_WORD:
      case Tok::QUESTION_WORD: return word([](std::string w, PT::Loc l) { return PT::var(std::move(w), l); });
      case Tok::LOWER_WORD:
      case Tok::DOLLAR_WORD:
      case Tok::DOLLAR_DOLLAR_WORD:
        return word([](std::string w, PT::Loc l) { return PT::const_(Symbol::of_string(w), l); });
      case Tok::LEFT_PAREN: {
        LexPos s = la_start_;
        advance();
        // Starts again at the loosest level, so any formula may stand in parentheses, also as an
        // argument.
        t inner = term().tree;
        LexPos e = la_end_;
        expect(Tok::RIGHT_PAREN);
        // The span covers the parentheses, so an enclosing phrase's location includes them; the
        // tree itself is returned as built.
        return {std::move(inner), s, e};
      }
      case Tok::LEFT_BRACKET: {
        LexPos s = la_start_;
        advance();
        std::vector<t> elems;
        // Terms have an empty list; the list in unary_type needs at least one element.
        if (!at(Tok::RIGHT_BRACKET)) elems = comma_list([&] { return term(); });
        LexPos e = la_end_;
        expect(Tok::RIGHT_BRACKET);
        return {PT::list_(std::move(elems), loc(s, e)), s, e};
      }
      case Tok::LEFT_BRACE: return record(Tok::EQ, [&] { return term(); });
      default: error();
    }
  }

  // { label sep value, ... | rest }, the values and the rest read by item. Fields
  // are separated by commas; the rest is optional.
  template <class F>
  Span record(Tok sep, F item) {
    LexPos s = la_start_;
    advance();
    std::vector<PT::Field> fields;
    // Fields are optional: "{}" and "{ | r}" are both accepted.
    if (at(Tok::LOWER_WORD)) {
      for (;;) {
        std::string label = std::move(la_.value);
        advance();
        expect(sep);
        // The separator is already consumed, so a term value may hold an equation of its own: "{a
        // = b = c}" gives label a the value b = c.
        fields.emplace_back(std::move(label), item().tree);
        if (!at(Tok::COMMA)) break;
        advance();
        // A comma promises another label, so "{a = x, | r}" is refused; the bar follows the last
        // value directly.
        if (!at(Tok::LOWER_WORD)) error();
      }
    }
    // Stays null when there is no bar, and is passed on that way.
    t rest;
    if (at(Tok::VLINE)) {
      advance();
      rest = item().tree;
    }
    LexPos e = la_end_;
    expect(Tok::RIGHT_BRACE);
    return {PT::record(std::move(fields), std::move(rest), loc(s, e)), s, e};
  }

  // ---- types

  Span type_() {
    switch (la_.kind) {
      case Tok::FORALL_TY: {
        LexPos s = la_start_;
        advance();
        if (!at(Tok::UPPER_WORD)) error();
        std::string v = std::move(la_.value);
        advance();
        // The body extends as far as a type can, arrows and further quantifiers included. Each
        // quantifier binds one variable.
        Span body = type_();
        PT::Loc l = loc(s, body.end);
        std::vector<t> vars;
        // The bound variable gets the location of the whole quantified type, not that of its own
        // token.
        vars.push_back(PT::var(std::move(v), l));
        return {T::forall_ty(l, std::move(vars), std::move(body.tree)), s, body.end};
      }
      case Tok::LOWER_WORD: {
        LexPos s = la_start_, e = la_end_;
        Symbol::t sym = Symbol::of_string(la_.value);
        advance();
        // Only a lower-case word takes type arguments, so it is handled here, before unary_type
        // would read it as a bare constant.
        if (!starts_unary(la_.kind)) return arrow_after({PT::const_(sym, loc(s, e)), s, e});
        // A constructor application: never the left side of an arrow.
        std::vector<t> args;
        do {
          Span a = unary_type();
          e = a.end;
          args.push_back(std::move(a.tree));
        } while (starts_unary(la_.kind));
        PT::Loc l = loc(s, e);
        // Returning without arrow_after leaves an arrow unread: "list a -> b" fails, while "(list
        // a) -> b" and "b -> list a" parse.
        return {PT::app(PT::const_(sym, l), std::move(args), l), s, e};
      }
      default: return arrow_after(unary_type());
    }
  }

  Span arrow_after(Span a) {
    if (!at(Tok::ARROW)) return a;
    advance();
    // Reading the result with type_ makes arrows nest to the right: "a -> b -> c" has argument a
    // and result b -> c.
    Span r = type_();
    std::vector<t> args;
    args.push_back(std::move(a.tree));
    return {T::mk_fun_ty(std::move(args), std::move(r.tree), loc(a.start, r.end)), a.start, r.end};
  }

  Span unary_type() {
    switch (la_.kind) {
      case Tok::WILDCARD: {
        // The wildcard is built without a location, so only the span records its place, taken
        // before advance() moves on.
        Span w{T::wildcard(), la_start_, la_end_};
        advance();
        return w;
      }
      case Tok::UPPER_WORD:
      case Tok::QUESTION_WORD: return word([](std::string w, PT::Loc l) { return PT::var(std::move(w), l); });
      case Tok::LOWER_WORD:
      case Tok::DOLLAR_WORD:
      case Tok::DOLLAR_DOLLAR_WORD:
        return word([](std::string w, PT::Loc l) { return PT::const_(Symbol::of_string(w), l); });
      case Tok::LEFT_PAREN: {
        LexPos s = la_start_;
        advance();
        t inner = type_().tree;
        LexPos e = la_end_;
        expect(Tok::RIGHT_PAREN);
        return {std::move(inner), s, e};
      }
      case Tok::LEFT_BRACKET: {
        LexPos s = la_start_;
        advance();
        std::vector<t> elems = comma_list([&] { return type_(); });
        LexPos e = la_end_;
        expect(Tok::RIGHT_BRACKET);
        return {PT::list_(std::move(elems), loc(s, e)), s, e};
      }
      case Tok::LEFT_BRACE: return record(Tok::COLUMN, [&] { return type_(); });
      default: error();
    }
  }

  // ---- declarations

  Ast_ho::declaration declaration() {
    // The keyword alone decides: without it the input is read as a clause.
    if (at(Tok::VAL)) {
      advance();
      if (!at(Tok::LOWER_WORD)) error();
      std::string name = std::move(la_.value);
      advance();
      expect(Tok::COLUMN);
      t ty = type_().tree;
      expect(Tok::DOT);
      return Ast_ho::Type{std::move(name), std::move(ty)};
    }
    t head = term().tree;
    std::vector<t> body;
    // Without the arrow the clause has an empty body; with it, at least one term must follow.
    if (at(Tok::LEFT_ARROW)) {
      advance();
      body = comma_list([&] { return term(); });
    }
    // expect() also reads the token after the dot, so a lexer failure there is raised before this
    // finished declaration is returned.
    expect(Tok::DOT);
    return Ast_ho::Clause{std::move(head), std::move(body)};
  }

  const lexer& lex_;
  LexBuf& b_;
  // Its value may be moved out just before advance(), but its kind stays valid until then.
  token la_;
  LexPos la_start_, la_end_;
};

}  // namespace

// The temporary parser keeps references to lex and b, which outlive it because it is gone when the
// call returns.
PT::t parse_term(const lexer& lex, LexBuf& b) { return Parser(lex, b).lone_term(); }

Ast_ho::declaration parse_decl(const lexer& lex, LexBuf& b) { return Parser(lex, b).lone_declaration(); }

std::vector<Ast_ho::declaration> parse_decls(const lexer& lex, LexBuf& b) { return Parser(lex, b).declarations(); }

}  // namespace tavrin::Parse_ho
