// First-order terms: debug, typed debug and TPTP printers, the arithmetic hook and
// the conversion to untyped trees.
#include <span>
#include <utility>
#include <vector>

#include "src/terms/FOTerm.h"
#include "src/terms/UtilPrint.h"

namespace tavrin::FOTerm {

namespace {

using ScopedTerm::Node;

std::vector<print_hook> global_hooks;  // newest first

bool is_i(t u) { return FOTerm::ty(u) == Type::TPTP::i(); }

// The debug printer P at one binder depth.
class DebugPrinter {
 public:
  DebugPrinter(std::int64_t depth, const std::vector<print_hook>& hooks)
      : depth_(depth), hooks_(hooks), self_([this](Buffer& b, t u) { print(b, u); }) {}

  // Applications are printed from an explicit list of what is left to write, so
  // that a deep term needs no frame per level; a hook prints its node through
  // self_ as before.
  void print(Buffer& b, t root) {
    std::vector<Item> todo{{Item::Print, root}};
    while (!todo.empty()) {
      const Item it = todo.back();
      todo.pop_back();
      const t u = it.u;
      switch (it.kind) {
        case Item::Print: {
          bool hooked = false;
          for (const print_hook& h : hooks_) {
            if (h(depth_, self_, b, u)) {
              hooked = true;
              break;
            }
          }
          if (print_all_types) todo.push_back({Item::TypeSuffix, u});
          if (!hooked) node(b, u, todo);
          break;
        }
        case Item::Argument:
          b += ' ';
          if (u.node() == Node::App || u.node() == Node::At) {
            b += '(';
            todo.push_back({Item::Close, u});
          }
          todo.push_back({Item::Print, u});
          break;
        case Item::Close: b += ')'; break;
        case Item::TypeArgument:
          b += ' ';
          Type::pp_depth(depth_, b, Type::of_term_exn(u.arg()));
          break;
        case Item::TypeSuffix:
          b += ':';
          Type::pp_depth(depth_, b, FOTerm::ty(u));
          break;
      }
    }
  }

 private:
  // What is left to write: a term, an argument (a space, then the term, in
  // parentheses when it is an application), a closing parenthesis, the type
  // argument of a type application, the type of a term.
  struct Item {
    enum Kind : unsigned char { Print, Argument, Close, TypeArgument, TypeSuffix } kind;
    t u;
  };

  // Writes u's own text and adds what follows it, last first.
  void node(Buffer& b, t u, std::vector<Item>& todo) {
    switch (u.node()) {
      case Node::Var:
        bprintf(b, "X%d", u.index());
        if (!print_all_types && !is_i(u)) {
          b += ':';
          Type::pp_depth(depth_, b, FOTerm::ty(u));
        }
        break;
      case Node::BVar:
        bprintf(b, "Y%d", depth_ - u.index() - 1);
        break;
      case Node::Const:
        Symbol::pp(b, u.symbol());
        break;
      case Node::At:
        todo.push_back({Item::TypeArgument, u});
        todo.push_back({Item::Print, u.fn()});
        break;
      case Node::App: {
        const std::span<const t> args = u.args();
        for (std::size_t i = args.size(); i-- > 0;) todo.push_back({Item::Argument, args[i]});
        todo.push_back({Item::Print, u.head()});
        break;
      }
      default:
        FOTerm::view(u);  // asserts: not a first-order node
    }
  }

  std::int64_t depth_;
  const std::vector<print_hook>& hooks_;
  Printer self_;
};

void tptp_type_suffix(std::int64_t depth, Buffer& b, t u) {
  if (print_all_types || !is_i(u)) {
    b += ':';
    Type::TPTP::pp_depth(depth, b, FOTerm::ty(u));
  }
}

void tptp(std::int64_t depth, Buffer& b, t u) {
  switch (u.node()) {
    case Node::Var:
      bprintf(b, "X%d", u.index());
      tptp_type_suffix(depth, b, u);
      return;
    case Node::BVar:
      bprintf(b, "Y%d", depth - u.index() - 1);
      tptp_type_suffix(depth, b, u);
      return;
    case Node::Const:
      Symbol::TPTP::pp(b, u.symbol());
      return;
    case Node::App:
      if (u.head().node() != Node::At) {  // no type arguments: nothing to collect
        tptp(depth, b, u.head());
        b += '(';
        Util::pp_list([depth](Buffer& bb, t a) { tptp(depth, bb, a); }, b, u.args());
        b += ')';
        return;
      }
      [[fallthrough]];
    case Node::At: {
      OpenApp o = open_app(u);
      tptp(depth, b, o.head);
      b += '(';
      Util::pp_list([depth](Buffer& bb, Type::t tau) { Type::TPTP::pp_depth(depth, bb, tau); }, b, o.tyargs);
      if (!o.tyargs.empty() && !o.args.empty()) b += ", ";
      Util::pp_list([depth](Buffer& bb, t a) { tptp(depth, bb, a); }, b, o.args);
      b += ')';
      return;
    }
    default:
      FOTerm::view(u);  // asserts: not a first-order node
  }
}

void debug_typed(Formatter& f, t u) {
  switch (u.node()) {
    case Node::Var:
      f.string(format("X%d", u.index()));
      break;
    case Node::BVar:
      f.string(format("Y%d", u.index()));
      break;
    case Node::Const:
      f.string(Symbol::to_string(u.symbol()));
      break;
    case Node::At:
      f.string("(");
      debug_typed(f, u.fn());
      f.string(" ");
      Type::fmt(f, Type::of_term_exn(u.arg()));
      f.string(")");
      break;
    case Node::App:
      f.string("(");
      debug_typed(f, u.head());
      f.string(" ");
      fmt_list(f, u.args(), debug_typed);
      f.string(")");
      break;
    default:
      FOTerm::view(u);  // asserts: not a first-order node
  }
  f.string(":");
  Type::fmt(f, FOTerm::ty(u));
}

PrologTerm::t prolog(std::int64_t depth, t u) {
  switch (u.node()) {
    case Node::Var: {
      PrologTerm::t tau = Type::Conv::to_prolog(FOTerm::ty(u), true, depth);
      return PrologTerm::var(format("X%d", u.index()), std::nullopt, tau);
    }
    case Node::BVar:
      return PrologTerm::var(format("Y%d", depth - u.index() - 1));
    case Node::Const:
      return PrologTerm::const_(u.symbol());
    case Node::App:
    case Node::At: {
      // Walk down the head, each level's arguments going in front of those below.
      std::vector<std::vector<PrologTerm::t>> levels;
      t h = u;
      for (;;) {
        if (h.node() == Node::App) {
          std::vector<PrologTerm::t> level;
          for (t a : h.args()) level.push_back(prolog(depth, a));
          levels.push_back(std::move(level));
          h = h.head();
        } else if (h.node() == Node::At) {
          levels.push_back({Type::Conv::to_prolog(Type::of_term_exn(h.arg()), true, depth)});
          h = h.fn();
        } else {
          break;
        }
      }
      std::vector<PrologTerm::t> args;
      for (auto it = levels.rbegin(); it != levels.rend(); ++it) args.insert(args.end(), it->begin(), it->end());
      PrologTerm::t head = prolog(depth, h);
      return PrologTerm::app(head, std::move(args));
    }
    default:
      FOTerm::view(u);  // asserts: not a first-order node
  }
  return nullptr;
}

}  // namespace

void add_hook(print_hook h) { global_hooks.insert(global_hooks.begin(), std::move(h)); }

const std::vector<print_hook>& default_hooks() { return global_hooks; }

void pp_depth(std::int64_t depth, Buffer& b, t u, const std::vector<print_hook>& hooks) {
  DebugPrinter p(depth, hooks);
  p.print(b, u);
}

void pp(Buffer& b, t u) { FOTerm::pp_depth(0, b, u, global_hooks); }

std::string to_string(t u) { return Util::on_buffer([](Buffer& b, t v) { FOTerm::pp(b, v); }, u); }

void fmt(Formatter& f, t u) { f.string(FOTerm::to_string(u)); }

void debug(Formatter& f, t u) { debug_typed(f, u); }

PrologTerm::t to_prolog(t u, std::int64_t depth) { return prolog(depth, u); }

namespace TPTP {

void pp_depth(std::int64_t depth, Buffer& b, t u, const std::vector<print_hook>& /*hooks*/) { tptp(depth, b, u); }

void pp(Buffer& b, t u) { tptp(0, b, u); }

std::string to_string(t u) { return Util::on_buffer([](Buffer& b, t v) { TPTP::pp(b, v); }, u); }

void fmt(Formatter& f, t u) { f.string(TPTP::to_string(u)); }

namespace Arith {

namespace {

namespace S = Symbol::TPTP::Arith;

bool is_sym(Symbol::t a, Symbol::t b) { return Symbol::cmp(a, b) == 0; }

// The symbol and the arguments of an application with a constant head.
const Classic::App* as_app(const Classic::view_t& v) { return std::get_if<Classic::App>(&v); }

// Operands that are binary sums, products, differences or quotients are parenthesised.
void operand(const Printer& self, Buffer& b, t v) {
  Classic::view_t cv = Classic::view(v);
  const Classic::App* a = as_app(cv);
  const bool paren = a != nullptr && a->args.size() == 2 &&
                     (is_sym(a->symbol, S::sum()) || is_sym(a->symbol, S::product()) ||
                      is_sym(a->symbol, S::difference()) || is_sym(a->symbol, S::quotient()));
  if (paren) b += '(';
  self(b, v);
  if (paren) b += ')';
}

}  // namespace

bool arith_hook(std::int64_t /*depth*/, const Printer& self, Buffer& b, t u) {
  Classic::view_t cv = Classic::view(u);
  if (const auto* v = std::get_if<Classic::Var>(&cv)) {
    if (FOTerm::ty(u) == Type::TPTP::int_()) {
      bprintf(b, "I%d", v->index);
      return true;
    }
    if (FOTerm::ty(u) == Type::TPTP::rat()) {
      bprintf(b, "Q%d", v->index);
      return true;
    }
    return false;
  }
  const Classic::App* a = as_app(cv);
  if (a == nullptr) return false;
  if (a->args.size() == 1 && is_sym(a->symbol, S::uminus())) {
    b += '-';
    operand(self, b, a->args[0]);
    return true;
  }
  if (a->args.size() != 2) return false;
  static const std::pair<Symbol::t (*)(), const char*> infix[] = {
      {S::less, " < "},        {S::lesseq, " ≤ "},     {S::greater, " > "},
      {S::greatereq, " ≥ "},   {S::sum, " + "},        {S::difference, " - "},
      {S::product, " × "},     {S::quotient, " / "},   {S::quotient_e, " // "},
      {S::remainder_e, " mod "},
  };
  for (const auto& [sym, glyph] : infix) {
    if (!is_sym(a->symbol, sym())) continue;
    operand(self, b, a->args[0]);
    b += glyph;
    operand(self, b, a->args[1]);
    return true;
  }
  return false;
}

void pp_debug(Buffer& b, t u) { TPTP::pp(b, u); }

}  // namespace Arith

}  // namespace TPTP

}  // namespace tavrin::FOTerm
