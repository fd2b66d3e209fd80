/*
 * Writes formulas as text in a debug and a TPTP form, and converts them to untyped Prolog trees.
 * Both text forms run through one recursive Printer, which takes the connective texts, the term
 * printer and the quantifier openings from a Style table. Binder names come from a depth counter
 * that term and type quantifiers share and that grows by one for a quantifier's body; the term
 * printers receive the same depth. The tree conversion is a separate recursion that passes its
 * depth as an argument.
 */
#include <string>
#include <vector>

#include "src/logic/Formula.h"
#include "src/terms/UtilPrint.h"

namespace tavrin::Formula::FO {

namespace {

// Negations, quantifiers and (dis)equations stay bare as operands, so a negated conjunction prints
// as "¬ (a ∧ b)" but a double negation as "¬ ¬ a".
bool needs_parens(t f) {
  const view_t v = FO::view(f);
  return std::holds_alternative<And>(v) || std::holds_alternative<Or>(v) || std::holds_alternative<Imply>(v) ||
         std::holds_alternative<Equiv>(v) || std::holds_alternative<Xor>(v);
}

// The texts and leaf printers of one of the two forms.
struct Style {
  const char* true_;
  const char* false_;
  // The connective texts carry their own spaces, since the printer adds none. Implication,
  // equivalence, exclusive or and "=" read the same in both forms and are written directly in
  // print.
  const char* and_;
  const char* or_;
  const char* not_;
  const char* neq;
  void (*term)(std::int64_t depth, Buffer& b, term u, const std::vector<FOTerm::print_hook>& hooks);
  // The opening of a quantifier over a variable of type ty at depth d, and of a type
  // quantifier.
  void (*quant)(Buffer& b, bool forall, Type::t ty, std::int64_t d);
  void (*quant_ty)(Buffer& b, std::int64_t d);
};

void debug_term(std::int64_t d, Buffer& b, term u, const std::vector<FOTerm::print_hook>& hooks) {
  FOTerm::pp_depth(d, b, u, hooks);
}
void debug_quant(Buffer& b, bool forall, Type::t ty, std::int64_t d) {
  bprintf(b, forall ? "∀ Y%d: %a. " : "∃ Y%d: %a. ", d, pp_arg(Type::pp, ty));
}
void debug_quant_ty(Buffer& b, std::int64_t d) { bprintf(b, "∀ A%d. ", d); }

// The hooks parameter is there to fit the function pointer in Style; it is unused, so hooks have
// no effect on the TPTP form.
void tptp_term(std::int64_t d, Buffer& b, term u, const std::vector<FOTerm::print_hook>&) {
  FOTerm::TPTP::pp_depth(d, b, u);
}
void tptp_quant(Buffer& b, bool forall, Type::t ty, std::int64_t d) {
  b += forall ? '!' : '?';
  if (ty == Type::TPTP::i()) {
    bprintf(b, "[Y%d]: ", d);
    return;
  }
  bprintf(b, "[Y%d:", d);
  // The type is printed at the depth outside this binder, because it cannot refer to the variable
  // being introduced.
  Type::TPTP::pp_depth(d, b, ty);
  b += "]: ";
}
void tptp_quant_ty(Buffer& b, std::int64_t d) { bprintf(b, "![Tb%d:$tType]: ", d); }

// The initialisers are positional and the first six are all strings, so swapping two of them or
// reordering the fields of Style would still compile but print wrong connectives.
const Style debug_style{"true", "false", " ∧ ", " ∨ ", "¬ ", " ≠ ", debug_term, debug_quant, debug_quant_ty};
const Style tptp_style{"$true", "$false", " & ", " | ", "~ ", " != ", tptp_term, tptp_quant, tptp_quant_ty};

// Keeps references to the style, hooks and buffer, so it must not outlive them; the callers below
// use it as a temporary for a single top call.
class Printer {
 public:
  Printer(const Style& st, const std::vector<FOTerm::print_hook>& hooks, Buffer& b) : st_(st), hooks_(hooks), b_(b) {}

  void top(std::int64_t d, t f) {
    depth_ = d;
    // Calls print rather than operand, which is why the outermost formula gets no parentheses.
    print(f);
  }

 private:
  void operand(t f) {
    if (!needs_parens(f)) return print(f);
    b_ += '(';
    print(f);
    b_ += ')';
  }

  void join(std::span<const t> l, const char* sep) {
    for (std::size_t i = 0; i < l.size(); ++i) {
      if (i > 0) b_ += sep;
      operand(l[i]);
    }
  }

  void binary(t a, const char* op, t b) {
    operand(a);
    b_ += op;
    operand(b);
  }

  // Going through operand keeps the scope readable: "∀ Y0: ty. (p ∧ q)" quantifies over the
  // conjunction, while "∀ Y0: ty. p ∧ q" is a conjunction whose first element is the quantifier.
  // The depth is restored afterwards, so sibling quantifiers reuse the same number.
  void body(t f) {
    ++depth_;
    operand(f);
    --depth_;
  }

  void print(t f) {
    const view_t v = FO::view(f);
    if (std::holds_alternative<True>(v)) {
      b_ += st_.true_;
    } else if (std::holds_alternative<False>(v)) {
      b_ += st_.false_;
    } else if (auto* a = std::get_if<Atom>(&v)) {
      st_.term(depth_, b_, a->t, hooks_);
    } else if (auto* c = std::get_if<And>(&v)) {
      join(c->l, st_.and_);
    } else if (auto* o = std::get_if<Or>(&v)) {
      join(o->l, st_.or_);
    } else if (auto* n = std::get_if<Not>(&v)) {
      b_ += st_.not_;
      operand(n->f);
    } else if (auto* i = std::get_if<Imply>(&v)) {
      binary(i->a, " => ", i->b);
    } else if (auto* eqv = std::get_if<Equiv>(&v)) {
      binary(eqv->a, " <=> ", eqv->b);
    } else if (auto* x = std::get_if<Xor>(&v)) {
      binary(x->a, " <~> ", x->b);
    } else if (auto* eq = std::get_if<Eq>(&v)) {
      equation(eq->l, " = ", eq->r);
    } else if (auto* neq = std::get_if<Neq>(&v)) {
      equation(neq->l, st_.neq, neq->r);
    } else if (auto* all = std::get_if<Forall>(&v)) {
      // The opening is written before body raises the depth. Starting at 0, a type quantifier
      // around a universal one prints A0 and then Y1 in the debug form, as both draw on the same
      // counter.
      st_.quant(b_, true, all->ty, depth_);
      body(all->body);
    } else if (auto* ex = std::get_if<Exists>(&v)) {
      st_.quant(b_, false, ex->ty, depth_);
      body(ex->body);
    } else if (auto* all_ty = std::get_if<ForallTy>(&v)) {
      st_.quant_ty(b_, depth_);
      body(all_ty->body);
    }
  }

  void equation(term l, const char* op, term r) {
    st_.term(depth_, b_, l, hooks_);
    b_ += op;
    st_.term(depth_, b_, r, hooks_);
  }

  const Style& st_;
  const std::vector<FOTerm::print_hook>& hooks_;
  Buffer& b_;
  std::int64_t depth_ = 0;
};

}  // namespace

void pp_depth(std::int64_t depth, Buffer& b, t f, const std::vector<FOTerm::print_hook>& hooks) {
  Printer(debug_style, hooks, b).top(depth, f);
}
void pp(Buffer& b, t f) { FO::pp_depth(0, b, f, FOTerm::default_hooks()); }
std::string to_string(t f) { return Util::on_buffer(FO::pp, f); }
void fmt(Formatter& out, t f) { out.string(FO::to_string(f)); }

namespace TPTP {
void pp_depth(std::int64_t depth, Buffer& b, t f, const std::vector<FOTerm::print_hook>& hooks) {
  Printer(tptp_style, hooks, b).top(depth, f);
}
void pp(Buffer& b, t f) { TPTP::pp_depth(0, b, f); }
std::string to_string(t f) { return Util::on_buffer(TPTP::pp, f); }
void fmt(Formatter& out, t f) { out.string(TPTP::to_string(f)); }
}  // namespace TPTP

// The depth is passed by value, so nothing has to be restored after a quantifier. Operands are
// converted into locals before each binary node is built, which fixes the order as left then right
// whatever order the compiler evaluates arguments in.
PrologTerm::t to_prolog(t f, std::int64_t depth) {
  const view_t v = FO::view(f);
  const auto sub = [](std::int64_t d, t g) { return to_prolog(g, d); };
  const auto list = [&](std::span<const t> l) {
    std::vector<PrologTerm::t> out;
    out.reserve(l.size());
    for (const t& x : l) out.push_back(sub(depth, x));
    return out;
  };
  if (std::holds_alternative<True>(v)) return PrologTerm::TPTP::true_();
  if (std::holds_alternative<False>(v)) return PrologTerm::TPTP::false_();
  if (auto* a = std::get_if<Atom>(&v)) return FOTerm::to_prolog(a->t, depth);
  // One node takes the whole list: three conjuncts give a single node with three children, not
  // nested pairs.
  if (auto* c = std::get_if<And>(&v)) return PrologTerm::syntactic(Symbol::Base::and_, list(c->l));
  if (auto* o = std::get_if<Or>(&v)) return PrologTerm::syntactic(Symbol::Base::or_, list(o->l));
  if (auto* n = std::get_if<Not>(&v)) return PrologTerm::TPTP::not_(sub(depth, n->f));
  if (auto* i = std::get_if<Imply>(&v)) {
    PrologTerm::t a = sub(depth, i->a);
    PrologTerm::t b = sub(depth, i->b);
    return PrologTerm::TPTP::imply(std::move(a), std::move(b));
  }
  if (auto* e = std::get_if<Equiv>(&v)) {
    PrologTerm::t a = sub(depth, e->a);
    PrologTerm::t b = sub(depth, e->b);
    return PrologTerm::TPTP::equiv(std::move(a), std::move(b));
  }
  if (auto* x = std::get_if<Xor>(&v)) {
    PrologTerm::t a = sub(depth, x->a);
    PrologTerm::t b = sub(depth, x->b);
    return PrologTerm::TPTP::xor_(std::move(a), std::move(b));
  }
  if (auto* e = std::get_if<Eq>(&v)) {
    PrologTerm::t l = FOTerm::to_prolog(e->l, depth);
    PrologTerm::t r = FOTerm::to_prolog(e->r, depth);
    return PrologTerm::TPTP::eq(std::move(l), std::move(r));
  }
  if (auto* e = std::get_if<Neq>(&v)) {
    PrologTerm::t l = FOTerm::to_prolog(e->l, depth);
    PrologTerm::t r = FOTerm::to_prolog(e->r, depth);
    return PrologTerm::TPTP::neq(std::move(l), std::move(r));
  }
  // The type is converted at the outer depth and the body one deeper: at depth 2 the variable is
  // Y2, annotated with its type, and the body is converted at depth 3.
  const auto quant = [&](Symbol::t s, Type::t ty, t body) {
    PrologTerm::t tyt = Type::Conv::to_prolog(ty, true, depth);
    PrologTerm::t var = PrologTerm::column(PrologTerm::var(format("Y%d", depth)), std::move(tyt));
    PrologTerm::t b = sub(depth + 1, body);
    return PrologTerm::bind(s, {std::move(var)}, std::move(b));
  };
  if (auto* q = std::get_if<Forall>(&v)) return quant(Symbol::Base::forall, q->ty, q->body);
  if (auto* q = std::get_if<Exists>(&v)) return quant(Symbol::Base::exists, q->ty, q->body);
  // ForallTy is the last alternative. Were view_t to gain another one not handled above, std::get
  // would throw std::bad_variant_access here, whereas Printer::print would silently write nothing.
  const auto& q = std::get<ForallTy>(v);
  // The bound type variable has no annotation, and its B prefix differs from the A and Tb of the
  // text forms.
  PrologTerm::t var = PrologTerm::var(format("B%d", depth));
  PrologTerm::t b = sub(depth + 1, q.body);
  return PrologTerm::bind(Symbol::Base::forall_ty, {std::move(var)}, std::move(b));
}

}  // namespace tavrin::Formula::FO
