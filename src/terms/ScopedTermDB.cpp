// De Bruijn operations on scoped terms, and binding free variables.
#include <limits>

#include "src/terms/ScopedTerm.h"
#include "src/terms/ScopedTermRebuild.h"

namespace tavrin::ScopedTerm {

namespace detail {

namespace {

// u's type is ty and its children, in the walk's order, are r: rebuilding would intern
// a record equal to u.
bool unchanged(t u, t ty, const RebuildOrder& o, std::span<const t> r) {
  if (u.has_type() ? ty != u.type() : !ty.empty()) return false;
  for (std::uint32_t k = 0; k < r.size(); ++k)
    if (rebuild_child(u, o, k)->term != r[k]) return false;
  return true;
}

}  // namespace

t rebuild_node(t u, t ty, const RebuildOrder& o, std::span<const t> r) {
  if (unchanged(u, ty, o, r)) return u;
  Kind::t k = u.kind();
  switch (u.node()) {
    case Node::Var:
      return _var(k, ty, u.index());
    case Node::RigidVar:
      return rigid_var(k, ty, u.index());
    case Node::BVar:
      return bvar(k, ty, u.index());
    case Node::Const:
      return const_(k, ty, u.symbol());
    case Node::Bind:
      if (o.bind_body_only) return bind(k, ty, u.varty(), u.symbol(), r[0]);
      return bind(k, ty, r[0], u.symbol(), r[1]);
    case Node::Record: {
      std::optional<t> rest = u.rest();
      std::size_t off = 0;
      if (rest) rest = r[off++];
      std::vector<Field> fs(u.fields().begin(), u.fields().end());
      for (std::size_t i = 0; i < fs.size(); ++i) fs[i].value = r[off + i];
      return record(k, ty, fs, rest);
    }
    case Node::RecordGet:
      return record_get(k, ty, r[0], u.name());
    case Node::RecordSet:
      if (o.set_value_first) return record_set(k, ty, r[1], u.name(), r[0]);
      return record_set(k, ty, r[0], u.name(), r[1]);
    case Node::Multiset:
      return multiset(k, ty, r);
    case Node::App:
      if (o.app_head_first) return app(k, ty, r[0], r.subspan(1));
      return app(k, ty, r.back(), r.first(r.size() - 1));
    case Node::At:
      if (o.at_fn_first) return at(k, ty, r[0], r[1]);
      return at(k, ty, r[1], r[0]);
    case Node::SimpleApp:
      return simple_app(k, ty, u.symbol(), r);
  }
  TAVRIN_ASSERT(false);
  return u;
}

}  // namespace detail

namespace {

using detail::RebuildOrder;

// Type first; Bind varty then body; Record rest then fields; RecordSet record then
// value; App args then head; At argument then function.
constexpr RebuildOrder kShiftOrder{true, false, false, false, false};
// As above, but RecordSet value then record.
constexpr RebuildOrder kEvalOrder{true, false, true, false, false};

// Visits the bound-variable walk of u: the type first, then the node's children;
// calls f(bvar, depth) for each BVar occurrence until f returns false. Ground
// subterms hold no bound variable and are skipped.
template <class F>
bool walk_bvars(t root, F f) {
  struct Item {
    t u;
    std::int64_t d;
    bool report;
  };
  std::vector<Item> stack{{root, 0, false}};
  while (!stack.empty()) {
    Item it = stack.back();
    stack.pop_back();
    if (it.report) {
      if (!f(it.u, it.d)) return false;
      continue;
    }
    t u = it.u;
    std::int64_t d = it.d;
    if (ground(u)) continue;
    if (u.node() == Node::BVar) {
      stack.push_back({u, d, true});
    } else {
      detail::push_children(u, false, [&](t c, std::int64_t step) { stack.push_back({c, d + step, false}); });
    }
    if (u.has_type()) stack.push_back({u.type(), d, false});
  }
  return true;
}

// The bound variable i of u's kind and type ty: u itself when that is what it is.
t same_bvar(t u, t ty, std::int64_t i) { return i == u.index() && ty == u.type() ? u : bvar(u.kind(), ty, i); }

// Shift (sign +1) or unshift (sign -1) of loose indices by n.
struct ShiftPolicy {
  static constexpr RebuildOrder order = kShiftOrder;
  std::int64_t n;
  bool up;

  std::optional<t> before(t u, std::int64_t) const {
    if (!u.has_type() || ground(u)) return u;
    return std::nullopt;
  }
  std::optional<t> after_type(t u, std::int64_t d, t ty) const {
    if (u.node() != Node::BVar) return std::nullopt;
    std::int64_t i = u.index();
    if (i < d) return same_bvar(u, ty, i);
    std::int64_t j;
    bool overflow = up ? __builtin_add_overflow(i, n, &j) : __builtin_sub_overflow(i, n, &j);
    TAVRIN_ASSERT(!overflow);
    return same_bvar(u, ty, j);
  }
};

struct ReplacePolicy {
  static constexpr RebuildOrder order = kShiftOrder;
  t sub;

  // A ground subterm holds no variable.
  std::optional<t> before(t u, std::int64_t) const {
    if (!u.has_type() || ground(u)) return u;
    return std::nullopt;
  }
  std::optional<t> after_type(t u, std::int64_t d, t ty) const {
    if (u == sub) return bvar(u.kind(), ty, d);
    return std::nullopt;
  }
};

struct EvalPolicy {
  static constexpr RebuildOrder order = kEvalOrder;
  const DBEnv::t<t>& env;

  // A ground term's type is ground too, so it would come back unchanged.
  std::optional<t> before(t u, std::int64_t) const {
    if (!u.has_type() || ground(u)) return u;
    return std::nullopt;
  }
  std::optional<t> after_type(t u, std::int64_t d, t ty) const {
    if (u.node() != Node::BVar) return std::nullopt;
    std::int64_t i = u.index();
    if (i >= d) {
      if (std::optional<t> v = DBEnv::find(env, i - d)) {
        TAVRIN_ASSERT(DB::closed(*v));
        return *v;
      }
    }
    return same_bvar(u, ty, i);
  }
};

}  // namespace

namespace DB {

bool closed(t u) {
  if (get_flag(flag_db_closed_computed, u)) return get_flag(flag_db_closed, u);
  bool c = walk_bvars(u, [](t b, std::int64_t d) { return b.index() < d; });
  set_flag(c ? flag_db_closed_computed | flag_db_closed : flag_db_closed_computed, u);
  return c;
}

bool contains(t u, std::int64_t n) {
  return !walk_bvars(u, [n](t b, std::int64_t d) { return b.index() - d != n; });
}

t shift(std::int64_t n, t u) {
  TAVRIN_ASSERT(n >= 0);
  ShiftPolicy p{n, true};
  return detail::rebuild(u, p);
}

t unshift(std::int64_t n, t u) {
  ShiftPolicy p{n, false};
  return detail::rebuild(u, p);
}

::tavrin::Seq<t> open_vars(t u) {
  return [u](const std::function<void(const t&)>& k) {
    walk_bvars(u, [&](t b, std::int64_t d) {
      if (b.index() >= d) {
        t ty = unshift(d, ty_exn(b));
        k(bvar(b.kind(), ty, b.index() - d));
      }
      return true;
    });
  };
}

t replace(t u, t sub) {
  ReplacePolicy p{sub};
  return detail::rebuild(u, p);
}

t from_var(t u, t var) {
  TAVRIN_ASSERT(var.node() == Node::Var);
  return replace(u, var);
}

t _eval(const DBEnv::t<t>& env, t u) {
  EvalPolicy p{env};
  return detail::rebuild(u, p);
}

t eval(const DBEnv::t<t>& env, t u) { return _eval(env, u); }

std::optional<std::pair<t, std::int64_t>> replace_child(t u, std::uint32_t k) {
  std::optional<detail::Child> c = detail::rebuild_child(u, ReplacePolicy::order, k);
  if (!c) return std::nullopt;
  return std::pair<t, std::int64_t>{c->term, c->depth_step};
}

t replace_node(t u, t ty, std::span<const t> kids) { return detail::rebuild_node(u, ty, ReplacePolicy::order, kids); }

}  // namespace DB

t bind_vars(Kind::t kind, t ty, Symbol::t s, const std::vector<t>& vars, t u) {
  t body = u;
  for (std::size_t i = vars.size(); i-- > 0;) {
    t v = vars[i];
    TAVRIN_ASSERT(v.node() == Node::Var);
    t b1 = DB::shift(1, body);
    t b2 = DB::replace(b1, v);
    if (!v.has_type()) throw Failure("TavrinScopedTerm.bind_vars: variable has no type");
    body = bind(kind, ty, v.type(), s, b2);
  }
  return body;
}

}  // namespace tavrin::ScopedTerm
