/*
 * Checks that the printer combinators build the expected text, and that the formatted-output
 * functions run a printer once and write to a stream only after formatting has succeeded. Small
 * printers append to a Buffer, the combinators wrap them, and on_buffer or sprintf turns the
 * result into a string for comparison. The stream test reads a temporary file back from inside a
 * printer, to observe it in the middle of formatting.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "src/terms/UtilPrint.h"

using tavrin::Buffer;
namespace U = tavrin::Util;

namespace {
void pp_int(Buffer& b, const int& x) { b += std::to_string(x); }
void pp_str(Buffer& b, const std::string& s) { b += s; }

// Flushes first so that text still held in the stream's buffer is seen as well. Reading on to EOF
// leaves the position at the end, where a later write may follow.
std::string file_text(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string out;
  // An int, because EOF must stay distinct from a byte of value 255.
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<char>(c));
  return out;
}
}  // namespace

TEST(UtilPrint, CompositePrinters) {
  using V = std::vector<int>;
  // In the nested list the inner printer separates by a space and the outer one by its default ",
  // ", giving "1 2, 3". The column in the last row is the difference of the two offsets, 107 - 100
  // = 7.
  struct Case {
    std::string got, want;
  } cases[] = {
      {U::on_buffer([](Buffer& b, const V& l) { U::pp_list(pp_int, b, l); }, V{1, 2, 3}), "1, 2, 3"},
      {U::on_buffer([](Buffer& b, const V& l) { U::pp_list(pp_int, b, l); }, V{}), ""},
      {U::on_buffer([](Buffer& b, const V& l) { U::pp_list(pp_int, b, l); }, V{7}), "7"},
      {U::on_buffer([](Buffer& b, const V& l) { U::pp_list(pp_int, b, l, " | "); }, V{1, 2}), "1 | 2"},
      {U::on_buffer([](Buffer& b, const V& a) { U::pp_array(pp_int, b, a, ";"); }, V{4, 5}), "4;5"},
      {U::on_buffer(
           [](Buffer& b, const V& a) {
             U::pp_arrayi([](Buffer& o, std::int64_t i, const int& x) { tavrin::bprintf(o, "%d=%d", i, x); }, b, a);
           },
           V{9, 8}),
       "0=9, 1=8"},
      {U::on_buffer(
           [](Buffer& b, const std::pair<int, std::string>& p) { U::pp_pair(pp_int, pp_str, b, p); },
           std::make_pair(1, std::string("x"))),
       "1 x"},
      {U::on_buffer(U::pair_printer(pp_int, pp_int, "->"), std::make_pair(1, 2)), "1->2"},
      {U::on_buffer(U::opt_printer(pp_int), std::optional<int>()), "None"},
      {U::on_buffer(U::opt_printer(pp_int), std::optional<int>(3)), "Some 3"},
      {U::on_buffer(U::seq_printer<int>(pp_int), tavrin::seq_of_vector(V{1, 2, 3})), "1, 2, 3"},
      {U::on_buffer(U::seq_printer<int>(pp_int, " "), tavrin::seq_of_vector(V{})), ""},
      {U::sprintf("[%a]", tavrin::pp_arg(U::list_printer(U::list_printer(pp_int, " ")), std::vector<V>{{1, 2}, {3}})),
       "[1 2, 3]"},
      {U::sprintf("%s:%d %.2f", "k", -4, 0.5), "k:-4 0.50"},
      {U::pp_pos(U::SourcePos{"f.p", 12, 100, 107}), "line 12, column 7"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(UtilPrint, SprintfRunsPrinterOnce) {
  // A formatter that first measured the text and then printed it would call the printer twice.
  int calls = 0;
  auto p = [&](Buffer& b, const int& x) {
    ++calls;
    pp_int(b, x);
  };
  EXPECT_EQ(U::sprintf("<%a>", tavrin::pp_arg(p, 5)), "<5>");
  EXPECT_EQ(calls, 1);
}

TEST(UtilPrint, FprintfWritesOnlyTheFinishedText) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  // Differs from the empty text expected below, so a printer that never ran cannot pass for an
  // untouched file.
  std::string seen_during_format = "unset";
  auto spy = [&](Buffer& b, const int& x) {
    seen_during_format = file_text(f);
    pp_int(b, x);
  };
  U::fprintf(f, "a %a b", tavrin::pp_arg(spy, 1));
  EXPECT_EQ(seen_during_format, "");
  EXPECT_EQ(file_text(f), "a 1 b");

  // A printer that fails leaves the stream untouched.
  std::FILE* g = std::tmpfile();
  // By the time it throws, both "x " and "partial" have been formatted, yet neither may reach the
  // file.
  auto boom = [](Buffer& b, const int&) {
    b += "partial";
    throw std::runtime_error("boom");
  };
  EXPECT_THROW(U::fprintf(g, "x %a", tavrin::pp_arg(boom, 0)), std::runtime_error);
  EXPECT_EQ(file_text(g), "");
  std::fclose(f);
  std::fclose(g);
}
