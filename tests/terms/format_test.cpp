/*
 * Checks printf-like formatting into strings, the printed forms of the exception types, and the
 * result type that holds either a value or an error message. Formatting is compared with exact
 * text, and arguments that do not fit the format must throw.
 */
#include <gtest/gtest.h>

#include "src/terms/Exn.h"
#include "src/terms/Format.h"
#include "src/terms/Result.h"

using tavrin::Buffer;

TEST(Format, NumericConversionsMatchPrintf) {
  // The closing bar makes padding visible: "%-39s|" with "x" gives x, 38 spaces, then the bar.
  struct Case {
    std::string got, want;
  } cases[] = {
      {tavrin::format("%.3f", 1.23456), "1.235"},
      {tavrin::format("%9.4f|", 3.5), "   3.5000|"},
      {tavrin::format("%-39s|", "x"), "x" + std::string(38, ' ') + "|"},
      {tavrin::format("%7g", 0.5), "    0.5"},
      {tavrin::format("%4d|%-4d|", 7, 8), "   7|8   |"},
      {tavrin::format("%ld %lu %x", -5L, 5UL, 255), "-5 5 ff"},
      {tavrin::format("%B %B %%", true, false), "true false %"},
      {tavrin::format("[%c]", 'q'), "[q]"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, StringsKeepNulBytes) {
  // The explicit length is needed because building from the literal alone would stop at the NUL.
  std::string s("a\0b", 3);
  EXPECT_EQ(tavrin::format("<%s>", s), std::string("<a\0b>", 5));
}

TEST(Format, PrinterArgumentRunsOnceInPlace) {
  int calls = 0;
  auto p = [&](Buffer& b, const int& x) {
    ++calls;
    b += "<" + std::to_string(x) + ">";
  };
  int v = 4;
  EXPECT_EQ(tavrin::format("a %a b", tavrin::pp_arg(p, v)), "a <4> b");
  EXPECT_EQ(calls, 1);
}

TEST(Format, ArgumentMismatchThrows) {
  // The three cases are a wrong argument type, one argument too few and one too many.
  EXPECT_THROW(tavrin::format("%d", "x"), tavrin::AssertFailure);
  EXPECT_THROW(tavrin::format("%d %d", 1), tavrin::AssertFailure);
  EXPECT_THROW(tavrin::format("%d", 1, 2), tavrin::AssertFailure);
}

TEST(Exceptions, PrintedForms) {
  EXPECT_EQ(tavrin::Failure("boom").printed(), "Failure(\"boom\")");
  // Quotes inside the message come out escaped with a backslash.
  EXPECT_EQ(tavrin::InvalidArgument("a \"q\"").printed(), "Invalid_argument(\"a \\\"q\\\"\")");
  EXPECT_EQ(tavrin::NotFound().printed(), "Not_found");
  EXPECT_EQ(tavrin::NamedException("LitFun.Tautology_detected_in_NF").printed(),
            "LitFun.Tautology_detected_in_NF");
}

TEST(Result, HoldsValueOrMessage) {
  auto ok = tavrin::result<int>::Ok(3);
  auto err = tavrin::result<int>::Error("bad");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value(), 3);
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.error(), "bad");
  // Asking an error for its value throws instead of returning a default.
  EXPECT_THROW(err.value(), tavrin::AssertFailure);
}
