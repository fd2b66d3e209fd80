// Higher-order terms: debug, TPTP and typed printers.
#include "src/terms/HOTerm.h"
#include "src/terms/UtilPrint.h"

namespace tavrin::HOTerm {

namespace {

using ScopedTerm::Node;

// Only pp passes this list on; pp_depth uses whatever list its caller gives. Printing iterates
// over the vector by reference, so a hook must not call add_hook while it runs: the insertion
// would invalidate the loop's iterators.
std::vector<print_hook> global_hooks;  // newest first

// Lambdas and applications print between parentheses where a printer asks for an
// inner form.
bool needs_parens(t u) { return u.node() == Node::Bind || u.node() == Node::At; }

// The state of one printing call: the binder depth, raised while a lambda's body is
// printed.
class DepthPrinter {
 protected:
  // The start depth is the number of binders taken to be open around the term already, so that
  // loose bound variables get the names those binders were printed with.
  explicit DepthPrinter(std::int64_t depth) : depth_(depth) {}

  template <class P>
  void inner(Buffer& b, t u, P print) {
    if (needs_parens(u)) {
      b += '(';
      print(b, u);
      b += ')';
    } else {
      print(b, u);
    }
  }

  // The nodes both textual forms print alike but for the lambda's head (a format
  // taking the binder number and the variable type, printed by pp_ty); false for any
  // other node.
  template <class P, class TyP>
  bool common(Buffer& b, t u, P print, std::string_view lambda_head, TyP pp_ty) {
    switch (u.node()) {
      case Node::RigidVar:
        bprintf(b, "?x%d", u.index());
        return true;
      case Node::BVar:
        // Turns a de Bruijn index, counted from the inside, into a binder number counted from the
        // outside, so that a variable keeps one name at any nesting. At depth 2, index 0 prints Y1
        // and index 1 prints Y0. An index that reaches past the open binders gives a negative
        // number: Y-1 for index 0 at depth 0.
        bprintf(b, "Y%d", depth_ - u.index() - 1);
        return true;
      case Node::Bind: {
        Lambda l = std::get<Lambda>(HOTerm::view(u));
        // The head is printed before the depth is raised, which makes its number agree with the
        // variables it binds: a lambda met at depth 0 is Y0, and index 0 in its body, at depth 1,
        // gives 1 - 0 - 1 = 0.
        bprintf(b, lambda_head, depth_, pp_arg(pp_ty, l.varty));
        ++depth_;
        inner(b, l.body, print);
        // An exception from the body skips this step and leaves the depth raised. That reaches no
        // later call, because both pp_depth functions build a new printer each time.
        --depth_;
        return true;
      }
      case Node::Const:
        Symbol::pp(b, u.symbol());
        return true;
      default:
        return false;
    }
  }

  std::int64_t depth_;
};

class DebugPrinter : DepthPrinter {
 public:
  // self_ captures this, so it reads the current depth_ whenever a hook calls it, and a copy of
  // the printer would still print through the object it was copied from.
  DebugPrinter(std::int64_t depth, const std::vector<print_hook>& hooks)
      : DepthPrinter(depth), hooks_(hooks), self_([this](Buffer& b, t u) { print(b, u); }) {}

  void print(Buffer& b, t u) {
    // The first hook that returns true has printed the whole term. Text written by a hook that
    // then returns false stays in the buffer. The hooks are asked again for every term printed
    // through self_, so a hook that hands back the same u without a way to stop recurses for ever.
    for (const print_hook& h : hooks_)
      if (h(depth_, self_, b, u)) return;
    node(b, u);
  }

 private:
  void node(Buffer& b, t u) {
    // Sub-terms go back through print rather than node, so that hooks are also tried on them.
    auto self = [this](Buffer& bb, t v) { print(bb, v); };
    if (common(b, u, self, "λY%d:%a. ", Type::pp_surrounded)) return;
    switch (u.node()) {
      case Node::Var:
        bprintf(b, "X%d", u.index());
        if (!print_all_types) bprintf(b, ":%a", pp_arg(Type::pp_surrounded, HOTerm::ty(u)));
        return;
      case Node::At:
        // An application chain nests in the function position, so it needs no parentheses there,
        // while an applied argument does: f applied to a, then to g a, prints as f a (g a).
        print(b, u.fn());
        b += ' ';
        if (Type::is_type(u.arg())) {
          Type::pp(b, u.arg());
        } else {
          inner(b, u.arg(), self);
        }
        return;
      case Node::Multiset:
        b += '[';
        Util::pp_list(self, b, u.args());
        b += ']';
        return;
      case Node::Record: {
        b += '{';
        Util::pp_list([&](Buffer& bb, const Field& f) { bprintf(bb, "%s=%a", std::string(f.name), pp_arg(self, f.value)); },
                      b, u.fields());
        // A record may be open, with a further term standing for its remaining fields; it follows
        // the listed ones after a bar.
        if (std::optional<t> r = u.rest()) {
          b += " | ";
          print(b, *r);
        }
        b += '}';
        return;
      }
      default:
        HOTerm::view(u);  // asserts: not a higher-order node
    }
  }

  // Held by reference: the caller's vector must outlive the printer.
  const std::vector<print_hook>& hooks_;
  Printer self_;
};

class TPTPPrinter : DepthPrinter {
 public:
  explicit TPTPPrinter(std::int64_t depth) : DepthPrinter(depth) {}

  void print(Buffer& b, t u) {
    auto self = [this](Buffer& bb, t v) { print(bb, v); };
    if (common(b, u, self, "^[Y%d:%a]: ", Type::pp)) return;
    switch (u.node()) {
      case Node::Var:
        bprintf(b, "X%d", u.index());
        // TPTP reads a variable without annotation as being of type $i, so by default only other
        // types are written out.
        if (print_all_types || HOTerm::ty(u) != Type::TPTP::i()) bprintf(b, ":%a", pp_arg(Type::pp, HOTerm::ty(u)));
        return;
      case Node::At:
        inner(b, u.fn(), self);
        b += " @ ";
        if (Type::is_type(u.arg())) {
          Type::pp(b, u.arg());
        } else {
          print(b, u.arg());
        }
        return;
      case Node::Multiset:
        // Whatever was printed before this node is already in the buffer, so after a Failure the
        // caller holds an incomplete term.
        throw Failure("cannot print multiset in TPTP");
      case Node::Record:
        throw Failure("cannot print records in TPTP");
      default:
        HOTerm::view(u);  // asserts: not a higher-order node
    }
  }
};

// Shows the structure as stored: no hooks, each application in parentheses, and types on free and
// rigid variables and on lambdas.
void debug_typed(Formatter& f, t u) {
  switch (u.node()) {
    case Node::Var:
      f.string(format("X%d:", u.index()));
      Type::fmt(f, HOTerm::ty(u));
      return;
    case Node::RigidVar:
      f.string(format("?x%d:", u.index()));
      Type::fmt(f, HOTerm::ty(u));
      return;
    case Node::BVar:
      // The raw de Bruijn index, not the binder number that pp shows. Under two lambdas the outer
      // variable is Y1 here but Y0 in pp.
      f.string(format("Y%d", u.index()));
      return;
    case Node::Bind: {
      Lambda l = std::get<Lambda>(HOTerm::view(u));
      f.string("(lambda ");
      Type::fmt(f, l.varty);
      f.string(" ");
      debug_typed(f, l.body);
      f.string(")");
      return;
    }
    case Node::Const:
      f.string(Symbol::to_string(u.symbol()));
      return;
    case Node::At:
      f.string("(");
      debug_typed(f, u.fn());
      f.string(" ");
      if (Type::is_type(u.arg())) {
        Type::fmt(f, u.arg());
      } else {
        debug_typed(f, u.arg());
      }
      f.string(")");
      return;
    case Node::Multiset:
      f.string("{| ");
      fmt_list(f, u.args(), debug_typed);
      f.string(" |}");
      return;
    case Node::Record:
      f.string("{ ");
      fmt_list(f, u.fields(), [](Formatter& ff, const Field& fd) {
        ff.string(fd.name);
        ff.string(": ");
        debug_typed(ff, fd.value);
      });
      if (std::optional<t> r = u.rest()) {
        f.string(" | ");
        debug_typed(f, *r);
      }
      f.string(" }");
      return;
    default:
      HOTerm::view(u);  // asserts: not a higher-order node
  }
}

}  // namespace

void add_hook(print_hook h) { global_hooks.insert(global_hooks.begin(), std::move(h)); }

// A caller that prints a term taken from under n binders passes n as the depth. The global hooks
// take part only if they are the list passed in.
void pp_depth(std::int64_t depth, Buffer& b, t u, const std::vector<print_hook>& hooks) {
  DebugPrinter p(depth, hooks);
  p.print(b, u);
}

void pp(Buffer& b, t u) { HOTerm::pp_depth(0, b, u, global_hooks); }
std::string to_string(t u) { return Util::on_buffer(HOTerm::pp, u); }
void fmt(Formatter& f, t u) { f.string(HOTerm::to_string(u)); }
void debug(Formatter& f, t u) { debug_typed(f, u); }

namespace TPTP {

// The hook list is accepted but ignored, so this form cannot be altered by hooks.
void pp_depth(std::int64_t depth, Buffer& b, t u, const std::vector<print_hook>&) {
  TPTPPrinter p(depth);
  p.print(b, u);
}

void pp(Buffer& b, t u) { TPTP::pp_depth(0, b, u); }
std::string to_string(t u) { return Util::on_buffer(TPTP::pp, u); }
void fmt(Formatter& f, t u) { f.string(TPTP::to_string(u)); }

}  // namespace TPTP

}  // namespace tavrin::HOTerm
