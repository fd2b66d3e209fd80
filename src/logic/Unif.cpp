/*
 * Compares two terms, each read in a scope of its own, and extends a substitution with the
 * bindings that make them agree. One worker serves unification, matching and variant checks: a
 * relation selects the mode, both sides are dereferenced, the variable rules are tried, and then
 * the terms are taken apart node by node, each step passing its substitution to the next. Inside
 * the worker failure is an empty optional, which the public entry points turn into a Fail
 * exception. Function types have a shorter route that may decline instead. init() must run first,
 * because profiled entry points dereference pointers it sets.
 */
#include "src/logic/Unif.h"

#include <span>

#include "src/logic/UnifInternal.h"
#include "src/terms/UtilProfile.h"

namespace tavrin::Unif {

using ScopedTerm::Node;

namespace {

// Both pointers are null until init() runs, and Profiled dereferences its argument without a test.
Util::profiler* prof_unify = nullptr;
Util::profiler* prof_matching = nullptr;

// Enters a profiler and leaves it however the scope ends.
class Profiled {
 public:
  explicit Profiled(Util::profiler* p) : p_(p) { Util::enter_prof(*p_); }
  ~Profiled() { Util::exit_prof(*p_); }
  // A copy would leave the same profiler a second time.
  Profiled(const Profiled&) = delete;
  Profiled& operator=(const Profiled&) = delete;

 private:
  Util::profiler* p_;
};

}  // namespace

// Tells whether v in scope i occurs in u in scope j once the bindings of s are followed and bound
// indices are looked up in e. Binding v to such a u would make a cyclic term.
bool occurs_check(const env& e, const Substs::t& s, term v, scope i, term u, scope j) {
  // A ground term has no variables, so large ground subterms are not walked.
  if (ScopedTerm::ground(u)) return false;
  // A variable can also hide in the type of u, for instance a type variable when v is itself a
  // type variable.
  if (u.has_type() && occurs_check(e, s, v, i, u.type(), j)) return true;
  auto any = [&](std::span<const term> l, const env& e2) {
    for (term x : l)
      if (occurs_check(e2, s, v, i, x, j)) return true;
    return false;
  };
  switch (u.node()) {
    case Node::Var:
    case Node::RigidVar: {
      // The scope is part of a variable's identity: X in scope 0 does not occur in f(X) read in
      // scope 1.
      if (u == v && j == i) return true;
      // Another variable counts through its binding, which is searched in the scope stored with
      // it. An unbound one ends the search.
      const Substs::scoped* img = detail::binding_of(s, u, j);
      return img != nullptr && occurs_check(e, s, v, i, img->first, img->second);
    }
    case Node::BVar: {
      std::optional<term> slot = DBEnv::find(e, u.index());
      // An index without a slot belongs to a binder passed on the way down or is loose, and
      // contains no variable.
      if (!slot) return false;
      // A closed slot has no loose index, so it makes no difference that e is passed along with
      // it.
      TAVRIN_ASSERT(ScopedTerm::DB::closed(*slot));
      return occurs_check(e, s, v, i, *slot, j);
    }
    case Node::Bind:
      // The type of the bound variable lies outside the binder and keeps e. The body gets an empty
      // slot in front, so that index 0 means this binder and the outer slots move up by one.
      return occurs_check(e, s, v, i, u.varty(), j) || occurs_check(DBEnv::push_none(e), s, v, i, u.body(), j);
    case Node::Const:
      return false;
    case Node::Record:
      if (u.rest() && occurs_check(e, s, v, i, *u.rest(), j)) return true;
      for (const ScopedTerm::Field& f : u.fields())
        if (occurs_check(e, s, v, i, f.value, j)) return true;
      return false;
    case Node::RecordGet:
      return occurs_check(e, s, v, i, u.record(), j);
    case Node::RecordSet:
      return occurs_check(e, s, v, i, u.record(), j) || occurs_check(e, s, v, i, u.value(), j);
    case Node::App:
      return occurs_check(e, s, v, i, u.head(), j) || any(u.args(), e);
    case Node::At:
      return occurs_check(e, s, v, i, u.fn(), j) || occurs_check(e, s, v, i, u.arg(), j);
    case Node::Multiset:
    case Node::SimpleApp:
      return any(u.args(), e);
  }
  return false;
}

// ---- Record states ----

record_state of_record(term r) {
  // The type is copied into the state and needed again by to_record.
  TAVRIN_ASSERT(r.has_type());
  record_state st{r.kind(), r.type(), {}, {}, r.rest()};
  for (const ScopedTerm::Field& f : r.fields()) st.fields.emplace_back(f.name, f.value);
  return st;
}

// Returns what is still unmatched: pending fields first, then discarded ones. Fields removed by
// pop_field are gone from both lists.
std::vector<field> fields(const record_state& st) {
  std::vector<field> l = st.fields;
  l.insert(l.end(), st.discarded.begin(), st.discarded.end());
  return l;
}

// Rebuilds a record from the unmatched fields and the current rest, with the original kind and
// type. If all fields were matched and there is no rest, this is the empty record.
term to_record(const record_state& st) {
  std::vector<ScopedTerm::Field> fs;
  for (const auto& [name, value] : fields(st)) fs.push_back({name, value});
  return ScopedTerm::record(st.kind, st.ty, fs, st.rest);
}

void discard(record_state& st) {
  TAVRIN_ASSERT(!st.fields.empty());
  // Goes to the front, so one-by-one discards come out reversed: discarding a, then b, leaves b,
  // a.
  st.discarded.insert(st.discarded.begin(), st.fields.front());
  st.fields.erase(st.fields.begin());
}

void discard_all(record_state& st) {
  // Moves the pending fields as a block in front of the earlier ones, in their own order: pending
  // c, d and discarded b, a give c, d, b, a.
  st.discarded.insert(st.discarded.begin(), st.fields.begin(), st.fields.end());
  st.fields.clear();
}

void set_rest(record_state& st, term rest) { st.rest = rest; }

// For a field that both records have: it is dropped and not discarded, so that it does not turn up
// again when the rests are compared.
void pop_field(record_state& st) {
  TAVRIN_ASSERT(!st.fields.empty());
  st.fields.erase(st.fields.begin());
}

namespace detail {

// Decides what a variable on either side calls for, without binding anything itself. Both terms
// must already be dereferenced. NoRule means that the caller should go on to compare structure,
// and NoSolution that the whole problem fails.
VarRule var_rules(const Relation& rel, const Envs& envs, const Substs::t& s, term a, scope i, term b, scope j) {
  switch (rel.mode) {
    case Mode::Unify:
      if (ScopedTerm::is_var(a)) {
        // A term with a loose index cannot be the value of a variable, because outside its binder
        // the index would refer to something else. If both sides are variables, this branch wins
        // and a is bound to b.
        if (occurs_check(envs.right, s, a, i, b, j) || !ScopedTerm::DB::closed(b)) return {VarRule::NoSolution};
        return {VarRule::Bind, a, i, b, j};
      }
      // The mirror image: terms, scopes and the environment for the check are all swapped, so the
      // result still reads as variable first.
      if (ScopedTerm::is_var(b)) {
        if (occurs_check(envs.left, s, b, j, a, i) || !ScopedTerm::DB::closed(a)) return {VarRule::NoSolution};
        return {VarRule::Bind, b, j, a, i};
      }
      return {VarRule::NoRule};
    case Mode::Match:
      // Only the left side, the pattern, can be bound. A variable on the right is treated as
      // fixed.
      if (!ScopedTerm::is_var(a)) return {VarRule::NoRule};
      // The two sides must live in different scopes, or binding a pattern variable could also
      // change the term it is matched against.
      if (occurs_check(envs.right, s, a, i, b, j) || i == j) return {VarRule::NoSolution};
      // With open set, a pattern variable may take a term that has loose indices.
      if (!rel.open && !ScopedTerm::DB::closed(b)) return {VarRule::NoSolution};
      return {VarRule::Bind, a, i, b, j};
    case Mode::MatchSame:
      if (!ScopedTerm::is_var(a)) return {VarRule::NoRule};
      // Protected variables cannot be bound. They still match themselves, because run() accepts
      // equal terms in this mode before it asks for a rule.
      if (occurs_check(envs.right, s, a, i, b, j) || rel.protect->contains(a)) return {VarRule::NoSolution};
      return {VarRule::Bind, a, i, b, j};
    // Variables of this mode are handled in run(), so it does not come here.
    case Mode::Variant:
      break;
  }
  TAVRIN_ASSERT(false);
  return {VarRule::NoRule};
}

// A merge of two lists that relies on both being sorted by field name. For {a, c} and {b, c}, a is
// discarded on the left, b on the right, and the two values of c form the one pair. With unsorted
// fields a shared name could be missed. Afterwards neither state has pending fields.
std::vector<std::pair<term, term>> merge_fields(record_state& l, record_state& r) {
  std::vector<std::pair<term, term>> pairs;
  while (!l.fields.empty() && !r.fields.empty()) {
    std::string_view nl = l.fields.front().first;
    std::string_view nr = r.fields.front().first;
    if (nl == nr) {
      pairs.emplace_back(l.fields.front().second, r.fields.front().second);
      pop_field(l);
      pop_field(r);
    } else if (nl < nr) {
      discard(l);
    } else {
      discard(r);
    }
  }
  // At most one side still has pending fields here, and they have no partner on the other.
  discard_all(l);
  discard_all(r);
  return pairs;
}

RestStep rest_step(const record_state& l, const record_state& r) {
  // Expects the states as merge_fields leaves them, so discarded holds exactly the fields that one
  // side lacks.
  TAVRIN_ASSERT(l.fields.empty() && r.fields.empty());
  // The left row alone can stand for everything left on the right, be it fields, a row, both or
  // nothing.
  if (l.rest && l.discarded.empty()) return RestStep::LeftRestAgainstRight;
  if (!l.rest && !r.rest && l.discarded.empty() && r.discarded.empty()) return RestStep::Done;
  // The order of these tests matters. Here the right has extra fields that a closed left record
  // cannot take, and on the next line the left has extra fields and the right is closed.
  if (!l.rest && !r.discarded.empty()) return RestStep::NoSolution;
  if (!r.rest) return RestStep::NoSolution;
  if (r.discarded.empty()) return RestStep::LeftAgainstRightRest;
  // Both sides have extra fields, and the tests above have shown that both have a rest, so the
  // caller may dereference both.
  return RestStep::BothAgainstFresh;
}

// A constant with a new symbol, which stands for the fields that neither record names.
term fresh_row(const record_state& l) { return ScopedTerm::const_(l.kind, l.ty, Symbol::Base::fresh_symbol()); }

}  // namespace detail

namespace Unary {

namespace {

using detail::Mode;
using detail::Relation;
using R = std::optional<Substs::t>;

// The substitution is threaded by value and moved on, so that bindings reuse the
// nodes that only this call holds.
class Worker {
 public:
  explicit Worker(const Relation& rel) : rel_(rel) {}

  // Returns the extended substitution, or nothing on failure. The substitution passed in is
  // consumed either way, so a caller that wants to try something else needs its own copy.
  R run(const Envs& envs, Substs::t s, term a0, scope i0, term b0, scope j0) const {
    auto [a, i] = detail::deref(rel_, s, a0, i0);
    auto [b, j] = detail::deref(rel_, s, b0, j0);
    // A term with a type cannot equal one without.
    if (a.has_type() != b.has_type()) return std::nullopt;
    if (a.has_type()) {
      // Types are solved before the terms, so a variable is bound only to a term whose type has
      // been made to agree, and the bindings found for types are in place for what follows.
      R st = run(envs, std::move(s), a.type(), i, b.type(), j);
      if (!st) return st;
      s = std::move(*st);
    }
    // The same term in two scopes is only the same thing if it has no variables: X in scope 0 and
    // X in scope 1 are different variables, which still need a binding.
    if (a == b && (rel_.mode == Mode::MatchSame || ScopedTerm::ground(a) || i == j)) return s;
    if (ScopedTerm::ground(a) && ScopedTerm::ground(b)) return std::nullopt;
    if (rel_.mode == Mode::Variant) {
      // An index on the right that has a slot in its environment is left for the lookup further
      // down, since the slot may hold a variable.
      if (ScopedTerm::is_var(a) && !(b.node() == Node::BVar && DBEnv::mem(envs.right, b.index()))) {
        // A variable can only correspond to a variable, and within one scope only to the one with
        // the same index.
        if (!ScopedTerm::is_var(b) || (a.index() != b.index() && i == j)) return std::nullopt;
        return Substs::bind(std::move(s), a, i, b, j);
      }
    } else {
      detail::VarRule vr = detail::var_rules(rel_, envs, s, a, i, b, j);
      if (vr.what == detail::VarRule::NoSolution) return std::nullopt;
      // The rule says which side is the variable, so the binding may run from right to left in
      // unification.
      if (vr.what == detail::VarRule::Bind) return Substs::bind(std::move(s), vr.v, vr.sv, vr.u, vr.su);
    }
    if (a.node() == Node::BVar) {
      // The index is replaced by its slot and compared again. Slots are closed, so that side
      // continues with an empty environment while the other keeps its own.
      if (std::optional<term> u = DBEnv::find(envs.left, a.index()))
        return run({env{}, envs.right}, std::move(s), *u, i, b, j);
    }
    if (b.node() == Node::BVar) {
      if (std::optional<term> u = DBEnv::find(envs.right, b.index()))
        return run({envs.left, env{}}, std::move(s), a, i, *u, j);
      // Neither index has a slot here. Binders are entered on both sides together, so equal
      // indices mean the same binder.
      if (a.node() == Node::BVar) return a.index() == b.index() ? R(std::move(s)) : std::nullopt;
    }
    return nodes(envs, std::move(s), a, i, b, j);
  }

 private:
  // Two nodes of the same case.
  R nodes(const Envs& envs, Substs::t s, term a, scope i, term b, scope j) const {
    // Variables have been dealt with by now, so nodes of different kinds cannot be made equal.
    if (a.node() != b.node()) return std::nullopt;
    switch (a.node()) {
      case Node::Bind: {
        if (!Symbol::eq(a.symbol(), b.symbol())) return std::nullopt;
        R st = run(envs, std::move(s), a.varty(), i, b.varty(), j);
        if (!st) return st;
        // An empty slot on each side makes index 0 in both bodies stand for the two binders just
        // entered, and keeps outer slots at the right distance.
        Envs inner{DBEnv::push_none(envs.left), DBEnv::push_none(envs.right)};
        return run(inner, std::move(*st), a.body(), i, b.body(), j);
      }
      case Node::Const:
        return Symbol::eq(a.symbol(), b.symbol()) ? R(std::move(s)) : std::nullopt;
      case Node::Record:
        return records(envs, std::move(s), a, i, b, j);
      case Node::RecordGet:
        if (a.name() != b.name()) return std::nullopt;
        return run(envs, std::move(s), a.record(), i, b.record(), j);
      case Node::RecordSet:
        if (a.name() != b.name()) return std::nullopt;
        return then(envs, std::move(s), a.record(), b.record(), a.value(), b.value(), i, j);
      case Node::App: {
        // Checked before the head is compared, so a mismatch costs no work on it.
        if (a.args().size() != b.args().size()) return std::nullopt;
        R sh = run(envs, std::move(s), a.head(), i, b.head(), j);
        if (!sh) return sh;
        return list(envs, std::move(*sh), a.args(), i, b.args(), j);
      }
      case Node::At:
        return then(envs, std::move(s), a.fn(), b.fn(), a.arg(), b.arg(), i, j);
      case Node::SimpleApp:
        if (!Symbol::eq(a.symbol(), b.symbol())) return std::nullopt;
        return list(envs, std::move(s), a.args(), i, b.args(), j);
      // Kinds without a rule of their own, multisets among them, fail here unless run() has
      // already found the two terms equal.
      default:
        return std::nullopt;
    }
  }

  // x1 against x2, then y1 against y2.
  R then(const Envs& envs, Substs::t s, term x1, term x2, term y1, term y2, scope i, scope j) const {
    // The second pair is solved under the bindings of the first, so a variable shared by both gets
    // one value.
    R sx = run(envs, std::move(s), x1, i, x2, j);
    if (!sx) return sx;
    return run(envs, std::move(*sx), y1, i, y2, j);
  }

  // Pairwise, left to right; lists of different lengths fail after their common prefix.
  R list(const Envs& envs, Substs::t s, std::span<const term> l, scope i, std::span<const term> r, scope j) const {
    // In unification of f(X, X) with f(a, b), the first pair binds X to a. The second then
    // dereferences X to a, compares it with b and fails.
    for (std::size_t n = 0; n < l.size() && n < r.size(); ++n) {
      R sn = run(envs, std::move(s), l[n], i, r[n], j);
      if (!sn) return sn;
      s = std::move(*sn);
    }
    if (l.size() != r.size()) return std::nullopt;
    return s;
  }

  R records(const Envs& envs, Substs::t s, term a, scope i, term b, scope j) const {
    record_state l = of_record(a);
    record_state r = of_record(b);
    // Shared fields are solved first. What they bind is known when the rests are compared.
    for (const auto& [x, y] : detail::merge_fields(l, r)) {
      R sf = run(envs, std::move(s), x, i, y, j);
      if (!sf) return sf;
      s = std::move(*sf);
    }
    switch (detail::rest_step(l, r)) {
      // {a: 1 | R} against {a: 1, b: 2} pairs the two values of a and then solves R against {b:
      // 2}. If the right has nothing left, R is solved against the empty record.
      case detail::RestStep::LeftRestAgainstRight: {
        term rr = to_record(r);
        return run(envs, std::move(s), *l.rest, i, rr, j);
      }
      case detail::RestStep::Done:
        return s;
      case detail::RestStep::NoSolution:
        return std::nullopt;
      // The mirror case: the left record with its unmatched fields is compared with the right row.
      case detail::RestStep::LeftAgainstRightRest: {
        term lr = to_record(l);
        return run(envs, std::move(s), lr, i, *r.rest, j);
      }
      // For {a: 1 | R} and {b: 2 | S} a fresh c stands for the common remainder: R is solved
      // against {b: 2 | c}, then {a: 1 | c} against S.
      case detail::RestStep::BothAgainstFresh: {
        term c = detail::fresh_row(l);
        // Both rests are saved here, because set_rest overwrites them with c before the records
        // are rebuilt.
        term r1 = *l.rest;
        term r2 = *r.rest;
        set_rest(r, c);
        term rr = to_record(r);
        R s1 = run(envs, std::move(s), r1, i, rr, j);
        if (!s1) return s1;
        set_rest(l, c);
        term lr = to_record(l);
        // Solved under the bindings of the first half, which matters when both rows are the same
        // variable.
        return run(envs, std::move(*s1), lr, i, r2, j);
      }
    }
    return std::nullopt;
  }

  Relation rel_;
};

// The border between the two ways to fail: callers outside the worker get an exception instead of
// an empty optional.
Substs::t solved(const R& r) {
  if (!r) throw Fail();
  return *r;
}

// Equality of the two sides once the bindings are followed.
bool equal(const Envs& envs, const Substs::t& s, term a0, scope i0, term b0, scope j0) {
  // Only reads s: unlike run(), this function adds no binding, so an unbound variable equals
  // nothing but itself in the same scope.
  const Substs::scoped sa = Substs::get_var(s, a0, i0);
  const Substs::scoped sb = Substs::get_var(s, b0, j0);
  const term a = sa.first, b = sb.first;
  const scope i = sa.second, j = sb.second;
  if (a.has_type() != b.has_type()) return false;
  if (a.has_type() && !equal(envs, s, a.type(), i, b.type(), j)) return false;
  auto all = [&](const Envs& e, std::span<const term> l, std::span<const term> r) {
    if (l.size() != r.size()) return false;
    for (std::size_t n = 0; n < l.size(); ++n)
      if (!equal(e, s, l[n], i, r[n], j)) return false;
    return true;
  };
  Node na = a.node();
  if (na == b.node()) {
    switch (na) {
      case Node::Var:
      case Node::RigidVar:
        return a.index() == b.index() && i == j;
      case Node::Bind:
        return Symbol::eq(a.symbol(), b.symbol()) && equal(envs, s, a.varty(), i, b.varty(), j) &&
               equal({DBEnv::push_none(envs.left), DBEnv::push_none(envs.right)}, s, a.body(), i, b.body(), j);
      case Node::Const:
        return Symbol::eq(a.symbol(), b.symbol());
      case Node::Record: {
        std::span<const ScopedTerm::Field> fa = a.fields();
        std::span<const ScopedTerm::Field> fb = b.fields();
        if (fa.size() != fb.size()) return false;
        // Fields are compared by position, so both records need the same names in the same order.
        for (std::size_t n = 0; n < fa.size(); ++n)
          if (fa[n].name != fb[n].name || !equal(envs, s, fa[n].value, i, fb[n].value, j)) return false;
        // Two closed records are equal at this point. If only one has a rest, they differ.
        if (!a.rest() && !b.rest()) return true;
        return a.rest() && b.rest() && equal(envs, s, *a.rest(), i, *b.rest(), j);
      }
      case Node::App:
        return a.args().size() == b.args().size() && equal(envs, s, a.head(), i, b.head(), j) &&
               all(envs, a.args(), b.args());
      case Node::At:
        return equal(envs, s, a.fn(), i, b.fn(), j) && equal(envs, s, a.arg(), i, b.arg(), j);
      case Node::SimpleApp:
        return Symbol::eq(a.symbol(), b.symbol()) && all(envs, a.args(), b.args());
      default:
        break;
    }
  }
  if (na == Node::BVar) {
    // As in run(), the side whose index is looked up continues with an empty environment.
    if (std::optional<term> u = DBEnv::find(envs.left, a.index())) return equal({env{}, envs.right}, s, *u, i, b, j);
  }
  if (b.node() == Node::BVar) {
    if (std::optional<term> u = DBEnv::find(envs.right, b.index())) return equal({envs.left, env{}}, s, a, i, *u, j);
    // An index without a slot equals only the same index on the other side.
    return na == Node::BVar && a.index() == b.index();
  }
  return false;
}

}  // namespace

Substs::t unification(term a, scope sa, term b, scope sb, const Substs::t& subst, const Envs& envs) {
  Profiled p(prof_unify);
  // The worker gets a copy of subst, so the caller's substitution is unchanged even when Fail is
  // thrown.
  return solved(Worker({Mode::Unify}).run(envs, subst, a, sa, b, sb));
}

// Applies a curried function type to argument types, one arrow per argument, with all terms in
// scope 0: a -> b -> c with arguments a and b yields c. It returns nothing when a step does not
// have the plain form expected here. That includes arguments that do not unify.
std::optional<std::pair<Substs::t, term>> unification_arrow(term fun_ty, std::span<const term> args, term ret_ty,
                                                            const Substs::t& subst,
                                                            FunctionRef<term()>* fresh_result) {
  // Entered by hand and not through Profiled, because declining leaves it by yield_prof and the
  // other ways out by exit_prof. A new return or throw has to pick one of them.
  Util::enter_prof(*prof_unify);
  const Worker w({Mode::Unify});
  const term tType = ScopedTerm::tType();
  auto decline = [] {
    Util::yield_prof(*prof_unify);
    return std::nullopt;
  };
  // Works on a copy, so declining halfway leaves no bindings behind.
  Substs::t s = subst;
  term u = fun_ty;
  for (term a : args) {
    const auto [v, sv] = Substs::get_var(s, u, 0);
    const bool arrow = v.node() == Node::SimpleApp && v.symbol() == Symbol::Base::arrow && v.args().size() == 2;
    // A type variable in function position also declines, since it has no parameter to compare
    // with.
    if (sv != 0 || !arrow || !v.has_type() || !(v.type() == tType)) return decline();
    R next;
    try {
      // The parameter is on the left, so if both sides are variables the parameter is bound to the
      // argument.
      next = w.run({}, std::move(s), v.args()[0], 0, a, 0);
    } catch (...) {
      // Binding errors end the whole unification too.
      Util::exit_prof(*prof_unify);
      throw;
    }
    if (!next) return decline();
    s = std::move(*next);
    u = v.args()[1];
  }
  const auto [x, sx] = Substs::get_var(s, u, 0);
  // The result is still an open variable. The fresh term is requested only here, after every
  // argument has unified, so a mismatch creates none.
  if (fresh_result != nullptr && sx == 0 && ScopedTerm::is_var(x) && x.has_type() && x.type() == ret_ty) {
    // x against the fresh r: the variable rule binds the left side, x, to r.
    const term r = (*fresh_result)();
    try {
      s = Substs::bind(std::move(s), x, 0, r, 0);
    } catch (...) {
      Util::exit_prof(*prof_unify);
      throw;
    }
    Util::exit_prof(*prof_unify);
    return std::pair{std::move(s), r};
  }
  // Otherwise the result must be a closed non-variable term of type ret_ty in scope 0. With no
  // arguments, the dereferenced fun_ty itself is tested.
  if (sx != 0 || ScopedTerm::is_var(x) || !x.has_type() || !(x.type() == ret_ty) || !ScopedTerm::DB::closed(x))
    return decline();
  Util::exit_prof(*prof_unify);
  return std::pair{std::move(s), x};
}

// Does the same job but updates subst in place. It first tries a read-only pass, which avoids
// copying the substitution when the arguments already agree with the parameters. When it returns
// nothing, subst is as it was.
std::optional<term> unification_arrow_into(term fun_ty, std::span<const term> args, term ret_ty, Substs::t& subst,
                                           FunctionRef<term()>* fresh_result) {
  // Read only: each argument equal to its parameter under subst, as the worker finds
  // at once without binding anything.
  const term tType = ScopedTerm::tType();
  bool agree = true;
  term u = fun_ty;
  for (term a : args) {
    const auto [v, sv] = Substs::get_var(subst, u, 0);
    const bool arrow = v.node() == Node::SimpleApp && v.symbol() == Symbol::Base::arrow && v.args().size() == 2;
    if (sv != 0 || !arrow || !v.has_type() || !(v.type() == tType)) return std::nullopt;  // declines as below
    // Compares term and scope after one lookup on each side. The first difference ends this pass,
    // and the unification below starts again from fun_ty.
    if (!(Substs::get_var(subst, v.args()[0], 0) == Substs::get_var(subst, a, 0))) {
      agree = false;
      break;
    }
    u = v.args()[1];
  }
  if (agree) {
    const auto [x, sx] = Substs::get_var(subst, u, 0);
    if (sx == 0 && x.has_type() && x.type() == ret_ty) {
      if (!ScopedTerm::is_var(x) && ScopedTerm::DB::closed(x)) {
        // Entered just to count this shortcut as a unification in the profile.
        Profiled p(prof_unify);
        return x;
      }
      if (ScopedTerm::is_var(x) && fresh_result != nullptr) {
        Profiled p(prof_unify);
        const term r = (*fresh_result)();
        subst = Substs::bind(std::move(subst), x, 0, r, 0);
        return r;
      }
    }
  }
  auto done = unification_arrow(fun_ty, args, ret_ty, subst, fresh_result);
  if (!done) return std::nullopt;
  // Replaced only after success. Until then the call above has worked on its own copy.
  subst = std::move(done->first);
  return done->second;
}

Substs::t matching(term pattern, scope sp, term u, scope su, const Substs::t& subst, const Envs& envs, bool open) {
  Profiled p(prof_matching);
  return solved(Worker({Mode::Match, open}).run(envs, subst, pattern, sp, u, su));
}

Substs::t matching_same_scope(scope sc, term pattern, term u, const Substs::t& subst, const Envs& envs,
                              const ::tavrin::Seq<term>& protect) {
  // Pattern and u share a scope, so binding a variable that occurs in u would change u as well.
  // Those variables are blocked along with the ones the caller protects.
  ScopedTerm::Set blocked;
  // protect may be empty, in which case only the variables of u are blocked.
  if (protect) protect([&](const term& v) { blocked.insert(v); });
  ScopedTerm::Seq::vars(u)([&](const term& v) { blocked.insert(v); });
  // The relation keeps a pointer to blocked, which therefore has to outlive the worker. Both live
  // until this statement ends.
  return solved(Worker({Mode::MatchSame, false, sc, &blocked}).run(envs, subst, pattern, sc, u, sc));
}

Substs::t matching_adapt_scope(term pattern, scope sp, term u, scope su, const Substs::t& subst, const Envs& envs,
                               const ::tavrin::Seq<term>& protect) {
  // Matching across scopes refuses equal scopes, so that case is sent to the variant that blocks
  // variables instead.
  if (sp == su) return matching_same_scope(sp, pattern, u, subst, envs, protect);
  return matching(pattern, sp, u, su, subst, envs, false);
}

Substs::t variant(term a, scope sa, term b, scope sb, const Substs::t& subst, const Envs& envs) {
  // Within one scope no renaming is possible, so only the identical term is a variant. Neither
  // subst nor envs is consulted.
  if (sa == sb) {
    if (a == b) return subst;
    throw Fail();
  }
  return solved(Worker({Mode::Variant}).run(envs, subst, a, sa, b, sb));
}

bool eq(const Substs::t& subst, term a, scope sa, term b, scope sb, const Envs& envs) {
  return equal(envs, subst, a, sa, b, sb);
}

namespace {
template <class F>
bool succeeds(F f) {
  try {
    f();
    return true;
  } catch (const Fail&) {
    return false;
  }
}
}  // namespace

bool are_unifiable(term a, term b) {
  // Scopes 0 and 1 keep the variables of the two terms apart even if they share names, so X and
  // f(X) are unifiable here. The two tests below use the same scopes.
  return succeeds([&] { unification(a, 0, b, 1); });
}
bool matches(term pattern, term u) {
  return succeeds([&] { matching(pattern, 0, u, 1); });
}
bool are_variant(term a, term b) {
  return succeeds([&] { variant(a, 0, b, 1); });
}

}  // namespace Unary

// Has to run before the first unification or matching.
void init() {
  prof_unify = &Util::mk_profiler("unify");
  prof_matching = &Util::mk_profiler("matching");
}

}  // namespace tavrin::Unif
