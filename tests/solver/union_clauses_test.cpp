#include "solver/union_clauses.h"

#include <gtest/gtest.h>

#include <random>

#include "model.h"

namespace vontra {
namespace {

using vontra_test::Clause;
using vontra_test::Family;
using vontra_test::SolverFixture;

Family family_of(const std::vector<liste>& clauses) {
  Family f;
  for (const liste& c : clauses) f.insert(Clause(c.begin(), c.end()));
  return f;
}

// Random clause lists rich in what the insertion order must handle: shared
// prefixes, a clause and its extensions, duplicates, repeated literals,
// complementary literals and the empty clause; under the input order and a
// shuffled one.
TEST(UnionOfClauses, SameFamilyAsTheUnionInFileOrder) {
  std::mt19937 rng(7);
  const int n = 6;
  for (int round = 0; round < 60; round++) {
    std::vector<int> order;
    if (round % 2) {
      for (int k = 0; k < n; k++) order.push_back(k);
      std::shuffle(order.begin(), order.end(), rng);
    }
    SolverFixture fx(n, order);
    std::vector<liste> clauses;
    const int count = 1 + static_cast<int>(rng() % 40);
    for (int k = 0; k < count; k++) {
      liste c;
      if (k > 0 && rng() % 4 == 0) {
        c = clauses[rng() % clauses.size()];  // a duplicate or an extension of an earlier clause
        if (rng() % 2) c.push_back(static_cast<int>(rng() % n) + 1);
      } else {
        const int len = static_cast<int>(rng() % 5);
        for (int j = 0; j < len; j++) c.push_back((static_cast<int>(rng() % n) + 1) * (rng() % 2 ? 1 : -1));
      }
      clauses.push_back(c);
    }
    if (round % 5 == 0) clauses.push_back({});
    const Zdd s = union_of_clauses(fx.m(), clauses);
    ASSERT_TRUE(s);
    EXPECT_EQ(fx.read(s), family_of(clauses)) << "round " << round;
    EXPECT_EQ(fx.m().debugCheck(), 0);
  }
}

// Its result is the node the union in file order gives; the fixture checks
// that no reference is left behind.
TEST(UnionOfClauses, CanonicalNode) {
  SolverFixture fx(4);
  const std::vector<liste> clauses = {{1, -2}, {3}, {1, -2, 4}, {-1}, {2, 3, 4}, {3}};
  const Zdd s = union_of_clauses(fx.m(), clauses);
  const Zdd t = fx.build(family_of(clauses));
  EXPECT_EQ(s.id(), t.id());
}

TEST(UnionOfClauses, NoClausesGiveTheEmptyFamily) {
  SolverFixture fx(2);
  EXPECT_EQ(union_of_clauses(fx.m(), {}).id(), fx.m().zero());
}

}  // namespace
}  // namespace vontra
