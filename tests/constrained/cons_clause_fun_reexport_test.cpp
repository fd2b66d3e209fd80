// ConsClauseFun hands on ClauseFun's interface and the host tree's nine values as
// the very same entities.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "constrained/ConsClauseFun.h"
#include "csp_modules/lit_fixture.h"

namespace {

namespace CCF = ConsClauseFun;
namespace C = tavrin::ClauseFun;
namespace T = NFunClausalTree;

// Being one type, an exception thrown under either name is caught by a handler written for the
// other.
static_assert(std::is_same_v<CCF::Tautology_detected_in_NF, C::Tautology_detected_in_NF>);

// Both pointers name one function (of one type).
template <class F>
constexpr bool same(F* a, F* b) {
  // F is shared by both parameters, so pointers to functions of different types fail to compile
  // rather than compare unequal.
  return a == b;
}

// ClauseFun's 28 operations. Where the module adds an overload of its own, the one
// taking clauses is picked.
static_assert(same(&CCF::compare, &C::compare));
static_assert(same(&CCF::equal, &C::equal));
static_assert(same(&CCF::pp, &C::pp));
// The cast names the signature wanted, since to_string also accepts a clause with constraints, as
// the last test shows.
static_assert(same(static_cast<std::string (*)(const C::t&)>(&CCF::to_string), &C::to_string));
static_assert(same(&CCF::to_tptp_string, &C::to_tptp_string));
static_assert(same(&CCF::make, &C::make));
static_assert(same(&CCF::_of_forms, &C::_of_forms));
static_assert(same(&CCF::get_litlist, &C::get_litlist));
static_assert(same(&CCF::get_first_lit, &C::get_first_lit));
static_assert(same(&CCF::empty_clause, &C::empty_clause));
static_assert(same(&CCF::is_trivial, &C::is_trivial));
static_assert(same(static_cast<bool (*)(const C::t&)>(&CCF::is_empty), &C::is_empty));
static_assert(same(&CCF::is_unit_pos, &C::is_unit_pos));
static_assert(same(&CCF::is_ground, &C::is_ground));
static_assert(same(&CCF::apply_subst, &C::apply_subst));
static_assert(same(&CCF::normalize_clause, &C::normalize_clause));
static_assert(same(&CCF::normalize_clause_list, &C::normalize_clause_list));
static_assert(same(&CCF::scan_clauses_for_terms, &C::scan_clauses_for_terms));
static_assert(same(&CCF::extract_redund_pos_lits, &C::extract_redund_pos_lits));
static_assert(same(&CCF::clause_length, &C::clause_length));
static_assert(same(&CCF::ordered_equal, &C::ordered_equal));
static_assert(same(static_cast<C::clauses (*)(const C::clauses&, const C::clauses&)>(&CCF::diff), &C::diff));
static_assert(same(&CCF::add_lit, &C::add_lit));
static_assert(same(&CCF::flatten_unit_pos, &C::flatten_unit_pos));
static_assert(same(&CCF::has_cst, &C::has_cst));
static_assert(same(&CCF::find_arrays_in_select, &C::find_arrays_in_select));
static_assert(same(&CCF::find_indices_in_select, &C::find_indices_in_select));
static_assert(same(&CCF::instanciate_all_with_all, &C::instanciate_all_with_all));

// The addresses as the linked program sees them.
template <class F>
const void* address(F* f) {
  // Reading the pointer back through a volatile variable keeps the compiler from settling the
  // comparison itself, so the addresses compared are those present at run time.
  F* volatile p = f;
  return reinterpret_cast<const void*>(p);
}

// Repeats a few of the compile-time checks at run time. The printed name keeps the ClauseFun
// prefix even though the exception is built through the other namespace.
TEST(ConsClauseFunReexport, SampleOfClauseFunIsTheSameCode) {
  EXPECT_EQ(address(&CCF::make), address(&C::make));
  EXPECT_EQ(address(&CCF::clause_length), address(&C::clause_length));
  EXPECT_EQ(address(&CCF::instanciate_all_with_all), address(&C::instanciate_all_with_all));
  EXPECT_EQ(CCF::Tautology_detected_in_NF().printed(), "ClauseFun.Tautology_detected_in_NF");
}

TEST(ConsClauseFunReexport, TheNineTreeValuesAreTheHostsOwn) {
  EXPECT_EQ(address(&CCF::empty), address(&T::empty));
  EXPECT_EQ(address(&CCF::add), address(&T::add));
  EXPECT_EQ(address(&CCF::mem), address(&T::mem));
  EXPECT_EQ(address(&CCF::remove), address(&T::remove));
  EXPECT_EQ(address(&CCF::size), address(&T::size));
  // is_empty is overloaded for clauses, constrained clauses and trees, so the cast selects the
  // tree version.
  EXPECT_EQ(address(static_cast<bool (*)(const T::tree&)>(&CCF::is_empty)), address(&T::is_empty));
  EXPECT_EQ(address(&CCF::to_list), address(&T::to_list));
  EXPECT_EQ(address(&CCF::iter), address(&T::iter));
  EXPECT_EQ(address(&CCF::fold), address(&T::fold));
}

// Calls under the module's names reach ClauseFun and the host's tree, and overload
// resolution picks each module's own operation by its argument.
TEST(ConsClauseFunReexport, CallsUnderTheModulesNames) {
  using namespace lit_fixture;
  order({"b", "a"});
  // The same literal is passed twice and the expected length is 1, so make must drop the
  // duplicate. The fold total at the end of this test depends on that too.
  const C::t ab = CCF::make({E(c("a"), c("b")), E(c("a"), c("b"))});
  EXPECT_EQ(CCF::clause_length(ab), 1);
  EXPECT_EQ(CCF::to_string(ab), "a=b");
  EXPECT_EQ(CCF::to_string(CCF::new_consfree_cClause(ab)), "[cl: a=b; cons: ]");
  // ClauseFun's is_empty: the always-true clause is not empty; the module's own: it is.
  EXPECT_TRUE(CCF::is_empty(CCF::empty_clause()));
  EXPECT_FALSE(CCF::is_empty(C::t{C::Tautology{}}));
  // The expected result is the opposite of the line above, although both arguments are built from
  // Tautology: the argument type alone decides which is_empty runs.
  EXPECT_TRUE(CCF::is_empty(CCF::cClause{C::Tautology{}, C::Tautology{}}));

  // The tree holds two distinct clauses, ab and the empty clause, which the counts below rely on.
  const T::tree tr = CCF::add(CCF::empty_clause(), CCF::add(ab, CCF::empty()));
  EXPECT_TRUE(CCF::is_empty(CCF::empty()));
  EXPECT_EQ(CCF::size(tr), 2);
  EXPECT_TRUE(CCF::mem(ab, tr));
  // The result of remove is a separate tree. The next line still expects two elements in tr, so
  // removal must leave its argument unchanged.
  EXPECT_EQ(CCF::size(CCF::remove(ab, tr)), 1);
  EXPECT_EQ(CCF::to_list(tr).size(), 2u);
  // Counts callback runs, showing that iter visits each of the two stored clauses once.
  int seen = 0;
  CCF::iter([&](const C::t&) { ++seen; }, tr);
  EXPECT_EQ(seen, 2);
  // Starts from 10 and adds 1 for ab and 0 for the empty clause, giving 11. The nonzero start
  // shows that the initial value is used, and a sum does not depend on the order of the visits.
  EXPECT_EQ(CCF::fold([](int acc, const C::t& x) { return acc + CCF::clause_length(x); }, tr, 10), 11);
}

}  // namespace
