// The enumerating family: continuation-passing workers that call their continuation
// once per solution, depth first.
#include <span>
#include <vector>

#include "src/terms/FunctionRef.h"
#include "src/logic/Unif.h"
#include "src/logic/UnifInternal.h"

namespace tavrin::Unif::Nary {

using ScopedTerm::Node;

namespace {

using detail::Mode;
using detail::Relation;
using K = FunctionRef<void(const Substs::t&)>;

// Control goes from run (dereference, then types) to terms (variables and indices) to nodes
// (structure), and each subterm pair starts again at run. A branch without solution returns
// without calling k. Bindings go into new substitutions, so sibling branches continue from the
// same s.
class Worker {
 public:
  explicit Worker(const Relation& rel) : rel_(rel) {}

  // Only the two heads are dereferenced. Subterms stay as they are until the descent reaches them,
  // and by then the bindings made on the way are in the substitution they are looked up in.
  void run(const Envs& envs, const Substs::t& s, term a0, scope i0, term b0, scope j0, K k) const {
    const Substs::scoped sa = Substs::get_var(s, a0, i0);
    const Substs::scoped sb = Substs::get_var(s, b0, j0);
    const term a = sa.first, b = sb.first;
    const scope i = sa.second, j = sb.second;
    if (a.has_type() != b.has_type()) return;
    // Untyped terms end the recursion into types; for typed ones, the bindings found for the types
    // are carried into the comparison of the terms.
    if (!a.has_type()) {
      terms(envs, s, a, i, b, j, k);
      return;
    }
    auto then = [&](const Substs::t& st) { terms(envs, st, a, i, b, j, k); };
    run(envs, s, a.type(), i, b.type(), j, then);
  }

 private:
  void terms(const Envs& envs, const Substs::t& s, term a, scope i, term b, scope j, K k) const {
    // The same term in two scopes is not enough unless it is ground: X in scope 0 and X in scope 1
    // are different variables.
    if (a == b && (i == j || ScopedTerm::ground(a))) {
      k(s);
      return;
    }
    if (ScopedTerm::ground(a) && ScopedTerm::ground(b)) return;
    bool ra = a.node() == Node::RigidVar;
    bool rb = b.node() == Node::RigidVar;
    if (ra && rb) {
      // Across scopes the left rigid variable is bound to the right one, whatever their indices.
      // Within one scope nothing is bound: index 3 meets index 3 but not index 5.
      if (i != j) {
        k(Substs::bind(s, a, i, b, j));
      } else if (a.index() == b.index()) {
        k(s);
      }
      return;
    }
    if (ra || rb) return;
    if (rel_.mode == Mode::Variant) {
      // A left variable may only be renamed to a variable of the other scope. The exception is a
      // right index with a value in the environment: it falls through, is replaced by that value
      // below, and the pair is run again.
      if (ScopedTerm::is_var(a) && !(b.node() == Node::BVar && DBEnv::mem(envs.right, b.index()))) {
        if (ScopedTerm::is_var(b) && i != j) k(Substs::bind(s, a, i, b, j));
        return;
      }
    } else {
      // The rules may choose either side as the variable to bind, hence vr.v and vr.sv rather than
      // a and i. When no rule applies, the pair goes on to the index and structure cases.
      detail::VarRule vr = detail::var_rules(rel_, envs, s, a, i, b, j);
      if (vr.what == detail::VarRule::NoSolution) return;
      if (vr.what == detail::VarRule::Bind) {
        k(Substs::bind(s, vr.v, vr.sv, vr.u, vr.su));
        return;
      }
    }
    if (a.node() == Node::BVar) {
      if (std::optional<term> u = DBEnv::find(envs.left, a.index())) {
        // Environment values are closed, so the left environment is dropped for this one; the
        // right side still needs its own.
        run({env{}, envs.right}, s, *u, i, b, j, k);
        return;
      }
    }
    if (b.node() == Node::BVar) {
      if (std::optional<term> u = DBEnv::find(envs.right, b.index())) {
        run({envs.left, env{}}, s, a, i, *u, j, k);
        return;
      }
      // Neither index has a value here. Binders push a slot on both sides together, so equal
      // indices denote corresponding binders.
      if (a.node() == Node::BVar && a.index() == b.index()) k(s);
      return;
    }
    nodes(envs, s, a, i, b, j, k);
  }

  // Two nodes of the same case.
  void nodes(const Envs& envs, const Substs::t& s, term a, scope i, term b, scope j, K k) const {
    if (a.node() != b.node()) return;
    switch (a.node()) {
      case Node::Bind: {
        if (!Symbol::eq(a.symbol(), b.symbol())) return;
        // The variable types are compared in the outer environments, the bodies in these. The
        // empty slot makes index 0 stand for the bound variable and shifts the outer values by
        // one.
        Envs inner{DBEnv::push_none(envs.left), DBEnv::push_none(envs.right)};
        auto body = [&](const Substs::t& st) { run(inner, st, a.body(), i, b.body(), j, k); };
        run(envs, s, a.varty(), i, b.varty(), j, body);
        return;
      }
      case Node::Const:
        if (Symbol::eq(a.symbol(), b.symbol())) k(s);
        return;
      case Node::Record:
        records(envs, s, a, i, b, j, k);
        return;
      case Node::RecordGet:
        if (a.name() == b.name()) run(envs, s, a.record(), i, b.record(), j, k);
        return;
      case Node::RecordSet: {
        if (a.name() != b.name()) return;
        auto value = [&](const Substs::t& st) { run(envs, st, a.value(), i, b.value(), j, k); };
        run(envs, s, a.record(), i, b.record(), j, value);
        return;
      }
      case Node::App: {
        if (a.args().size() != b.args().size()) return;
        auto args = [&](const Substs::t& st) { list(envs, st, a.args(), i, b.args(), j, k); };
        run(envs, s, a.head(), i, b.head(), j, args);
        return;
      }
      case Node::At: {
        auto arg = [&](const Substs::t& st) { run(envs, st, a.arg(), i, b.arg(), j, k); };
        run(envs, s, a.fn(), i, b.fn(), j, arg);
        return;
      }
      case Node::SimpleApp:
        if (Symbol::eq(a.symbol(), b.symbol())) list(envs, s, a.args(), i, b.args(), j, k);
        return;
      case Node::Multiset: {
        if (a.args().size() != b.args().size()) return;
        // Copied because the left elements are reordered as they are used up; the right ones are
        // only taken from the front and can stay a view.
        std::vector<term> left(a.args().begin(), a.args().end());
        multiset(envs, s, left, i, b.args(), j, k);
        return;
      }
      default:
        return;
    }
  }

  void list(const Envs& envs, const Substs::t& s, std::span<const term> l, scope i, std::span<const term> r, scope j,
            K k) const {
    if (l.empty() && r.empty()) {
      k(s);
      return;
    }
    if (l.empty() || r.empty()) return;
    auto tail = [&](const Substs::t& st) { list(envs, st, l.subspan(1), i, r.subspan(1), j, k); };
    run(envs, s, l.front(), i, r.front(), j, tail);
  }

  // The first right element paired with each left element in turn; the left list
  // that remains is the elements tried before it (most recent first), then the
  // untried ones.
  void multiset(const Envs& envs, const Substs::t& s, const std::vector<term>& l, scope i, std::span<const term> r,
                scope j, K k) const {
    // Reached for two empty multisets, which have one solution; longer ones finish in next when
    // rest is empty.
    if (r.empty()) {
      k(s);
      return;
    }
    term y = r.front();
    std::span<const term> rest = r.subspan(1);
    for (std::size_t n = 0; n < l.size(); ++n) {
      auto next = [&](const Substs::t& st) {
        if (rest.empty()) {
          k(st);
          return;
        }
        // The reverse range yields the first n elements backwards. For l = [a, b, c], n = 1 leaves
        // [a, c] and n = 2 leaves [b, a].
        std::vector<term> remaining(l.rend() - static_cast<std::ptrdiff_t>(n), l.rend());
        remaining.insert(remaining.end(), l.begin() + static_cast<std::ptrdiff_t>(n) + 1, l.end());
        multiset(envs, st, remaining, i, rest, j, k);
      };
      run(envs, s, l[n], i, y, j, next);
    }
  }

  void records(const Envs& envs, const Substs::t& s, term a, scope i, term b, scope j, K k) const {
    record_state l = of_record(a);
    record_state r = of_record(b);
    std::vector<std::pair<term, term>> pairs = detail::merge_fields(l, r);
    // This continuation can run several times, once per solution of the field values, so l and r
    // must stay unchanged after the merge; rest_step takes them as const and copies a state before
    // setting its rest.
    auto rest = [&](const Substs::t& st) { rest_step(envs, st, l, i, r, j, k); };
    values(envs, s, pairs, i, j, rest);
  }

  void values(const Envs& envs, const Substs::t& s, std::span<const std::pair<term, term>> pairs, scope i, scope j,
              K k) const {
    if (pairs.empty()) {
      k(s);
      return;
    }
    auto tail = [&](const Substs::t& st) { values(envs, st, pairs.subspan(1), i, j, k); };
    run(envs, s, pairs.front().first, i, pairs.front().second, j, tail);
  }

  void rest_step(const Envs& envs, const Substs::t& s, const record_state& l, scope i, const record_state& r, scope j,
                 K k) const {
    switch (detail::rest_step(l, r)) {
      case detail::RestStep::LeftRestAgainstRight: {
        // Only unpartnered fields are left in r. If {a: X | R} meets {a: c, b: d} this way, X has
        // already met c, and R now meets {b: d}.
        term rr = to_record(r);
        run(envs, s, *l.rest, i, rr, j, k);
        return;
      }
      case detail::RestStep::Done:
        k(s);
        return;
      case detail::RestStep::NoSolution:
        return;
      case detail::RestStep::LeftAgainstRightRest: {
        term lr = to_record(l);
        run(envs, s, lr, i, *r.rest, j, k);
        return;
      }
      case detail::RestStep::BothAgainstFresh: {
        // One fresh row serves both steps, so the two records end in the same tail. For {a: x | R}
        // against {b: y | S}, R meets {b: y | c}, then {a: x | c} meets S.
        term c = detail::fresh_row(l);
        record_state r2 = r;
        set_rest(r2, c);
        term rr = to_record(r2);
        auto second = [&](const Substs::t& st) {
          record_state l2 = l;
          set_rest(l2, c);
          term lr = to_record(l2);
          run(envs, st, lr, i, *r.rest, j, k);
        };
        run(envs, s, *l.rest, i, rr, j, second);
        return;
      }
    }
  }

  Relation rel_;
};

::tavrin::Seq<Substs::t> enumerate(Relation rel, term a, scope sa, term b, scope sb, const Substs::t& subst,
                                   const Envs& envs) {
  // Captures by value, so the sequence does not depend on the lifetime of subst and envs.
  return [=](const std::function<void(const Substs::t&)>& k) {
    Worker(rel).run(envs, subst, a, sa, b, sb, k);
  };
}

}  // namespace

::tavrin::Seq<Substs::t> unification(term a, scope sa, term b, scope sb, const Substs::t& subst, const Envs& envs) {
  return enumerate({Mode::Unify}, a, sa, b, sb, subst, envs);
}

::tavrin::Seq<Substs::t> matching(term pattern, scope sp, term u, scope su, const Substs::t& subst, const Envs& envs,
                                  bool open) {
  return enumerate({Mode::Match, open}, pattern, sp, u, su, subst, envs);
}

::tavrin::Seq<Substs::t> variant(term a, scope sa, term b, scope sb, const Substs::t& subst, const Envs& envs) {
  return enumerate({Mode::Variant}, a, sa, b, sb, subst, envs);
}

// One solution is enough, so the remaining multiset pairings are not explored.
bool are_unifiable(term a, term b) { return res_head(unification(a, 0, b, 1)).has_value(); }
bool matches(term pattern, term u) { return res_head(matching(pattern, 0, u, 1)).has_value(); }
bool are_variant(term a, term b) { return res_head(variant(a, 0, b, 1)).has_value(); }

}  // namespace tavrin::Unif::Nary
