// BDD side, store codes and the generator.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "tests/zdd/ZddModel.h"
#include "zdd/Manager.h"
#include "zdd/StoreCodes.h"

using ddk::Manager;
using ddk::NodeId;

// Exercises the Boolean side of the manager, the byte codes used for storing, and the random
// generator, each in a test of its own. The first test builds a small formula, counts its models,
// turns it into a family of literal sets and back, then checks that all references are returned.
// The second writes codes and integers to a memory stream and reads them back in the same order.
// The third compares seeded streams draw by draw.
TEST(Bdd, ModelCountsAndConversions) {
  ddk::Config cfg;
  cfg.bddVars = 3;
  cfg.zddVars = 6;
  auto m = Manager::create(cfg);
  ASSERT_TRUE(m);
  const NodeId x1 = m->bddVar(0), x2 = m->bddVar(1), x3 = m->bddVar(2);
  const NodeId c12 = m->bddOr(x1, x2);  // clause 1 2
  m->ref(c12);
  EXPECT_EQ(m->bddCountModels(c12, 3), 6);
  const NodeId n3 = m->bddNot(x3);
  m->ref(n3);
  const NodeId f = m->bddAnd(c12, n3);  // (1 2) and -3
  m->ref(f);
  EXPECT_EQ(m->bddCountModels(f, 3), 3);
  EXPECT_EQ(m->bddCountModels(m->bddTrue(), 3), 8);
  EXPECT_EQ(m->bddCountModels(m->bddFalse(), 3), 0);
  EXPECT_EQ(m->bddNot(m->bddNot(f)), f);
  ASSERT_EQ(m->makeZddVarsFromBdd(2), 1);
  const NodeId z = m->zddFromBdd(f);
  ASSERT_NE(z, ddk::kNull);
  m->ref(z);
  EXPECT_EQ(m->count(z), 3);
  // BDD variable i becomes ZDD variables 2i (true) and 2i+1 (false), so {0, 3, 5} is the model x1
  // true, x2 false, x3 false.
  EXPECT_EQ(ddk_test::members(*m, z), (ddk_test::Family{{0, 2, 5}, {0, 3, 5}, {1, 2, 5}}));
  const NodeId back = m->bddFromZdd(z);
  EXPECT_EQ(back, f);
  // These four releases match the four ref calls above; back is f itself and was never referenced
  // on its own.
  for (NodeId x : {c12, n3, f, z}) m->bddRelease(x);
  EXPECT_EQ(m->countReferencedNodes(), 0u);
  EXPECT_EQ(m->debugCheck(), 0);
}

TEST(StoreCodes, RoundTripAndTruncation) {
  char buf[64];
  std::FILE* fp = fmemopen(buf, sizeof buf, "w+");
  const ddk::BinaryCode codes[] = {{0, 0, 0, 0, 0}, {0, 3, 2, 1, 1}, {0, 1, 3, 0, 2}};
  const std::uint32_t ints[] = {0, 127, 128, 300, 0xFFFFFFFFu};
  for (const auto& c : codes) ASSERT_TRUE(ddk::writeCode(fp, c));
  for (std::uint32_t x : ints) ASSERT_TRUE(ddk::writeInt(fp, x));
  EXPECT_EQ(ddk::packCode(codes[1]), 0x75);  // 0 11 10 1 01
  std::rewind(fp);
  for (const auto& c : codes) {
    ddk::BinaryCode got;
    ASSERT_TRUE(ddk::readCode(fp, got));
    EXPECT_EQ(ddk::packCode(got), ddk::packCode(c));
  }
  for (std::uint32_t x : ints) {
    // Starting at 1 makes the first value, 0, prove that readInt really stored something.
    std::uint32_t got = 1;
    ASSERT_TRUE(ddk::readInt(fp, got));
    EXPECT_EQ(got, x);
  }
  std::uint32_t got;
  // The stream ends where writing stopped, not at the 64-byte buffer size, so this read finds
  // nothing.
  EXPECT_FALSE(ddk::readInt(fp, got)) << "end of input";
  std::fclose(fp);
  // A continuation byte with nothing after it, and a value over 32 bits.
  const unsigned char truncated[] = {0x80};
  const unsigned char tooBig[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  for (auto [data, len] : {std::pair{truncated, sizeof truncated}, std::pair{tooBig, sizeof tooBig}}) {
    std::FILE* in = fmemopen(const_cast<unsigned char*>(data), len, "r");
    EXPECT_FALSE(ddk::readInt(in, got));
    std::fclose(in);
  }
}

TEST(Random, SeededNonNegative31Bit) {
  ddk::Config cfg;
  auto a = Manager::create(cfg), b = Manager::create(cfg);
  a->seedRandom(42);
  b->seedRandom(42);
  std::vector<std::int32_t> first;
  for (int i = 0; i < 1000; ++i) {
    const auto x = a->random();
    EXPECT_GE(x, 0);
    EXPECT_EQ(x, b->random()) << "same seed, same stream";
    first.push_back(x);
  }
  b->seedRandom(43);
  int same = 0;
  for (int i = 0; i < 1000; ++i) same += b->random() == first[i];
  EXPECT_LT(same, 5) << "another seed, another stream";
}
