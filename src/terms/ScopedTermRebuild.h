// Internal to ScopedTerm: the children of a node for stack walks, and the one
// rebuilding walk behind shift, unshift, DB replace, eval and replace. It runs on an explicit stack, so term depth costs no machine
// stack, and it creates the rebuilt children in the order its policy states.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "src/terms/ScopedTerm.h"

namespace tavrin::ScopedTerm::detail {

// The order in which a walk rebuilds children (and so creates new terms).
struct RebuildOrder {
  bool with_type;       // rebuild the type first and give the node the new type
  bool bind_body_only;  // Bind: the body alone (else varty, then body)
  bool set_value_first; // RecordSet: value, then record (else record, then value)
  bool app_head_first;  // App: head, then args (else args, then head)
  bool at_fn_first;     // At: function, then argument (else argument, then function)
};

struct Child {
  t term;
  std::int64_t depth_step;  // 1 for a Bind body, else 0
};

// The k-th child of u in the walk's order, or none past the last. Record: the rest
// (when present), then the field values.
inline std::optional<Child> rebuild_child(t u, const RebuildOrder& o, std::uint32_t k) {
  auto nth = [&](std::initializer_list<Child> cs) -> std::optional<Child> {
    if (k < cs.size()) return cs.begin()[k];
    return std::nullopt;
  };
  switch (u.node()) {
    case Node::Var:
    case Node::RigidVar:
    case Node::BVar:
    case Node::Const:
      return std::nullopt;
    case Node::Bind:
      if (o.bind_body_only) return nth({{u.body(), 1}});
      return nth({{u.varty(), 0}, {u.body(), 1}});
    case Node::Record: {
      std::optional<t> rest = u.rest();
      std::uint32_t off = rest ? 1 : 0;
      if (rest && k == 0) return Child{*rest, 0};
      if (k - off < u.fields().size()) return Child{u.fields()[k - off].value, 0};
      return std::nullopt;
    }
    case Node::RecordGet:
      return nth({{u.record(), 0}});
    case Node::RecordSet:
      if (o.set_value_first) return nth({{u.value(), 0}, {u.record(), 0}});
      return nth({{u.record(), 0}, {u.value(), 0}});
    case Node::Multiset:
    case Node::SimpleApp:
      if (k < u.args().size()) return Child{u.args()[k], 0};
      return std::nullopt;
    case Node::App: {
      std::size_t n = u.args().size();
      if (k > n) return std::nullopt;
      if (o.app_head_first) return k == 0 ? Child{u.head(), 0} : Child{u.args()[k - 1], 0};
      return k < n ? Child{u.args()[k], 0} : Child{u.head(), 0};
    }
    case Node::At:
      if (o.at_fn_first) return nth({{u.fn(), 0}, {u.arg(), 0}});
      return nth({{u.arg(), 0}, {u.fn(), 0}});
  }
  return std::nullopt;
}

// Pushes u's children for a stack walk in descending order (reversed, so they pop in
// order), each with its binder-depth step (1 for a Bind body, else 0); a Bind gives
// its varty unless body_only.
template <class Push>
void push_children(t u, bool body_only, Push push) {
  auto list = [&](std::span<const t> l) {
    for (std::size_t i = l.size(); i-- > 0;) push(l[i], 0);
  };
  switch (u.node()) {
    case Node::Var:
    case Node::RigidVar:
    case Node::BVar:
    case Node::Const:
      break;
    case Node::Bind:
      push(u.body(), 1);
      if (!body_only) push(u.varty(), 0);
      break;
    case Node::Record: {
      std::span<const Field> fs = u.fields();
      for (std::size_t i = fs.size(); i-- > 0;) push(fs[i].value, 0);
      if (std::optional<t> rest = u.rest()) push(*rest, 0);
      break;
    }
    case Node::RecordGet:
      push(u.record(), 0);
      break;
    case Node::RecordSet:
      push(u.value(), 0);
      push(u.record(), 0);
      break;
    case Node::Multiset:
    case Node::SimpleApp:
      list(u.args());
      break;
    case Node::App:
      list(u.args());
      push(u.head(), 0);
      break;
    case Node::At:
      push(u.arg(), 0);
      push(u.fn(), 0);
      break;
  }
}

// Rebuilds u's node with type ty from its rebuilt children r (in the walk's order).
t rebuild_node(t u, t ty, const RebuildOrder& o, std::span<const t> r);

// Policy P: `static constexpr RebuildOrder order`; `before(u, d)` may answer for u
// before anything is rebuilt; `after_type(u, d, ty)` may answer once the type is
// rebuilt (ty is the new type, or u's own when the order keeps types).
template <class P>
t rebuild(t root, P& p) {
  enum Stage : std::uint32_t { Start, AwaitType, TypeDone, Children };
  struct Frame {
    t u;
    std::int64_t d;
    t ty;
    Stage stage;
    std::uint32_t k;
    std::size_t base;
  };
  std::vector<Frame> stack;
  std::vector<t> results;
  t out;
  auto deliver = [&](t r) {
    if (stack.empty()) {
      out = r;
    } else if (stack.back().stage == AwaitType) {
      stack.back().ty = r;
      stack.back().stage = TypeDone;
    } else {
      results.push_back(r);
    }
  };
  auto finish = [&](t r) {
    stack.pop_back();
    deliver(r);
  };
  stack.push_back(Frame{root, 0, t(), Start, 0, 0});
  while (!stack.empty()) {
    Frame& f = stack.back();
    switch (f.stage) {
      case Start:
        if (std::optional<t> r = p.before(f.u, f.d)) {
          finish(*r);
        } else if (P::order.with_type && f.u.has_type()) {
          f.stage = AwaitType;
          stack.push_back(Frame{f.u.type(), f.d, t(), Start, 0, 0});
        } else {
          f.ty = f.u.has_type() ? f.u.type() : t();
          f.stage = TypeDone;
        }
        break;
      case AwaitType:
        TAVRIN_ASSERT(false);
        break;
      case TypeDone:
        if (std::optional<t> r = p.after_type(f.u, f.d, f.ty)) {
          finish(*r);
        } else {
          f.stage = Children;
          f.base = results.size();
        }
        break;
      case Children:
        if (std::optional<Child> c = rebuild_child(f.u, P::order, f.k)) {
          ++f.k;
          stack.push_back(Frame{c->term, f.d + c->depth_step, t(), Start, 0, 0});
        } else {
          std::size_t base = f.base;
          t r = rebuild_node(f.u, f.ty, P::order, std::span<const t>(results.data() + base, results.size() - base));
          results.resize(base);
          finish(r);
        }
        break;
    }
  }
  return out;
}

}  // namespace tavrin::ScopedTerm::detail
