/*
 * Turns formulas into clauses. cnf_of_list sorts the options into flags and callbacks, lets
 * simplify_and_rename prepare the whole list, then gives each resulting formula to clausify, which
 * chains nnf, miniscope, skolemize and to_cnf. Each pass counts on the shape left by the one
 * before: skolem_rec throws on implications and equivalences, and to_cnf_rec throws on
 * quantifiers. The formulas of one call share a single Skolem context. init has to run first,
 * since the passes log to cnf_section and time themselves with the profilers it sets.
 */
#include "src/logic/Cnf.h"

#include <algorithm>
#include <span>

#include "src/logic/CnfState.h"
#include "src/terms/Exn.h"
#include "src/terms/ScopedTerm.h"
#include "src/terms/UtilPrint.h"

namespace tavrin::Cnf {

namespace B = Formula::FO::Base;

namespace {

// Null until init sets it. The debug calls below dereference it directly, so init must come before
// any conversion.
Util::Section::t* cnf_section = nullptr;

void pp_form(Buffer& b, const form& f) { Formula::FO::pp(b, f); }
void pp_type(Buffer& b, const Type::t& ty) { Type::pp(b, ty); }

template <class V>
const V* as(const Formula::view_t& v) {
  return std::get_if<V>(&v);
}

// The forms a pass can return untouched. A negation is not among them, even over an atom, so every
// pass needs its own case for it.
bool is_leaf(const Formula::view_t& v) {
  return as<Formula::True>(v) || as<Formula::False>(v) || as<Formula::Atom>(v) || as<Formula::Eq>(v) ||
         as<Formula::Neq>(v);
}

template <class F>
std::vector<form> map_list(std::span<const form> l, F f) {
  std::vector<form> out;
  out.reserve(l.size());
  for (const form& x : l) out.push_back(f(x));
  return out;
}

// The callbacks run in list order, each on the result of the previous one; with an empty list f
// comes back unchanged.
form apply_all(const std::vector<std::function<form(form)>>& fs, form f) {
  for (const auto& g : fs) f = g(f);
  return f;
}

}  // namespace

namespace detail {

namespace {
bool is_prop(form f) { return f.type() == B::true_().type(); }
}  // namespace

// Returns the existing f when no member changed, which avoids rebuilding an equal formula. Lists
// shorter than two members, and an f whose type differs from that of true, go through the
// constructor instead, as it need not give back f for them. The four-iterator std::equal also
// copes with lists of different length.
form rejoin(form f, std::span<const form> l, const std::vector<form>& out, bool conj) {
  if (l.size() >= 2 && std::equal(l.begin(), l.end(), out.begin(), out.end()) && is_prop(f)) return f;
  return conj ? B::and_(out) : B::or_(out);
}

// Counterpart of rejoin for a negation, with old the operand before the pass and g the one after.
// Even an unchanged operand goes back through B::not_ when it is a constant, a negation or an
// (dis)equation, the forms treated here as ones B::not_ may turn into something other than a plain
// negation.
form renegate(form f, form old, form g) {
  if (g == old && is_prop(f)) {
    const Formula::view_t v = Formula::FO::view(g);
    const bool rewritten = as<Formula::True>(v) || as<Formula::False>(v) || as<Formula::Not>(v) ||
                           as<Formula::Eq>(v) || as<Formula::Neq>(v);
    if (!rewritten) return f;
  }
  return B::not_(g);
}

// Tells the quantifier cases of the passes that f can be reused because its body came back equal.
bool same_body(form f, form old, form body) { return body == old && is_prop(f); }

}  // namespace detail

namespace {

using detail::rejoin;
using detail::renegate;
using detail::same_body;

// ---- Negation normal form ----

form nnf_not(form g);

// Works top down: implication, equivalence and exclusive or are first restated with simpler
// connectives, and the restated formula is sent through nnf_rec again. Negations are handed to
// nnf_not, which pushes them one level down.
form nnf_rec(form f) {
  Util::debug(*cnf_section, 5, "nnf of %a...", pp_arg(pp_form, f));
  const Formula::view_t v = Formula::FO::view(f);
  if (is_leaf(v)) return f;
  if (const auto* a = as<Formula::And>(v)) return rejoin(f, a->l, map_list(a->l, nnf_rec), true);
  if (const auto* o = as<Formula::Or>(v)) return rejoin(f, o->l, map_list(o->l, nnf_rec), false);
  if (const auto* i = as<Formula::Imply>(v)) {
    const form na = B::not_(i->a);
    return nnf_rec(B::or_({na, i->b}));
  }
  if (const auto* e = as<Formula::Equiv>(v)) {
    // Both operands are now used twice, once under each sign, so nested equivalences can grow
    // exponentially here. Renaming in the first stage is what keeps this in check.
    const form ab = B::imply(e->a, e->b);
    const form ba = B::imply(e->b, e->a);
    return nnf_rec(B::and_({ab, ba}));
  }
  if (const auto* x = as<Formula::Xor>(v)) {
    // Exclusive or becomes (a | b) & (~a | ~b): at least one operand holds, and not both.
    const form both = B::or_({x->a, x->b});
    const form na = B::not_(x->a);
    const form nb = B::not_(x->b);
    const form neither = B::or_({na, nb});
    return nnf_rec(B::and_({both, neither}));
  }
  if (const auto* q = as<Formula::Forall>(v)) {
    const form b = nnf_rec(q->body);
    return same_body(f, q->body, b) ? f : B::_mk_forall(q->ty, b);
  }
  if (const auto* q = as<Formula::Exists>(v)) {
    const form b = nnf_rec(q->body);
    return same_body(f, q->body, b) ? f : B::_mk_exists(q->ty, b);
  }
  if (const auto* q = as<Formula::ForallTy>(v)) {
    const form b = nnf_rec(q->body);
    return same_body(f, q->body, b) ? f : B::_mk_forall_ty(b);
  }
  // Negation is the one alternative left at this point; std::get would throw on anything else.
  return nnf_not(std::get<Formula::Not>(v).f);
}

// The normal form of the negation of g.
form nnf_not(form g) {
  const Formula::view_t v = Formula::FO::view(g);
  if (as<Formula::True>(v)) return B::false_();
  if (as<Formula::False>(v)) return B::true_();
  if (as<Formula::Atom>(v)) return B::not_(g);
  if (const auto* e = as<Formula::Eq>(v)) return B::neq(e->l, e->r);
  if (const auto* e = as<Formula::Neq>(v)) return B::eq(e->l, e->r);
  // Members of a negated connective get their own negation and return to nnf_rec, so ~(p & (q |
  // r)) becomes ~p | (~q & ~r).
  auto negated = [](form x) { return nnf_rec(B::not_(x)); };
  if (const auto* a = as<Formula::And>(v)) return B::or_(map_list(a->l, negated));
  if (const auto* o = as<Formula::Or>(v)) return B::and_(map_list(o->l, negated));
  if (const auto* n = as<Formula::Not>(v)) return nnf_rec(n->f);
  if (const auto* i = as<Formula::Imply>(v)) {
    const form nb = B::not_(i->b);
    return nnf_rec(B::and_({i->a, nb}));
  }
  // The negation of an equivalence is the exclusive or of the same operands and the other way
  // round, so no negation has to be pushed here; nnf_rec expands the result.
  if (const auto* e = as<Formula::Equiv>(v)) return nnf_rec(B::xor_(e->a, e->b));
  if (const auto* x = as<Formula::Xor>(v)) return nnf_rec(B::equiv(x->a, x->b));
  if (const auto* q = as<Formula::Forall>(v)) return B::_mk_exists(q->ty, negated(q->body));
  if (const auto* q = as<Formula::Exists>(v)) return B::_mk_forall(q->ty, negated(q->body));
  // What remains is a quantifier over type variables. Its negation would be an existential over
  // types, for which there is no case in these passes.
  throw Failure("quantification on type variables in contravariant position");
}

// ---- Miniscoping ----

form mini(form f, bool d);

// Q x. (A1 op ... op An), the Ai being the members of body.
form mini_quant(bool is_forall, Type::t ty, bool body_is_and, std::span<const form> members, bool d) {
  // w collects the members that use the bound variable, out those that do not. For "forall x.
  // (p(x) | q(x) | r)", w is p(x), q(x) and out is r, and the result is "(forall x. (p(x) | q(x)))
  // | r".
  std::vector<form> w;
  std::vector<form> out;
  for (const form& a : members) {
    // Members are miniscoped before the test, so inner quantifiers have already moved as far in as
    // this pass takes them.
    const form m = mini(a, d);
    if (ScopedTerm::DB::contains(m, 0)) {
      w.push_back(m);
    } else {
      // The member leaves the scope of the binder, so its De Bruijn indices must drop by one, or
      // they would point one binder too far out. This is possible because index 0 does not occur
      // in it.
      out.push_back(Formula::FO::of_term_exn(ScopedTerm::DB::unshift(1, m)));
    }
  }
  auto quant = [&](form body) { return is_forall ? B::_mk_forall(ty, body) : B::_mk_exists(ty, body); };
  std::vector<form> quantified;
  // A universal may be split over a conjunction and an existential over a disjunction; the other
  // two pairings would change the meaning. The existential split also depends on d, because every
  // separate existential is Skolemised by itself, whereas "exists x. (p(x) | q(x))" kept whole
  // needs one Skolem term.
  const bool distribute = is_forall ? body_is_and : (!body_is_and && d);
  if (distribute) {
    for (const form& x : w) quantified.push_back(quant(x));
  } else {
    const form joined = body_is_and ? B::and_(w) : B::or_(w);
    quantified.push_back(quant(joined));
  }
  // Members freed from the quantifier go after the quantified ones, so the original order of the
  // members is not kept.
  quantified.insert(quantified.end(), out.begin(), out.end());
  return body_is_and ? B::and_(quantified) : B::or_(quantified);
}

// Also accepts implications, equivalences and negations of compound formulas, and so does not
// depend on negation normal form.
form mini(form f, bool d) {
  const Formula::view_t v = Formula::FO::view(f);
  if (is_leaf(v)) return f;
  auto rec = [d](form x) { return mini(x, d); };
  if (const auto* a = as<Formula::And>(v)) return rejoin(f, a->l, map_list(a->l, rec), true);
  if (const auto* o = as<Formula::Or>(v)) return rejoin(f, o->l, map_list(o->l, rec), false);
  if (const auto* n = as<Formula::Not>(v)) return renegate(f, n->f, mini(n->f, d));
  if (const auto* i = as<Formula::Imply>(v)) {
    const form x = mini(i->a, d);
    const form y = mini(i->b, d);
    return B::imply(x, y);
  }
  if (const auto* e = as<Formula::Equiv>(v)) {
    const form x = mini(e->a, d);
    const form y = mini(e->b, d);
    return B::equiv(x, y);
  }
  if (const auto* x = as<Formula::Xor>(v)) {
    const form p = mini(x->a, d);
    const form q = mini(x->b, d);
    return B::xor_(p, q);
  }
  if (const auto* q = as<Formula::ForallTy>(v)) {
    const form b = mini(q->body, d);
    return same_body(f, q->body, b) ? f : B::_mk_forall_ty(b);
  }
  const bool is_forall = as<Formula::Forall>(v) != nullptr;
  const Type::t ty = is_forall ? as<Formula::Forall>(v)->ty : std::get<Formula::Exists>(v).ty;
  const form body = is_forall ? as<Formula::Forall>(v)->body : std::get<Formula::Exists>(v).body;
  // The body is examined as it stands, before being miniscoped. For a conjunction or disjunction
  // mini_quant takes over and miniscopes the members itself; for other bodies the quantifier stays
  // in place around the new body.
  const Formula::view_t bv = Formula::FO::view(body);
  if (const auto* a = as<Formula::And>(bv)) return mini_quant(is_forall, ty, true, a->l, d);
  if (const auto* o = as<Formula::Or>(bv)) return mini_quant(is_forall, ty, false, o->l, d);
  const form m = mini(body, d);
  if (same_body(f, body, m)) return f;
  return is_forall ? B::_mk_forall(ty, m) : B::_mk_exists(ty, m);
}

// ---- Skolemisation ----

// Skolem::update_var on each term of f in order (as Formula::FO::iter gives them).
void update_vars(Skolem::ctx& c, form f) {
  // Terms are recognised by kind before the node is looked at, so the walk stops at whole terms
  // and does not open them.
  if (f.kind() == FOTerm::kind) return Skolem::update_var(c, f);
  switch (f.node()) {
    case ScopedTerm::Node::SimpleApp:
      // The arguments of an equation are passed on directly as terms, without the test on kind.
      if (f.symbol() == Symbol::Base::eq || f.symbol() == Symbol::Base::neq) {
        TAVRIN_ASSERT(f.args().size() == 2);
        Skolem::update_var(c, f.args()[0]);
        Skolem::update_var(c, f.args()[1]);
        return;
      }
      for (const form& g : f.args()) update_vars(c, g);
      return;
    case ScopedTerm::Node::Bind:
      return update_vars(c, f.body());
    default:
      return;
  }
}

// Removes quantifiers from the outside in, so when an existential is reached, the enclosing
// universals have already been replaced by free variables in its body.
form skolem_rec(Skolem::ctx& c, form f) {
  const Formula::view_t v = Formula::FO::view(f);
  if (is_leaf(v)) return f;
  auto rec = [&c](form x) { return skolem_rec(c, x); };
  if (const auto* a = as<Formula::And>(v)) return rejoin(f, a->l, map_list(a->l, rec), true);
  if (const auto* o = as<Formula::Or>(v)) return rejoin(f, o->l, map_list(o->l, rec), false);
  if (const auto* n = as<Formula::Not>(v)) return renegate(f, n->f, skolem_rec(c, n->f));
  if (const auto* q = as<Formula::Forall>(v)) {
    // The context has to see the variables already free in the body before fresh_var draws a
    // number, or the new variable could coincide with one of them.
    update_vars(c, q->body);
    Util::debug(*cnf_section, 5, "type of variable: %a", pp_arg(pp_type, q->ty));
    const FOTerm::t x = FOTerm::var(q->ty, Skolem::fresh_var(c));
    return skolem_rec(c, Skolem::instantiate(q->body, x));
  }
  // The result is walked again, since the body under the removed existential may hold more
  // quantifiers.
  if (const auto* q = as<Formula::Exists>(v)) return skolem_rec(c, Skolem::skolem_form(c, q->ty, q->body));
  if (const auto* q = as<Formula::ForallTy>(v)) {
    update_vars(c, q->body);
    const Type::t a = Type::var(Skolem::fresh_var(c));
    return skolem_rec(c, Skolem::instantiate_ty(q->body, a));
  }
  throw Failure("can only skolemize a NNF formula");
}

// ---- Distribution ----

// For each clause c of m, then each e of l, c followed by e; the combinations
// returned last first.
std::vector<clause> product(const std::vector<clause>& m, const std::vector<clause>& l) {
  // With m = [A, B] and l = [C, D], both loops run backwards and give [B D, B C, A D, A C]. If
  // either list is empty the result is empty, as for a conjunction without members.
  std::vector<clause> out;
  out.reserve(m.size() * l.size());
  for (auto c = m.rbegin(); c != m.rend(); ++c) {
    for (auto e = l.rbegin(); e != l.rend(); ++e) {
      clause x;
      x.reserve(c->size() + e->size());
      x.insert(x.end(), c->begin(), c->end());
      x.insert(x.end(), e->begin(), e->end());
      out.push_back(std::move(x));
    }
  }
  return out;
}

// A conjunction concatenates the clauses of its members in order; a disjunction combines them by
// product. Constants are kept as literals, not simplified away.
std::vector<clause> to_cnf_rec(form f) {
  const Formula::view_t v = Formula::FO::view(f);
  if (is_leaf(v)) return {{f}};
  if (const auto* a = as<Formula::And>(v)) {
    std::vector<clause> out;
    for (const form& x : a->l) {
      std::vector<clause> l = to_cnf_rec(x);
      std::move(l.begin(), l.end(), std::back_inserter(out));
    }
    return out;
  }
  if (const auto* o = as<Formula::Or>(v)) {
    TAVRIN_ASSERT(!o->l.empty());
    std::vector<clause> l = to_cnf_rec(o->l[0]);
    // While both sides are one clause, the product is that clause with the new one
    // in front: the new ones wait, and are put in front together, so a wide
    // disjunction is not copied once per operand.
    std::vector<clause> waiting;
    // waiting is filled only while l has exactly one clause, so l[0] is the clause to extend. For
    // p | q | r, l is [p] and waiting becomes [q], [r]; read backwards they give the clause r, q,
    // p, the same order repeated products would give.
    auto put_in_front = [&] {
      if (waiting.empty()) return;
      clause x;
      for (auto w = waiting.rbegin(); w != waiting.rend(); ++w) x.insert(x.end(), w->begin(), w->end());
      x.insert(x.end(), l[0].begin(), l[0].end());
      l[0] = std::move(x);
      waiting.clear();
    };
    for (std::size_t j = 1; j < o->l.size(); ++j) {
      std::vector<clause> m = to_cnf_rec(o->l[j]);
      if (l.size() == 1 && m.size() == 1) {
        waiting.push_back(std::move(m[0]));
        continue;
      }
      // The waiting literals must enter l before the product, since afterwards l may hold several
      // clauses and a later call would extend just the first.
      put_in_front();
      l = product(m, l);
    }
    put_in_front();
    return l;
  }
  if (const auto* n = as<Formula::Not>(v)) {
    // A negated equation is stored as a disequation and the reverse, so that the sign sits in the
    // literal itself.
    const Formula::view_t nv = Formula::FO::view(n->f);
    if (const auto* e = as<Formula::Eq>(nv)) return {{B::neq(e->l, e->r)}};
    if (const auto* e = as<Formula::Neq>(nv)) return {{B::eq(e->l, e->r)}};
    if (is_leaf(nv)) return {{f}};
    throw Failure(format("should be atomic: %a", pp_arg(pp_form, n->f)));
  }
  if (as<Formula::Imply>(v) || as<Formula::Equiv>(v) || as<Formula::Xor>(v))
    throw Failure("Cnf.to_cnf_rec: can only clausify a NNF formula");
  throw Failure("Cnf.to_cnf_rec: can only clausify a skolemized formula");
}

// The one clause of a formula that is_cnf accepts.
clause read_clause(form g) {
  const Formula::view_t v = Formula::FO::view(g);
  if (const auto* o = as<Formula::Or>(v)) return clause(o->l.begin(), o->l.end());
  if (const auto* n = as<Formula::Not>(v)) {
    const Formula::view_t nv = Formula::FO::view(n->f);
    if (const auto* e = as<Formula::Eq>(nv)) return {B::neq(e->l, e->r)};
    if (const auto* e = as<Formula::Neq>(nv)) return {B::eq(e->l, e->r)};
  }
  return {g};
}

void pp_clause(Buffer& b, const clause& c) { Util::pp_list(pp_form, b, c, " | "); }

// The clauses of one formula of the second stage, in the order they are made.
std::vector<clause> clausify(Skolem::ctx& c, bool distribute_exists, const std::vector<std::function<form(form)>>& after_nnf,
                             const std::vector<std::function<form(form)>>& after_skolem, form g) {
  Util::debug(*cnf_section, 4, "reduce %a to CNF...", pp_arg(pp_form, g));
  // A formula that is already a clause skips the remaining passes, and with them the AfterNnf and
  // AfterSkolem callbacks.
  if (is_cnf(g)) return {read_clause(g)};
  const form g1 = Formula::FO::simplify(g);
  Util::debug(*cnf_section, 4, "... simplified: %a", pp_arg(pp_form, g1));
  const form g2 = apply_all(after_nnf, nnf(g1));
  Util::debug(*cnf_section, 4, "... NNF: %a", pp_arg(pp_form, g2));
  const form g3 = miniscope(g2, distribute_exists);
  Util::debug(*cnf_section, 4, "... miniscoped: %a", pp_arg(pp_form, g3));
  // Variable numbering is reset for each formula. The free variables of g3 are then registered
  // before Skolemisation draws new ones, so the two cannot clash.
  Skolem::clear_var(c);
  update_vars(c, g3);
  const form g4 = apply_all(after_skolem, skolemize(c, g3));
  Util::debug(*cnf_section, 4, "... skolemized: %a", pp_arg(pp_form, g4));
  std::vector<clause> l = to_cnf(g4);
  Util::debug(*cnf_section, 4, "... CNF: %a", pp_arg(pp_clauses, l));
  // Once the quantifiers are gone, no literal may still hold a bound index without its binder.
  for (const clause& cl : l)
    for (const form& lit : cl) TAVRIN_ASSERT(ScopedTerm::DB::closed(lit));
  return l;
}

}  // namespace

detail::Profilers& detail::profilers() {
  static Profilers p;
  return p;
}

Util::Section::t& section() {
  TAVRIN_ASSERT(cnf_section != nullptr);
  return *cnf_section;
}

void init() {
  cnf_section = &Util::Section::make("cnf", Util::Section::tavrin());
  detail::Profilers& p = detail::profilers();
  p.simplify_rename = &Util::mk_profiler("cnf.simplify_rename");
  p.miniscope = &Util::mk_profiler("cnf.miniscope");
  p.skolemize = &Util::mk_profiler("cnf.skolemize");
  p.distribute = &Util::mk_profiler("cnf.distribute");
  p.estimate = &Util::mk_profiler("cnf.estimate_num_clauses");
}

bool is_lit(form f) {
  const Formula::view_t v = Formula::FO::view(f);
  if (const auto* n = as<Formula::Not>(v)) return Formula::FO::is_atomic(n->f);
  return is_leaf(v);
}

// An empty list passes, which is the empty clause.
bool is_clause(const std::vector<form>& l) { return std::all_of(l.begin(), l.end(), is_lit); }

bool is_cnf(form f) {
  const Formula::view_t v = Formula::FO::view(f);
  if (const auto* o = as<Formula::Or>(v)) return std::all_of(o->l.begin(), o->l.end(), is_lit);
  return is_lit(f);
}

form nnf(form f) { return nnf_rec(f); }

// Simplifies once more before moving quantifiers, because the normal form and the callbacks may
// have left new redundancy.
form miniscope(form f, bool distribute_exists) {
  return detail::profiled(detail::profilers().miniscope,
                          [&] { return mini(Formula::FO::simplify(f), distribute_exists); });
}

form skolemize(Skolem::ctx& c, form f) {
  return detail::profiled(detail::profilers().skolemize, [&] { return skolem_rec(c, f); });
}

std::vector<clause> to_cnf(form f) {
  return detail::profiled(detail::profilers().distribute, [&] { return to_cnf_rec(f); });
}

void pp_clauses(Buffer& b, const std::vector<clause>& l) { Util::pp_list(pp_clause, b, l, ", "); }

std::vector<clause> cnf_of_list(const std::vector<form>& l, const std::vector<option>& opts, Skolem::ctx* c) {
  // Holds the default context for the length of the call, with c pointing into it. Symbols
  // declared there go away with it on return, so a caller who needs them must pass a context.
  std::optional<Skolem::ctx> own;
  if (c == nullptr) {
    own = Skolem::create(Signature::empty());
    c = &*own;
  }
  bool off = false;
  bool distribute_exists = false;
  std::vector<std::function<form(form)>> pre;
  std::vector<std::function<form(form)>> after_nnf;
  std::vector<std::function<form(form)>> after_skolem;
  // Callbacks of one kind add up in the order of opts, while repeating a flag has no further
  // effect.
  for (const option& o : opts) {
    if (std::holds_alternative<NoRenaming>(o)) off = true;
    if (std::holds_alternative<ExistsOverOr>(o)) distribute_exists = true;
    if (const auto* p = std::get_if<Preprocess>(&o)) pre.push_back(p->f);
    if (const auto* p = std::get_if<AfterNnf>(&o)) after_nnf.push_back(p->f);
    if (const auto* p = std::get_if<AfterSkolem>(&o)) after_skolem.push_back(p->f);
  }
  memo tbl(128);
  const std::vector<form> stage1 = simplify_and_rename(*c, tbl, off, pre, l);
  std::vector<clause> made;
  for (const form& g : stage1) {
    std::vector<clause> cl = clausify(*c, distribute_exists, after_nnf, after_skolem, g);
    for (const clause& x : cl) TAVRIN_ASSERT(is_clause(x));
    std::move(cl.begin(), cl.end(), std::back_inserter(made));
  }
  // If a definition gives d1 and the formula after it gives f1, f2, made is [d1, f1, f2] and the
  // caller receives [f2, f1, d1].
  std::reverse(made.begin(), made.end());
  return made;
}

std::vector<clause> cnf_of(form f, const std::vector<option>& opts, Skolem::ctx* c) { return cnf_of_list({f}, opts, c); }

}  // namespace tavrin::Cnf
