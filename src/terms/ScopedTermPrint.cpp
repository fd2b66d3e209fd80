// The debug printer of scoped terms. It runs on an explicit stack of pending pieces;
// only hooks that print subterms through their printer recurse.
#include <string>

#include "src/terms/ScopedTerm.h"
#include "src/terms/UtilPrint.h"

namespace tavrin::ScopedTerm {

// The returned reference is the shared default list itself: add_default_hook changes it in place,
// and pp copies from it.
std::vector<Hook>& default_hooks_();

namespace {

// Text pieces use only text; Term and Surrounded use u and d, and Surrounded adds parentheses when
// needs_parens asks for them.
struct Piece {
  enum Kind { Text, Term, Surrounded } kind;
  std::string text;
  t u;
  // The binder depth at which u is printed; a Bind met at depth d names its variable Y followed by
  // d.
  std::int64_t d;
};

Piece text(std::string s) { return Piece{Piece::Text, std::move(s), t(), 0}; }
Piece term(t u, std::int64_t d) { return Piece{Piece::Term, {}, u, d}; }
Piece surrounded(t u, std::int64_t d) { return Piece{Piece::Surrounded, {}, u, d}; }

std::string symbol_text(const Symbol::t& s) {
  Buffer b;
  Symbol::pp(b, s);
  return b;
}

// The pieces of u's node at depth d, in print order.
void node_pieces(t u, std::int64_t d, std::vector<Piece>& out) {
  switch (u.node()) {
    case Node::Var:
      out.push_back(text("X" + std::to_string(u.index())));
      break;
    case Node::RigidVar:
      out.push_back(text("Z" + std::to_string(u.index())));
      break;
    case Node::BVar:
      // Turns an index counted from the inside into the name its binder printed. At d = 2, index 0
      // gives Y1, the inner binder, and index 1 gives Y0, the outer one.
      out.push_back(text("Y" + std::to_string(d - u.index() - 1)));
      break;
    case Node::Bind:
      out.push_back(text(symbol_text(u.symbol()) + " Y" + std::to_string(d) + ":"));
      out.push_back(term(u.varty(), d));
      out.push_back(text(". "));
      // The step to d + 1 keeps both namings in agreement: a Bind at depth 0 prints Y0, and index
      // 0 in its body gives 1 - 0 - 1 = 0.
      out.push_back(surrounded(u.body(), d + 1));
      break;
    case Node::Const:
      out.push_back(text(symbol_text(u.symbol())));
      break;
    case Node::Record: {
      std::span<const Field> fs = u.fields();
      std::optional<t> rest = u.rest();
      out.push_back(text("{"));
      for (std::size_t i = 0; i < fs.size(); ++i) {
        out.push_back(text((i > 0 ? ", " : "") + std::string(fs[i].name) + ": "));
        out.push_back(term(fs[i].value, d));
      }
      if (rest) {
        out.push_back(text(" | "));
        out.push_back(term(*rest, d));
      }
      out.push_back(text("}"));
      break;
    }
    case Node::RecordGet:
      out.push_back(term(u.record(), d));
      out.push_back(text("." + std::string(u.name())));
      break;
    case Node::RecordSet:
      out.push_back(term(u.record(), d));
      out.push_back(text("." + std::string(u.name()) + " <- "));
      out.push_back(term(u.value(), d));
      break;
    case Node::Multiset:
    case Node::SimpleApp: {
      bool ms = u.node() == Node::Multiset;
      out.push_back(text(ms ? "{| " : symbol_text(u.symbol()) + "("));
      std::span<const t> l = u.args();
      for (std::size_t i = 0; i < l.size(); ++i) {
        if (i > 0) out.push_back(text(", "));
        out.push_back(term(l[i], d));
      }
      out.push_back(text(ms ? " |}" : ")"));
      break;
    }
    case Node::App:
      TAVRIN_ASSERT(!u.args().empty());
      out.push_back(surrounded(u.head(), d));
      for (t a : u.args()) {
        out.push_back(text(" "));
        out.push_back(surrounded(a, d));
      }
      break;
    case Node::At:
      out.push_back(surrounded(u.fn(), d));
      out.push_back(text(" "));
      out.push_back(term(u.arg(), d));
      break;
  }
}

// These three print without closing delimiters, so next to other text it would be unclear where
// they end.
bool needs_parens(t u) {
  Node n = u.node();
  return n == Node::Bind || n == Node::App || n == Node::At;
}

void print(std::int64_t depth, Buffer& buf, t root, const std::vector<Hook>& hooks) {
  std::vector<Piece> stack{term(root, depth)};
  std::vector<Piece> pieces;
  while (!stack.empty()) {
    Piece p = std::move(stack.back());
    stack.pop_back();
    pieces.clear();
    switch (p.kind) {
      case Piece::Text:
        buf += p.text;
        continue;
      case Piece::Surrounded:
        if (needs_parens(p.u)) {
          pieces.push_back(text("("));
          pieces.push_back(term(p.u, p.d));
          pieces.push_back(text(")"));
        } else {
          pieces.push_back(term(p.u, p.d));
        }
        break;
      case Piece::Term: {
        std::int64_t d = p.d;
        // Carries this node's depth and the same hooks into a fresh call of print, so bound
        // variables in a subterm printed by a hook are numbered from d.
        Printer self = [d, &hooks](Buffer& b, t s) { print(d, b, s, hooks); };
        bool done = false;
        // The first hook that returns true replaces the node's own pieces. Text written by a hook
        // that then returns false stays in buf, so a hook that declines has to leave buf alone.
        for (const Hook& h : hooks)
          if ((done = h(d, self, buf, p.u))) break;
        if (!done) node_pieces(p.u, d, pieces);
        Node n = p.u.node();
        // The type suffix follows even when a hook printed the variable. Without hooks, a Var with
        // index 1 and a constant type i prints as X1:i, while an App type gets parentheses.
        if ((n == Node::Var || n == Node::BVar) && p.u.has_type()) {
          pieces.push_back(text(":"));
          pieces.push_back(surrounded(p.u.type(), d));
        }
        break;
      }
    }
    // Pushed last to first, so the first piece pops next and is printed in full before the one
    // after it.
    for (std::size_t i = pieces.size(); i-- > 0;) stack.push_back(std::move(pieces[i]));
  }
}

}  // namespace

void pp_depth(std::int64_t depth, Buffer& buf, t u, const std::vector<Hook>& hooks) { print(depth, buf, u, hooks); }

void pp(Buffer& buf, t u) {
  // A copy, so that a hook may add hooks while it prints.
  std::vector<Hook> hooks = default_hooks_();
  print(0, buf, u, hooks);
}

std::string to_string(t u) { return Util::on_buffer(pp, u); }

void fmt(Formatter& f, t u) { f.string(to_string(u)); }

void add_default_hook(Hook h) {
  std::vector<Hook>& hs = default_hooks_();
  // Inserting at the front means the newest hook is asked first and can override older ones.
  hs.insert(hs.begin(), std::move(h));
}

}  // namespace tavrin::ScopedTerm
