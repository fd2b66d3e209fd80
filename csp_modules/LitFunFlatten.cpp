#include "csp_modules/LitFunFlatten.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "csp_modules/CstGen.h"
#include "src/terms/Exn.h"

namespace tavrin::LitFun {

namespace detail {

namespace {

// Whether FOTerm::depth(u) <= k: a walk of the top k levels only, without a frame
// per level.
bool depth_at_most(term u, std::int64_t k) {
  std::vector<std::pair<term, std::int64_t>> todo{{u, 0}};
  while (!todo.empty()) {
    const auto [x, d] = todo.back();
    todo.pop_back();
    if (!(x.kind() == FOTerm::kind)) continue;
    if (d > k) return false;
    if (x.node() == ScopedTerm::Node::App) {
      for (term a : x.args()) todo.emplace_back(a, d + 1);
    } else if (x.node() == ScopedTerm::Node::At) {
      todo.emplace_back(x.fn(), d);
    }
  }
  return true;
}

}  // namespace

const char* fresh_prefix(term u) {
  static const Symbol::t store = Symbol::of_string("store");
  return Symbol::eq(FOTerm::head_exn(u), store) ? "a" : "e";
}

term replace_all(term u, const lits& eqs) {
  for (const t& e : eqs) {
    const equation* q = as_equation(e);
    if (q == nullptr || q->negative) throw Failure("LitFun.replace_all: unexpected pattern");
    u = FOTerm::replace(u, q->lhs, q->rhs);
  }
  return u;
}

void flatten_depth1_subterm(const Signature::t& sig, lits& defs, term u) {
  if (depth_at_most(u, 0) || !depth_at_most(u, 1)) return;
  term c = CstGen::constant_gen(sig, fresh_prefix(u), FOTerm::ty(u));
  defs.push_back(eq_lit(u, c));
}

namespace {

// What is known of a distinct subterm: its depth and, once a pass has named it,
// its constant.
struct Subterm {
  std::int64_t depth;
  std::optional<term> name;
};
using Subterms = std::unordered_map<term, Subterm, ScopedTerm::Hasher>;

// Whether u is a constant, or the application of a constant to terms.
bool plain_node(term u) {
  if (u.node() == ScopedTerm::Node::Const) return true;
  if (u.node() != ScopedTerm::Node::App) return false;
  const FOTerm::view_t v = FOTerm::view(u);
  const auto* a = std::get_if<FOTerm::App>(&v);
  if (a == nullptr || a->head.node() != ScopedTerm::Node::Const) return false;
  for (term x : a->args)
    if (Type::is_type(x)) return false;
  return true;
}

// The depth of every distinct subterm of u; false when some subterm is not
// plain_node.
bool subterm_depths(term u, Subterms& subs) {
  // Children first.
  std::vector<std::pair<term, bool>> todo{{u, false}};
  while (!todo.empty()) {
    auto [x, children_done] = todo.back();
    todo.pop_back();
    if (subs.count(x) != 0) continue;
    if (!plain_node(x)) return false;
    if (x.node() == ScopedTerm::Node::Const) {
      subs.emplace(x, Subterm{0, std::nullopt});
      continue;
    }
    if (children_done) {
      std::int64_t d = 0;
      for (term a : x.args()) d = std::max(d, subs.at(a).depth + 1);
      subs.emplace(x, Subterm{d, std::nullopt});
      continue;
    }
    todo.emplace_back(x, true);
    for (term a : x.args())
      if (subs.count(a) == 0) todo.emplace_back(a, false);
  }
  return true;
}

// Calls f on every subterm occurrence of u in pre-order, arguments left to right.
template <class F>
void preorder(term u, F f) {
  std::vector<term> stack{u};
  while (!stack.empty()) {
    const term x = stack.back();
    stack.pop_back();
    f(x);
    if (x.node() != ScopedTerm::Node::App) continue;
    const std::span<const term> args = x.args();
    for (std::size_t i = args.size(); i-- > 0;) stack.push_back(args[i]);
  }
}

// strict_flatten_term in one walk over the occurrences. Pass k of the definition
// names the occurrences of depth k, in pre-order, each with its arguments replaced
// by their names; every occurrence of a subterm ends up named by the constant of
// its last occurrence. The terms of a pass are made before its constants, as the
// rebuilding of the previous pass made them.
std::optional<std::pair<term, lits>> strict_flatten_plain(term u, const lits& acc, const Signature::t& sig) {
  Subterms subs;
  if (!subterm_depths(u, subs)) return std::nullopt;
  const std::int64_t top = subs.at(u).depth;
  // The occurrences grouped by depth, pre-order within each: level k is
  // by_depth[start[k], start[k + 1]).
  std::vector<std::size_t> start(static_cast<std::size_t>(top) + 2, 0);
  preorder(u, [&](term x) { ++start[static_cast<std::size_t>(subs.at(x).depth) + 1]; });
  for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
  std::vector<term> by_depth(start.back());
  {
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    preorder(u, [&](term x) { by_depth[next[static_cast<std::size_t>(subs.at(x).depth)]++] = x; });
  }
  auto named = [&](term x) {
    const Subterm& k = subs.at(x);
    return k.name ? *k.name : x;
  };
  lits defs(acc.rbegin(), acc.rend());  // newest last until the end
  defs.reserve(acc.size() + by_depth.size() - start[1]);
  std::vector<term> rebuilt;
  std::vector<term> args;
  for (std::int64_t k = 1; k <= top; ++k) {
    const std::span<const term> level(by_depth.data() + start[static_cast<std::size_t>(k)],
                                      by_depth.data() + start[static_cast<std::size_t>(k) + 1]);
    rebuilt.clear();
    for (term x : level) {
      const FOTerm::view_t v = FOTerm::view(x);
      const auto* a = std::get_if<FOTerm::App>(&v);
      args.clear();
      for (term y : a->args) args.push_back(named(y));
      rebuilt.push_back(FOTerm::app(a->head, args));
    }
    for (std::size_t i = 0; i < level.size(); ++i) {
      const term c = CstGen::constant_gen(sig, fresh_prefix(rebuilt[i]), FOTerm::ty(rebuilt[i]));
      defs.push_back(eq_lit(rebuilt[i], c));
      subs.at(level[i]).name = c;
    }
  }
  const term result = named(u);
  std::reverse(defs.begin(), defs.end());
  return std::pair<term, lits>{result, std::move(defs)};
}

}  // namespace

std::pair<term, lits> strict_flatten_term(term u, const lits& acc, const Signature::t& sig) {
  if (auto plain = strict_flatten_plain(u, acc, sig)) return std::move(*plain);
  lits defs_rev(acc.rbegin(), acc.rend());
  while (!depth_at_most(u, 0)) {
    // One pass: the depth-1 subterms in pre-order, each occurrence named anew.
    lits pass = FOTerm::all_positions(u, lits{}, [&sig](lits d, term s, const Position::t&) {
      flatten_depth1_subterm(sig, d, s);
      return d;
    });
    // Replacing in reverse visiting order leaves every occurrence named by the
    // constant of its last occurrence.
    lits pass_front_first(pass.rbegin(), pass.rend());
    u = replace_all(u, pass_front_first);
    defs_rev.insert(defs_rev.end(), pass.begin(), pass.end());
  }
  return {u, lits(defs_rev.rbegin(), defs_rev.rend())};
}

std::pair<term, lits> flatten_term(term u, const Signature::t& sig) {
  if (depth_at_most(u, 1)) return {u, {}};
  auto [c, defs] = strict_flatten_term(u, {}, sig);
  if (defs.empty()) throw Failure("flatten_term: List should contain at least one element.");
  const equation* top = as_equation(defs.front());
  if (top == nullptr || top->negative) throw Failure("LitFun.flatten_term: partition failed or something");
  if (kbo_cmp(top->rhs, c) != 0) throw Failure("flatten_term: partition failed or something");
  term l = top->lhs;
  defs.erase(defs.begin());
  return {l, std::move(defs)};
}

std::pair<t, std::vector<lits>> strict_flatten_lit(const t& lit, const Signature::t& sig) {
  const equation* e = as_equation(lit);
  if (e == nullptr) return {lit, {}};
  auto [cl, dl] = strict_flatten_term(e->lhs, {}, sig);
  auto [cr, dr] = strict_flatten_term(e->rhs, {}, sig);
  std::vector<lits> defs;
  defs.reserve(dl.size() + dr.size());
  for (const t& d : dl) defs.push_back({d});
  for (const t& d : dr) defs.push_back({d});
  return {equation{e->negative, cl, cr}, std::move(defs)};
}

}  // namespace detail

lits flatten_unit_pos(const t& lit, const Signature::t& sig) {
  const equation* e = as_equation(lit);
  if (e == nullptr || e->negative) throw Failure("positive equational literal expected");
  const bool flat_l = detail::depth_at_most(e->lhs, 0);
  const bool flat_r = detail::depth_at_most(e->rhs, 0);
  if (flat_l && flat_r) return {lit};
  // The flattened literal goes in front of the definitions, which are not copied.
  if (flat_l) {
    auto [r, d] = detail::flatten_term(e->rhs, sig);
    d.insert(d.begin(), eq_lit(e->lhs, r));
    return std::move(d);
  }
  if (flat_r) {
    auto [l, d] = detail::flatten_term(e->lhs, sig);
    d.insert(d.begin(), eq_lit(l, e->rhs));
    return std::move(d);
  }
  auto [l, dl] = detail::flatten_term(e->lhs, sig);
  auto [c, dr] = detail::strict_flatten_term(e->rhs, {}, sig);
  dl.insert(dl.begin(), eq_lit(l, c));
  dl.insert(dl.end(), dr.begin(), dr.end());
  return std::move(dl);
}

std::vector<lits> strict_flatten_lit_list(const lits& l, const lits& acc, const Signature::t& sig) {
  std::vector<lits> out;
  lits flat;
  flat.reserve(l.size() + acc.size());
  for (const t& lit : l) {
    auto [f, defs] = detail::strict_flatten_lit(lit, sig);
    for (lits& d : defs) out.push_back(std::move(d));
    flat.push_back(std::move(f));
  }
  std::reverse(flat.begin(), flat.end());
  flat.insert(flat.end(), acc.begin(), acc.end());
  out.push_back(std::move(flat));
  return out;
}

}  // namespace tavrin::LitFun
