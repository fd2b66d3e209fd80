// First-order terms: traversals, measures, positions, replacement and AC normal form.
#include <algorithm>

#include "src/terms/FOTerm.h"
#include "src/terms/UtilProfile.h"

namespace tavrin::FOTerm {

namespace {

using ScopedTerm::Node;

// A callback's verdict on a node: Enter goes on to its children, Skip passes over them but carries
// on with the next sibling, Stop ends the whole walk, each recursion level handing false up to its
// caller.
enum class Visit { Enter, Skip, Stop };

// Pre-order over the first-order nodes of u: an App's head, then its arguments; a
// type application's function part. visit decides for each node; the result is
// false when it stopped the walk. Nodes of other kinds (types) are not visited.
template <class V>
bool walk(t u, V& visit) {
  // The answer is true so that a type among an App's arguments is merely passed over and the
  // arguments after it are still walked.
  if (u.kind() != kind) return true;
  switch (visit(u)) {
    case Visit::Stop:
      return false;
    case Visit::Skip:
      return true;
    case Visit::Enter:
      break;
  }
  switch (u.node()) {
    case Node::App:
      if (!walk(u.head(), visit)) return false;
      for (t a : u.args())
        if (!walk(a, visit)) return false;
      return true;
    case Node::At:
      return walk(u.fn(), visit);
    default:
      return true;
  }
}

// Variable occurrences, left to right; k returns false to stop. Ground subterms
// hold none and are not entered.
template <class K>
bool walk_vars(t u, K& k) {
  auto visit = [&](t v) {
    if (ScopedTerm::ground(v)) return Visit::Skip;
    // Enter after a variable only means "carry on", since walk finds no children below it.
    if (v.node() == Node::Var) return k(v) ? Visit::Enter : Visit::Stop;
    return Visit::Enter;
  };
  return walk(u, visit);
}

// k sees each node before its children, heads included: f(a, X0) yields f(a, X0), f, a, X0. A
// false from k stops the walk.
template <class K>
bool walk_subterms(t u, K& k) {
  auto visit = [&](t v) { return k(v) ? Visit::Enter : Visit::Stop; };
  return walk(u, visit);
}

// Constant symbols; types are never searched.
template <class K>
bool walk_symbols(t u, K& k) {
  auto visit = [&](t v) {
    if (v.node() == Node::Const && !k(v.symbol())) return Visit::Stop;
    return Visit::Enter;
  };
  return walk(u, visit);
}

// Unlike walk, this does not enter App heads, and k cannot stop it. f(g(a), X0) yields itself at
// 0, g(a) at 1, a at 2 and X0 at 1.
template <class K>
void walk_depth(t u, std::int64_t d, K& k) {
  if (u.kind() != kind) return;
  k(std::pair<t, std::int64_t>(u, d));
  switch (u.node()) {
    case Node::App:
      for (t a : u.args()) walk_depth(a, d + 1, k);
      break;
    case Node::At:
      walk_depth(u.fn(), d, k);
      break;
    default:
      break;
  }
}

// The largest (or smallest) variable index among the elements, starting from 0.
std::int64_t fold_var_index(const ::tavrin::Seq<t>& s, bool largest) {
  // Starting from 0 means indices 3 and 5 give a maximum of 5 but a minimum of 0; only a negative
  // index lowers the minimum. Bound variables are ignored.
  std::int64_t acc = 0;
  s([&](const t& u) {
    if (u.node() == Node::Var) acc = largest ? std::max(acc, u.index()) : std::min(acc, u.index());
  });
  return acc;
}

// The sequence of everything that walker(u, k) yields, never stopping early.
template <class T, class W>
::tavrin::Seq<T> whole_walk(t u, W walker) {
  // u and walker are captured by value because the sequence runs after this function has returned;
  // each run walks the term afresh.
  return [u, walker](const std::function<void(const T&)>& k) {
    auto go = [&](const T& x) {
      k(x);
      return true;
    };
    walker(u, go);
  };
}

}  // namespace

namespace Seq {

::tavrin::Seq<t> vars(t u) {
  return whole_walk<t>(u, [](t v, auto& k) { return walk_vars(v, k); });
}

::tavrin::Seq<t> subterms(t u) {
  return whole_walk<t>(u, [](t v, auto& k) { return walk_subterms(v, k); });
}

::tavrin::Seq<std::pair<t, std::int64_t>> subterms_depth(t u) {
  return [u](const std::function<void(const std::pair<t, std::int64_t>&)>& k) { walk_depth(u, 0, k); };
}

::tavrin::Seq<Symbol::t> symbols(t u) {
  return whole_walk<Symbol::t>(u, [](t v, auto& k) { return walk_symbols(v, k); });
}

std::int64_t max_var(const ::tavrin::Seq<t>& s) { return fold_var_index(s, true); }
std::int64_t min_var(const ::tavrin::Seq<t>& s) { return fold_var_index(s, false); }

::tavrin::Seq<Type::t> ty_vars(t u) {
  // A type variable comes again for each further subterm whose type holds it; the ty_vars that
  // returns a Type::Set merges these repeats.
  return [u](const std::function<void(const Type::t&)>& k) {
    auto go = [&](t v) {
      Type::Seq::vars(FOTerm::ty(v))(k);
      return true;
    };
    walk_subterms(u, go);
  };
}

::tavrin::Seq<std::pair<Symbol::t, Type::t>> typed_symbols(t u) {
  return [u](const std::function<void(const std::pair<Symbol::t, Type::t>&)>& k) {
    auto go = [&](t v) {
      if (v.node() == Node::Const) k(std::pair<Symbol::t, Type::t>(v.symbol(), FOTerm::ty(v)));
      return true;
    };
    walk_subterms(u, go);
  };
}

Set add_set(Set s, const ::tavrin::Seq<t>& it) {
  it([&](const t& u) { s.insert(u); });
  return s;
}

}  // namespace Seq

// Comparing identities is enough because terms are hash-consed, so X0 of another type does not
// match. walk_vars reports only Var nodes, hence a bound variable passed as var is never found.
bool var_occurs(t var, t u) {
  bool found = false;
  auto go = [&](t v) {
    // Plain assignment is enough: a hit stops the walk at once, so no later call can reset found.
    found = v == var;
    return !found;
  };
  walk_vars(u, go);
  return found;
}

// f(a, g(X0)) has size 1 + 1 + (1 + 1) = 4. Pos::at_cpos skips whole arguments by this measure, so
// the two must keep counting the same nodes.
std::int64_t size(t u) {
  switch (u.node()) {
    case Node::Var:
    case Node::BVar:
    case Node::Const:
      return 1;
    case Node::App: {
      std::int64_t n = 1;
      for (t a : u.args()) n += FOTerm::size(a);
      return n;
    }
    case Node::At:
      TAVRIN_ASSERT(Type::is_type(u.arg()));
      return FOTerm::size(u.fn());
    default:
      TAVRIN_ASSERT(false && "not a first-order node");
  }
  return 0;
}

std::int64_t weight(t u, std::int64_t var, const std::function<std::int64_t(Symbol::t)>& sym) {
  switch (u.node()) {
    case Node::Var:
    case Node::BVar:
      return var;
    case Node::Const:
      return sym ? sym(u.symbol()) : 1;
    // With var = 2 and sym(a) = 3, f(a, X0) weighs 1 + 3 + 2 = 6, whatever sym gives for f.
    case Node::App: {
      std::int64_t n = 1;
      for (t a : u.args()) n += weight(a, var, sym);
      return n;
    }
    case Node::At:
      TAVRIN_ASSERT(Type::is_type(u.arg()));
      return weight(u.fn(), var, sym);
    default:
      TAVRIN_ASSERT(false && "not a first-order node");
  }
  return 0;
}

bool is_ground(t u) { return ScopedTerm::ground(u); }

// Looking at the type of u alone would not do: an atom of type $o can still have an argument whose
// type is a type variable.
bool monomorphic(t u) {
  bool poly = false;
  auto go = [&](t v) {
    Type::Seq::vars(FOTerm::ty(v))([&](const Type::t&) { poly = true; });
    return !poly;
  };
  walk_subterms(u, go);
  return !poly;
}

// A result of 0 does not show that a variable exists: an empty set gives 0 too.
std::int64_t max_var(const Set& s) { return Seq::max_var(Set::to_seq(s)); }
std::int64_t min_var(const Set& s) { return Seq::min_var(Set::to_seq(s)); }

void add_vars(Tbl<std::monostate>& tbl, t u) { ScopedTerm::Seq::add_tbl(tbl, Seq::vars(u)); }

Set vars(const ::tavrin::Seq<t>& s) { return ScopedTerm::detail::vars_union(s, &Seq::vars); }

std::vector<t> vars_prefix_order(t u) { return ScopedTerm::detail::first_occurrences(Seq::vars(u)); }

std::int64_t depth(t u) {
  std::int64_t d = 0;
  Seq::subterms_depth(u)([&](const std::pair<t, std::int64_t>& p) { d = std::max(d, p.second); });
  return d;
}

std::optional<Symbol::t> head(t u) {
  // Each round peels one layer: for cons applied to $int and then to arguments, the App leads to
  // the At node and that to the constant cons. A variable at the bottom gives nullopt.
  for (;;) {
    switch (u.node()) {
      case Node::Const:
      case Node::SimpleApp:
        return u.symbol();
      case Node::App:
        u = u.head();
        break;
      case Node::At:
        u = u.fn();
        break;
      default:
        return std::nullopt;
    }
  }
}

Symbol::t head_exn(t u) {
  std::optional<Symbol::t> s = FOTerm::head(u);
  if (!s) throw InvalidArgument("TavrinFOTerm.head");
  return *s;
}

Type::Set ty_vars(t u) { return Type::Seq::add_set(Type::Set(), Seq::ty_vars(u)); }

namespace Pos {

t at(t u, const Position::t& pos) { return of_term_exn(ScopedTerm::Pos::at(u, pos)); }

t replace(t u, const Position::t& pos, t by) { return of_term_exn(ScopedTerm::Pos::replace(u, pos, by)); }

t at_cpos(t u, std::int64_t n) {
  for (;;) {
    if (n == 0) return u;
    if (n < 0 || u.node() != Node::App) throw Failure("bad compact position");
    // Drop u's own number, then subtract whole arguments until one contains the target. In f(a,
    // g(X0)) with n = 3, m starts at 2, a leaves 1, and g(X0) of size 2 holds it; the next round
    // has n = 1 and ends at X0.
    std::int64_t m = n - 1;
    bool found = false;
    for (t a : u.args()) {
      std::int64_t s = FOTerm::size(a);
      // The comparison is strict because an argument of size s owns the offsets 0 to s - 1.
      if (s > m) {
        u = a;
        n = m;
        found = true;
        break;
      }
      m -= s;
    }
    if (!found) throw Failure("bad compact position");
  }
}

std::int64_t max_cpos(t u) { return FOTerm::size(u) - 1; }

}  // namespace Pos

t replace(t u, t old, t by) { return of_term_exn(ScopedTerm::replace(u, old, by)); }

Symbol::Set symbols(t u, Symbol::Set init) {
  auto go = [&](Symbol::t s) {
    init.insert(s);
    return true;
  };
  // Heads are walked too, so function symbols are collected along with constants in argument
  // places.
  walk_symbols(u, go);
  return init;
}

bool contains_symbol(Symbol::t s, t u) {
  bool found = false;
  auto go = [&](Symbol::t x) {
    found = Symbol::cmp(x, s) == 0;
    return !found;
  };
  walk_symbols(u, go);
  return found;
}

namespace detail {

namespace {

// Null until ac_init runs; ac_normal_form dereferences it, so ac_init must come first.
Util::profiler* ac_prof = nullptr;

void flatten_into(Symbol::t f, std::span<const t> l, std::vector<t>& out) {
  for (t x : l) {
    if (Type::is_type(x)) continue;
    // Only App nodes dissolve, at any nesting depth; the bare constant f stays a leaf. An App with
    // a variable head makes head_exn throw.
    if (x.node() == Node::App && Symbol::cmp(head_exn(x.head()), f) == 0) {
      flatten_into(f, x.args(), out);
    } else {
      out.push_back(x);
    }
  }
}

t normalize(const SymTest& is_ac, const SymTest& is_comm, t u) {
  if (Type::is_type(u) || u.node() != Node::App) return u;
  const t hd = u.head();
  // Nodes are rebuilt through ScopedTerm::app with this type, without Type::apply. In the AC case
  // the inner nodes get it as well, which relies on is_ac choosing symbols whose operands and
  // result share one type.
  const Type::t uty = u.type();
  const Symbol::t s = head_exn(hd);
  std::span<const t> args = u.args();
  if (is_ac(s)) {
    // One flattening is enough: no leaf is an application headed by s, and normalising a leaf
    // keeps its head symbol.
    std::vector<t> leaves = ac_flatten(s, args);
    // Leaves are normalised in list order (the order fixes the numbers of new terms).
    for (t& leaf : leaves) leaf = normalize(is_ac, is_comm, leaf);
    // Sorting has to follow normalising, which can replace a leaf by a term with another number.
    // Equal leaves end up side by side and are all kept.
    std::stable_sort(leaves.begin(), leaves.end(), [](t a, t b) { return a.id() < b.id(); });
    TAVRIN_ASSERT(!leaves.empty());
    // Leaves numbered 4, 7, 9 become hd(7, 4) and then hd(9, hd(7, 4)), so the oldest lies
    // innermost.
    t acc = leaves[0];
    for (std::size_t k = 1; k < leaves.size(); ++k) acc = ScopedTerm::app(kind, uty, hd, {leaves[k], acc});
    return acc;
  }
  if (is_comm(s) && args.size() == 2) {
    // Left before right, in separate statements, fixes the order in which new terms get their
    // numbers, and so the outcome of later comparisons by id.
    t a = normalize(is_ac, is_comm, args[0]);
    t b = normalize(is_ac, is_comm, args[1]);
    if (a.id() > b.id()) return ScopedTerm::app(kind, uty, hd, {b, a});
    return ScopedTerm::app(kind, uty, hd, {a, b});
  }
  std::vector<t> out;
  out.reserve(args.size());
  for (t a : args) out.push_back(normalize(is_ac, is_comm, a));
  return ScopedTerm::app(kind, uty, hd, out);
}

}  // namespace

std::vector<t> ac_flatten(Symbol::t f, std::span<const t> l) {
  std::vector<t> out;
  flatten_into(f, l, out);
  // f(f(a, b), c) is met as a, b, c and returned as c, b, a. The order matters to normalize, which
  // may create terms while going through this list.
  std::reverse(out.begin(), out.end());
  return out;
}

t ac_normal_form(const SymTest& is_ac, const SymTest& is_comm, t u) {
  // Explicit enter/exit, as in FOTerm::app.
  Util::enter_prof(*ac_prof);
  t r = normalize(is_ac, is_comm, u);
  Util::exit_prof(*ac_prof);
  return r;
}

Symbol::Set ac_symbols(const SymTest& is_ac, const ::tavrin::Seq<t>& s) {
  Symbol::Set out;
  s([&](const t& u) {
    Seq::symbols(u)([&](const Symbol::t& x) {
      if (is_ac(x)) out.insert(x);
    });
  });
  return out;
}

void ac_init() { ac_prof = &Util::mk_profiler("ac_normal_form"); }

}  // namespace detail

}  // namespace tavrin::FOTerm
