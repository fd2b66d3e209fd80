// The TPTP grammar by recursive descent. The parser always holds one token of
// lookahead and reads the next one as soon as it consumes one. Binary connectives
// are read by precedence climbing, one connective per level.
#include <array>
#include <charconv>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

#include "src/terms/Symbol.h"
#include "src/parsers/Parse_tptp.h"

#if defined(__SANITIZE_ADDRESS__)
#define SUITE_PARSE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUITE_PARSE_ASAN 1
#endif
#endif
#ifdef SUITE_PARSE_ASAN
#include <pthread.h>
#include <sanitizer/asan_interface.h>
#endif

namespace tavrin::Parse_tptp {

namespace {

namespace PT = PrologTerm;
namespace U = Ast_tptp::Untyped;
using PT::t;

// A phrase's tree with the positions of its first and last tokens.
struct Span {
  t tree;
  LexPos start, end;
};

// A consumed token with its positions.
struct Taken {
  token tok;
  LexPos start, end;
};

// What may stand as the whole formula of a statement.
struct Top {
  enum class Kind { Formula, Sequent, TypeDecl } kind;
  Span f;
  std::string sym;  // TypeDecl
  t ty;             // TypeDecl
};

PT::Loc loc(const LexPos& s, const LexPos& e) { return ParseLocation::mk_pos(s, e); }

// Binding levels of the binary connectives, loosest first; 0 for other tokens.
int level(Tok k) {
  switch (k) {
    case Tok::VLINE: return 1;
    case Tok::AND: return 2;
    case Tok::EQUIV: return 3;
    case Tok::XOR: return 4;
    case Tok::IMPLY: return 5;
    case Tok::LEFT_IMPLY: return 6;
    case Tok::NOR: return 7;
    case Tok::NAND: return 8;
    default: return 0;
  }
}

bool left_assoc(Tok k) { return k == Tok::VLINE || k == Tok::AND; }

// Native integer value of an INTEGER lexeme: an optional minus sign and digits.
long int_value(const std::string& s, const ParseLocation::t& where) {
  long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) throw ActionFailure("invalid integer: " + s, where);
  return v;
}

bool is_new_type(const t& ty) {
  auto is_ttype = [](const t& x) {
    const auto* c = std::get_if<PT::Const>(&PT::view(x));
    return c && c->sym == Symbol::Base::tType;
  };
  if (is_ttype(ty)) return true;
  const auto* s = std::get_if<PT::Syntactic>(&PT::view(ty));
  return s && s->sym == Symbol::Base::arrow && !s->args.empty() && is_ttype(s->args[0]);
}

// Throws the refusal of too deep a nesting from the bottom of a deep stack. The
// address sanitizer does not clean up after an exception that leaves more than a
// few megabytes of stack, and would then report the frames left behind, up to
// wherever the exception is caught; the thread's stack above this frame is
// cleaned here first (from top up when its bounds are unknown), and this
// function is not instrumented so that the sanitizer does not try to.
#ifdef SUITE_PARSE_ASAN
#define SUITE_PARSE_UNINSTRUMENTED __attribute__((no_sanitize_address, noinline))
#else
#define SUITE_PARSE_UNINSTRUMENTED
#endif
[[noreturn]] SUITE_PARSE_UNINSTRUMENTED void refuse_deep(const char* top, ParseLocation::t where) {
#ifdef SUITE_PARSE_ASAN
  char here = 0;
  const char* end = top;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* base = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &base, &size) == 0 && static_cast<const char*>(base) + size > end)
      end = static_cast<const char*>(base) + size;
    pthread_attr_destroy(&attr);
  }
  __asan_unpoison_memory_region(&here, static_cast<size_t>(end - &here));
#else
  (void)top;
#endif
  throw Refused("nesting deeper than " + std::to_string(max_nesting), std::move(where));
}

class Parser {
 public:
  Parser(const lexer& lex, LexBuf& b, bool statements) : lex_(lex), b_(b), statements_(statements) {
    char here = 0;
    stack_top_ = &here;
    advance();
  }

  std::vector<U::declaration> declarations(std::vector<ParseLocation::t>* where) {
    std::vector<U::declaration> out;
    while (!at(Tok::END_OF_INPUT)) {
      const LexPos start = la_start_;
      out.push_back(statement());
      if (where != nullptr) where->push_back(ParseLocation::mk_pos(start, prev_end_));
    }
    return out;
  }

  void each(const std::function<void(U::declaration, const ParseLocation::t&)>& k) {
    while (!at(Tok::END_OF_INPUT)) {
      const LexPos start = la_start_;
      U::declaration d = statement();
      k(std::move(d), ParseLocation::mk_pos(start, prev_end_));
    }
  }

  U::declaration declaration() {
    U::declaration d = statement();
    end_of_input();
    return d;
  }

  t formula() {
    Top x = top(false);
    end_of_input();
    return x.f.tree;
  }

  t lone_term() {
    Span s = term();
    end_of_input();
    return s.tree;
  }

  std::vector<std::vector<t>> answer_tuples() {
    std::vector<std::vector<t>> out;
    expect(Tok::LEFT_BRACKET);
    for (;;) {
      if (at(Tok::UNDERSCORE)) {
        advance();
      } else {
        expect(Tok::LEFT_BRACKET);
        std::vector<t> tuple = terms();
        expect(Tok::RIGHT_BRACKET);
        out.insert(out.begin(), std::move(tuple));
      }
      if (!at(Tok::VLINE)) break;
      advance();
    }
    expect(Tok::RIGHT_BRACKET);
    end_of_input();
    return out;
  }

 private:
  // ---- nesting

  // One more phrase open while it lives; past max_nesting the input is refused at
  // the lookahead.
  class Nested {
   public:
    explicit Nested(Parser& p) : p_(p) {
      if (++p_.depth_ > max_nesting) {
        --p_.depth_;
        refuse_deep(p_.stack_top_, ParseLocation::mk_pos(p_.la_start_, p_.la_end_));
      }
    }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;
    ~Nested() { --p_.depth_; }

   private:
    Parser& p_;
  };

  // ---- tokens

  void advance() {
    prev_end_ = la_end_;
    la_ = lex_(b_);
    la_start_ = b_.start_p;
    la_end_ = b_.curr_p;
  }

  bool at(Tok k) const { return la_.kind == k; }

  Taken take() {
    Taken c{std::move(la_), la_start_, la_end_};
    advance();
    return c;
  }

  void expect(Tok k) {
    if (!at(k)) error();
    advance();
  }

  // One or more items separated by sep. The first few are gathered on the stack, so
  // that the usual short list is allocated once and at its exact size.
  template <class F>
  auto separated_list(Tok sep, F item) {
    using T = decltype(item());
    constexpr std::size_t few = 4;
    std::array<T, few> first;
    std::size_t n = 0;
    std::vector<T> out;
    for (;;) {
      if (n < few) {
        first[n++] = item();
      } else {
        if (out.empty()) {
          out.reserve(2 * few);
          for (T& x : first) out.push_back(std::move(x));
        }
        out.push_back(item());
      }
      if (!at(sep)) break;
      advance();
    }
    if (!out.empty()) return out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(std::move(first[i]));
    return out;
  }

  // One or more items separated by commas.
  template <class F>
  auto comma_list(F item) {
    return separated_list(Tok::COMMA, item);
  }

  void end_of_input() {
    if (!at(Tok::END_OF_INPUT)) error();
  }

  // The lookahead cannot continue the phrase.
  [[noreturn]] void error() {
    if (!statements_) throw Error();
    ParseLocation::t l = ParseLocation::mk_pos(la_start_, la_end_);
    lex_(b_);
    throw Ast_tptp::ParseError(l);
  }

  // A real number where a term may stand, raised once the next token is read.
  [[noreturn]] void real_error() {
    ParseLocation::t l = ParseLocation::mk_pos(la_start_, la_end_);
    advance();
    throw Ast_tptp::ParseError(l);
  }

  // ---- terms and atoms

  static bool is_word(Tok k) {
    return k == Tok::LOWER_WORD || k == Tok::SINGLE_QUOTED || k == Tok::DOLLAR_WORD || k == Tok::WILDCARD ||
           k == Tok::DOLLAR_DOLLAR_WORD;
  }

  static Symbol::t word_symbol(const token& k) {
    switch (k.kind) {
      case Tok::SINGLE_QUOTED: return Symbol::of_string(remove_quotes(k.value));
      case Tok::WILDCARD: return Symbol::Base::wildcard;
      case Tok::INTEGER: return Symbol::int_of_string(k.value);
      case Tok::RATIONAL: return Symbol::rat_of_string(k.value);
      default: return Symbol::of_string(k.value);
    }
  }

  // Terms are read with an explicit stack of the applications still open, so that
  // the depth of a term costs no machine stack. Each term counts one phrase open
  // while it is read, as a nested call would.
  Span term() { return read_term(nullptr); }

  // A constant, or an application when an argument list follows the word, which
  // is already taken and counted by the caller.
  Span function_term(const Taken& w) { return read_term(&w); }

  // An application whose argument list is being read.
  struct OpenApp {
    Symbol::t sym;
    LexPos start;
    std::size_t first_arg;  // its first argument's place in the pending arguments
    bool counted;           // it holds a phrase open
  };

  // The node of a head symbol without location, made once per symbol and shared by
  // every application of it (trees may share subtrees). The nodes of named
  // constants live together in one block of the parser's, which every tree that
  // holds one of them keeps alive, and a constant's record remembers its node for
  // the parser that made it last, so that mostly neither the table nor the node
  // itself is read to share it.
  t head_node(Symbol::t s) {
    const auto* rep = Symbol::is_const(s) ? static_cast<const Symbol::detail::CstRep*>(s.rep()) : nullptr;
    if (rep != nullptr && rep->head_tag == tag_) {
      // Typing reads the node's case once the statement is read.
      const auto* n = static_cast<const PT::Node*>(rep->head);
      __builtin_prefetch(&n->term);
      __builtin_prefetch(reinterpret_cast<const char*>(&n->term) + sizeof(n->term) - 1);
      return t(head_block_, n);
    }
    auto [it, fresh] = heads_.try_emplace(s);
    if (fresh && rep == nullptr) it->second = PT::const_(s);
    if (rep == nullptr) return it->second;
    if (fresh) {
      if (!head_block_) head_block_ = std::make_shared<std::deque<PT::Node>>();
      PT::Node& n = head_block_->emplace_back();
      n.term.emplace<PT::Const>(PT::Const{s});
      it->second = t(head_block_, &n);
    }
    rep->head_tag = tag_;
    rep->head = it->second.get();
    return it->second;
  }

  // Enters one more phrase; past max_nesting the input is refused at the lookahead.
  void open_phrase() {
    if (++depth_ > max_nesting) {
      --depth_;
      refuse_deep(stack_top_, ParseLocation::mk_pos(la_start_, la_end_));
    }
  }

  Span read_term(const Taken* word) {
    struct Restore {
      int& depth;
      int at_entry;
      ~Restore() { depth = at_entry; }
    } restore{depth_, depth_};
    std::vector<OpenApp> open;
    std::vector<t> args;  // the arguments read so far of every open application
    for (;;) {
      Span x;
      bool counted = word == nullptr;
      Taken w;
      if (word != nullptr) {
        w = *word;
        word = nullptr;
      } else {
        open_phrase();
        if (statements_ && at(Tok::WILDCARD))
          throw Refused("the wildcard $_ stands for a type only", ParseLocation::mk_pos(la_start_, la_end_));
        switch (la_.kind) {
          case Tok::UPPER_WORD: x = variable(); break;
          case Tok::INTEGER:
          case Tok::RATIONAL:
          case Tok::DISTINCT_OBJECT: {
            Taken c = take();
            x = {PT::const_(word_symbol(c.tok), loc(c.start, c.end)), c.start, c.end};
            break;
          }
          case Tok::REAL: real_error();
          default:
            if (!is_word(la_.kind)) error();
            w = take();
        }
      }
      if (!x.tree) {
        Symbol::t s = word_symbol(w.tok);
        if (at(Tok::LEFT_PAREN)) {
          advance();
          open.push_back({s, w.start, args.size(), counted});
          continue;
        }
        x = {PT::const_(s, loc(w.start, w.end)), w.start, w.end};
      }
      if (counted) --depth_;
      // x is complete: it closes every application whose last argument it is.
      for (;;) {
        if (open.empty()) return x;
        args.push_back(std::move(x.tree));
        if (at(Tok::COMMA)) {
          advance();
          break;
        }
        LexPos e = la_end_;
        expect(Tok::RIGHT_PAREN);
        const OpenApp a = open.back();
        open.pop_back();
        const auto first = args.begin() + static_cast<std::ptrdiff_t>(a.first_arg);
        std::vector<t> own(std::make_move_iterator(first), std::make_move_iterator(args.end()));
        args.erase(first, args.end());
        x = {PT::app(head_node(a.sym), std::move(own), loc(a.start, e)), a.start, e};
        if (a.counted) --depth_;
      }
    }
  }

  // One or more terms separated by commas.
  std::vector<t> terms() {
    return comma_list([&] { return term().tree; });
  }

  Span variable() {
    if (!at(Tok::UPPER_WORD)) error();
    Taken w = take();
    if (!at(Tok::COLON)) return {PT::var(w.tok.value, loc(w.start, w.end)), w.start, w.end};
    advance();
    t ty = tff_type().tree;
    return {PT::var(w.tok.value, loc(w.start, prev_end_), ty), w.start, prev_end_};
  }

  Span atomic() {
    if (at(Tok::TRUE) || at(Tok::FALSE)) {
      Taken c = take();
      return {c.tok.kind == Tok::TRUE ? PT::TPTP::true_() : PT::TPTP::false_(), c.start, c.end};
    }
    return atom_after(term());
  }

  // An equation with s on the left, or s itself as an atom.
  Span atom_after(const Span& s) {
    if (at(Tok::EQUAL) || at(Tok::NOT_EQUAL)) {
      bool neq = at(Tok::NOT_EQUAL);
      advance();
      Span r = term();
      t e = neq ? PT::TPTP::neq(s.tree, r.tree) : PT::TPTP::eq(s.tree, r.tree);
      return {e, s.start, r.end};
    }
    const auto& v = PT::view(s.tree);
    if (std::holds_alternative<PT::Var>(v) || std::holds_alternative<PT::Column>(v)) error();
    // The atom is the term relocated on its own span, which is already its location.
    ParseLocation::t l = ParseLocation::mk_pos(s.start, s.end);
    if (s.tree->loc && ParseLocation::eq(*s.tree->loc, l)) return s;
    return {PT::at_loc(l, s.tree), s.start, s.end};
  }

  // ---- formulas

  Span logic(int min_level) { return climb(unitary(), min_level); }

  Span climb(Span lhs, int min_level) {
    for (;;) {
      Tok op = la_.kind;
      int lv = level(op);
      if (lv == 0 || lv < min_level) return lhs;
      advance();
      Span rhs = climb(unitary(), lv + 1);
      lhs = combine(op, std::move(lhs), std::move(rhs));
      if (!left_assoc(op) && at(op)) error();
    }
  }

  // Kept out of line, as are the cases of unitary: a formula nested n deep holds n
  // frames of climb and unitary, which stay small without their locals.
  [[gnu::noinline]] static Span combine(Tok op, Span a, Span b) {
    PT::Loc l = loc(a.start, b.end);
    namespace T = PT::TPTP;
    if (op == Tok::LEFT_IMPLY) std::swap(a.tree, b.tree);
    std::vector<t> pair;
    pair.reserve(2);
    pair.push_back(std::move(a.tree));
    pair.push_back(std::move(b.tree));
    t x;
    switch (op) {
      case Tok::VLINE: x = T::or_(std::move(pair), l); break;
      case Tok::AND: x = T::and_(std::move(pair), l); break;
      case Tok::EQUIV: x = PT::syntactic(Symbol::Base::equiv, std::move(pair), l); break;
      case Tok::XOR: x = PT::syntactic(Symbol::Base::xor_, std::move(pair), l); break;
      case Tok::IMPLY:
      case Tok::LEFT_IMPLY: x = PT::syntactic(Symbol::Base::imply, std::move(pair), l); break;
      case Tok::NOR: x = T::not_(T::or_(std::move(pair), l), l); break;
      default: x = T::not_(T::and_(std::move(pair), l), l); break;
    }
    return {std::move(x), a.start, b.end};
  }

  Span unitary() {
    Nested nested(*this);
    switch (la_.kind) {
      case Tok::NOT: return negation();
      case Tok::LEFT_PAREN: return parenthesized();
      case Tok::FORALL:
      case Tok::EXISTS: return quantified();
      case Tok::FORALL_TYPE: return type_quantified();
      default: return atomic();
    }
  }

  // The cases keep only the start of their first token, whose text they do not need.
  [[gnu::noinline]] Span negation() {
    const LexPos start = la_start_;
    advance();
    Span a = unitary();
    return {PT::TPTP::not_(a.tree, loc(start, a.end)), start, a.end};
  }

  [[gnu::noinline]] Span parenthesized() {
    const LexPos start = la_start_;
    advance();
    Span f = climb(unitary(), 1);
    LexPos e = la_end_;
    expect(Tok::RIGHT_PAREN);
    return {f.tree, start, e};
  }

  [[gnu::noinline]] std::vector<t> bound_variables() {
    expect(Tok::LEFT_BRACKET);
    std::vector<t> vars = comma_list([&] { return variable().tree; });
    expect(Tok::RIGHT_BRACKET);
    expect(Tok::COLON);
    return vars;
  }

  [[gnu::noinline]] Span quantified() {
    const Symbol::t s = at(Tok::FORALL) ? Symbol::Base::forall : Symbol::Base::exists;
    const LexPos start = la_start_;
    advance();
    std::vector<t> vars = bound_variables();
    Span body = unitary();
    return {PT::bind(s, std::move(vars), body.tree, loc(start, body.end)), start, body.end};
  }

  [[gnu::noinline]] Span type_quantified() {
    const LexPos start = la_start_;
    advance();
    std::vector<t> vars = ty_vars();
    Span body = unitary();
    return {PT::TPTP::forall_ty(std::move(vars), body.tree, loc(start, body.end)), start, body.end};
  }

  // "[A : $tType, ...] :" after the type quantifier; the annotations are dropped.
  std::vector<t> ty_vars() {
    expect(Tok::LEFT_BRACKET);
    std::vector<t> vars;
    for (;;) {
      if (!at(Tok::UPPER_WORD)) error();
      Taken v = take();
      expect(Tok::COLON);
      expect(Tok::TTYPE);
      vars.push_back(PT::var(v.tok.value));
      if (!at(Tok::COMMA)) break;
      advance();
    }
    expect(Tok::RIGHT_BRACKET);
    expect(Tok::COLON);
    return vars;
  }

  Span sequent() {
    LexPos s = la_start_;
    std::vector<t> left = formula_tuple();
    expect(Tok::GENTZEN_ARROW);
    std::vector<t> right = formula_tuple();
    PT::Loc l = loc(s, prev_end_);
    namespace T = PT::TPTP;
    return {T::imply(T::and_(std::move(left), l), T::or_(std::move(right), l), l), s, prev_end_};
  }

  std::vector<t> formula_tuple() {
    expect(Tok::LEFT_BRACKET);
    std::vector<t> out;
    if (!at(Tok::RIGHT_BRACKET)) out = comma_list([&] { return logic(1).tree; });
    expect(Tok::RIGHT_BRACKET);
    return out;
  }

  // The whole formula of a statement: a logic formula or a sequent, in parentheses
  // to any depth, and in tff also a type declaration.
  Top top(bool tff) {
    Nested n(*this);
    if (at(Tok::LEFT_PAREN)) {
      Taken p = take();
      Top inner = top(tff);
      LexPos e = la_end_;
      expect(Tok::RIGHT_PAREN);
      if (inner.kind != Top::Kind::Formula) return inner;
      return {Top::Kind::Formula, climb(Span{inner.f.tree, p.start, e}, 1), {}, nullptr};
    }
    if (at(Tok::LEFT_BRACKET)) return {Top::Kind::Sequent, sequent(), {}, nullptr};
    if (tff && (at(Tok::LOWER_WORD) || at(Tok::SINGLE_QUOTED) || at(Tok::DOLLAR_WORD))) {
      Taken w = take();
      if (at(Tok::COLON)) {
        advance();
        std::string sym = w.tok.kind == Tok::SINGLE_QUOTED ? remove_quotes(w.tok.value) : w.tok.value;
        t decl = decl_type();
        // Located on the whole declaration, for the errors of entering it.
        t ty = PT::at_loc(ParseLocation::mk_pos(w.start, prev_end_), decl);
        return {Top::Kind::TypeDecl, {}, std::move(sym), std::move(ty)};
      }
      return {Top::Kind::Formula, climb(atom_after(function_term(w)), 1), {}, nullptr};
    }
    return {Top::Kind::Formula, logic(1), {}, nullptr};
  }

  // ---- types

  struct TypeRes {
    t tree;
    bool is_atom;  // may stand as a factor of a product
  };

  t decl_type() {
    Nested n(*this);
    if (!at(Tok::FORALL_TYPE)) return tff_type().tree;
    advance();
    std::vector<t> vars = ty_vars();
    t body = decl_type();
    return PT::TPTP::forall_ty(std::move(vars), std::move(body));
  }

  // An atom type, "a > r", or "(a1 * ... * an) > r".
  TypeRes tff_type() {
    Nested n(*this);
    t a;
    if (at(Tok::LEFT_PAREN)) {
      advance();
      TypeRes inner = tff_type();
      if (inner.is_atom && at(Tok::STAR)) {
        std::vector<t> factors{inner.tree};
        while (at(Tok::STAR)) {
          advance();
          factors.push_back(atom_type());
        }
        expect(Tok::RIGHT_PAREN);
        expect(Tok::ARROW);
        t r = atom_type();
        return {PT::TPTP::mk_fun_ty(std::move(factors), std::move(r)), false};
      }
      expect(Tok::RIGHT_PAREN);
      a = inner.tree;
    } else {
      a = atom_type();
    }
    if (!at(Tok::ARROW)) return {a, true};
    advance();
    t r = atom_type();
    return {PT::TPTP::mk_fun_ty({std::move(a)}, std::move(r)), false};
  }

  t atom_type() {
    switch (la_.kind) {
      case Tok::LOWER_WORD:
      case Tok::DOLLAR_WORD:
      case Tok::WILDCARD: {
        Taken w = take();
        t c = PT::const_(word_symbol(w.tok));
        if (!at(Tok::LEFT_PAREN)) return c;
        advance();
        std::vector<t> args = comma_list([&] { return tff_type().tree; });
        expect(Tok::RIGHT_PAREN);
        return PT::app(std::move(c), std::move(args));
      }
      case Tok::UPPER_WORD: return PT::var(take().tok.value);
      case Tok::TTYPE: advance(); return PT::TPTP::tType();
      case Tok::LEFT_PAREN: {
        advance();
        t inner = tff_type().tree;
        expect(Tok::RIGHT_PAREN);
        return inner;
      }
      default: error();
    }
  }

  // ---- statements

  U::declaration statement() {
    Tok kw = la_.kind;
    if (kw == Tok::INCLUDE) return include();
    if (kw != Tok::CNF && kw != Tok::FOF && kw != Tok::TFF) error();
    advance();
    expect(Tok::LEFT_PAREN);
    Ast_tptp::name n = name();
    expect(Tok::COMMA);
    Ast_tptp::role r = role();
    expect(Tok::COMMA);
    if (kw == Tok::CNF) {
      std::vector<t> lits = cnf_formula();
      Ast_tptp::annotations an = annotations();
      close_statement();
      return U::CNF{std::move(n), std::move(r), std::move(lits), std::move(an)};
    }
    Top x = top(kw == Tok::TFF);
    Ast_tptp::annotations an = annotations();
    close_statement();
    if (x.kind == Top::Kind::TypeDecl) {
      if (is_new_type(x.ty)) return U::NewType{std::move(n), std::move(x.sym), std::move(x.ty), std::move(an)};
      return U::TypeDecl{std::move(n), std::move(x.sym), std::move(x.ty), std::move(an)};
    }
    if (kw == Tok::FOF) return U::FOF{std::move(n), std::move(r), x.f.tree, std::move(an)};
    return U::TFF{std::move(n), std::move(r), x.f.tree, std::move(an)};
  }

  void close_statement() {
    expect(Tok::RIGHT_PAREN);
    expect(Tok::DOT);
  }

  U::declaration include() {
    advance();
    expect(Tok::LEFT_PAREN);
    if (!at(Tok::SINGLE_QUOTED)) error();
    std::string file = remove_quotes(take().tok.value);
    if (!at(Tok::COMMA)) {
      close_statement();
      return U::Include{std::move(file)};
    }
    advance();
    expect(Tok::LEFT_BRACKET);
    std::vector<Ast_tptp::name> names;
    if (!at(Tok::RIGHT_BRACKET)) names = comma_list([&] { return name(); });
    expect(Tok::RIGHT_BRACKET);
    close_statement();
    return U::IncludeOnly{std::move(file), std::move(names)};
  }

  Ast_tptp::name name() {
    switch (la_.kind) {
      case Tok::INTEGER: {
        Taken w = take();
        return Ast_tptp::NameInt{int_value(w.tok.value, loc_of(w))};
      }
      case Tok::LOWER_WORD: return Ast_tptp::NameString{take().tok.value};
      case Tok::SINGLE_QUOTED: return Ast_tptp::NameString{remove_quotes(take().tok.value)};
      default: error();
    }
  }

  // The word is converted once the token after it has been read.
  Ast_tptp::role role() {
    if (!at(Tok::LOWER_WORD)) error();
    Taken w = take();
    try {
      return Ast_tptp::role_of_string(w.tok.value);
    } catch (const Failure& e) {
      throw ActionFailure(e.text(), loc_of(w));
    }
  }

  static ParseLocation::t loc_of(const Taken& w) { return ParseLocation::mk_pos(w.start, w.end); }

  std::vector<t> cnf_formula() {
    if (!at(Tok::LEFT_PAREN)) return literals();
    advance();
    std::vector<t> lits = literals();
    expect(Tok::RIGHT_PAREN);
    return lits;
  }

  std::vector<t> literals() {
    return separated_list(Tok::VLINE, [&] { return literal(); });
  }

  t literal() {
    if (!at(Tok::NOT)) return atomic().tree;
    Taken n = take();
    Span a = atomic();
    return PT::TPTP::not_(a.tree, loc(n.start, a.end));
  }

  Ast_tptp::annotations annotations() {
    Ast_tptp::annotations out;
    if (!at(Tok::COMMA)) return out;
    advance();
    if (at(Tok::RIGHT_PAREN)) return out;
    return comma_list([&] { return general_term(); });
  }

  Ast_tptp::general_data general_term() {
    Nested n(*this);
    using G = Ast_tptp::general_data;
    if (at(Tok::LEFT_BRACKET)) {
      advance();
      std::vector<G> items;
      if (!at(Tok::RIGHT_BRACKET)) items = comma_list([&] { return general_term(); });
      expect(Tok::RIGHT_BRACKET);
      return G::glist(std::move(items));
    }
    G d = general_data();
    if (!at(Tok::COLON)) return d;
    advance();
    G r = general_term();
    return G::gcolumn(std::move(d), std::move(r));
  }

  Ast_tptp::general_data general_data() {
    using G = Ast_tptp::general_data;
    switch (la_.kind) {
      case Tok::LOWER_WORD:
      case Tok::SINGLE_QUOTED: {
        Taken w = take();
        std::string word = w.tok.kind == Tok::SINGLE_QUOTED ? remove_quotes(w.tok.value) : w.tok.value;
        if (!at(Tok::LEFT_PAREN)) return G::gstring(std::move(word));
        advance();
        std::vector<G> args = comma_list([&] { return general_term(); });
        expect(Tok::RIGHT_PAREN);
        return G::gnode(std::move(word), std::move(args));
      }
      case Tok::UPPER_WORD: return G::gvar(take().tok.value);
      case Tok::INTEGER: {
        Taken w = take();
        return G::gint(int_value(w.tok.value, loc_of(w)));
      }
      case Tok::DISTINCT_OBJECT: return G::gstring(take().tok.value);
      default: error();
    }
  }

  const lexer& lex_;
  LexBuf& b_;
  bool statements_;
  token la_;
  LexPos la_start_, la_end_, prev_end_;
  int depth_ = 0;  // phrases open
  Symbol::Tbl<t> heads_;  // see head_node
  std::shared_ptr<std::deque<PT::Node>> head_block_;  // the heads that are named constants
  uint64_t tag_ = Symbol::detail::memo_tag();  // see head_node
  const char* stack_top_ = nullptr;  // above every frame of the parse
};

}  // namespace

std::vector<U::declaration> parse_declarations(const lexer& lex, LexBuf& b, std::vector<ParseLocation::t>* where) {
  return Parser(lex, b, true).declarations(where);
}

void each_declaration(const lexer& lex, LexBuf& b,
                      const std::function<void(U::declaration, const ParseLocation::t&)>& k) {
  Parser(lex, b, true).each(k);
}

U::declaration parse_declaration(const lexer& lex, LexBuf& b) { return Parser(lex, b, true).declaration(); }

PrologTerm::t parse_formula(const lexer& lex, LexBuf& b) { return Parser(lex, b, false).formula(); }

PrologTerm::t parse_term(const lexer& lex, LexBuf& b) { return Parser(lex, b, false).lone_term(); }

std::vector<std::vector<PrologTerm::t>> parse_answer_tuple(const lexer& lex, LexBuf& b) {
  return Parser(lex, b, false).answer_tuples();
}

std::string remove_quotes(std::string_view s) {
  TAVRIN_ASSERT(s.size() >= 2 && s.front() == '\'' && s.back() == '\'');
  return std::string(s.substr(1, s.size() - 2));
}

}  // namespace tavrin::Parse_tptp
