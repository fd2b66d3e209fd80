// Substitutions over scoped terms, renamings, and applying substitutions.
//
// A variable is always taken in a scope (an integer): the same term under two scopes
// stands for two copies with disjoint variables, so a substitution binds a pair
// (variable, scope) to a pair (term, scope). Keys compare by term identity and scope.
// Substitutions are persistent values: binding returns a new substitution and every
// older one stays valid, so callers backtrack by keeping an older version.
//
// `empty` is a distinct value; a substitution whose bindings were all removed is an
// empty map, which `is_empty` reports but which is not `empty` itself.
//
// A renaming table is the mutable companion of `apply`: it gives each variable that
// the substitution leaves unbound, in a given scope, a new variable numbered 0, 1, 2
// ... in the order in which variables are first met.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/FOTerm.h"
#include "src/terms/Format.h"
#include "src/logic/Formula.h"
#include "src/terms/HOTerm.h"
#include "src/terms/PHash.h"
#include "src/terms/ScopedTerm.h"
#include "src/terms/Seq.h"
#include "src/terms/Type.h"

namespace tavrin::Substs {

using scope = std::int64_t;
using term = ScopedTerm::t;
// A term in a scope.
using scoped = std::pair<term, scope>;
// (variable, its scope, image, the image's scope).
using binding = std::tuple<term, scope, term, scope>;

// A variable and a term of different kinds were bound.
class KindError : public Exception {
 public:
  KindError() : Exception("TavrinSubsts.KindError", "", false) {}
};

namespace detail {
struct KeyHash {
  std::uint64_t operator()(const scoped& k) const;
};
struct KeyEq {
  bool operator()(const scoped& a, const scoped& b) const { return a.first == b.first && a.second == b.second; }
};
using Map = PHash<scoped, scoped, KeyHash, KeyEq>;
}  // namespace detail

class t {
 public:
  // The empty substitution.
  t() = default;
  // The same version: both the empty substitution, or the same map.
  bool same(const t& o) const {
    return map_.has_value() == o.map_.has_value() && (!map_ || map_->same(*o.map_));
  }
  // The map, absent for the empty substitution.
  const std::optional<detail::Map>& map() const { return map_; }
  explicit t(detail::Map m) : map_(std::move(m)) {}
  // The map, moved out (a new one for the empty substitution).
  detail::Map take_map() && { return map_ ? std::move(*map_) : detail::Map(); }

 private:
  std::optional<detail::Map> map_;
};

inline const t empty{};

bool is_empty(const t& s);
// The binding of (v, sc); NotFound when there is none or v is not a (rigid) variable.
scoped lookup(const t& s, term v, scope sc);
// Whether (v, sc) is bound; v's node is not inspected.
bool mem(const t& s, term v, scope sc);
// Follows variable bindings from (v, sc) to an unbound variable, a variable bound to
// itself, or a term that is not a variable.
scoped get_var(const t& s, term v, scope sc);
// s with the end of the binding chain of (v, sv) bound to (u, su). Different kinds
// raise KindError; a chain ending in a non-variable other than u raises
// InvalidArgument "Subst.bind: inconsistent binding for ...". The caller keeps
// variable cycles out. Binding into an rvalue reuses the nodes no other version shares.
t bind(const t& s, term v, scope sv, term u, scope su);
t bind(t&& s, term v, scope sv, term u, scope su);
// s without the binding of (v, sc); empty stays empty.
t remove(const t& s, term v, scope sc);
// The union; a key bound differently in both raises the inconsistent-binding error.
t append(const t& s1, const t& s2);

// The bindings in the map's iteration order (the same for every walk below).
void iter(const t& s, const std::function<void(term, scope, term, scope)>& f);
template <class Acc, class F>
Acc fold(const t& s, Acc acc, F f) {
  iter(s, [&](term v, scope sv, term u, scope su) { acc = f(std::move(acc), v, sv, u, su); });
  return acc;
}
// Every image is a Var node and no two bindings share an image.
bool is_renaming(const t& s);
::tavrin::Seq<scoped> domain(const t& s);
::tavrin::Seq<scoped> codomain(const t& s);
// (variable, scope of the image) for every variable occurrence in every image.
::tavrin::Seq<scoped> introduced(const t& s);
::tavrin::Seq<binding> to_seq(const t& s);
// The bindings in the reverse of the to_seq order.
std::vector<binding> to_list(const t& s);
// init extended by bind with each tuple in turn.
t of_seq(const ::tavrin::Seq<binding>& l, const t& init = empty);
t of_list(const std::vector<binding>& l, const t& init = empty);

// "{}" or "{X0[0] → a[0], ...}" in to_list order, each term by its kind's printer.
void pp(Buffer& b, const t& s);
std::string to_string(const t& s);
void fmt(Formatter& f, const t& s);

namespace Renaming {

namespace detail {
// A renamed variable (tag 0: term id, scope) or fresh constant (tag 1: n, type id).
struct Key {
  int tag;
  std::int64_t a;
  std::int64_t b;
  friend bool operator==(const Key&, const Key&) = default;
};
struct KeyHash {
  std::size_t operator()(const Key& k) const;
};
using Table = std::unordered_map<Key, term, KeyHash>;
}  // namespace detail

// none, or a shared handle on a table that every application using it changes.
class t {
 public:
  t() = default;
  bool is_none() const { return tbl_ == nullptr; }
  detail::Table* table() const { return tbl_.get(); }
  friend t create();

 private:
  explicit t(std::shared_ptr<detail::Table> tbl) : tbl_(std::move(tbl)) {}
  std::shared_ptr<detail::Table> tbl_;
};

// Unbound variables keep their own index.
inline t none() { return t(); }
t create();
// Numbering starts again at 0; nothing for none.
void clear(const t& r);

// What r gives the unbound (rigid) variable v in sc: v itself under none; else the
// stored variable, or a new one of v's case, kind and type whose index is the number
// of entries so far.
term rename_var(const t& r, term v, scope sc);
// A new variable for a fresh-connective constant c of type ty, from the fresh-variable
// counter shared with ScopedTerm::fresh_var; a table stores it under (n, ty).
term rename_fresh_const(const t& r, term c);

}  // namespace Renaming

// ---- Applying ----
// Bound variables are replaced by their images, substituted again in the image's
// scope; every node whose type mentions variables is re-typed; unbound variables go
// to the renaming. Ground subterms come back unchanged. New terms are made in this
// order: a node's type first; binder type then body; record rest then fields in
// order; record update value then record; application head, then arguments from the
// last to the first; multiset elements and symbol-application arguments from the
// last to the first; binary application left then right.
term apply(const t& s, const Renaming::t& renaming, term u, scope sc);
term apply_no_renaming(const t& s, term u, scope sc);

// Typed copies, one per term representation: the result of apply converted back by
// Conv (whose InvalidArgument reports a result of another kind).
namespace detail {
template <auto Conv>
struct Typed {
  static bool mem(const t& s, term v, scope sc) { return Substs::mem(s, v, sc); }
  static term apply(const t& s, const Renaming::t& renaming, term u, scope sc) {
    return Conv(Substs::apply(s, renaming, u, sc));
  }
  static term apply_no_renaming(const t& s, term u, scope sc) { return Conv(Substs::apply_no_renaming(s, u, sc)); }
  static t bind(const t& s, term v, scope sv, term u, scope su) { return Substs::bind(s, v, sv, u, su); }
};
}  // namespace detail

using Ty = detail::Typed<&Type::of_term_exn>;
using FO = detail::Typed<&FOTerm::of_term_exn>;
using HO = detail::Typed<&HOTerm::of_term_exn>;
using Form = detail::Typed<&Formula::FO::of_term_exn>;

}  // namespace tavrin::Substs
