// Traversals of scoped terms: iterators, measures, positions and replacement.
#include <algorithm>
#include <limits>

#include "src/terms/ScopedTerm.h"
#include "src/terms/ScopedTermRebuild.h"
#include "src/terms/UtilList.h"

namespace tavrin::ScopedTerm {

namespace {

// Enter goes on to the children, Skip leaves them out but continues with the rest of the stack,
// and Stop ends the whole walk.
enum class Visit { Enter, Skip, Stop };

// Pre-order walk in descending order; f decides whether to enter each subterm.
// Returns false when f stopped the walk.
template <class F>
bool descend(t root, bool body_only, F f) {
  std::vector<t> stack{root};
  while (!stack.empty()) {
    t u = stack.back();
    stack.pop_back();
    Visit v = f(u);
    if (v == Visit::Stop) return false;
    // push_children pushes the last child first, so the first child pops next and its subtree is
    // finished before its siblings start. The type of a term is not among its children; a callback
    // that wants it has to ask for it.
    if (v == Visit::Enter) detail::push_children(u, body_only, [&](t c, std::int64_t) { stack.push_back(c); });
  }
  return true;
}

// Pre-order walk with depths, in the order of Seq::subterms_depth.
template <class F>
void descend_depth(t root, F f) {
  std::vector<std::pair<t, std::int64_t>> stack{{root, 0}};
  while (!stack.empty()) {
    // Copies, because the pushes below may reallocate the stack and would leave a reference
    // dangling.
    const t u = stack.back().first;
    const std::int64_t d = stack.back().second;
    stack.pop_back();
    f(u, d);
    auto list = [&](std::span<const t> l) {
      // Arguments lie one level below their node: the simple application f(a, g(b)) yields f(a,
      // g(b)) at 0, a at 1, g(b) at 1 and b at 2.
      for (std::size_t i = l.size(); i-- > 0;) stack.emplace_back(l[i], d + 1);
    };
    switch (u.node()) {
      case Node::Bind:
        // Only the body counts as a level deeper; the variable's type stays at the depth of the
        // Bind itself and, pushed last, is visited first.
        stack.emplace_back(u.body(), d + 1);
        stack.emplace_back(u.varty(), d);
        break;
      case Node::Record: {
        std::span<const Field> fs = u.fields();
        for (std::size_t i = fs.size(); i-- > 0;) stack.emplace_back(fs[i].value, d);
        if (std::optional<t> rest = u.rest()) stack.emplace_back(*rest, d + 1);
        break;
      }
      case Node::RecordGet:
        stack.emplace_back(u.record(), d);
        break;
      case Node::RecordSet:
        stack.emplace_back(u.value(), d);
        stack.emplace_back(u.record(), d);
        break;
      case Node::Multiset:
      case Node::App:
      case Node::SimpleApp:
        list(u.args());
        break;
      case Node::At:
        stack.emplace_back(u.arg(), d + 1);
        stack.emplace_back(u.fn(), d + 1);
        break;
      default:
        break;
    }
  }
}

// Types untouched; Bind body only; Record rest then fields; RecordSet value then
// record; App head then args; At function then argument.
constexpr detail::RebuildOrder kReplaceOrder{false, true, true, true, true};

// Replaces old by by from the top down. A match is answered in before, so the walk never enters
// by: replacing a with f(a) terminates and leaves the inner a alone. The depth argument is
// ignored, so under a Bind both terms are used as they stand, without shifting bound indices.
struct ReplacePolicy {
  static constexpr detail::RebuildOrder order = kReplaceOrder;
  t old;
  t by;

  std::optional<t> before(t u, std::int64_t) const {
    // Compared before the leaf cases, so that a variable or constant can itself be the term to
    // replace.
    if (u == old) return by;
    // A term without a type is returned whole, and nothing below it is searched.
    if (!u.has_type()) return u;
    switch (u.node()) {
      case Node::Var:
      case Node::RigidVar:
      case Node::BVar:
      case Node::Const:
        return u;
      default:
        return std::nullopt;
    }
  }
  // Never answers, so each node that is not settled by before goes on to have its children rebuilt
  // under its old type.
  std::optional<t> after_type(t, std::int64_t, t) const { return std::nullopt; }
};

// The message shows the part of the position still to be followed at the failing node, not the
// full position the caller passed.
[[noreturn]] void bad_position(const Position::t& rest) {
  throw InvalidArgument(format("position %a not valid in term", pp_arg(Position::pp, rest)));
}

// One step of a position from u: the child it selects, or the error it raises.
t step(t u, const Position::t& pos) {
  Position::Kind s = pos.kind();
  // Handled before the switch because a Type step is valid on every kind of node that has a type,
  // variables included.
  if (s == Position::Kind::Type) {
    if (!u.has_type()) throw InvalidArgument("wrong position: term has no type");
    return u.type();
  }
  switch (u.node()) {
    case Node::Var:
    case Node::RigidVar:
    case Node::BVar:
      throw InvalidArgument("wrong position in term");
    case Node::Bind:
      if (s == Position::Kind::Right) return u.body();
      break;
    case Node::Record:
      if (s == Position::Kind::RecordField) {
        for (const Field& f : u.fields())
          if (f.name == pos.name()) return f.value;
        throw InvalidArgument("wrong position: no such record field: " + pos.name());
      }
      if (s == Position::Kind::RecordRest && u.rest()) return *u.rest();
      break;
    case Node::App:
      // Head is special to App; argument steps are shared with the cases below. Indices count the
      // arguments alone, so Arg 0 is the first argument and not the head.
      if (s == Position::Kind::Head) return u.head();
      [[fallthrough]];
    case Node::SimpleApp:
    case Node::Multiset:
      if (s == Position::Kind::Arg) {
        std::int64_t i = pos.index();
        // The sign is tested before the cast, which would turn a negative index into a huge one.
        // Pos::replace also relies on this check, since it runs step on a node before rebuild_step
        // uses the same index.
        if (i < 0 || static_cast<std::size_t>(i) >= u.args().size()) bad_position(pos);
        return u.args()[static_cast<std::size_t>(i)];
      }
      break;
    case Node::At:
      if (s == Position::Kind::Left) return u.fn();
      if (s == Position::Kind::Right) return u.arg();
      break;
    default:
      break;
  }
  bad_position(pos);
}

// u rebuilt with the child that pos's first step selects replaced by c.
t rebuild_step(t u, const Position::t& pos, t c) {
  // Expects that step has already accepted pos on u, so the cases below do not check the node
  // again beyond choosing a constructor. Kind and type are taken over from u, except in the Type
  // case, where c is the new type.
  Kind::t k = u.kind();
  switch (pos.kind()) {
    case Position::Kind::Type:
      return cast(c, u);
    case Position::Kind::Right:
      // step accepts Right only on Bind and At, so whatever is not a Bind here is an At.
      if (u.node() == Node::Bind) return bind(k, u.type(), u.varty(), u.symbol(), c);
      return at(k, u.type(), u.fn(), c);
    case Position::Kind::Left:
      return at(k, u.type(), c, u.arg());
    case Position::Kind::RecordField: {
      // The new value goes in first, and the loop then copies the other fields in their order,
      // leaving out the old one of that name.
      std::vector<Field> fs{Field{pos.name(), c}};
      for (const Field& f : u.fields())
        if (f.name != pos.name()) fs.push_back(f);
      return record(k, u.type(), fs, u.rest());
    }
    case Position::Kind::RecordRest:
      return record(k, u.type(), u.fields(), c);
    case Position::Kind::Head:
      return app(k, u.type(), c, u.args());
    case Position::Kind::Arg: {
      std::vector<t> l = Util::list_set(std::vector<t>(u.args().begin(), u.args().end()), pos.index(), c);
      if (u.node() == Node::App) return app(k, u.type(), u.head(), l);
      if (u.node() == Node::SimpleApp) return simple_app(k, u.type(), u.symbol(), l);
      return multiset(k, u.type(), l);
    }
    // Pos::replace records steps only while the position is not at its stop, so this case is not
    // reached from there.
    case Position::Kind::Stop:
      break;
  }
  TAVRIN_ASSERT(false);
  return u;
}

}  // namespace

namespace detail {

// Returns false as soon as f does; the remaining subterms are then not visited.
bool subterms_while(t u, const std::function<bool(t)>& f) {
  return descend(u, false, [&](t s) { return f(s) ? Visit::Enter : Visit::Stop; });
}

bool vars_while(t u, const std::function<bool(t)>& f) {
  return descend(u, false, [&](t s) {
    // A ground subterm holds no variable to report, so its whole subtree is cut off. This saves
    // time on large terms with few variables.
    if (ground(s)) return Visit::Skip;
    if (s.node() == Node::Var && !f(s)) return Visit::Stop;
    return Visit::Enter;
  });
}

// Runs vars on each element of s; the set keeps a variable shared by several terms once.
Set vars_union(const ::tavrin::Seq<t>& s, ::tavrin::Seq<t> (*vars)(t)) {
  Set out;
  s([&](const t& u) { vars(u)([&](const t& v) { out.insert(v); }); });
  return out;
}

// Drops repeats but keeps the order of first appearance: a, b, a gives a, b. Each element is
// searched for in the output so far, so the cost is quadratic in the number of distinct terms;
// meant for short sequences.
std::vector<t> first_occurrences(const ::tavrin::Seq<t>& s) {
  std::vector<t> out;
  s([&](const t& u) {
    if (std::find(out.begin(), out.end(), u) == out.end()) out.push_back(u);
  });
  return out;
}

}  // namespace detail

namespace Seq {

::tavrin::Seq<t> vars(t u) {
  return [u](const std::function<void(const t&)>& k) {
    // A variable is reported once per occurrence, so f(X1, X1) yields X1 twice. Callers that need
    // it once collect into a set, as close_vars does.
    detail::vars_while(u, [&](t s) {
      k(s);
      return true;
    });
  };
}

::tavrin::Seq<t> rigid_vars(t u) {
  return [u](const std::function<void(const t&)>& k) {
    // Walks the whole term, without the cut at ground subterms that vars uses.
    descend(u, false, [&](t s) {
      if (s.node() == Node::RigidVar) k(s);
      return Visit::Enter;
    });
  };
}

::tavrin::Seq<t> subterms(t u) {
  return [u](const std::function<void(const t&)>& k) {
    detail::subterms_while(u, [&](t s) {
      k(s);
      return true;
    });
  };
}

::tavrin::Seq<std::pair<t, std::int64_t>> subterms_depth(t u) {
  return [u](const std::function<void(const std::pair<t, std::int64_t>&)>& k) {
    descend_depth(u, [&](t s, std::int64_t d) { k(std::pair<t, std::int64_t>(s, d)); });
  };
}

::tavrin::Seq<Symbol::t> symbols(t u) {
  return [u](const std::function<void(const Symbol::t&)>& k) {
    descend(u, false, [&](t s) {
      Node n = s.node();
      // A Bind reports its binder symbol, and symbols inside the bound variable's type count too.
      // Repeated symbols are reported each time.
      if (n == Node::Bind || n == Node::Const || n == Node::SimpleApp) k(s.symbol());
      return Visit::Enter;
    });
  };
}

::tavrin::Seq<t> types(t u) {
  return [u](const std::function<void(const t&)>& k) {
    // Yields the type attached to each visited term but does not enter it. With body_only set, the
    // type of a bound variable is not visited as a subterm.
    descend(u, true, [&](t s) {
      if (s.has_type()) k(s.type());
      return Visit::Enter;
    });
  };
}

// Gives 0 both for a sequence without a Var and for one whose largest index is 0, so the result
// cannot tell these apart.
std::int64_t max_var(const ::tavrin::Seq<t>& s) {
  std::int64_t m = 0;
  s([&](const t& u) {
    if (u.node() == Node::Var && u.index() > m) m = u.index();
  });
  return m;
}

// Without a Var the result is the largest int64 value, so adding to it unchecked would overflow.
std::int64_t min_var(const ::tavrin::Seq<t>& s) {
  std::int64_t m = std::numeric_limits<std::int64_t>::max();
  s([&](const t& u) {
    if (u.node() == Node::Var && u.index() < m) m = u.index();
  });
  return m;
}

// The set is taken by value and returned, so a caller's own set stays unchanged unless it is moved
// in or reassigned.
Set add_set(Set set, const ::tavrin::Seq<t>& s) {
  s([&](const t& u) { set.insert(u); });
  return set;
}

void add_tbl(Tbl<std::monostate>& tbl, const ::tavrin::Seq<t>& s) {
  s([&](const t& u) { tbl.insert_or_assign(u, std::monostate()); });
}

}  // namespace Seq

// Counts occurrences, not distinct terms: the simple application f(a, a) has size 3. Types,
// including that of a bound variable, are left out.
std::int64_t size(t u) {
  std::int64_t n = 0;
  descend(u, true, [&](t) {
    ++n;
    return Visit::Enter;
  });
  return n;
}

// A lone constant has depth 0 and the simple application f(g(a)) has depth 2, following the levels
// given by descend_depth.
std::int64_t depth(t u) {
  std::int64_t m = 0;
  descend_depth(u, [&](t, std::int64_t d) { m = d > m ? d : m; });
  return m;
}

// Follows function positions down until a symbol turns up: for an At whose function is an App with
// head f, it goes At, App, then the constant f. A variable or record at the end gives no symbol.
std::optional<Symbol::t> head(t u) {
  for (;;) {
    switch (u.node()) {
      case Node::App:
        u = u.head();
        break;
      case Node::At:
        u = u.fn();
        break;
      case Node::Bind:
      case Node::Const:
      case Node::SimpleApp:
        return u.symbol();
      default:
        return std::nullopt;
    }
  }
}

namespace Pos {

t at(t u, const Position::t& pos) {
  Position::t p = pos;
  while (!p.is_stop()) {
    u = step(u, p);
    p = p.rest();
  }
  return u;
}

t replace(t u, const Position::t& pos, t by) {
  // Each node on the way down is kept with the position remaining there, whose first step selects
  // the child to exchange.
  std::vector<std::pair<t, Position::t>> path;
  Position::t p = pos;
  while (!p.is_stop()) {
    path.emplace_back(u, p);
    u = step(u, p);
    p = p.rest();
  }
  t r = by;
  // Rebuilds from the deepest parent up to the root, each result becoming the child of the next.
  // For the position Right in an At of f and a, the one step builds an At of f and by. An empty
  // position returns by itself.
  for (std::size_t i = path.size(); i-- > 0;) r = rebuild_step(path[i].first, path[i].second, r);
  return r;
}

}  // namespace Pos

t replace(t u, t old, t by) {
  ReplacePolicy p{old, by};
  return detail::rebuild(u, p);
}

t close_vars(Kind::t kind, t ty, Symbol::t s, t u) {
  // The set binds each variable once, in the set's order and not in order of occurrence. Variables
  // that occur only in the types of subterms are not found by vars and so stay unbound.
  Set vs = Seq::add_set(Set(), Seq::vars(u));
  return bind_vars(kind, ty, s, Set::to_list(vs), u);
}

namespace detail {

// Calls f on a node before its children. The flag vars decides whether the three kinds of
// variables are reported; constants and compound terms always are.
void all_positions_iter(t root, bool vars, const Position::t& pos, const std::function<void(t, const Position::t&)>& f) {
  std::vector<std::pair<t, Position::Build::t>> stack;
  // Starting from pos makes it a prefix of each reported position, so root may itself be a subterm
  // of a larger term.
  stack.emplace_back(root, Position::Build::of_pos(pos));
  while (!stack.empty()) {
    // Both parts are copied out before the pop, since the pushes below overwrite or move the
    // stack's elements.
    const t u = stack.back().first;
    const Position::Build::t b = stack.back().second;
    stack.pop_back();
    Node n = u.node();
    if (n == Node::Var || n == Node::RigidVar || n == Node::BVar) {
      if (vars) f(u, Position::Build::to_pos(b));
      continue;
    }
    f(u, Position::Build::to_pos(b));
    auto args = [&](std::span<const t> l) {
      for (std::size_t i = l.size(); i-- > 0;) stack.emplace_back(l[i], Position::Build::arg(static_cast<std::int64_t>(i), b));
    };
    switch (n) {
      case Node::Bind:
        stack.emplace_back(u.body(), Position::Build::right(b));
        break;
      case Node::Record: {
        std::span<const Field> fs = u.fields();
        for (std::size_t i = fs.size(); i-- > 0;)
          stack.emplace_back(fs[i].value, Position::Build::arg(static_cast<std::int64_t>(i), b));
        break;
      }
      case Node::RecordGet:
        stack.emplace_back(u.record(), Position::Build::left(b));
        break;
      case Node::RecordSet:
        stack.emplace_back(u.value(), Position::Build::right(b));
        stack.emplace_back(u.record(), Position::Build::left(b));
        break;
      case Node::Multiset:
      case Node::SimpleApp:
        args(u.args());
        break;
      case Node::App:
        args(u.args());
        stack.emplace_back(u.head(), Position::Build::head(b));
        break;
      case Node::At:
        stack.emplace_back(u.arg(), Position::Build::right(b));
        stack.emplace_back(u.fn(), Position::Build::left(b));
        break;
      default:
        break;
    }
  }
}

}  // namespace detail

}  // namespace tavrin::ScopedTerm
