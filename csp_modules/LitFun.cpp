#include "csp_modules/LitFun.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#include "src/logic/KBO.h"
#include "src/terms/Comparison.h"
#include "src/terms/UtilPrint.h"

namespace tavrin::LitFun {

// ---- Term order ----

namespace {
struct OrderState {
  Ordering::t ordering = Ordering::none();
  bool initialised = false;
};
OrderState& order_state() {
  static OrderState s;
  return s;
}
}  // namespace

Ordering::t& ordering() { return order_state().ordering; }

void kbo_init(const std::vector<Precedence::constr>& constraints, const std::vector<Symbol::t>& symbols) {
  const Precedence::t prec = Precedence::create(std::nullopt, constraints, symbols);
  order_state().ordering = Ordering::kbo(prec);
  order_state().initialised = true;
}

bool is_init() { return order_state().initialised; }

int kbo_cmp(term a, term b) { return Comparison::to_total(Ordering::compare(ordering(), a, b)); }

namespace {

// The sort key of ground terms of plain applications (a constant, or a constant
// applied to such terms) under a Knuth-Bendix ordering whose symbols all weigh the
// same: one word per symbol occurrence in prefix order, the size of the subterm
// there in the high half and the rank of its head in the low half (a higher rank
// for a greater symbol). Such terms compare as their words do, lexicographically:
// by size (their weight), then by the precedence of their heads, then argument by
// argument, and two terms of one size have as many words.
class GroundKeys {
 public:
  explicit GroundKeys(const Precedence::t& p) : p_(p) {}

  // Appends the words of u and gives its first one, or none when u is not such a
  // term, a head has no place in the precedence or a symbol has two arities.
  std::optional<std::uint64_t> add(term u) {
    using ScopedTerm::Node;
    const std::size_t start = words_.size();
    todo_.assign(1, u);
    arity_.clear();
    while (!todo_.empty()) {
      const term x = todo_.back();
      todo_.pop_back();
      const bool leaf = x.node() == Node::Const;
      if (!leaf && (x.node() != Node::App || x.head().node() != Node::Const)) return std::nullopt;
      const std::span<const term> args = leaf ? std::span<const term>() : x.args();
      const std::optional<std::uint32_t> r = rank(leaf ? x.symbol() : x.head().symbol(), args.size());
      if (!r) return std::nullopt;
      words_.push_back(*r);
      arity_.push_back(static_cast<std::uint32_t>(args.size()));
      for (std::size_t i = args.size(); i > 0; --i) todo_.push_back(args[i - 1]);
    }
    // Sizes from the last word back: a subterm's arguments follow it.
    sizes_.clear();
    for (std::size_t i = words_.size(); i > start; --i) {
      std::uint64_t n = 1;
      for (std::uint32_t k = arity_[i - 1 - start]; k > 0; --k) {
        n += sizes_.back();
        sizes_.pop_back();
      }
      sizes_.push_back(n);
      words_[i - 1] |= n << 32;
    }
    return words_[start];
  }

  const std::vector<std::uint64_t>& words() const { return words_; }

 private:
  std::optional<std::uint32_t> rank(Symbol::t f, std::size_t arity) {
    const std::optional<int> pos = Precedence::position(p_, f);
    if (!pos || *pos < 0) return std::nullopt;
    const std::size_t k = static_cast<std::size_t>(*pos);
    if (k >= arity_of_.size()) arity_of_.resize(k + 1, -1);
    if (arity_of_[k] < 0) arity_of_[k] = static_cast<std::int64_t>(arity);
    if (arity_of_[k] != static_cast<std::int64_t>(arity)) return std::nullopt;
    return static_cast<std::uint32_t>(0xffffffffu - static_cast<std::uint32_t>(k));
  }

  const Precedence::t& p_;
  std::vector<std::uint64_t> words_;
  std::vector<std::int64_t> arity_of_;  // by place in the precedence; -1 not seen
  std::vector<term> todo_;
  std::vector<std::uint32_t> arity_;
  std::vector<std::uint64_t> sizes_;
};

}  // namespace

void sort_uniq_terms(std::vector<term>& v) {
  const Ordering::t& o = ordering();
  const Precedence::t& p = Ordering::precedence(o);
  if (Ordering::name(o) != "kbo" || p.uniform_weight <= 0 || !p.status->empty()) {
    sort_uniq(v, kbo_cmp);
    return;
  }
  // Distinct ground terms are never equal under the ordering, so duplicates are
  // the very same term.
  std::vector<term> distinct = v;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  struct Key {
    std::uint64_t first;
    std::uint32_t start;
    std::uint32_t count;
    term u;
  };
  GroundKeys g(p);
  std::vector<Key> keys;
  keys.reserve(distinct.size());
  for (const term& u : distinct) {
    const std::size_t start = g.words().size();
    const std::optional<std::uint64_t> first = FOTerm::is_ground(u) ? g.add(u) : std::nullopt;
    if (!first || g.words().size() > std::numeric_limits<std::uint32_t>::max()) {
      sort_uniq(v, kbo_cmp);
      return;
    }
    keys.push_back({*first, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(g.words().size() - start), u});
  }
  const std::uint64_t* w = g.words().data();
  std::sort(keys.begin(), keys.end(), [w](const Key& x, const Key& y) {
    if (x.first != y.first) return x.first < y.first;
    // One size, so as many words; distinct terms differ in some word.
    return std::lexicographical_compare(w + x.start + 1, w + x.start + x.count, w + y.start + 1,
                                        w + y.start + y.count);
  });
  v.clear();
  for (const Key& k : keys) v.push_back(k.u);
}

term get_max(term a, term b) { return kbo_cmp(a, b) >= 0 ? a : b; }
term get_min(term a, term b) { return kbo_cmp(a, b) >= 0 ? b : a; }

// ---- Term table ----

namespace RwTbl {

bool equal(term a, term b) { return kbo_cmp(a, b) == 0; }
std::int64_t hash(term a) { return ScopedTerm::hash(a); }

std::optional<std::size_t> t::locate(term key) const {
  if (auto it = by_id_.find(key); it != by_id_.end()) return it->second;
  for (std::size_t i = 0; i < bindings_.size(); ++i)
    if (equal(key, bindings_[i].first)) return i;
  return std::nullopt;
}

void t::replace(term key, term value) {
  if (std::optional<std::size_t> i = locate(key)) {
    bindings_[*i].second = value;
    return;
  }
  by_id_.emplace(key, bindings_.size());
  bindings_.emplace_back(key, value);
}

std::optional<term> t::find(term key) const {
  if (std::optional<std::size_t> i = locate(key)) return bindings_[*i].second;
  return std::nullopt;
}

term t::find_exn(term key) const {
  if (std::optional<term> v = find(key)) return *v;
  throw NotFound();
}

}  // namespace RwTbl

term get_rw_term(const RwTbl::t& tbl, term u) { return tbl.find(u).value_or(u); }

// ---- Tests and accessors ----

bool is_neg(const t& l) {
  const equation* e = as_equation(l);
  return e != nullptr && e->negative;
}

bool is_tauto(const t& l) {
  const equation* e = as_equation(l);
  return e != nullptr && !e->negative && kbo_cmp(e->lhs, e->rhs) == 0;
}

bool is_contra(const t& l) {
  const equation* e = as_equation(l);
  return e != nullptr && e->negative && kbo_cmp(e->lhs, e->rhs) == 0;
}

bool is_tauto_or_contra(const t& l) {
  const equation* e = as_equation(l);
  return e != nullptr && kbo_cmp(e->lhs, e->rhs) == 0;
}

bool is_ground(const t& l) {
  const equation* e = as_equation(l);
  return e == nullptr || (FOTerm::is_ground(e->lhs) && FOTerm::is_ground(e->rhs));
}

namespace {
bool cst_seen(bool seen, term u, const Position::t&) { return seen || (FOTerm::depth(u) == 0 && !FOTerm::is_var(u)); }
bool side_has_cst(term u) { return FOTerm::all_positions(u, false, cst_seen); }
}  // namespace

bool has_cst(const t& l) {
  const equation* e = as_equation(l);
  return e == nullptr || side_has_cst(e->lhs) || side_has_cst(e->rhs);
}

term get_lhs(const t& l) {
  if (const equation* e = as_equation(l)) return e->lhs;
  throw InvalidArgument("Non-equational literal do not have a left-hand term.");
}

term get_rhs(const t& l) {
  if (const equation* e = as_equation(l)) return e->rhs;
  throw InvalidArgument("Non-equational literal do not have a right-hand term.");
}

// ---- Orders ----

namespace {
int sign_of(int n) { return (n > 0) - (n < 0); }

// false 0, true 1, disequation 2, equation 3.
int rank(const t& l) {
  const equation* e = as_equation(l);
  if (e == nullptr) return std::holds_alternative<False>(l) ? 0 : 1;
  return e->negative ? 2 : 3;
}
}  // namespace

int compare(const t& a, const t& b) {
  const int ra = rank(a), rb = rank(b);
  if (ra != rb) return sign_of(ra - rb);
  const equation* ea = as_equation(a);
  if (ea == nullptr) return 0;
  const equation* eb = as_equation(b);
  const int c = kbo_cmp(ea->lhs, eb->lhs);
  return c != 0 ? c : kbo_cmp(ea->rhs, eb->rhs);
}

bool equal(const t& a, const t& b) { return compare(a, b) == 0; }

bool is_greater_unord(const t& a, const t& b) {
  const equation* ea = as_equation(a);
  const equation* eb = as_equation(b);
  if (ea == nullptr || eb == nullptr) return rank(a) > rank(b) && rank(b) < 2;
  if (ea->negative != eb->negative) return !ea->negative;
  const term max1 = get_max(ea->lhs, ea->rhs), min1 = get_min(ea->lhs, ea->rhs);
  const term max2 = get_max(eb->lhs, eb->rhs), min2 = get_min(eb->lhs, eb->rhs);
  const int c = kbo_cmp(max1, max2);
  if (c != 0) return c == 1;
  return kbo_cmp(min1, min2) == 1;
}

int cons_compare(const t& a, const t& b) {
  const equation* ea = as_equation(a);
  const equation* eb = as_equation(b);
  if (ea == nullptr || eb == nullptr) return sign_of(std::min(rank(a), 2) - std::min(rank(b), 2));
  const int c = kbo_cmp(ea->lhs, eb->lhs);
  if (c != 0) return c;
  if (ea->negative != eb->negative) return ea->negative ? 1 : -1;
  return kbo_cmp(ea->rhs, eb->rhs);
}

t get_max(const t& a, const t& b) { return compare(a, b) == 1 ? a : b; }
t get_min(const t& a, const t& b) { return compare(a, b) == -1 ? a : b; }

// ---- Construction and printing ----

t _atom(Formula::FO::t f) {
  const Formula::view_t v = Formula::FO::view(f);
  if (std::holds_alternative<Formula::True>(v)) return True{};
  if (std::holds_alternative<Formula::False>(v)) return False{};
  if (const auto* e = std::get_if<Formula::Eq>(&v)) return equation{false, e->l, e->r};
  if (const auto* e = std::get_if<Formula::Neq>(&v)) return equation{true, e->l, e->r};
  throw Failure(format("unsupported formula %a", pp_arg(Formula::FO::pp, f)));
}

t new_ordered_lit(term a, term b, bool sign) { return equation{!sign, get_max(a, b), get_min(a, b)}; }

std::string to_string(const t& l) {
  const equation* e = as_equation(l);
  if (e == nullptr) return std::holds_alternative<False>(l) ? "$false" : "$true";
  return format(e->negative ? "%s!=%s" : "%s=%s", FOTerm::TPTP::to_string(e->lhs), FOTerm::TPTP::to_string(e->rhs));
}

void pp(Buffer& b, const t& l) {
  const equation* e = as_equation(l);
  if (e == nullptr) {
    b += std::holds_alternative<False>(l) ? "false" : "true";
    return;
  }
  bprintf(b, e->negative ? "%s!=%s" : "%s=%s", FOTerm::to_string(e->lhs), FOTerm::to_string(e->rhs));
}

}  // namespace tavrin::LitFun
