// Clausal normal form of first-order formulas.
//
// Two stages. The first treats the whole list: each formula is flattened, passed
// through the caller's preprocessing and simplified, and subformulas whose
// distribution would multiply clauses are replaced by proxy atoms (definitional
// renaming, decided by clause-count estimates); the definitions join the list as
// formulas, the oldest first. The second treats each formula alone: simplification,
// negation normal form, miniscoping, Skolemisation and distribution; a formula that
// is already one clause is read off directly.
//
// The result is the reverse of the clause lists concatenated in the order the second
// stage makes them: the last formula's clauses first, the oldest definition's last.
// Symbols made on the way are declared in the Skolem context.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "src/terms/Format.h"
#include "src/logic/Formula.h"
#include "src/logic/Skolem.h"
#include "src/terms/UtilDebug.h"

namespace tavrin::Cnf {

using form = Formula::FO::t;
// Literals: true, false, atoms, (dis)equations and negations of atomic formulas.
using clause = std::vector<form>;

// Miniscoping distributes an existential over the disjuncts that hold its variable.
struct ExistsOverOr {};
// No definitional renaming.
struct NoRenaming {};
// After flattening, before the first simplification.
struct Preprocess {
  std::function<form(form)> f;
};
// After the negation normal form, before miniscoping.
struct AfterNnf {
  std::function<form(form)> f;
};
// After Skolemisation, before distribution.
struct AfterSkolem {
  std::function<form(form)> f;
};
using option = std::variant<ExistsOverOr, NoRenaming, Preprocess, AfterNnf, AfterSkolem>;

// ---- Clause counts ----
// A count saturates to too big past 2^60 - 1.
struct ClauseCount {
  bool too_big = false;
  std::uint64_t n = 0;

  static constexpr std::uint64_t bound = (std::uint64_t{1} << 60) - 1;
  static ClauseCount of_int(std::uint64_t n);
  static ClauseCount big() { return {true, 0}; }
  friend bool operator==(const ClauseCount&, const ClauseCount&) = default;
};
// An operation on two finite counts, too big when either is or the result passes the
// bound; op(a, b, &r) returns true on overflow.
template <class Op>
ClauseCount lift2(Op op, ClauseCount a, ClauseCount b) {
  if (a.too_big || b.too_big) return ClauseCount::big();
  std::uint64_t r = 0;
  if (op(a.n, b.n, &r)) return ClauseCount::big();
  return ClauseCount::of_int(r);
}
ClauseCount sum(ClauseCount a, ClauseCount b);
ClauseCount product(ClauseCount a, ClauseCount b);
// a is too big, or b is finite and a >= b.
bool geq_or_big(ClauseCount a, ClauseCount b);
// The digits, or "<too_big>".
void pp(Buffer& b, const ClauseCount& c);

// Counts by (formula identity, sign); true is the positive sign. One flat array with
// linear probing, since a large problem records millions of estimates.
class memo {
 public:
  explicit memo(std::size_t initial = 16);
  std::optional<ClauseCount> find(std::int64_t id, bool sign) const;
  // Records the count of a key not yet present.
  void insert(std::int64_t id, bool sign, ClauseCount n);
  // Forgets every count, back at the first capacity.
  void clear();
  std::size_t size() const { return size_; }

 private:
  struct Slot {
    std::uint64_t key;  // 0 when empty, else 2 * id + sign + 1
    ClauseCount n;
  };
  std::size_t home(std::uint64_t key) const;
  void place(const Slot& s);

  std::vector<Slot> slots_;
  std::vector<std::size_t> used_;  // the filled slots, while at the first capacity
  std::size_t first_capacity_ = 0;
  std::size_t size_ = 0;
};

// The number of clauses f (sign true) or its negation (false) would give.
ClauseCount estimate_num_clauses(memo& tbl, bool sign, form f);
// f is a literal up to negations and quantifiers.
bool will_yield_lit(form f);
// f with proxies in place of the subformulas worth renaming.
form introduce_defs(Skolem::ctx& c, memo& tbl, form f);
// The first stage: the definitions made (oldest first), then the formulas.
std::vector<form> simplify_and_rename(Skolem::ctx& c, memo& tbl, bool off,
                                      const std::vector<std::function<form(form)>>& pre,
                                      const std::vector<form>& l);

// ---- Normal forms ----
bool is_lit(form f);
bool is_clause(const std::vector<form>& l);
// f is one clause: a literal or a disjunction of literals.
bool is_cnf(form f);
form nnf(form f);
// Quantifiers pushed inwards over conjunctions and disjunctions.
form miniscope(form f, bool distribute_exists = false);
// Universal variables become free variables numbered from the context's var_index,
// existential ones Skolem terms. The formula must be in negation normal form.
form skolemize(Skolem::ctx& c, form f);
// Distribution of a Skolemised formula in negation normal form.
std::vector<clause> to_cnf(form f);

// Without a context, one with the defaults over the empty signature.
std::vector<clause> cnf_of_list(const std::vector<form>& l, const std::vector<option>& opts = {},
                                Skolem::ctx* c = nullptr);
std::vector<clause> cnf_of(form f, const std::vector<option>& opts = {}, Skolem::ctx* c = nullptr);

// "l1 | l2, l3" for clause lists.
void pp_clauses(Buffer& b, const std::vector<clause>& l);

Util::Section::t& section();

// Start-up: the debug section "cnf" and the profilers.
void init();

}  // namespace tavrin::Cnf
