/*
 * Checks source locations, which span a start and a stop given as line and column: building them
 * from lexer positions, printing, merging, containment and hashing. Positions are ordered by line
 * first and column second. The file name counts for equality, but not for merging or containment.
 */
#include <gtest/gtest.h>

#include "src/terms/Exn.h"
#include "src/terms/ParseLocation.h"

namespace PL = tavrin::ParseLocation;

TEST(ParseLocation, MkPosTakesColumnsFromLineStarts) {
  // The column is the offset minus the offset of the line start: 17 - 10 = 7 and 20 - 10 = 10. The
  // file name of the stop position is ignored.
  tavrin::LexPos start{"a.p", 3, 10, 17};
  tavrin::LexPos stop{"other", 3, 10, 20};
  PL::t l = PL::mk_pos(start, stop);
  EXPECT_TRUE(PL::eq(l, PL::mk("a.p", 3, 7, 3, 10)));
  EXPECT_EQ(PL::to_string(l), "file 'a.p': line 3, col 7 to 10");
}

TEST(ParseLocation, Texts) {
  EXPECT_EQ(PL::to_string(PL::mk_pair("a.p", {3, 7}, {5, 2})), "file 'a.p': line 3, col 7 to line 5, col 2");
  tavrin::Buffer b;
  PL::pp_opt(b, std::nullopt);
  b += "|";
  PL::pp_opt(b, PL::mk("x", 1, 0, 1, 1));
  EXPECT_EQ(b, "<no location>|file 'x': line 1, col 0 to 1");
}

TEST(ParseLocation, CombineCoversBothWithFirstFile) {
  PL::t a = PL::mk("a", 2, 5, 2, 9);
  PL::t b = PL::mk("b", 2, 3, 4, 1);
  EXPECT_TRUE(PL::eq(PL::combine(a, b), PL::mk("a", 2, 3, 4, 1)));
  EXPECT_TRUE(PL::eq(PL::combine(b, a), PL::mk("b", 2, 3, 4, 1)));
  EXPECT_TRUE(PL::eq(PL::combine_list({a}), a));
  EXPECT_TRUE(PL::eq(PL::combine_list({PL::mk("c", 7, 0, 7, 2), a, b}), PL::mk("c", 2, 3, 7, 2)));
  try {
    PL::combine_list({});
    FAIL();
  } catch (const tavrin::InvalidArgument& e) {
    EXPECT_EQ(e.text(), "location.combine_list: empty list");
  }
}

// smaller(a, b) holds when a lies within b, bounds included. Columns matter only on equal lines,
// so a start at (3, 0) is after (2, 4).
TEST(ParseLocation, Smaller) {
  PL::t b = PL::mk("f", 2, 4, 3, 6);
  struct Case {
    PL::t a;
    bool want;
  } cases[] = {
      {b, true},
      {PL::mk("g", 2, 5, 3, 1), true},
      {PL::mk("f", 2, 3, 2, 9), false},  // starts earlier on the same line
      {PL::mk("f", 2, 4, 3, 7), false},  // stops later on the same line
      {PL::mk("f", 1, 9, 2, 9), false},
      {PL::mk("f", 3, 0, 3, 6), true},
  };
  for (const auto& c : cases) EXPECT_EQ(PL::smaller(c.a, b), c.want) << PL::to_string(c.a);
}

TEST(ParseLocation, EqualLocationsHashAlike) {
  PL::t a = PL::mk("a.p", 1, 2, 3, 4);
  EXPECT_EQ(PL::hash(a), PL::hash(PL::mk("a.p", 1, 2, 3, 4)));
  EXPECT_GE(PL::hash(a), 0);
  EXPECT_FALSE(PL::eq(a, PL::mk("b.p", 1, 2, 3, 4)));
}

TEST(ParseLocation, SetFileNamesLaterTokens) {
  auto buf = tavrin::LexBuf::of_string("ab");
  PL::set_file(buf, "p.p");
  EXPECT_EQ(buf.curr_p.fname, "p.p");
  // Only the file name changes; the line count stays at its start value 1.
  EXPECT_EQ(buf.curr_p.lnum, 1);
}
