/*
 * Flattening replaces nested applications by numbered constants and adds their defining equations;
 * these tests fix the literals, their order and the numbers. The numbers come from a counter
 * shared between calls, so a test that checks names reads next_counter() first and states its
 * expectations relative to it. The table test sends clause lists through flatten, renumbers the
 * text from zero and compares. The later tests cover rejected input, a very long list and a very
 * deep term.
 */
#include <functional>

#include <gtest/gtest.h>

#include "arrays_fixture.h"
#include "csp_modules/ClauseFunArrays.h"
#include "csp_modules/Flattener.h"
#include "csp_modules/LitFunFlatten.h"
#include "src/terms/Signature.h"
#include "support/small_stack.h"

namespace {

using namespace arrays_fixture;
namespace Sig = tavrin::Signature;

// In a row, next is how many numbers flatten draws. It can exceed the names in the output: the
// first row shows only e0, yet two are drawn.
struct FlattenCase {
  const char* name;
  std::function<C::clauses()> input;
  std::vector<std::string> expected;
  long next;
  bool e0_in_signature = false;
};

TEST(Flattener, FlattensClauseListsInOrderDrawingNumbersLastClauseFirst) {
  const std::vector<FlattenCase> cases = {
      {"unit keeps its top application", [] { return C::clauses{cl({eql(f("f", {f("g", {c("a")})}), c("b"))})}; },
       {"f(e0)=b", "g(a)=e0"}, 2},
      {"constants and depth one stay",
       [] { return C::clauses{cl({eql(c("a"), c("b"))}), cl({eql(f("f", {c("a")}), c("b"))})}; },
       {"a=b", "f(a)=b"}, 0},
      {"both sides of depth one share the right constant",
       [] { return C::clauses{cl({eql(f("f", {c("a")}), f("g", {c("b")}))})}; }, {"f(a)=e0", "g(b)=e0"}, 1},
      {"non-unit clause", [] {
         // f(a) is named e0, h(c) e1 and g(e1) e2; what remains of the clause is e0!=b and e2=d,
         // written in reverse order.
         return C::clauses{cl({neq(f("f", {c("a")}), c("b")), eql(f("g", {f("h", {c("c")})}), c("d"))})};
       },
       {"f(a)=e0", "g(e1)=e2", "h(c)=e1", "e2=d|e0!=b"}, 3},
      {"non-unit over constants is reversed", [] { return C::clauses{cl({neq(c("a"), c("b")), eql(c("c"), c("d"))})}; },
       {"c=d|a!=b"}, 0},
      {"each occurrence gets its own constant", [] {
         // g(a) occurs twice and gets two definitions, with e1 and e0, but both argument places of
         // f hold e1, so e0 appears in its own definition only.
         t ga1 = f("g", {c("a")});
         t ga2 = f("g", {c("a")});
         return C::clauses{cl({eql(f("f", {ga1, ga2}), c("c")), neq(c("a"), c("b"))})};
       },
       {"f(e1, e1)=e2", "g(a)=e1", "g(a)=e0", "a!=b|e2=c"}, 3},
      {"store terms take the prefix a",
       [] { return C::clauses{cl({neq(select(store(c("m"), c("k"), c("v")), c("k")), c("v"))})}; },
       {"select(a0, k)=e1", "store(m, k, v)=a0", "e1!=v"}, 2},
      {"a name the signature holds is passed over",
       [] { return C::clauses{cl({eql(f("f", {f("g", {c("a")})}), c("b"))})}; }, {"f(e1)=b", "g(a)=e1"}, 3, true},
      {"the last clause gets the lowest numbers",
       [] { return C::clauses{cl({neq(f("f", {c("a")}), c("b"))}), cl({neq(f("g", {c("a")}), c("c"))})}; },
       {"f(a)=e1", "e1!=b", "g(a)=e0", "e0!=c"}, 2},
      {"the empty clause stays", [] { return C::clauses{cl({})}; }, {"$false"}, 0},
  };
  for (const FlattenCase& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case starts the shared counter where the last one left it.
    const long start = next_counter() + 1;
    Sig::t sig = Sig::empty();
    const std::string e0 = "e" + std::to_string(start);
    if (k.e0_in_signature) sig = Sig::declare(sig, sym(e0), i());
    const C::clauses out = tavrin::Flattener::flatten(k.input(), sig);
    // Renumber from the case's start so the table reads from 0.
    std::vector<std::string> got;
    for (std::string s : texts(out)) {
      std::string r;
      for (std::size_t p = 0; p < s.size(); ++p) {
        // A generated name is e or a followed by a digit and not preceded by a letter or digit, so
        // the constant a and the e inside select stay. With start 41, g(a)=e42 becomes g(a)=e1.
        if ((s[p] == 'e' || s[p] == 'a') && (p == 0 || !std::isalnum(static_cast<unsigned char>(s[p - 1]))) &&
            p + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[p + 1]))) {
          std::size_t q = p + 1;
          while (q < s.size() && std::isdigit(static_cast<unsigned char>(s[q]))) ++q;
          r += s[p] + std::to_string(std::stol(s.substr(p + 1, q - p - 1)) - start);
          p = q - 1;
        } else {
          r += s[p];
        }
      }
      got.push_back(r);
    }
    EXPECT_EQ(got, k.expected);
    // Reading the counter draws a number too, which is why start is one above the first reading;
    // the difference is what flatten alone drew.
    EXPECT_EQ(next_counter() - start, k.next);
  }
}

TEST(Flattener, RejectsWhatItCannotFlatten) {
  const Sig::t sig = Sig::empty();
  EXPECT_EQ(thrown([&] { tavrin::Flattener::strict_flatten(C::Tautology{}, sig); }),
            "Failure(\"Non-tautological clause expected\")");
  EXPECT_EQ(thrown([&] { tavrin::Flattener::flatten({cl({L::true_()})}, sig); }),
            "Failure(\"positive equational literal expected\")");
  EXPECT_EQ(thrown([&] { C::flatten_unit_pos(cl({eql(c("a"), c("b")), eql(c("c"), c("d"))}), sig); }),
            "Invalid_argument(\"ClauseFun.flatten_unit_pos: Expected unit input clause\")");
  EXPECT_EQ(thrown([&] { L::detail::replace_all(c("a"), {neq(c("a"), c("b"))}); }),
            "Failure(\"LitFun.replace_all: unexpected pattern\")");
  // A tautology makes strict_flatten throw, while flatten_unit_pos hands it back as $true.
  EXPECT_EQ(texts(C::flatten_unit_pos(C::Tautology{}, sig)), std::vector<std::string>{"$true"});
}

TEST(Flattener, FlattensLongClauseListsWithoutRecursion) {
  const long start = next_counter() + 1;
  C::clauses cs;
  // Each clause yields a definition f(a)=eN and the rest eN!=b, hence twice the input size. The
  // last clause is numbered first, so the final literal holds start itself.
  for (int n = 0; n < 200000; ++n) cs.push_back(cl({neq(f("f", {c("a")}), c("b"))}));
  const C::clauses out = tavrin::Flattener::flatten(cs, Sig::empty());
  ASSERT_EQ(out.size(), 2 * cs.size());
  EXPECT_EQ(C::to_tptp_string(out.back()), "e" + std::to_string(start) + "!=b");
}

// A unit over a term 100,000 deep is flattened on a thread of 256 KB of stack, one
// definition per level, the innermost application named last.
TEST(Flattener, FlattensDeepTermsWithoutAFramePerLevel) {
  constexpr int k = 100000;
  t deep = c("a");
  for (int n = 0; n < k; ++n) deep = f("f", {deep});
  const long start = next_counter() + 1;
  L::lits out;
  suite_test::on_small_stack(
      [&] { out = L::flatten_unit_pos(eql(deep, c("b")), Sig::empty()); });
  ASSERT_EQ(out.size(), static_cast<std::size_t>(k));
  // The k applications need k-1 constants, since the outermost one stays in the equation with b.
  // Numbers run outwards from f(a)=e0 to f(e99998)=b.
  auto e = [&](long n) { return "e" + std::to_string(start + n); };
  EXPECT_EQ(C::to_tptp_string(cl({out.front()})), "f(" + e(k - 2) + ")=b");
  EXPECT_EQ(C::to_tptp_string(cl({out[1]})), "f(" + e(k - 3) + ")=" + e(k - 2));
  EXPECT_EQ(C::to_tptp_string(cl({out.back()})), "f(a)=" + e(0));
}

}  // namespace
