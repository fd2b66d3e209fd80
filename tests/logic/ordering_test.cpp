/*
 * Checks term orderings as values: each is built from a precedence, directly or through a name
 * registry, then compared, moved to another precedence and inspected through its result cache.
 * Moving an ordering gives a new value that shares the cache array with the old one, so the tests
 * alternate between both values to catch stale answers. A refused move or a comparison that throws
 * must leave the cache as it was.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "logic/ordering_fixture.h"
#include "src/terms/FOTerm.h"
#include "src/logic/Ordering.h"

namespace {

using namespace ord_fixture;
using namespace fo_fixture;
namespace O = tavrin::Ordering;

std::size_t filled_slots(const O::t& o) {
  // Counts through the shared array, so orderings derived from one another report the same number.
  std::size_t n = 0;
  for (const auto& slot : *o.cache) n += slot.has_value() ? 1 : 0;
  return n;
}

TEST(Ordering, RegistryByName) {
  P::t p = prec({"of", "oa"});
  for (const char* name : {"kbo", "rpo6", "none", "subterm"}) {
    O::t o = O::by_name(name, p);
    EXPECT_EQ(O::name(o), name);
    EXPECT_TRUE(P::eq(O::precedence(o), p)) << name;
  }
  EXPECT_EQ(thrown([&] { O::by_name("lpo", p); }), "Invalid_argument(\"no such registered ordering: lpo\")");
  EXPECT_EQ(thrown([] { O::register_("kbo", O::kbo); }), "Invalid_argument(\"ordering name already used: kbo\")");
  // The registry outlives the call and refuses a name twice, so a name registered here stays taken
  // for the rest of the process.
  O::register_("kbo2", O::kbo);
  // The name comes from the ordering itself, not from the registry key.
  EXPECT_EQ(O::name(O::by_name("kbo2", p)), "kbo");
  EXPECT_EQ(thrown([] { O::register_("kbo2", O::rpo6); }), "Invalid_argument(\"ordering name already used: kbo2\")");
  // A constructor's own failure passes through.
  P::t two = prec({"ob", "oc"});
  // Ignores q while building, then moves the kbo on ob > oc to q. A q that reverses the pair is
  // refused, while `two` itself is accepted.
  O::register_("from_two", [two](const P::t& q) { return O::set_precedence(O::kbo(two), q); });
  EXPECT_EQ(thrown([&] { O::by_name("from_two", prec({"oc", "ob"})); }),
            "Invalid_argument(\"TavrinOrdering.set_precedence\")");
  EXPECT_EQ(O::name(O::by_name("from_two", two)), "kbo");
}

TEST(Ordering, TheFourOrderings) {
  P::t p = prec({"uf", "ug", "ua"});
  t x = X(0), a = c("ua"), fa = f("uf", {a}), ga = f("ug", {a});
  struct Row {
    O::t o;
    C::t same, sub, sup, apart;
  };
  // Columns follow the struct: equal terms, a against f(a), f(a) against a, and f(a) against g(a).
  // The last pair needs the precedence uf > ug, so subterm cannot decide it.
  std::vector<Row> rows{
      {O::kbo(p), C::Eq, C::Lt, C::Gt, C::Gt},
      {O::rpo6(p), C::Eq, C::Lt, C::Gt, C::Gt},
      {O::none(), C::Eq, C::Incomparable, C::Incomparable, C::Incomparable},
      {O::subterm(), C::Eq, C::Lt, C::Gt, C::Incomparable},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(O::compare(r.o, fa, fa), r.same) << O::name(r.o);
    EXPECT_EQ(O::compare(r.o, a, fa), r.sub) << O::name(r.o);
    EXPECT_EQ(O::compare(r.o, fa, a), r.sup) << O::name(r.o);
    EXPECT_EQ(O::compare(r.o, fa, ga), r.apart) << O::name(r.o);
  }
  EXPECT_EQ(O::compare(O::subterm(), x, f("uf", {x})), C::Lt);
  EXPECT_EQ(filled_slots(O::none()), 0u);
  // Four ordered pairs were compared with this row: the equal pair counts, and (a, fa) and (fa, a)
  // take separate slots.
  EXPECT_EQ(filled_slots(rows[0].o), 4u);
}

TEST(Ordering, SetPrecedenceCompatibility) {
  P::t ab = prec({"sa", "sb"});
  O::t o = O::kbo(ab);
  struct Case {
    const char* what;
    P::t from;
    P::t to;
    bool ok;
  };
  // What counts is the relative order of symbols present in both precedences. In the last row sb
  // and sa are not adjacent, yet sa > sb has become sb > sa, so the move is refused.
  std::vector<Case> cases{
      {"empty snapshot", P::default_({}), prec({"sb", "sa"}), true},
      {"one symbol", prec({"sa"}), prec({"sb", "sa"}), true},
      {"symbols added anywhere", ab, prec({"sc", "sa", "sd", "sb", "se"}), true},
      {"adjacent pair swapped", ab, prec({"sb", "sa"}), false},
      {"pair swapped around a new symbol", ab, prec({"sb", "sc", "sa"}), false},
  };
  for (const Case& k : cases) {
    O::t from = O::kbo(k.from);
    std::string got = thrown([&] { O::set_precedence(from, k.to); });
    EXPECT_EQ(got, k.ok ? "none" : "Invalid_argument(\"TavrinOrdering.set_precedence\")") << k.what;
  }
  // A refused change leaves the cache as it was; an accepted one empties it.
  t a = c("sa"), b = c("sb");
  // Fills one slot, so that the count after the refusal can tell a kept cache from an emptied one.
  O::compare(o, a, b);
  EXPECT_THROW(O::set_precedence(o, prec({"sb", "sa"})), tavrin::InvalidArgument);
  EXPECT_EQ(filled_slots(o), 1u);
  O::t o2 = O::add_list(o, {S::of_string("sc")});
  EXPECT_EQ(filled_slots(o), 0u);
  EXPECT_EQ(o2.cache, o.cache);
  EXPECT_EQ(P::snapshot(O::precedence(o2)).size(), 3u);
  O::t o3 = O::update_precedence(o2, [](const P::t& q) { return P::add_list(q, {S::of_string("sd")}); });
  EXPECT_EQ(P::snapshot(O::precedence(o3)).size(), 4u);
}

// g is outside the first precedence, so it ranks above f; the second puts it below.
TEST(Ordering, CachedResultsFollowThePrecedence) {
  P::t p1 = prec({"cf", "ca"});
  P::t p2 = prec({"cf", "cg", "ca"});
  t x = X(0), gx = f("cg", {x}), fx = f("cf", {x});
  for (auto make : {O::kbo, O::rpo6}) {
    O::t o1 = make(p1);
    EXPECT_EQ(O::compare(o1, gx, fx), C::Gt);
    EXPECT_EQ(O::compare(o1, gx, fx), C::Gt);
    // Accepted because cf > ca holds in both; cg is new to the precedence and drops from above cf
    // to below it.
    O::t o2 = O::set_precedence(o1, p2);
    EXPECT_EQ(O::compare(o2, gx, fx), C::Lt) << O::name(o1);
    // The two values share the array but not their results.
    EXPECT_EQ(O::compare(o1, gx, fx), C::Gt) << O::name(o1);
    EXPECT_EQ(O::compare(o2, gx, fx), C::Lt) << O::name(o1);
    O::clear_cache(o1);
    EXPECT_EQ(filled_slots(o2), 0u);
  }
}

TEST(Ordering, FailingComparisonStoresNothing) {
  O::t o = O::kbo(prec({"ff", "fa", "fb"}));
  t a = c("fa"), b = c("fb");
  // The same head with one argument and then two makes the comparison throw.
  EXPECT_THROW(O::compare(o, f("ff", {a}), f("ff", {a, b})), tavrin::Failure);
  EXPECT_EQ(filled_slots(o), 0u);
}

TEST(Ordering, PrintingAndDefaults) {
  P::t p = prec({"df", "dg", "da"});
  EXPECT_EQ(O::to_string(O::kbo(p)), "kbo(" + P::to_string(p) + ")");
  EXPECT_EQ(O::to_string(O::none()), "none()");

  P::t q = prec({"da", "dg", "df"});
  O::t op = O::default_of_prec(p), oq = O::default_of_prec(q);
  EXPECT_EQ(O::name(op), "rpo6");
  // The order given to default_of_prec is not kept: df > dg > da and its reverse end in the same
  // snapshot.
  EXPECT_EQ(P::snapshot(O::precedence(op)), P::snapshot(O::precedence(oq)));
  t a = c("da"), fa = f("df", {a}), ga = f("dg", {a});
  for (auto [l, r] : std::vector<std::pair<t, t>>{{fa, ga}, {ga, fa}, {a, fa}})
    EXPECT_EQ(O::compare(op, l, r), O::compare(oq, l, r));
}

}  // namespace
