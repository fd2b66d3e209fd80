// Variants of formulas modulo associativity and commutativity of conjunction and
// disjunction and symmetry of (dis)equations, by continuation passing.
#include <span>
#include <variant>
#include <vector>

#include "src/terms/FunctionRef.h"
#include "src/logic/Unif.h"

namespace tavrin::Unif::Form {

namespace {

using form = Formula::FO::t;
using K = FunctionRef<void(const Substs::t&)>;

// Having no solution means returning without calling k, and the caller then goes on to its next
// alternative. Substitutions arrive as const references and are extended into new values, so s is
// unchanged for those alternatives.
class Worker {
 public:
  Worker(scope s1, scope s2) : s1_(s1), s2_(s2) {}

  void unif(const Envs& envs, const Substs::t& s, form f1, form f2, K k) const {
    if (f1 == f2) {
      k(s);
      return;
    }
    Formula::view_t v1 = Formula::FO::view(f1);
    Formula::view_t v2 = Formula::FO::view(f2);
    // Connectives must agree at each level; this test is also what lets the std::get on v2 below
    // succeed.
    if (v1.index() != v2.index()) return;
    std::visit(
        [&](const auto& a) {
          using V = std::decay_t<decltype(a)>;
          const V& b = std::get<V>(v2);
          if constexpr (std::is_same_v<V, Formula::True> || std::is_same_v<V, Formula::False>) {
            k(s);
          } else if constexpr (std::is_same_v<V, Formula::Atom>) {
            try {
              Substs::t s2 = Unary::variant(a.t, s1_, b.t, s2_, s);
              k(s2);
            } catch (const Fail&) {
            }
          } else if constexpr (std::is_same_v<V, Formula::And> || std::is_same_v<V, Formula::Or>) {
            // Operands pair one to one, so unequal counts rule out a solution; with equal counts,
            // both operand lists run out together.
            if (a.l.size() != b.l.size()) return;
            std::vector<form> right(b.l.begin(), b.l.end());
            operands(envs, s, a.l, {}, right, k);
          } else if constexpr (std::is_same_v<V, Formula::Not>) {
            unif(envs, s, a.f, b.f, k);
          } else if constexpr (std::is_same_v<V, Formula::Imply> || std::is_same_v<V, Formula::Equiv> ||
                               std::is_same_v<V, Formula::Xor>) {
            // Operands keep their positions here: a.a meets b.a first, and the bindings found
            // there constrain a.b against b.b.
            auto second = [&](const Substs::t& st) { unif(envs, st, a.b, b.b, k); };
            unif(envs, s, a.a, b.a, second);
          } else if constexpr (std::is_same_v<V, Formula::Eq> || std::is_same_v<V, Formula::Neq>) {
            sides(envs, s, a.l, b.l, a.r, b.r, k);
            // Tried even if the first orientation had solutions. With all terms of one type, X = Y
            // against Z = W gives X to Z with Y to W, then X to W with Y to Z.
            sides(envs, s, a.l, b.r, a.r, b.l, k);
          } else if constexpr (std::is_same_v<V, Formula::Forall> || std::is_same_v<V, Formula::Exists>) {
            try {
              // The type lies outside the binder, so it is compared in the outer environments;
              // only the bodies get the extra slot.
              Substs::t st = Unary::variant(a.ty, s1_, b.ty, s2_, s, envs);
              Envs inner{DBEnv::push_none(envs.left), DBEnv::push_none(envs.right)};
              unif(inner, st, a.body, b.body, k);
            } catch (const Fail&) {
            }
          }
        },
        v1);
  }

 private:
  // One orientation of two equations: x1 against x2, then y1 against y2.
  void sides(const Envs& envs, const Substs::t& s, term x1, term x2, term y1, term y2, K k) const {
    try {
      Substs::t st = Unary::variant(x1, s1_, x2, s2_, s, envs);
      Substs::t st2 = Unary::variant(y1, s1_, y2, s2_, st, envs);
      k(st2);
    } catch (const Fail&) {
    }
  }

  // The first left operand against each untried right operand in turn; the right
  // operands left for the rest are those tried before (most recent first), then the
  // untried ones.
  void operands(const Envs& envs, const Substs::t& s, std::span<const form> left, std::vector<form> tried,
                std::span<const form> untried, K k) const {
    if (left.empty()) {
      k(s);
      return;
    }
    for (std::size_t n = 0; n < untried.size(); ++n) {
      auto next = [&](const Substs::t& st) {
        // For untried [p, q, r] at the top call, n = 1 leaves [p, r] to the next left operand, and
        // n = 2 leaves [q, p].
        std::vector<form> remaining(tried.begin(), tried.end());
        remaining.insert(remaining.end(), untried.begin() + static_cast<std::ptrdiff_t>(n) + 1, untried.end());
        operands(envs, st, left.subspan(1), {}, remaining, k);
      };
      unif(envs, s, left.front(), untried[n], next);
      // Has to follow the unif call: next reads tried by reference and would otherwise offer the
      // operand just used a second time.
      tried.insert(tried.begin(), untried[n]);
    }
  }

  scope s1_;
  scope s2_;
};

}  // namespace

::tavrin::Seq<Substs::t> variant(form f1, scope s1, form f2, scope s2, const Substs::t& subst, const Envs& envs) {
  form g1 = Formula::FO::flatten(f1);
  form g2 = Formula::FO::flatten(f2);
  return [=](const std::function<void(const Substs::t&)>& k) { Worker(s1, s2).unif(envs, subst, g1, g2, k); };
}

// The exception res_head throws to stop is not a Fail, so the handlers in Worker let it through
// and the search ends at once.
bool are_variant(form f1, form f2) { return res_head(variant(f1, 0, f2, 1)).has_value(); }

}  // namespace tavrin::Unif::Form
