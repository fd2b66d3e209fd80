// Type constraints: unification into a persistent substitution, and applying it with
// or without a renaming of the variables left unbound.
#include <string_view>

#include "src/base/TypeInference.h"

namespace tavrin::TypeInference::detail {

namespace {

using ScopedTerm::Node;
using term = ScopedTerm::t;

bool is_fresh_const(term u) {
  const Symbol::t& s = u.symbol();
  return Symbol::is_conn(s) && Symbol::connective(s) == Symbol::Connective::Fresh;
}

bool is_variable(term u) { return u.node() == Node::Var || u.node() == Node::RigidVar; }

// Follows variable bindings to an unbound variable or a term that is not a variable.
term deref(const Subst& s, term u) {
  // With X bound to Y and Y to f(Z), X gives f(Z); Z is left alone even if bound. A variable bound
  // to itself counts as unbound, which ends the loop.
  while (is_variable(u)) {
    const term* img = s.find(u);
    if (img == nullptr || *img == u) break;
    u = *img;
  }
  return u;
}

// v occurs in u, bindings followed.
bool occurs(const Subst& s, term v, term u) {
  // A ground term holds no variable, so whole subterms are skipped here.
  if (ScopedTerm::ground(u)) return false;
  // Types may hold variables too, and binding v to a term whose type mentions v would be just as
  // cyclic.
  if (u.has_type() && occurs(s, v, u.type())) return true;
  switch (u.node()) {
    case Node::Var:
    case Node::RigidVar: {
      if (u == v) return true;
      const term* img = s.find(u);
      return img != nullptr && *img != u && occurs(s, v, *img);
    }
    case Node::BVar:
    case Node::Const:
      return false;
    case Node::Bind:
      return occurs(s, v, u.varty()) || occurs(s, v, u.body());
    case Node::Record: {
      if (u.rest() && occurs(s, v, *u.rest())) return true;
      for (const ScopedTerm::Field& f : u.fields())
        if (occurs(s, v, f.value)) return true;
      return false;
    }
    case Node::RecordGet:
      return occurs(s, v, u.record());
    case Node::RecordSet:
      return occurs(s, v, u.record()) || occurs(s, v, u.value());
    case Node::App:
      if (occurs(s, v, u.head())) return true;
      [[fallthrough]];
    case Node::Multiset:
    case Node::SimpleApp:
      for (term a : u.args())
        if (occurs(s, v, a)) return true;
      return false;
    case Node::At:
      return occurs(s, v, u.fn()) || occurs(s, v, u.arg());
  }
  return false;
}

Subst unif(Subst s, term a, term b);

// Pairwise from the left; a longer list fails after the common prefix.
Subst unif_list(Subst s, std::span<const term> l1, std::span<const term> l2) {
  std::size_t n = std::min(l1.size(), l2.size());
  for (std::size_t k = 0; k < n; ++k) s = unif(std::move(s), l1[k], l2[k]);
  if (l1.size() != l2.size()) throw UnifFail{};
  return s;
}

// One side of a record unification: its remaining fields, the fields set aside
// (newest first) and its rest.
struct RecordState {
  ScopedTerm::Kind::t kind;
  term ty;
  std::vector<ScopedTerm::Field> fields;
  std::vector<ScopedTerm::Field> discarded;
  std::optional<term> rest;

  explicit RecordState(term r)
      : kind(r.kind()), ty(r.type()), fields(r.fields().begin(), r.fields().end()), rest(r.rest()) {}

  term to_record(const std::optional<term>& new_rest) const {
    std::vector<ScopedTerm::Field> all = fields;
    all.insert(all.end(), discarded.begin(), discarded.end());
    return ScopedTerm::record(kind, ty, all, new_rest);
  }
  term to_record() const { return to_record(rest); }
  // Moves all remaining fields into discarded, so that afterwards discarded is empty exactly when
  // the other side has every field of this one. The clear() gives the moved-from vector a definite
  // empty state.
  void discard_all() {
    fields.insert(fields.end(), discarded.begin(), discarded.end());
    discarded = std::move(fields);
    fields.clear();
  }
};

// Fields with equal names unify; the others must be absorbed by the other side's
// rest. Two open records with fields of their own each get the other's fields over
// one new common rest.
Subst unif_records(Subst s, term r1, term r2) {
  RecordState left(r1);
  RecordState right(r2);
  std::size_t i = 0;
  std::size_t j = 0;
  // A merge that relies on both field lists being sorted by name. For {a, b} against {b, c}: a is
  // set aside on the left, the two b values unify, and the loop ends with c still unread on the
  // right.
  while (i < left.fields.size() && j < right.fields.size()) {
    std::string_view n1 = left.fields[i].name;
    std::string_view n2 = right.fields[j].name;
    if (n1 == n2) {
      s = unif(std::move(s), left.fields[i].value, right.fields[j].value);
      ++i;
      ++j;
    } else if (n1 < n2) {
      left.discarded.insert(left.discarded.begin(), left.fields[i++]);
    } else {
      right.discarded.insert(right.discarded.begin(), right.fields[j++]);
    }
  }
  // Drops the fields already consumed, which were either unified or copied to discarded; what
  // stays are names past the end of the other list.
  left.fields.erase(left.fields.begin(), left.fields.begin() + static_cast<std::ptrdiff_t>(i));
  right.fields.erase(right.fields.begin(), right.fields.begin() + static_cast<std::ptrdiff_t>(j));
  left.discard_all();
  right.discard_all();

  const bool d1 = left.discarded.empty();
  const bool d2 = right.discarded.empty();
  // The left has nothing of its own, so its rest takes whatever the right still has: {a | r}
  // against {a, b} unifies r with {b}.
  if (left.rest && d1) return unif(std::move(s), *left.rest, right.to_record());
  if (!left.rest && !right.rest && d1 && d2) return s;
  // A closed left record cannot absorb fields that only the right has. The next test is the mirror
  // case, with fields only on the left and a closed right.
  if (!left.rest && !d2) throw UnifFail{};
  if (!right.rest) throw UnifFail{};
  if (d2) return unif(std::move(s), left.to_record(), *right.rest);
  // Both sides are open with fields of their own: {a | r1} against {b | r2} gives r1 = {b | c} and
  // r2 = {a | c}. The shared tail c is a fresh constant here, and apply() later turns such
  // constants into variables.
  term c = ScopedTerm::const_(left.kind, left.ty, Symbol::Base::fresh_symbol());
  term right_c = right.to_record(c);
  s = unif(std::move(s), *left.rest, right_c);
  term left_c = left.to_record(c);
  return unif(std::move(s), left_c, *right.rest);
}

Subst unif(Subst s, term a, term b) {
  a = deref(s, a);
  b = deref(s, b);
  // Only one of the two lacks a type. Past this test either both types are unified first, so a
  // variable is bound only to a term of a matching type, or neither term has one.
  if (a.has_type() != b.has_type()) throw UnifFail{};
  if (a.has_type()) s = unif(std::move(s), a.type(), b.type());
  if (a == b) return s;
  // Two different ground terms have nothing left to bind, so they fail without being walked.
  if (ScopedTerm::ground(a) && ScopedTerm::ground(b)) throw UnifFail{};
  if (a.node() == Node::Var) {
    // The occurs check keeps bindings acyclic, without which following them in occurs() or apply()
    // would not end. A term with loose bound variables is refused because it would lose its binder
    // when substituted elsewhere. If both sides are variables, the left one is bound to the right.
    if (occurs(s, a, b) || !ScopedTerm::DB::closed(b)) throw UnifFail{};
    return s.add(a, b);
  }
  if (b.node() == Node::Var) {
    if (occurs(s, b, a) || !ScopedTerm::DB::closed(a)) throw UnifFail{};
    return s.add(b, a);
  }
  if (a.node() != b.node()) throw UnifFail{};
  switch (a.node()) {
    case Node::BVar:
      if (a.index() != b.index()) throw UnifFail{};
      return s;
    // Bodies are in de Bruijn form, so they are compared directly, without renaming: matching
    // bound variables have equal indices.
    case Node::Bind:
      if (!Symbol::eq(a.symbol(), b.symbol())) throw UnifFail{};
      s = unif(std::move(s), a.varty(), b.varty());
      return unif(std::move(s), a.body(), b.body());
    case Node::Const:
      if (!Symbol::eq(a.symbol(), b.symbol())) throw UnifFail{};
      return s;
    case Node::Record:
      return unif_records(std::move(s), a, b);
    case Node::RecordGet:
      if (a.name() != b.name()) throw UnifFail{};
      return unif(std::move(s), a.record(), b.record());
    case Node::RecordSet:
      if (a.name() != b.name()) throw UnifFail{};
      s = unif(std::move(s), a.record(), b.record());
      return unif(std::move(s), a.value(), b.value());
    case Node::App:
      if (a.args().size() != b.args().size()) throw UnifFail{};
      s = unif(std::move(s), a.head(), b.head());
      return unif_list(std::move(s), a.args(), b.args());
    case Node::At:
      s = unif(std::move(s), a.fn(), b.fn());
      return unif(std::move(s), a.arg(), b.arg());
    case Node::SimpleApp:
      if (!Symbol::eq(a.symbol(), b.symbol())) throw UnifFail{};
      return unif_list(std::move(s), a.args(), b.args());
    // Rigid variables and multisets end up here: two of them unify only when identical, which was
    // settled above. A rigid variable is never bound, though a plain variable may be bound to it.
    default:
      break;
  }
  throw UnifFail{};
}

// Variables for fresh constants met without a renaming table: -1, -2, ...
std::int64_t unrenamed_fresh = -1;

// Works from the last element to the first but keeps the list order in the result. The direction
// decides the numbers a renaming hands out: for f(X, Y) with ground types and an empty table, Y
// becomes 0 and X becomes 1.
std::vector<term> apply_rev(const Subst& s, Renaming* r, std::span<const term> l) {
  std::vector<term> out(l.size());
  for (std::size_t k = l.size(); k-- > 0;) out[k] = apply(s, r, l[k]);
  return out;
}

}  // namespace

// The table is keyed by the variable with its type already substituted, so later occurrences get
// the same replacement. Rigid variables stay rigid.
ScopedTerm::t Renaming::rename_var(ScopedTerm::t v) {
  auto it = vars_.find(v);
  if (it != vars_.end()) return it->second;
  auto n = static_cast<std::int64_t>(count_++);
  term fresh = v.node() == Node::RigidVar ? ScopedTerm::rigid_var(v.kind(), v.type(), n)
                                          : ScopedTerm::_var(v.kind(), v.type(), n);
  vars_.emplace(v, fresh);
  return fresh;
}

ScopedTerm::t Renaming::rename_fresh(ScopedTerm::t c) {
  // The type is part of the key, so one fresh constant met at two types becomes two variables.
  // Numbers come from the counter rename_var uses, so the two never hand out the same one.
  std::pair<std::int64_t, std::int64_t> key{Symbol::fresh_index(c.symbol()), c.type().id()};
  auto it = fresh_.find(key);
  if (it != fresh_.end()) return it->second;
  term v = ScopedTerm::_var(c.kind(), c.type(), static_cast<std::int64_t>(count_++));
  fresh_.emplace(key, v);
  return v;
}

// Numbering restarts at 0, so variables renamed before and after a clear can coincide.
void Renaming::clear() {
  vars_.clear();
  fresh_.clear();
  count_ = 0;
}

// The caller's substitution is left as it was, even when UnifFail is thrown halfway.
Subst unify(const Subst& s, ScopedTerm::t a, ScopedTerm::t b) { return unif(s, a, b); }

ScopedTerm::t apply(const Subst& s, Renaming* r, ScopedTerm::t u) {
  if (!u.has_type()) {
    // The term without a type ends the recursion through types below.
    TAVRIN_ASSERT(ScopedTerm::ground(u));
    return u;
  }
  if (ScopedTerm::ground(u)) return u;
  // The type goes first, so its variables are numbered before those of the term itself.
  const term tau = apply(s, r, u.type());
  const ScopedTerm::Kind::t kind = u.kind();
  switch (u.node()) {
    case Node::Var:
    case Node::RigidVar: {
      if (const term* img = s.find(u)) {
        // A closed image can be put under any number of binders without shifting its indices. It
        // is applied again because bindings are stored unresolved and may mention other bound
        // variables.
        TAVRIN_ASSERT(ScopedTerm::DB::closed(*img));
        return apply(s, r, *img);
      }
      term v = u.node() == Node::Var ? ScopedTerm::_var(kind, tau, u.index()) : ScopedTerm::rigid_var(kind, tau, u.index());
      return r != nullptr ? r->rename_var(v) : v;
    }
    case Node::BVar:
      return ScopedTerm::bvar(kind, tau, u.index());
    case Node::Bind: {
      term varty = apply(s, r, u.varty());
      term body = apply(s, r, u.body());
      return ScopedTerm::bind(kind, tau, varty, u.symbol(), body);
    }
    case Node::Const:
      if (is_fresh_const(u)) {
        if (r != nullptr) return r->rename_fresh(u);
        // Without a table nothing is remembered: each meeting takes the next negative number, even
        // for the same constant.
        return ScopedTerm::_var(kind, u.type(), unrenamed_fresh--);
      }
      return ScopedTerm::const_(kind, tau, u.symbol());
    case Node::Record: {
      std::optional<term> rest;
      if (u.rest()) rest = apply(s, r, *u.rest());
      std::vector<ScopedTerm::Field> fields;
      for (const ScopedTerm::Field& f : u.fields()) fields.push_back({f.name, apply(s, r, f.value)});
      return ScopedTerm::record(kind, tau, fields, rest);
    }
    case Node::RecordGet: {
      term rec = apply(s, r, u.record());
      return ScopedTerm::record_get(kind, tau, rec, u.name());
    }
    case Node::RecordSet: {
      // The value is visited before the record, which again fixes the order in which variables are
      // numbered.
      term value = apply(s, r, u.value());
      term rec = apply(s, r, u.record());
      return ScopedTerm::record_set(kind, tau, rec, u.name(), value);
    }
    case Node::Multiset: {
      std::vector<term> elems = apply_rev(s, r, u.args());
      return ScopedTerm::multiset(kind, tau, elems);
    }
    case Node::App: {
      term head = apply(s, r, u.head());
      std::vector<term> args = apply_rev(s, r, u.args());
      return ScopedTerm::app(kind, tau, head, args);
    }
    case Node::At: {
      term fn = apply(s, r, u.fn());
      term arg = apply(s, r, u.arg());
      return ScopedTerm::at(kind, tau, fn, arg);
    }
    case Node::SimpleApp: {
      std::vector<term> args = apply_rev(s, r, u.args());
      return ScopedTerm::simple_app(kind, tau, u.symbol(), args);
    }
  }
  TAVRIN_ASSERT(false);
  return u;
}

}  // namespace tavrin::TypeInference::detail
