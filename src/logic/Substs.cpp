/*
 * Represents a substitution as a map from a variable in a scope to a term in a scope, where a
 * missing map means the empty substitution. Bindings may form chains: get_var follows them to the
 * end, and bind extends a chain there instead of overwriting its start. The other operations, such
 * as append and remove, work on single entries without following chains. Renaming is separate: it
 * keeps a mutable table that gives each variable or fresh constant one replacement until it is
 * cleared.
 */
#include "src/logic/Substs.h"

#include <set>

#include "src/terms/FOTerm.h"
#include "src/terms/HOTerm.h"
#include "src/terms/UtilPrint.h"

namespace tavrin::Substs {

using ScopedTerm::Node;

namespace detail {
// The scope is part of the hash because the same variable in two scopes is two different keys.
std::uint64_t KeyHash::operator()(const scoped& k) const {
  HashState::t h = ScopedTerm::hash_fun(k.first, HashState::init);
  return static_cast<std::uint64_t>(HashState::finish(HashState::mix_int(h, k.second)));
}
}  // namespace detail

namespace {

bool is_variable(term u) { return u.node() == Node::Var || u.node() == Node::RigidVar; }

// The inconsistent-binding error for v[sv] given the two images.
InvalidArgument inconsistent(term v, scope sv, term a, scope sa, term b, scope sb) {
  return InvalidArgument(format("Subst.bind: inconsistent binding for %a[%d]: %a[%d] and %a[%d]",
                                pp_arg(ScopedTerm::pp, v), sv, pp_arg(ScopedTerm::pp, a), sa,
                                pp_arg(ScopedTerm::pp, b), sb));
}

// Each term by the printer of its kind.
void pp_by_kind(Buffer& b, const term& u) {
  switch (u.kind().tag()) {
    case ScopedTerm::Kind::Tag::Type:
      Type::pp(b, u);
      return;
    case ScopedTerm::Kind::Tag::FOTerm:
      FOTerm::pp(b, u);
      return;
    case ScopedTerm::Kind::Tag::HOTerm:
      HOTerm::pp(b, u);
      return;
    default:
      ScopedTerm::pp(b, u);
  }
}

}  // namespace

// Both forms of emptiness count, as removing the last binding can leave a map with no entries.
bool is_empty(const t& s) { return !s.map() || s.map()->empty(); }

// Takes one step only, so the image may itself be a bound variable; get_var gives the end of the
// chain. A term that is not a variable is reported as not found.
scoped lookup(const t& s, term v, scope sc) {
  if (!s.map() || !is_variable(v)) throw NotFound();
  const scoped* img = s.map()->find({v, sc});
  if (img == nullptr) throw NotFound();
  return *img;
}

bool mem(const t& s, term v, scope sc) { return s.map() && s.map()->mem({v, sc}); }

scoped get_var(const t& s, term v, scope sc) {
  scoped cur{v, sc};
  if (!s.map()) return cur;
  while (is_variable(cur.first)) {
    const scoped* img = s.map()->find(cur);
    // A variable bound to itself ends the walk, as an unbound one does. With X[0] bound to Y[1]
    // and Y[1] to a[0], the walk from X[0] returns a[0].
    if (img == nullptr || *img == cur) break;
    cur = *img;
  }
  return cur;
}

t bind(t&& s, term v, scope sv, term u, scope su) {
  if (!(v.kind() == u.kind())) throw KindError();
  // The new binding belongs at the end of the chain: if X[0] is bound to Y[1], binding X[0] to
  // a[0] adds Y[1] to a[0] and leaves the entry of X[0] alone.
  auto [v2, s2] = get_var(s, v, sv);
  // Repeating a binding changes nothing, and binding an unbound variable to itself in its own
  // scope stores no entry.
  if (v2 == u && s2 == su) return std::move(s);
  // The chain already ends in another term. The test is for the same term and scope, so two images
  // that would agree only after substitution are rejected too.
  if (!is_variable(v2)) throw inconsistent(v, sv, u, su, v2, s2);
  return t(std::move(s).take_map().add({v2, s2}, {u, su}));
}

// Works on a copy, so the caller's substitution keeps its old bindings.
t bind(const t& s, term v, scope sv, term u, scope su) { return bind(t(s), v, sv, u, su); }

t remove(const t& s, term v, scope sc) {
  if (!s.map()) return s;
  // Drops just the entry of v: with X bound to Y and Y to a, removing X leaves Y bound to a.
  return t(s.map()->remove({v, sc}));
}

t append(const t& s1, const t& s2) {
  if (!s1.map()) return s2;
  if (!s2.map()) return s1;
  // This is a union, not a composition: no image is rewritten by the other substitution. A key
  // present in both is accepted only if its two images are identical.
  detail::Map m = *s1.map();
  s2.map()->iter([&](const scoped& k, const scoped& img) {
    if (const scoped* old = m.find(k)) {
      if (!(*old == img)) throw inconsistent(k.first, k.second, old->first, old->second, img.first, img.second);
      return;
    }
    m = std::move(m).add(k, img);
  });
  return t(std::move(m));
}

void iter(const t& s, const std::function<void(term, scope, term, scope)>& f) {
  if (!s.map()) return;
  s.map()->iter([&](const scoped& k, const scoped& img) { f(k.first, k.second, img.first, img.second); });
}

// True when each image is a plain variable and no two keys share an image in the same scope. A
// rigid variable as an image gives false, and the empty substitution gives true.
bool is_renaming(const t& s) {
  std::set<std::pair<std::int64_t, scope>> images;
  bool ok = true;
  iter(s, [&](term, scope, term u, scope su) {
    if (u.node() != Node::Var || !images.insert({u.id(), su}).second) ok = false;
  });
  return ok;
}

::tavrin::Seq<scoped> domain(const t& s) {
  // The substitution is captured by value, so the sequence stays usable after the caller's object
  // is gone.
  return [s](const std::function<void(const scoped&)>& k) {
    iter(s, [&](term v, scope sv, term, scope) { k(scoped(v, sv)); });
  };
}

::tavrin::Seq<scoped> codomain(const t& s) {
  return [s](const std::function<void(const scoped&)>& k) {
    iter(s, [&](term, scope, term u, scope su) { k(scoped(u, su)); });
  };
}

::tavrin::Seq<scoped> introduced(const t& s) {
  return [s](const std::function<void(const scoped&)>& k) {
    // Variables inside an image live in the scope of that image, not of the key. One that occurs
    // in several images is passed on each time.
    iter(s, [&](term, scope, term u, scope su) { ScopedTerm::Seq::vars(u)([&](const term& x) { k(scoped(x, su)); }); });
  };
}

::tavrin::Seq<binding> to_seq(const t& s) {
  return [s](const std::function<void(const binding&)>& k) {
    iter(s, [&](term v, scope sv, term u, scope su) { k(binding(v, sv, u, su)); });
  };
}

std::vector<binding> to_list(const t& s) {
  std::vector<binding> l;
  iter(s, [&](term v, scope sv, term u, scope su) { l.emplace_back(v, sv, u, su); });
  // The list runs opposite to iter and to_seq, and pp prints in this reversed order.
  return std::vector<binding>(l.rbegin(), l.rend());
}

t of_seq(const ::tavrin::Seq<binding>& l, const t& init) {
  t s = init;
  // Bindings go in one by one through bind, so a second one for the same variable extends its
  // chain or throws, and never replaces the first.
  l([&](const binding& x) { s = bind(std::move(s), std::get<0>(x), std::get<1>(x), std::get<2>(x), std::get<3>(x)); });
  return s;
}

t of_list(const std::vector<binding>& l, const t& init) {
  t s = init;
  for (const binding& x : l) s = bind(std::move(s), std::get<0>(x), std::get<1>(x), std::get<2>(x), std::get<3>(x));
  return s;
}

void pp(Buffer& b, const t& s) {
  std::vector<binding> l = to_list(s);
  if (l.empty()) {
    b += "{}";
    return;
  }
  auto pp_binding = [](Buffer& out, const binding& x) {
    bprintf(out, "%a[%d] → %a[%d]", pp_arg(pp_by_kind, std::get<0>(x)), std::get<1>(x),
            pp_arg(pp_by_kind, std::get<2>(x)), std::get<3>(x));
  };
  bprintf(b, "{%a}", pp_arg(Util::list_printer(pp_binding), l));
}

std::string to_string(const t& s) { return Util::on_buffer(pp, s); }

void fmt(Formatter& f, const t& s) { f.string(to_string(s)); }

namespace Renaming {

namespace detail {
std::size_t KeyHash::operator()(const Key& k) const {
  // The tag keeps variable keys, 0, apart from fresh constant keys, 1, whose two numbers could
  // otherwise coincide.
  HashState::t h = HashState::mix_int(HashState::mix_int(HashState::mix_int(HashState::init, k.tag), k.a), k.b);
  return static_cast<std::size_t>(HashState::finish(h));
}
}  // namespace detail

t create() { return t(std::make_shared<detail::Table>(5)); }

void clear(const t& r) {
  if (!r.is_none()) r.table()->clear();
}

term rename_var(const t& r, term v, scope sc) {
  if (r.is_none()) return v;
  detail::Table& tbl = *r.table();
  detail::Key key{0, v.id(), sc};
  if (auto it = tbl.find(key); it != tbl.end()) return it->second;
  // Each miss adds one entry, so the table size is a number not yet given out since the last
  // clear. Constants count as well: after two variables and one constant, the next variable gets
  // 3.
  auto n = static_cast<std::int64_t>(tbl.size());
  term w = v.node() == Node::Var ? ScopedTerm::var(v.kind(), v.type(), n) : ScopedTerm::rigid_var(v.kind(), v.type(), n);
  tbl.emplace(key, w);
  return w;
}

term rename_fresh_const(const t& r, term c) {
  // Without a table nothing is remembered, so two calls on the same constant make two variables;
  // with one, the same constant at the same type gets the same variable again.
  if (r.is_none()) return ScopedTerm::fresh_var(c.kind(), c.type());
  detail::Table& tbl = *r.table();
  detail::Key key{1, Symbol::fresh_index(c.symbol()), c.type().id()};
  if (auto it = tbl.find(key); it != tbl.end()) return it->second;
  term w = ScopedTerm::fresh_var(c.kind(), c.type());
  tbl.emplace(key, w);
  return w;
}

}  // namespace Renaming

}  // namespace tavrin::Substs
