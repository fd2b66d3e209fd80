#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "src/logic/Formula.h"
#include "src/logic/FormulaState.h"

namespace tavrin::Formula::FO {

using Base::_mk_exists;
using Base::_mk_forall;
using Base::_mk_forall_ty;
using Base::and_;
using Base::equiv;
using Base::false_;
using Base::imply;
using Base::neq;
using Base::not_;
using Base::or_;
using Base::true_;
using Base::xor_;
using detail::state;

namespace {

// Calls f(child, binder-depth step) on each child of u (a Bind's type, then its body).
template <class F>
void each_child(t u, F f) {
  for (std::uint32_t k = 0;; ++k) {
    const std::optional<std::pair<t, std::int64_t>> c = ScopedTerm::DB::replace_child(u, k);
    if (!c) return;
    f(c->first, c->second);
  }
}

template <class V>
bool is(t f) {
  return std::holds_alternative<V>(FO::view(f));
}

t s(t f);

// The rewrite of a negation f whose operand simplified to g.
t simp_not(t f, t g) {
  const view_t v = FO::view(g);
  if (std::holds_alternative<True>(v)) return false_();
  if (std::holds_alternative<False>(v)) return true_();
  if (auto* n = std::get_if<Not>(&v)) return n->f;
  if (auto* i = std::get_if<Imply>(&v)) {
    const t nb = not_(i->b);
    const t snb = s(nb);
    return and_({i->a, snb});
  }
  if (auto* e = std::get_if<Equiv>(&v)) return xor_(e->a, e->b);
  if (auto* x = std::get_if<Xor>(&v)) return equiv(x->a, x->b);
  if (auto* e = std::get_if<Eq>(&v)) return neq(e->l, e->r);
  if (auto* e = std::get_if<Neq>(&v)) return Base::eq(e->l, e->r);
  if (g == f.args()[0] && detail::is_prop_node(f)) return f;
  return not_(g);
}

std::vector<t> simp_all(std::span<const t> l) {
  std::vector<t> out;
  out.reserve(l.size());
  for (const t& x : l) out.push_back(s(x));
  return out;
}

// The loose bound-variable indices of terms, each computed once from those of its
// children, for the quantifiers of one simplification: asking at every quantifier
// of a chain whether its variable occurs would walk the chain below each one. A
// term with more than kMax loose indices is asked by a walk instead.
class Loose {
 public:
  void clear() { memo_.clear(); }

  bool contains(t u, std::int64_t n) {
    // Most bodies are small, or hold the index early: a walk that gives up after a
    // few nodes answers them without building the memo.
    if (const std::optional<bool> quick = contains_within(u, n)) return *quick;
    const Set& l = of(u);
    if (l.big) return ScopedTerm::DB::contains(u, n);
    return std::binary_search(l.indices.begin(), l.indices.end(), n);
  }

 private:
  static constexpr std::size_t kMax = 64;
  static constexpr int kQuickNodes = 64;

  // Whether u holds a loose occurrence of index n (types included), or none when
  // that takes more than kQuickNodes nodes to tell.
  std::optional<bool> contains_within(t u, std::int64_t n) {
    std::vector<std::pair<t, std::int64_t>>& stack = quick_;
    stack.assign(1, {u, 0});
    for (int budget = kQuickNodes; !stack.empty(); --budget) {
      if (budget == 0) return std::nullopt;
      const t v = stack.back().first;
      const std::int64_t d = stack.back().second;
      stack.pop_back();
      if (ScopedTerm::ground(v)) continue;
      if (v.node() == ScopedTerm::Node::BVar && v.index() - d == n) return true;
      each_child(v, [&](t c, std::int64_t step) { stack.emplace_back(c, d + step); });
      if (v.has_type()) stack.emplace_back(v.type(), d);
    }
    return false;
  }
  struct Set {
    bool big = false;
    std::vector<std::int64_t> indices;  // sorted, distinct
  };

  // Adds the indices of c less step (those that stay loose).
  static void add(Set& into, const Set& c, std::int64_t step) {
    if (c.big) into.big = true;
    if (into.big) return;
    for (std::int64_t i : c.indices)
      if (i >= step) into.indices.push_back(i - step);
  }

  const Set& of(t root) {
    std::vector<std::pair<t, bool>> stack{{root, false}};
    while (!stack.empty()) {
      const auto [u, expanded] = stack.back();
      if (memo_.count(u) != 0) {
        stack.pop_back();
        continue;
      }
      if (ScopedTerm::ground(u)) {
        memo_.emplace(u, Set{});
        stack.pop_back();
        continue;
      }
      if (!expanded) {
        stack.back().second = true;
        each_child(u, [&](t c, std::int64_t) { stack.emplace_back(c, false); });
        if (u.has_type()) stack.emplace_back(u.type(), false);
        continue;
      }
      stack.pop_back();
      Set l;
      if (u.node() == ScopedTerm::Node::BVar) l.indices.push_back(u.index());
      each_child(u, [&](t c, std::int64_t step) { add(l, memo_.at(c), step); });
      if (u.has_type()) add(l, memo_.at(u.type()), 0);
      if (!l.big) {
        std::sort(l.indices.begin(), l.indices.end());
        l.indices.erase(std::unique(l.indices.begin(), l.indices.end()), l.indices.end());
        if (l.indices.size() > kMax) l = Set{true, {}};
      }
      memo_.emplace(u, std::move(l));
    }
    return memo_.at(root);
  }

  std::unordered_map<t, Set, ScopedTerm::Hasher> memo_;
  std::vector<std::pair<t, std::int64_t>> quick_;
};

Loose& loose() {
  thread_local Loose l;
  return l;
}

// A quantifier whose variable does not occur is dropped. Simplifying commutes with
// lowering the indices of a body that does not hold index 0, so the body is
// simplified first: quantifiers dropped below are gone before this one lowers
// what remains, and a chain of n unused quantifiers costs n, not n^2.
template <class Mk>
t simp_quant(t f, Type::t ty, t body, Mk mk) {
  if (!loose().contains(body, 0)) return of_term_exn(ScopedTerm::DB::unshift(1, s(body)));
  const t b = s(body);
  if (b == body && detail::is_prop_node(f)) return f;
  return mk(ty, b);
}

// The conjunction (is_and) or disjunction of ops, flattened; f itself when ops are its
// own operands.
t join_flat(t f, std::span<const t> l, const std::vector<t>& ops, bool is_and) {
  if (detail::same_list(l, ops) && detail::is_prop_node(f)) return flatten(f);
  return flatten(is_and ? and_(ops) : or_(ops));
}

// The operands of f, a conjunction (is_and) or a disjunction, with those of the same
// connective opened in turn, left to right. Simplifying these and flattening once
// gives what simplifying each nested operand and flattening at every level gives,
// without making the partial results: a chain of n costs n, not n^2.
std::vector<t> open_nested(t f, bool is_and) {
  std::vector<t> out;
  std::vector<t> todo{f};
  while (!todo.empty()) {
    const t g = todo.back();
    todo.pop_back();
    const view_t v = FO::view(g);
    const auto* a = std::get_if<And>(&v);
    const auto* o = std::get_if<Or>(&v);
    if (g != f && (is_and ? a == nullptr : o == nullptr)) {
      out.push_back(g);
      continue;
    }
    const std::span<const t> l = is_and ? a->l : o->l;
    for (std::size_t i = l.size(); i-- > 0;) todo.push_back(l[i]);
  }
  return out;
}

t rewrite(t f) {
  const view_t v = FO::view(f);
  if (auto* a = std::get_if<And>(&v)) return join_flat(f, a->l, simp_all(open_nested(f, true)), true);
  if (auto* o = std::get_if<Or>(&v)) return join_flat(f, o->l, simp_all(open_nested(f, false)), false);
  if (auto* n = std::get_if<Not>(&v)) return simp_not(f, s(n->f));
  if (auto* i = std::get_if<Imply>(&v)) {
    const t a = s(i->a);
    const t b = s(i->b);
    if (is<True>(a)) return b;
    if (is<False>(a) || is<True>(b)) return true_();
    if (is<False>(b)) return s(not_(a));
    if (a == i->a && b == i->b && detail::is_prop_node(f)) return f;
    return imply(a, b);
  }
  if (auto* e = std::get_if<Equiv>(&v)) {
    const t a = s(e->a);
    const t b = s(e->b);
    if (a == b) return true_();
    if (is<True>(a)) return b;
    if (is<True>(b)) return a;
    if (is<False>(a)) return s(not_(b));
    if (is<False>(b)) return s(not_(a));
    if (a == e->a && b == e->b && detail::is_prop_node(f)) return f;
    return equiv(a, b);
  }
  if (auto* x = std::get_if<Xor>(&v)) {
    const t a = s(x->a);
    const t b = s(x->b);
    if (a == x->a && b == x->b && detail::is_prop_node(f)) return f;
    return xor_(a, b);
  }
  if (auto* e = std::get_if<Eq>(&v)) return e->l == e->r ? true_() : f;
  if (auto* e = std::get_if<Neq>(&v)) return e->l == e->r ? false_() : f;
  if (auto* q = std::get_if<Forall>(&v)) return simp_quant(f, q->ty, q->body, _mk_forall);
  if (auto* q = std::get_if<Exists>(&v)) return simp_quant(f, q->ty, q->body, _mk_exists);
  if (auto* q = std::get_if<ForallTy>(&v)) {
    const t b = s(q->body);
    if (b == q->body && detail::is_prop_node(f)) return f;
    return _mk_forall_ty(b);
  }
  return f;  // true, false, atoms
}

t s(t f) {
  const std::int64_t mark = state().simplified;
  if (ScopedTerm::get_flag(mark, f)) return f;
  const t r = rewrite(f);
  ScopedTerm::set_flag(mark, r);
  return r;
}

}  // namespace

t simplify(t f) {
  Util::profiler& p = *state().simplify_prof;
  Util::enter_prof(p);
  struct Forget {
    ~Forget() { loose().clear(); }
  } forget;
  const t r = s(f);
  Util::exit_prof(p);
  return r;
}

namespace {
void open_into(Symbol::t conn, t f, std::vector<t>& out) {
  const view_t v = FO::view(f);
  const bool is_and = conn == Symbol::Base::and_;
  if (is_and ? std::holds_alternative<True>(v) : std::holds_alternative<False>(v)) return;
  if (is_and) {
    if (auto* a = std::get_if<And>(&v)) {
      for (const t& x : a->l) open_into(conn, x, out);
      return;
    }
  } else if (auto* o = std::get_if<Or>(&v)) {
    for (const t& x : o->l) open_into(conn, x, out);
    return;
  }
  out.push_back(f);
}
}  // namespace

std::vector<t> open_and(t f) {
  std::vector<t> out;
  open_into(Symbol::Base::and_, f, out);
  return out;
}

std::vector<t> open_or(t f) {
  std::vector<t> out;
  open_into(Symbol::Base::or_, f, out);
  return out;
}

t flatten(t f) {
  const view_t v = FO::view(f);
  const bool is_and = std::holds_alternative<And>(v);
  if (!is_and && !std::holds_alternative<Or>(v))
    return detail::map_children(f, 0, [](std::int64_t, t g) { return flatten(g); });
  // The operands are collected in one pass before they are flattened.
  std::vector<t> ops = is_and ? open_and(f) : open_or(f);
  for (t& x : ops) x = flatten(x);
  const std::span<const t> l = is_and ? std::get<And>(v).l : std::get<Or>(v).l;
  if (detail::same_list(l, ops) && detail::is_prop_node(f)) return f;
  return is_and ? and_(ops) : or_(ops);
}

bool is_trivial(t f) {
  const view_t v = FO::view(f);
  if (std::holds_alternative<True>(v)) return true;
  if (auto* o = std::get_if<Or>(&v)) return std::any_of(o->l.begin(), o->l.end(), is_trivial);
  if (auto* i = std::get_if<Imply>(&v)) return i->a == false_();
  if (auto* e = std::get_if<Equiv>(&v)) return e->a == e->b;
  if (auto* e = std::get_if<Eq>(&v)) return e->l == e->r;
  if (auto* q = std::get_if<Forall>(&v)) return is_trivial(q->body);
  if (auto* q = std::get_if<Exists>(&v)) return is_trivial(q->body);
  if (auto* q = std::get_if<ForallTy>(&v)) return is_trivial(q->body);
  return false;
}

namespace {

int cmp_int(std::int64_t a, std::int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int kind_cmp(ScopedTerm::Kind::t a, ScopedTerm::Kind::t b) {
  using ScopedTerm::Kind::Tag;
  if (int c = cmp_int(static_cast<int>(a.tag()), static_cast<int>(b.tag()))) return c;
  return a.tag() == Tag::Formula ? kind_cmp(a.inner(), b.inner()) : 0;
}

// A total structural order: node case, kind, type (by identity), then the payload
// with children in order. Zero only for the same record.
int structural_cmp(ScopedTerm::t a, ScopedTerm::t b) {
  if (a == b) return 0;
  if (int c = cmp_int(static_cast<int>(a.node()), static_cast<int>(b.node()))) return c;
  if (int c = kind_cmp(a.kind(), b.kind())) return c;
  if (a.has_type() && b.has_type() && !(a.type() == b.type())) return ScopedTerm::cmp(a.type(), b.type());
  switch (a.node()) {
    case ScopedTerm::Node::Var:
    case ScopedTerm::Node::RigidVar:
    case ScopedTerm::Node::BVar:
      return cmp_int(a.index(), b.index());
    case ScopedTerm::Node::Const:
      return Symbol::cmp(a.symbol(), b.symbol());
    case ScopedTerm::Node::Bind:
      if (int c = Symbol::cmp(a.symbol(), b.symbol())) return c;
      if (int c = structural_cmp(a.varty(), b.varty())) return c;
      return structural_cmp(a.body(), b.body());
    case ScopedTerm::Node::SimpleApp:
    case ScopedTerm::Node::App: {
      if (a.node() == ScopedTerm::Node::SimpleApp) {
        if (int c = Symbol::cmp(a.symbol(), b.symbol())) return c;
      } else if (int c = structural_cmp(a.head(), b.head())) {
        return c;
      }
      std::span<const ScopedTerm::t> xs = a.args();
      std::span<const ScopedTerm::t> ys = b.args();
      if (int c = cmp_int(static_cast<std::int64_t>(xs.size()), static_cast<std::int64_t>(ys.size()))) return c;
      for (std::size_t i = 0; i < xs.size(); ++i)
        if (int c = structural_cmp(xs[i], ys[i])) return c;
      return 0;
    }
    case ScopedTerm::Node::At:
      if (int c = structural_cmp(a.fn(), b.fn())) return c;
      return structural_cmp(a.arg(), b.arg());
    default:
      // Records and multisets do not occur in formulas; identity keeps the order total.
      return ScopedTerm::cmp(a, b);
  }
}

t ac_nf(t f) {
  const view_t v = FO::view(f);
  if (auto* e = std::get_if<Eq>(&v)) return ScopedTerm::cmp(e->l, e->r) < 0 ? Base::eq(e->r, e->l) : f;
  if (auto* e = std::get_if<Neq>(&v)) return ScopedTerm::cmp(e->l, e->r) < 0 ? neq(e->r, e->l) : f;
  const bool is_and = std::holds_alternative<And>(v);
  if (!is_and && !std::holds_alternative<Or>(v))
    return detail::map_children(f, 0, [](std::int64_t, t g) { return ac_nf(g); });
  std::span<const t> l = is_and ? std::get<And>(v).l : std::get<Or>(v).l;
  std::vector<t> ops;
  ops.reserve(l.size());
  for (const t& x : l) ops.push_back(ac_nf(x));
  std::stable_sort(ops.begin(), ops.end(), [](t x, t y) { return structural_cmp(x, y) < 0; });
  return is_and ? and_(ops) : or_(ops);
}

}  // namespace

t ac_normal_form(t f) { return ac_nf(flatten(f)); }

bool ac_eq(t f, t g) {
  const t nf = ac_normal_form(f);
  const t ng = ac_normal_form(g);
  return nf == ng;
}

}  // namespace tavrin::Formula::FO
