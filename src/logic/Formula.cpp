#include "src/logic/Formula.h"

#include "src/terms/Exn.h"
#include "src/logic/FormulaState.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tavrin::Formula::FO {

namespace SB = Symbol::Base;
using ScopedTerm::Node;

namespace detail {

State& state() {
  static State s;
  return s;
}

t node(Symbol::t s, std::span<const t> args) { return ScopedTerm::simple_app(kind(), state().prop, s, args); }

t binder(Symbol::t s, Type::t ty, t body) { return ScopedTerm::bind(kind(), state().prop, ty, s, body); }

}  // namespace detail

using detail::binder;
using detail::node;
using detail::state;

ScopedTerm::Kind::t kind() {
  static const ScopedTerm::Kind::t k = ScopedTerm::Kind::Formula(FOTerm::kind);
  return k;
}

view_t view(t f) {
  if (f.kind() == FOTerm::kind) return Atom{FOTerm::of_term_exn(f)};
  if (!(f.kind() == kind())) throw Failure("wrong kind for formula");
  switch (f.node()) {
    case Node::Const:
      if (f.symbol() == SB::true_) return True{};
      if (f.symbol() == SB::false_) return False{};
      break;
    case Node::SimpleApp: {
      const Symbol::t s = f.symbol();
      std::span<const t> args = f.args();
      if (s == SB::not_ && args.size() == 1) return Not{args[0]};
      if (s == SB::and_) return And{args};
      if (s == SB::or_) return Or{args};
      if (args.size() != 2) break;
      if (s == SB::imply) return Imply{args[0], args[1]};
      if (s == SB::equiv) return Equiv{args[0], args[1]};
      if (s == SB::xor_) return Xor{args[0], args[1]};
      if (s == SB::eq || s == SB::neq) {
        const term r = FOTerm::of_term_exn(args[1]);
        const term l = FOTerm::of_term_exn(args[0]);
        if (s == SB::eq) return Eq{l, r};
        return Neq{l, r};
      }
      break;
    }
    case Node::Bind: {
      const Symbol::t s = f.symbol();
      if (s == SB::forall) return Forall{Type::of_term_exn(f.varty()), f.body()};
      if (s == SB::exists) return Exists{Type::of_term_exn(f.varty()), f.body()};
      if (s == SB::forall_ty && f.varty() == ScopedTerm::tType()) return ForallTy{f.body()};
      break;
    }
    default:
      break;
  }
  TAVRIN_ASSERT(false && "ill-formed formula");
  return True{};
}

std::optional<t> of_term(ScopedTerm::t u) {
  if (u.kind() == FOTerm::kind || u.kind() == kind()) return u;
  return std::nullopt;
}

t of_term_exn(ScopedTerm::t u) {
  if (auto f = of_term(u)) return *f;
  throw InvalidArgument("TavrinFormula.of_term_exn");
}

bool is_form(ScopedTerm::t u) { return u.kind() == kind(); }

namespace Base {

t true_() { return state().true_; }
t false_() { return state().false_; }
t atom(term u) { return u; }

t not_(t f) {
  const view_t v = FO::view(f);
  if (std::holds_alternative<True>(v)) return false_();
  if (std::holds_alternative<False>(v)) return true_();
  if (auto* n = std::get_if<Not>(&v)) return n->f;
  if (auto* e = std::get_if<Eq>(&v)) return Base::neq(e->l, e->r);
  if (auto* e = std::get_if<Neq>(&v)) return Base::eq(e->l, e->r);
  return node(SB::not_, {&f, 1});
}

namespace {
t nary(Symbol::t s, t unit, std::span<const t> l) {
  if (l.empty()) return unit;
  if (l.size() == 1) return l[0];
  return node(s, l);
}
t binary(Symbol::t s, t a, t b) {
  const t args[2] = {a, b};
  return node(s, args);
}
}  // namespace

t and_(std::span<const t> l) { return nary(SB::and_, true_(), l); }
t and_(std::initializer_list<t> l) { return and_(std::span<const t>(l.begin(), l.size())); }
t or_(std::span<const t> l) { return nary(SB::or_, false_(), l); }
t or_(std::initializer_list<t> l) { return or_(std::span<const t>(l.begin(), l.size())); }
t imply(t a, t b) { return binary(SB::imply, a, b); }
t equiv(t a, t b) { return binary(SB::equiv, a, b); }
t xor_(t a, t b) { return binary(SB::xor_, a, b); }

t eq(term s, term u) {
  const Type::t ts = FOTerm::ty(s);
  const Type::t tu = FOTerm::ty(u);
  if (!(ts == tu)) {
    auto pp_term = [](Buffer& b, const term& x) { FOTerm::pp_depth(0, b, x); };
    auto pp_type = [](Buffer& b, const Type::t& x) { Type::pp(b, x); };
    throw Type::Error(format("TavrinFormula.Base.eq: expect same types for %a and %a, got %a and %a",
                             pp_arg(pp_term, s), pp_arg(pp_term, u), pp_arg(pp_type, ts), pp_arg(pp_type, tu)));
  }
  return binary(SB::eq, s, u);
}

t neq(term s, term u) { return binary(SB::neq, s, u); }
t mk_eq(bool sign, term s, term u) { return sign ? Base::eq(s, u) : Base::neq(s, u); }
t mk_atom(bool sign, term u) { return sign ? u : not_(u); }

namespace {
// Abstracts each variable of vars over f, the last one first.
template <class Ty>
t quantify(const std::vector<ScopedTerm::t>& vars, t f, Ty binder_ty, Symbol::t s) {
  t body = f;
  for (std::size_t i = vars.size(); i-- > 0;) {
    // Shifting leaves a closed body as it is.
    const t shifted = ScopedTerm::DB::closed(body) ? body : ScopedTerm::DB::shift(1, body);
    const t abstracted = ScopedTerm::DB::replace(shifted, vars[i]);
    body = binder(s, binder_ty(vars[i]), abstracted);
  }
  return body;
}

// quantify for term variables over a closed body, in one walk. Abstracting one
// variable at a time, from the last, makes in each step the terms of the body that
// hold its variable, in post-order; a subterm is final after the step of the first
// variable of vars that it holds. Here the step of the last variable makes its terms
// as before; then each final subterm is made in its own step, in post-order, and the
// intermediate bodies of the other steps not at all. Terms the steps would only find
// again are not rebuilt. The walk follows DB::replace: children in its order, ground
// subterms left alone; types hold no term variable, so they stay.
class BlockQuantifier {
 public:
  explicit BlockQuantifier(const std::vector<ScopedTerm::t>& vars) : vars_(vars), w_(scratch()) {}

  t run(t f, Symbol::t s) {
    collect(f);
    const std::size_t m = vars_.size();
    std::vector<t>& built = w_.built;
    built.clear();
    for (const Occ& o : w_.occs) built.push_back(o.u);
    // The step of the last variable, intermediate terms included.
    for (std::size_t k = 0; k < w_.occs.size(); ++k)
      if (w_.occs[k].has_last) make(k, 0, built);
    for (std::size_t step = m - 1; step-- > 0;)
      for (std::size_t k : w_.by_step[step]) make(k, m - 1 - step, built);
    t body = built.back();
    for (std::size_t i = m; i-- > 0;) body = binder(s, FOTerm::ty(vars_[i]), body);
    return body;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // A subterm occurrence, in post-order: its depth below the body, the step that makes
  // it final (kNone: it stays as it is), whether it holds the last variable, and its
  // children's occurrences.
  struct Occ {
    t u;
    std::int64_t depth;
    std::size_t step;
    bool has_last;
    std::size_t first_kid;
    std::size_t nkids;
  };
  struct Frame {
    t u;
    std::int64_t depth;
    std::uint32_t next;
    std::size_t base;  // where its children start in done
  };
  // Buffers kept from one call to the next; a call does not nest in another.
  struct Scratch {
    std::vector<Occ> occs;
    std::vector<std::size_t> kid_occs;
    std::vector<std::vector<std::size_t>> by_step;  // occurrences made final in each step
    std::vector<t> built;
    std::vector<t> kids;
    std::vector<Frame> stack;
    std::vector<std::size_t> done;
  };
  static Scratch& scratch() {
    thread_local Scratch w;
    return w;
  }

  // The position of v in vars; a repeated variable is bound by its last occurrence.
  std::size_t step_of(t v) const {
    for (std::size_t i = vars_.size(); i-- > 0;)
      if (vars_[i] == v) return i;
    return kNone;
  }

  // Occurrence k rebuilt from what its children are so far; a variable becomes the
  // index of its binder, outer more binders above the body.
  void make(std::size_t k, std::size_t outer, std::vector<t>& built) {
    const Occ& o = w_.occs[k];
    if (o.u.node() == Node::Var) {
      built[k] = ScopedTerm::bvar(o.u.kind(), o.u.type(), o.depth + static_cast<std::int64_t>(outer));
      return;
    }
    w_.kids.clear();
    for (std::size_t c = 0; c < o.nkids; ++c) w_.kids.push_back(built[w_.kid_occs[o.first_kid + c]]);
    built[k] = ScopedTerm::DB::replace_node(o.u, o.u.type(), w_.kids);
  }

  void collect(t f) {
    const std::size_t last = vars_.size() - 1;
    std::vector<Occ>& occs = w_.occs;
    std::vector<std::size_t>& kid_occs = w_.kid_occs;
    std::vector<Frame>& stack = w_.stack;
    std::vector<std::size_t>& done = w_.done;
    occs.clear();
    kid_occs.clear();
    stack.clear();
    done.clear();
    if (w_.by_step.size() < vars_.size()) w_.by_step.resize(vars_.size());
    for (std::vector<std::size_t>& l : w_.by_step) l.clear();
    stack.push_back({f, 0, 0, 0});
    while (!stack.empty()) {
      Frame& fr = stack.back();
      const bool leaf = !fr.u.has_type() || ScopedTerm::ground(fr.u) || fr.u.node() == Node::Var;
      // Children in DB::replace's order.
      std::optional<std::pair<t, std::int64_t>> c;
      if (!leaf) c = ScopedTerm::DB::replace_child(fr.u, fr.next);
      if (c) {
        ++fr.next;
        const Frame child{c->first, fr.depth + c->second, 0, done.size()};
        stack.push_back(child);
        continue;
      }
      std::size_t step = kNone;
      bool has_last = false;
      if (fr.u.node() == Node::Var) {
        step = step_of(fr.u);
        has_last = step == last;
      } else {
        for (std::size_t i = fr.base; i < done.size(); ++i) {
          step = std::min(step, occs[done[i]].step);
          has_last = has_last || occs[done[i]].has_last;
        }
      }
      const std::size_t k = occs.size();
      occs.push_back({fr.u, fr.depth, step, has_last, kid_occs.size(), done.size() - fr.base});
      kid_occs.insert(kid_occs.end(), done.begin() + static_cast<std::ptrdiff_t>(fr.base), done.end());
      done.resize(fr.base);
      done.push_back(k);
      if (step < last) w_.by_step[step].push_back(k);
      stack.pop_back();
    }
  }

  const std::vector<ScopedTerm::t>& vars_;
  Scratch& w_;
};

t quantify_terms(const std::vector<term>& vars, t f, Symbol::t s) {
  const bool all_vars = std::all_of(vars.begin(), vars.end(),
                                    [](term v) { return v.node() == Node::Var && v.kind() == FOTerm::kind; });
  if (vars.empty() || !all_vars || !ScopedTerm::DB::closed(f)) return quantify(vars, f, FOTerm::ty, s);
  return BlockQuantifier(vars).run(f, s);
}
}  // namespace

t forall(const std::vector<term>& vars, t f) { return quantify_terms(vars, f, SB::forall); }
t exists(const std::vector<term>& vars, t f) { return quantify_terms(vars, f, SB::exists); }
t forall_ty(const std::vector<Type::t>& vars, t f) {
  return quantify(vars, f, [](Type::t) { return ScopedTerm::tType(); }, SB::forall_ty);
}

t _mk_forall(Type::t ty, t body) { return binder(SB::forall, ty, body); }
t _mk_exists(Type::t ty, t body) { return binder(SB::exists, ty, body); }
t _mk_forall_ty(t body) { return binder(SB::forall_ty, ScopedTerm::tType(), body); }

}  // namespace Base

void init() {
  detail::State& s = state();
  s.simplify_prof = &Util::mk_profiler("formula.simplify");
  const Symbol::t prop = Symbol::of_string("prop");
  s.prop = ScopedTerm::const_(kind(), ScopedTerm::tType(), prop);
  s.true_ = ScopedTerm::const_(kind(), s.prop, SB::true_);
  s.false_ = ScopedTerm::const_(kind(), s.prop, SB::false_);
  s.simplified = ScopedTerm::new_flag();
}

}  // namespace tavrin::Formula::FO
