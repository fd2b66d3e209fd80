/*
 * Walks formulas down to their leaves (true, false, atoms, equations, disequations) and builds on
 * that the mapping, iteration, collection, weighing and quantifier closing of the module.
 * Rewriting recurses through leaf_map and map_children, which can hand back a node whose operands
 * did not change; reading recurses through iter_leaves and for_children. Both carry a binder depth
 * that grows by one under a quantifier, and the public functions pass it to the callback or drop
 * it.
 */
#include <algorithm>
#include <vector>

#include "src/terms/DBEnv.h"
#include "src/logic/Formula.h"
#include "src/logic/FormulaState.h"

namespace tavrin::Formula::FO {

using detail::map_children;

namespace {

bool is_leaf(const view_t& v) {
  return std::holds_alternative<True>(v) || std::holds_alternative<False>(v) || std::holds_alternative<Atom>(v) ||
         std::holds_alternative<Eq>(v) || std::holds_alternative<Neq>(v);
}

// The result of fn is not walked again, so it may be a larger formula that holds the old leaf.
// Parents are rebuilt through Base, where a negation whose leaf became true can fold.
t leaf_map(const std::function<t(std::int64_t, t)>& fn, std::int64_t d, t f) {
  if (is_leaf(FO::view(f))) return fn(d, f);
  return map_children(f, d, [&](std::int64_t d2, t g) { return leaf_map(fn, d2, g); });
}

// A leaf with its terms mapped, the left side of an equation first.
t map_terms_of_leaf(const std::function<term(std::int64_t, term)>& fn, std::int64_t d, t f) {
  const view_t v = FO::view(f);
  if (auto* a = std::get_if<Atom>(&v)) return Base::atom(fn(d, a->t));
  if (auto* e = std::get_if<Eq>(&v)) {
    // Two statements fix the order of the calls; as arguments of Base::eq their order would be
    // unspecified, which matters when fn has side effects.
    const term l = fn(d, e->l);
    const term r = fn(d, e->r);
    return Base::eq(l, r);
  }
  if (auto* e = std::get_if<Neq>(&v)) {
    const term l = fn(d, e->l);
    const term r = fn(d, e->r);
    return Base::neq(l, r);
  }
  return f;
}

// fn(depth increment, subformula) on each immediate subformula, left to right.
template <class Fn>
void for_children(const view_t& v, Fn fn) {
  if (auto* a = std::get_if<And>(&v)) {
    for (const t& x : a->l) fn(0, x);
  } else if (auto* o = std::get_if<Or>(&v)) {
    for (const t& x : o->l) fn(0, x);
  } else if (auto* n = std::get_if<Not>(&v)) {
    fn(0, n->f);
  } else if (auto* i = std::get_if<Imply>(&v)) {
    fn(0, i->a);
    fn(0, i->b);
  } else if (auto* e = std::get_if<Equiv>(&v)) {
    fn(0, e->a);
    fn(0, e->b);
  } else if (auto* x = std::get_if<Xor>(&v)) {
    fn(0, x->a);
    fn(0, x->b);
  } else if (auto* all = std::get_if<Forall>(&v)) {
    fn(1, all->body);
  } else if (auto* ex = std::get_if<Exists>(&v)) {
    fn(1, ex->body);
  } else if (auto* all_ty = std::get_if<ForallTy>(&v)) {
    // A type quantifier deepens the count too, as in map_children, so reading and rewriting report
    // the same depth for a leaf.
    fn(1, all_ty->body);
  }
}

// fn(depth, leaf) on each leaf, depth-first, left to right.
void iter_leaves(const std::function<void(std::int64_t, t)>& fn, std::int64_t d, t f) {
  const view_t v = FO::view(f);
  if (is_leaf(v)) return fn(d, f);
  for_children(v, [&](std::int64_t inc, t g) { iter_leaves(fn, d + inc, g); });
}

void terms_of_leaf(const std::function<void(std::int64_t, term)>& fn, std::int64_t d, t leaf) {
  const view_t v = FO::view(leaf);
  if (auto* a = std::get_if<Atom>(&v)) {
    fn(d, a->t);
  } else if (auto* eq = std::get_if<Eq>(&v)) {
    fn(d, eq->l);
    fn(d, eq->r);
  } else if (auto* neq = std::get_if<Neq>(&v)) {
    fn(d, neq->l);
    fn(d, neq->r);
  }
}

}  // namespace

t map_leaf(const std::function<t(t)>& fn, t f) {
  return leaf_map([&](std::int64_t, t g) { return fn(g); }, 0, f);
}

// fn gets start plus the number of quantifiers above the leaf: with start 0, an atom under a
// forall and an exists gets 2, so indices 0 and 1 in it are bound by those two.
t map_leaf_depth(const std::function<t(std::int64_t, t)>& fn, t f, std::int64_t start) {
  return leaf_map(fn, start, f);
}

t map(const std::function<term(term)>& fn, t f) {
  // Built once here: map_terms_of_leaf takes a std::function, and a bare lambda would be converted
  // again at each leaf.
  const std::function<term(std::int64_t, term)> g = [&](std::int64_t, term u) { return fn(u); };
  return leaf_map([&](std::int64_t d, t leaf) { return map_terms_of_leaf(g, d, leaf); }, 0, f);
}

t map_depth(const std::function<term(std::int64_t, term)>& fn, t f, std::int64_t start) {
  return leaf_map([&](std::int64_t d, t leaf) { return map_terms_of_leaf(fn, d, leaf); }, start, f);
}

// On a leaf fn is not called and f comes back. The depth is dropped, so fn cannot tell that it was
// given the body of a quantifier.
t map_shallow(const std::function<t(t)>& fn, t f) {
  return map_children(f, 0, [&](std::int64_t, t g) { return fn(g); });
}

void iter_depth(const std::function<void(std::int64_t, term)>& fn, t f, std::int64_t start) {
  iter_leaves([&](std::int64_t d, t leaf) { terms_of_leaf(fn, d, leaf); }, start, f);
}

void iter(const std::function<void(term)>& fn, t f) {
  iter_depth([&](std::int64_t, term u) { fn(u); }, f);
}

namespace Seq {

::tavrin::Seq<term> terms(t f) {
  // Captures f by value and walks it afresh on each run. Repeated terms are repeated, and p(a) is
  // given whole, without a.
  return [f](const std::function<void(const term&)>& k) { iter([&](term u) { k(u); }, f); };
}

::tavrin::Seq<term> vars(t f) {
  return [f](const std::function<void(const term&)>& k) { iter([&](term u) { FOTerm::Seq::vars(u)(k); }, f); };
}

::tavrin::Seq<t> atoms(t f) {
  // Gives true, false and equations as well, not just Atom nodes.
  return [f](const std::function<void(const t&)>& k) { iter_leaves([&](std::int64_t, t leaf) { k(leaf); }, 0, f); };
}

::tavrin::Seq<Symbol::t> symbols(t f) { return ScopedTerm::Seq::symbols(f); }

}  // namespace Seq

FOTerm::Set free_vars_set(t f) { return FOTerm::Seq::add_set({}, Seq::vars(f)); }

std::vector<term> free_vars(t f) {
  const FOTerm::Set s = free_vars_set(f);
  // The order is that of the set, not of first occurrence; close_forall and close_exists pass it
  // on to Base.
  return {s.begin(), s.end()};
}

std::pair<Type::Set, FOTerm::Set> de_bruijn_set(t f) {
  std::pair<Type::Set, FOTerm::Set> out;
  ScopedTerm::DB::open_vars(f)([&](const ScopedTerm::t& v) {
    if (Type::is_type(v)) {
      out.first.insert(v);
    } else if (FOTerm::is_term(v)) {
      out.second.insert(v);
    }
  });
  return out;
}

Symbol::Set symbols(t f, Symbol::Set init) {
  Seq::symbols(f)([&](const Symbol::t& s) { init.insert(s); });
  return init;
}

bool contains_symbol(Symbol::t s, t f) {
  bool found = false;
  Seq::symbols(f)([&](const Symbol::t& x) { found = found || Symbol::cmp(x, s) == 0; });
  return found;
}

bool subterm(term u, t f) {
  bool found = false;
  iter([&](term x) { found = found || x == u; }, f);
  return found;
}

bool is_atomic(t f) { return is_leaf(FO::view(f)); }
bool is_ground(t f) { return ScopedTerm::ground(f); }
bool is_closed(t f) { return ScopedTerm::DB::closed(f); }

// A connective or quantifier adds 1 whatever its number of operands: a conjunction of atoms of
// sizes 2, 3 and 1 weighs 7.
std::int64_t weight(t f) {
  const view_t v = FO::view(f);
  if (std::holds_alternative<True>(v) || std::holds_alternative<False>(v)) return 1;
  if (auto* a = std::get_if<Atom>(&v)) return FOTerm::size(a->t);
  if (auto* e = std::get_if<Eq>(&v)) return FOTerm::size(e->l) + FOTerm::size(e->r);
  if (auto* e = std::get_if<Neq>(&v)) return FOTerm::size(e->l) + FOTerm::size(e->r);
  std::int64_t w = 1;
  for_children(v, [&](std::int64_t, t g) { w += weight(g); });
  return w;
}

t close_forall(t f) { return Base::forall(free_vars(f), f); }
t close_exists(t f) { return Base::exists(free_vars(f), f); }

t open_forall(t f, std::int64_t offset) {
  // Starts above both offset and the highest variable index in f, so new variables cannot clash:
  // offset 0 and highest index 4 give 5, then 6.
  std::int64_t n = std::max(offset, ScopedTerm::Seq::max_var(ScopedTerm::Seq::vars(f))) + 1;
  DBEnv::t<ScopedTerm::t> env = DBEnv::empty<ScopedTerm::t>;
  t g = f;
  for (;;) {
    const view_t v = FO::view(g);
    const auto* q = std::get_if<Forall>(&v);
    if (q == nullptr) break;
    // Outermost first, so the innermost quantifier's variable is pushed last and answers to index
    // 0. Any other node, a type quantifier included, ends the prefix.
    env = DBEnv::push(env, ScopedTerm::var(FOTerm::kind, q->ty, n));
    ++n;
    g = q->body;
  }
  if (g == f) return f;
  // One evaluation replaces the variables of the whole prefix, instead of one pass per quantifier.
  return of_term_exn(ScopedTerm::DB::eval(env, g));
}

}  // namespace tavrin::Formula::FO
