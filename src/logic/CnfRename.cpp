// Definitional renaming: a subformula is replaced by a proxy atom when the clause
// counts say that the replacement makes no more clauses than it saves (structure-
// preserving translation after Plaisted and Greenbaum, J. Symbolic Computation 1986;
// the test on clause counts after Nonnengart and Weidenbach, "Computing small clause
// normal forms", Handbook of Automated Reasoning, 2001).
#include <algorithm>
#include <bit>
#include <span>
#include <string>

#include "src/logic/Cnf.h"
#include "src/logic/CnfState.h"
#include "src/terms/Exn.h"

namespace tavrin::Cnf {

namespace B = Formula::FO::Base;
using Skolem::polarity;

// The bound leaves room below 2^64: two finite counts add up to less than 2^61, so a sum cannot
// wrap and is caught by this comparison.
ClauseCount ClauseCount::of_int(std::uint64_t n) { return n > bound ? big() : ClauseCount{false, n}; }

ClauseCount sum(ClauseCount a, ClauseCount b) {
  return lift2([](std::uint64_t x, std::uint64_t y, std::uint64_t* r) { return __builtin_add_overflow(x, y, r); }, a, b);
}

// Here the wrap check matters: 2^40 times 2^40 does not fit 64 bits and becomes too big. Zero
// times a too big count is also too big, since lift2 looks at the flags first.
ClauseCount product(ClauseCount a, ClauseCount b) {
  return lift2([](std::uint64_t x, std::uint64_t y, std::uint64_t* r) { return __builtin_mul_overflow(x, y, r); }, a, b);
}

// Two too big counts compare as true, so maybe_rename leans towards renaming once its product has
// saturated.
bool geq_or_big(ClauseCount a, ClauseCount b) {
  if (a.too_big) return true;
  if (b.too_big) return false;
  return a.n >= b.n;
}

memo::memo(std::size_t initial) {
  // The size is a power of two, at least 8 and at least twice initial: 128 gives 256 slots. find
  // and place wrap with a mask, and home takes the logarithm, so both depend on this.
  std::size_t n = 8;
  while (n < 2 * initial) n *= 2;
  slots_.assign(n, Slot{0, {}});
  first_capacity_ = n;
}

// Identity numbers grow over the run and wrap around the table many times; placed in
// identity order, each wrap lands on the runs that earlier numbers filled and
// probing grows with the run. Multiplying scatters them. The table size is a power
// of two, so the top bits of the product pick the slot.
std::size_t memo::home(std::uint64_t key) const {
  // For 256 slots bits is 8 and the shift is 56, leaving an index from 0 to 255. With a single
  // slot the shift would be 64, which is undefined; the minimum of 8 slots rules that out.
  const unsigned bits = static_cast<unsigned>(std::countr_zero(slots_.size()));
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
}

std::optional<ClauseCount> memo::find(std::int64_t id, bool sign) const {
  // The added 1 keeps key 0 free as the mark of an empty slot: id 0 with a false sign gives 1, id
  // 5 with a true sign gives 12.
  const std::uint64_t key = 2 * static_cast<std::uint64_t>(id) + (sign ? 1 : 0) + 1;
  // The loop has no bound of its own. It ends because insert keeps at least half of the slots
  // empty, so a probe reaches either the key or a gap.
  for (std::size_t i = home(key);; i = (i + 1) & (slots_.size() - 1)) {
    if (slots_[i].key == key) return slots_[i].n;
    if (slots_[i].key == 0) return std::nullopt;
  }
}

// Expects a key that is absent and a table with a free slot, and leaves size_ to the caller, so
// that insert can reuse it for moving old entries.
void memo::place(const Slot& s) {
  std::size_t i = home(s.key);
  while (slots_[i].key != 0) i = (i + 1) & (slots_.size() - 1);
  slots_[i] = s;
  // The positions serve clear, which resets the whole table once it has grown, so they are no
  // longer recorded then.
  if (slots_.size() == first_capacity_) used_.push_back(i);
}

void memo::clear() {
  // At the first capacity just the filled slots are reset, which makes clearing cheap for the many
  // small formulas of a list.
  if (slots_.size() == first_capacity_) {
    for (std::size_t i : used_) slots_[i] = Slot{0, {}};
  } else {
    slots_.assign(first_capacity_, Slot{0, {}});
  }
  used_.clear();
  size_ = 0;
}

void memo::insert(std::int64_t id, bool sign, ClauseCount n) {
  // At most half full.
  if (2 * (size_ + 1) > slots_.size()) {
    std::vector<Slot> old(2 * slots_.size(), Slot{0, {}});
    // After the swap old holds the filled table and slots_ the larger empty one. Every entry is
    // placed anew, because home depends on the table size.
    old.swap(slots_);
    for (const Slot& s : old)
      if (s.key != 0) place(s);
  }
  place(Slot{2 * static_cast<std::uint64_t>(id) + (sign ? 1 : 0) + 1, n});
  ++size_;
}

void pp(Buffer& b, const ClauseCount& c) {
  if (c.too_big) {
    b += "<too_big>";
  } else {
    b += std::to_string(c.n);
  }
}

namespace {

void pp_form(Buffer& b, const form& f) { Formula::FO::pp(b, f); }
void pp_term(Buffer& b, const FOTerm::t& u) { FOTerm::pp(b, u); }

const ClauseCount one = ClauseCount::of_int(1);

template <class V>
const V* as(const Formula::view_t& v) {
  return std::get_if<V>(&v);
}

ClauseCount count(memo& tbl, bool s, form f);

// The sum (sign true) or product of the members' counts under sign cs.
ClauseCount fold(memo& tbl, bool cs, std::span<const form> l, bool add) {
  // The start values also answer for an empty list: a conjunction without members gives 0 clauses,
  // and its negation gives 1, the empty clause.
  ClauseCount acc = ClauseCount::of_int(add ? 0 : 1);
  for (const form& x : l) {
    const ClauseCount n = count(tbl, cs, x);
    acc = add ? sum(acc, n) : product(acc, n);
  }
  return acc;
}

// Counts without building clauses. The positive clauses of a conjunction add up and its negative
// ones multiply, and a disjunction swaps the two. For (p & q) | (r & s) that gives 2 * 2 = 4
// positive clauses and 1 + 1 = 2 negative ones.
ClauseCount count_view(memo& tbl, bool s, form f) {
  const Formula::view_t v = Formula::FO::view(f);
  if (const auto* a = as<Formula::And>(v)) return fold(tbl, s, a->l, s);
  if (const auto* o = as<Formula::Or>(v)) return fold(tbl, s, o->l, !s);
  if (const auto* n = as<Formula::Not>(v)) return count(tbl, !s, n->f);
  if (const auto* i = as<Formula::Imply>(v)) {
    if (s) {
      const ClauseCount na = count(tbl, false, i->a);
      const ClauseCount pb = count(tbl, true, i->b);
      return product(na, pb);
    }
    const ClauseCount pa = count(tbl, true, i->a);
    const ClauseCount nb = count(tbl, false, i->b);
    return sum(pa, nb);
  }
  // Equivalence and exclusive or: one product with the second operand's sign as
  // given and one with it flipped.
  auto two = [&](form a, form b, bool first_a_sign, bool first_b_sign) {
    const ClauseCount x1 = count(tbl, first_a_sign, a);
    const ClauseCount y1 = count(tbl, first_b_sign, b);
    const ClauseCount x2 = count(tbl, !first_a_sign, a);
    const ClauseCount y2 = count(tbl, !first_b_sign, b);
    return sum(product(x1, y1), product(x2, y2));
  };
  // With a = p & q and b a literal, a has 2 positive clauses and 1 negative. The positive sign
  // then gives 1 * 1 + 2 * 1 = 3, one product for each direction of the equivalence.
  if (const auto* e = as<Formula::Equiv>(v)) return s ? two(e->a, e->b, false, true) : two(e->a, e->b, false, false);
  if (const auto* x = as<Formula::Xor>(v)) return s ? two(x->a, x->b, true, true) : two(x->a, x->b, true, false);
  if (const auto* q = as<Formula::Forall>(v)) return count(tbl, s, q->body);
  if (const auto* q = as<Formula::Exists>(v)) return count(tbl, s, q->body);
  if (const auto* q = as<Formula::ForallTy>(v)) return count(tbl, s, q->body);
  // Atoms, equations and the constants count as one clause under either sign.
  return one;
}

ClauseCount count(memo& tbl, bool s, form f) {
  if (std::optional<ClauseCount> known = tbl.find(f.id(), s)) return *known;
  const ClauseCount n = count_view(tbl, s, f);
  Util::debug(section(), 5, "estimated %a clauses (sign %B) for %a", pp_arg(static_cast<void (*)(Buffer&, const ClauseCount&)>(pp), n), s,
              pp_arg(pp_form, f));
  // The key is still absent here although the recursion has filled the table meanwhile, since f is
  // not a subformula of itself.
  tbl.insert(f.id(), s, n);
  return n;
}

// Walks a formula with two coefficients: a says how often each positive clause of the current
// subformula is multiplied in the clauses of the whole, b the same for its negative clauses.
// maybe_rename decides on one subformula, walk adapts the coefficients and the polarity for its
// children.
struct Renamer {
  Skolem::ctx& c;
  memo& tbl;

  ClauseCount n(bool s, form f) { return estimate_num_clauses(tbl, s, f); }

  form maybe_rename(polarity p, ClauseCount a, ClauseCount b, form f) {
    // Children are handled first, so g may already contain proxies and is counted in that smaller
    // form.
    const form g = walk(p, a, b, f);
    // An existing definition is used whatever the counts say, since its clauses are needed anyway.
    if (Skolem::has_definition(c, g)) {
      const FOTerm::t proxy = Skolem::get_definition(c, p, g);
      Util::debug(section(), 5, "use definition %a for %a", pp_arg(pp_term, proxy), pp_arg(pp_form, g));
      return B::atom(proxy);
    }
    const ClauseCount cp = n(true, g);
    const ClauseCount cn = n(false, g);
    bool rename = false;
    switch (p) {
      // Left in place, g gives a * cp clauses. With a proxy, the atom gives a and the definition
      // cp. For a = 2 and cp = 2 that is 4 against 4, and a tie renames; for a = 1 the product
      // stays one short, unless it is too big.
      case polarity::Pos: rename = geq_or_big(product(a, cp), sum(a, cp)); break;
      case polarity::Neg: rename = geq_or_big(product(b, cn), sum(b, cn)); break;
      // Both signs occur, so both products are compared with the cost of a two-way definition.
      // With a, b, cp and cn all 2, that is 8 against 8, which renames.
      case polarity::Both: {
        const ClauseCount lhs = sum(product(a, cp), product(b, cn));
        const ClauseCount rhs = sum(sum(sum(a, b), cp), cn);
        rename = geq_or_big(lhs, rhs);
        break;
      }
    }
    // A proxy for something that ends up as a literal would just swap one literal for another and
    // add a definition.
    if (will_yield_lit(g) || !rename) return g;
    const FOTerm::t proxy = Skolem::get_definition(c, p, g);
    Util::debug(section(), 4, "introduce def. %a for subformula %a", pp_arg(pp_term, proxy), pp_arg(pp_form, g));
    return B::atom(proxy);
  }

  // For each member, the product of the other members' counts under sign s.
  std::vector<ClauseCount> others(bool s, std::span<const form> l) {
    const std::size_t k = l.size();
    std::vector<ClauseCount> counts;
    counts.reserve(k);
    for (const form& x : l) counts.push_back(n(s, x));
    // suffix[i] is the product from member i to the end. Counts 2, 3, 4 give suffix 24, 12, 4, 1,
    // and out becomes 12, 8, 6. This takes linear time and avoids division, which would fail on
    // zero and on saturated counts.
    std::vector<ClauseCount> suffix(k + 1, one);
    for (std::size_t i = k; i-- > 0;) suffix[i] = product(counts[i], suffix[i + 1]);
    std::vector<ClauseCount> out;
    out.reserve(k);
    ClauseCount prefix = one;
    for (std::size_t i = 0; i < k; ++i) {
      out.push_back(product(prefix, suffix[i + 1]));
      prefix = product(prefix, counts[i]);
    }
    return out;
  }

  form walk(polarity p, ClauseCount a, ClauseCount b, form f) {
    const Formula::view_t v = Formula::FO::view(f);
    if (const auto* x = as<Formula::And>(v)) {
      // The siblings are counted before any member is renamed, so the coefficients do not depend
      // on the order in which members are visited.
      const std::vector<ClauseCount> pi = others(false, x->l);
      std::vector<form> out;
      out.reserve(x->l.size());
      for (std::size_t i = 0; i < x->l.size(); ++i) out.push_back(maybe_rename(p, a, product(b, pi[i]), x->l[i]));
      return detail::rejoin(f, x->l, out, true);
    }
    if (const auto* x = as<Formula::Or>(v)) {
      const std::vector<ClauseCount> pi = others(true, x->l);
      std::vector<form> out;
      out.reserve(x->l.size());
      for (std::size_t i = 0; i < x->l.size(); ++i) out.push_back(maybe_rename(p, product(a, pi[i]), b, x->l[i]));
      return detail::rejoin(f, x->l, out, false);
    }
    // A positive clause of the operand is a negative one of the negation, so the coefficients
    // change places along with the polarity.
    if (const auto* x = as<Formula::Not>(v)) return detail::renegate(f, x->f, maybe_rename(Skolem::negate(p), b, a, x->f));
    if (const auto* x = as<Formula::Imply>(v)) {
      const ClauseCount pb = n(true, x->b);
      const ClauseCount na = n(false, x->a);
      // Read as ~a | b: the negative clauses of the left side are multiplied by the positive ones
      // of the right side, while its positive clauses matter only when the implication itself is
      // negated.
      const form a2 = maybe_rename(Skolem::negate(p), b, product(a, pb), x->a);
      const form b2 = maybe_rename(p, product(a, na), b, x->b);
      return B::imply(a2, b2);
    }
    const auto* e = as<Formula::Equiv>(v);
    const auto* xo = as<Formula::Xor>(v);
    if (e != nullptr || xo != nullptr) {
      const form l = e ? e->a : xo->a;
      const form r = e ? e->b : xo->b;
      const ClauseCount pl = n(true, l);
      const ClauseCount nl = n(false, l);
      const ClauseCount pr = n(true, r);
      const ClauseCount nr = n(false, r);
      // An equivalence pairs a's positive clauses with the other side's negative
      // ones; an exclusive or with its positive ones.
      auto coeffs = [&](ClauseCount pos_other, ClauseCount neg_other) {
        // For an equivalence with a = 1, b = 0 and another side of 2 positive clauses and 1
        // negative, ca is 1 and cb is 2.
        const ClauseCount same = e ? neg_other : pos_other;
        const ClauseCount flip = e ? pos_other : neg_other;
        const ClauseCount ca = sum(product(a, same), product(b, flip));
        const ClauseCount cb = sum(product(a, flip), product(b, same));
        return std::pair{ca, cb};
      };
      const auto [la, lb] = coeffs(pr, nr);
      const auto [ra, rb] = coeffs(pl, nl);
      // Each side is used under both signs, whatever p is, so a proxy here needs a two-way
      // definition.
      const form l2 = maybe_rename(polarity::Both, la, lb, l);
      const form r2 = maybe_rename(polarity::Both, ra, rb, r);
      return e ? B::equiv(l2, r2) : B::xor_(l2, r2);
    }
    if (const auto* q = as<Formula::Forall>(v)) {
      const form body = maybe_rename(p, a, b, q->body);
      return detail::same_body(f, q->body, body) ? f : B::_mk_forall(q->ty, body);
    }
    if (const auto* q = as<Formula::Exists>(v)) {
      const form body = maybe_rename(p, a, b, q->body);
      return detail::same_body(f, q->body, body) ? f : B::_mk_exists(q->ty, body);
    }
    if (const auto* q = as<Formula::ForallTy>(v)) {
      const form body = maybe_rename(p, a, b, q->body);
      return detail::same_body(f, q->body, body) ? f : B::_mk_forall_ty(body);
    }
    return f;
  }
};

}  // namespace

ClauseCount estimate_num_clauses(memo& tbl, bool sign, form f) {
  return detail::profiled(detail::profilers().estimate, [&] { return count(tbl, sign, f); });
}

// Looks through negations and quantifiers because neither changes the clause count of what is
// below.
bool will_yield_lit(form f) {
  const Formula::view_t v = Formula::FO::view(f);
  if (const auto* n = as<Formula::Not>(v)) return will_yield_lit(n->f);
  if (const auto* q = as<Formula::Forall>(v)) return will_yield_lit(q->body);
  if (const auto* q = as<Formula::Exists>(v)) return will_yield_lit(q->body);
  if (const auto* q = as<Formula::ForallTy>(v)) return will_yield_lit(q->body);
  return Formula::FO::is_atomic(f);
}

form introduce_defs(Skolem::ctx& c, memo& tbl, form f) {
  Renamer r{c, tbl};
  // The formula as a whole is asserted once and not negated, hence coefficients 1 and 0. At this
  // level a renaming follows only from a saturated count or an existing definition.
  return r.maybe_rename(polarity::Pos, one, ClauseCount::of_int(0), f);
}

std::vector<form> simplify_and_rename(Skolem::ctx& c, memo& tbl, bool off,
                                      const std::vector<std::function<form(form)>>& pre,
                                      const std::vector<form>& l) {
  return detail::profiled(detail::profilers().simplify_rename, [&] {
    std::vector<form> results;
    results.reserve(l.size());
    for (const form& f : l) {
      form g = Formula::FO::flatten(f);
      for (const auto& p : pre) g = p(g);
      g = Formula::FO::simplify(g);
      // With renaming off, or for a formula that is already one clause, the table stays unused.
      if (!off && !is_cnf(g)) {
        // Counts are kept while one formula is renamed: a table per formula stays
        // small and in cache, one for the whole list grows with it.
        tbl.clear();
        g = introduce_defs(c, tbl, g);
      }
      results.push_back(g);
    }
    // Taken once after the loop, so a definition shared by several formulas is output a single
    // time.
    const std::vector<Skolem::definition> defs = Skolem::pop_new_definitions(c);
    std::vector<form> out;
    out.reserve(defs.size() + results.size());
    for (const Skolem::definition& d : defs) {
      const form q = B::atom(d.proxy);
      form def;
      // One direction is enough when the proxy occurs with one sign: a positive proxy has to imply
      // its formula, a negative one has to follow from it. Mixed use needs the equivalence.
      switch (*d.polarity) {
        case polarity::Pos: def = B::imply(q, d.form); break;
        case polarity::Neg: def = B::imply(d.form, q); break;
        case polarity::Both: def = B::equiv(q, d.form); break;
      }
      out.push_back(Formula::FO::simplify(def));
    }
    // Reversed before the results are appended, so the definitions change order while the formulas
    // keep that of the input.
    std::reverse(out.begin(), out.end());
    out.insert(out.end(), results.begin(), results.end());
    return out;
  });
}

}  // namespace tavrin::Cnf
