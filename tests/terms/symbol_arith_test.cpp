/*
 * Checks exact integer and rational arithmetic on symbols, including which exception each bad
 * operand raises. Most cases are closures or function pointers in a table; eval runs one and turns
 * the outcome into a single string, so results and errors are compared in the same way. That
 * string also carries the int or rat tag, because an operation may return a different kind of
 * number than it was given. Integers and rationals do not mix: each pair of operands must be of
 * one kind.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "src/terms/Symbol.h"

namespace {

namespace S = tavrin::Symbol;
namespace A = tavrin::Symbol::ArithOp;

S::t I(long n) { return S::of_int(n); }
// Whole numbers stay rational when made this way: R("1") and I(1) are different symbols, and
// combining them is an error.
S::t R(const char* text) { return S::rat_of_string(text); }

// The debug text of the result and its case ("int"/"rat"), or the printed exception.
std::string eval(const std::function<S::t()>& f) {
  // The closure defers the operation until it is inside this try, so a throw becomes text to
  // compare. An exception not derived from tavrin::Exception would escape and fail the test.
  try {
    S::t r = f();
    return std::string(S::is_int(r) ? "int " : S::is_rat(r) ? "rat " : "sym ") + S::to_string(r);
  } catch (const tavrin::Exception& e) {
    return e.printed();
  }
}

std::string mismatch(const std::string& msg) {
  return "TavrinSymbol.ArithOp.TavrinTypeMismatch(\"" + msg + "\")";
}

using Bin = S::t (*)(S::t, S::t);
using Un = S::t (*)(S::t);

TEST(ArithOp, IntegerDivisionRoundings) {
  // The suffixes differ in rounding, and the remainder follows from a = q * b + r. For -7 / 2, t
  // rounds toward zero (-3, remainder -1), while f rounds down (-4, remainder 1). For -7 / -2, f
  // gives 3 with remainder -1, but e gives 4 with remainder 1, since e keeps the remainder
  // non-negative. Plain quotient accepts only exact division, so 7 / 2 is a type mismatch.
  struct Case {
    const char* op;
    Bin f;
    long a, b;
    std::string want;
  } cases[] = {
      {"quotient_t", A::quotient_t, -7, 2, "int -3"},   {"remainder_t", A::remainder_t, -7, 2, "int -1"},
      {"quotient_f", A::quotient_f, -7, 2, "int -4"},   {"remainder_f", A::remainder_f, -7, 2, "int 1"},
      {"quotient_e", A::quotient_e, -7, 2, "int -4"},   {"remainder_e", A::remainder_e, -7, 2, "int 1"},
      {"quotient_e", A::quotient_e, -7, -2, "int 4"},   {"remainder_e", A::remainder_e, -7, -2, "int 1"},
      {"quotient_f", A::quotient_f, -7, -2, "int 3"},   {"remainder_f", A::remainder_f, -7, -2, "int -1"},
      {"quotient_t", A::quotient_t, -7, -2, "int 3"},   {"remainder_t", A::remainder_t, -7, -2, "int -1"},
      {"quotient_e", A::quotient_e, 7, -2, "int -3"},   {"remainder_e", A::remainder_e, 7, -2, "int 1"},
      {"quotient", A::quotient, 6, 3, "int 2"},
      {"quotient", A::quotient, 7, 2, mismatch("non-exact integral division: 7 / 2")},
      {"quotient", A::quotient, 1, 0, "Division_by_zero"},
      {"quotient_t", A::quotient_t, 1, 0, "Division_by_zero"},
      {"quotient_f", A::quotient_f, 1, 0, "Division_by_zero"},
      {"quotient_e", A::quotient_e, 1, 0, "Division_by_zero"},
      {"remainder_t", A::remainder_t, 1, 0, "Division_by_zero"},
      {"remainder_f", A::remainder_f, 1, 0, "Division_by_zero"},
      {"remainder_e", A::remainder_e, 1, 0, "Division_by_zero"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(eval([&] { return c.f(I(c.a), I(c.b)); }), c.want) << c.op << "(" << c.a << ", " << c.b << ")";
  }
}

TEST(ArithOp, RationalOperations) {
  // Rounding operations on rationals return an int, whereas remainders stay rational:
  // remainder_f(-7/2, 1) is -7/2 - (-4) = 1/2. to_int rounds down, so -1/2 becomes -1. For
  // quotient_e the divisor's sign picks the rounding: with 1 it takes the floor, with -1 it
  // reaches the rational ceiling and its Failure. Integers pass through floor-like operations
  // unchanged. gcd and lcm of two rationals are 1, and parse_num reduces 6/4 to 3/2.
  struct Case {
    std::function<S::t()> f;
    std::string want;
  } cases[] = {
      {[] { return A::sum(R("1/2"), R("1/3")); }, "rat 5/6"},
      {[] { return A::difference(R("1/2"), R("1/2")); }, "rat 0"},
      {[] { return A::product(R("2/3"), R("3/2")); }, "rat 1"},
      {[] { return A::quotient(R("1/2"), R("1/4")); }, "rat 2"},
      {[] { return A::quotient(R("1"), R("0")); }, "Division_by_zero"},
      {[] { return A::quotient_f(R("1"), R("0")); }, "Division_by_zero"},
      {[] { return A::remainder_e(R("1"), R("0")); }, "Division_by_zero"},
      {[] { return A::quotient_f(R("7/2"), R("1")); }, "int 3"},
      {[] { return A::quotient_t(R("7/2"), R("1")); }, "int 3"},
      {[] { return A::quotient_e(R("-7/2"), R("1")); }, "int -4"},
      {[] { return A::quotient_e(R("7/2"), R("-1")); }, "Failure(\"Q.ceiling: not implemented\")"},
      {[] { return A::remainder_f(R("7/2"), R("1")); }, "rat 1/2"},
      {[] { return A::remainder_f(R("-7/2"), R("1")); }, "rat 1/2"},
      {[] { return A::remainder_e(R("-7/2"), R("1")); }, "rat 1/2"},
      {[] { return A::remainder_t(R("-7/2"), R("1")); }, "Failure(\"Q.truncate: not implemented\")"},
      {[] { return A::remainder_e(R("7/2"), R("-1")); }, "Failure(\"Q.ceiling: not implemented\")"},
      {[] { return A::floor(R("-1/2")); }, "int -1"},
      {[] { return A::floor(R("7/2")); }, "int 3"},
      {[] { return A::to_int(R("-1/2")); }, "int -1"},
      {[] { return A::truncate(R("7/2")); }, "int 3"},
      {[] { return A::truncate(R("-7/2")); }, "Failure(\"Q.truncate: not implemented\")"},
      {[] { return A::truncate(I(-7)); }, "int -7"},
      {[] { return A::ceiling(R("1/2")); }, "Failure(\"Q.ceiling: not implemented\")"},
      {[] { return A::ceiling(I(-3)); }, "int -3"},
      {[] { return A::round(R("1/2")); }, "Failure(\"Q.round: not implemented\")"},
      {[] { return A::round(I(5)); }, "int 5"},
      {[] { return A::prec(R("1/2")); }, "rat -1/2"},
      {[] { return A::succ(I(-1)); }, "int 0"},
      {[] { return A::uminus(R("-2/3")); }, "rat 2/3"},
      {[] { return A::abs(I(-4)); }, "int 4"},
      {[] { return A::abs(R("-1/3")); }, "rat 1/3"},
      {[] { return A::to_rat(I(3)); }, "rat 3"},
      {[] { return A::to_rat(R("1/3")); }, "rat 1/3"},
      {[] { return A::gcd(I(-4), I(6)); }, "int 2"},
      {[] { return A::gcd(R("1/2"), R("1/3")); }, "rat 1"},
      {[] { return A::lcm(I(-4), I(6)); }, "int 12"},
      {[] { return A::lcm(R("1/2"), R("1/3")); }, "rat 1"},
      {[] { return A::parse_num("-0x10"); }, "int -16"},
      {[] { return A::parse_num("6/4"); }, "rat 3/2"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.f), c.want);
}

TEST(ArithOp, OperandErrors) {
  S::t f = S::of_string("f"), fresh = S::Base::fresh_symbol();
  // The rows fix which check comes first. product(f, fresh) names f, so the left operand is
  // examined before the right. quotient_e needs the divisor's sign first: with two symbols it
  // complains about g, but with divisor 1 it gets past the sign and then rejects f.
  struct Case {
    std::function<S::t()> f;
    std::string want;
  } cases[] = {
      {[&] { return A::sum(I(1), R("1/2")); }, mismatch("incompatible numeric types: 1 and 1/2")},
      {[&] { return A::sum(f, I(1)); }, mismatch("not a numeric constant: f")},
      {[&] { return A::sum(I(1), fresh); }, mismatch("not a numeric constant: ν0")},
      {[&] { return A::product(f, fresh); }, mismatch("not a numeric constant: f")},
      {[&] { return A::remainder_t(R("1/2"), I(1)); }, mismatch("incompatible numeric types: 1/2 and 1")},
      {[&] { return A::quotient_e(f, S::of_string("g")); }, mismatch("cannot compute sign of symbol g")},
      {[&] { return A::quotient_e(f, I(1)); }, mismatch("not a numeric constant: f")},
      {[&] { return A::quotient_e(I(1), R("1/2")); }, mismatch("incompatible numeric types: 1 and 1/2")},
      {[&] { return A::floor(f); }, mismatch("not a numeric constant: f")},
      {[&] { return A::to_int(f); }, mismatch("not a numeric constant: f")},
      {[&] { return A::uminus(S::Base::and_); }, mismatch("not a numeric constant: ∧")},
      {[&] { return A::gcd(I(1), R("1/2")); }, mismatch("gcd: expected two numerical types")},
      {[&] { return A::lcm(f, f); }, mismatch("lcm: expected two numerical types")},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.f), c.want);
  // A counterpart to eval for operations returning bool. Returning "no error" makes a missing
  // exception show up as a readable mismatch.
  auto bool_error = [](const std::function<bool()>& g) {
    try {
      g();
      return std::string("no error");
    } catch (const tavrin::Exception& e) {
      return e.printed();
    }
  };
  // The operands appear swapped in the message because greater(a, b) is evaluated as less(b, a).
  // greatereq below names g first for the same reason.
  EXPECT_EQ(bool_error([] { return A::greater(I(1), R("1/2")); }),
            mismatch("incompatible numeric types: 1/2 and 1"));
  EXPECT_EQ(bool_error([] { return A::less(I(1), R("1/2")); }), mismatch("incompatible numeric types: 1 and 1/2"));
  EXPECT_EQ(bool_error([&] { return A::greatereq(f, S::of_string("g")); }), mismatch("not a numeric constant: g"));
  EXPECT_EQ(bool_error([&] { return A::is_zero(f); }), mismatch("not a number: f"));
  EXPECT_EQ(bool_error([&] { return A::divides(I(1), R("1")); }), mismatch("divides: expected two numerical types"));
  // sign returns a number, so the comparison with 0 is there just to give the closure a bool
  // result; the throw happens before it.
  EXPECT_EQ(bool_error([&] { return A::sign(f) > 0; }), mismatch("cannot compute sign of symbol f"));
}

TEST(ArithOp, PredicatesAndSigns) {
  EXPECT_TRUE(A::less(I(-2), I(1)));
  EXPECT_FALSE(A::less(I(1), I(1)));
  EXPECT_TRUE(A::lesseq(I(1), I(1)));
  EXPECT_TRUE(A::greater(R("1/2"), R("1/3")));
  EXPECT_TRUE(A::greatereq(R("1/2"), R("2/4")));
  // The first operand is the divisor, and zero divides nothing here. Among rationals, a non-zero
  // divisor divides any of the tested values, so 2/3 divides 1/7.
  EXPECT_FALSE(A::divides(I(0), I(5)));
  EXPECT_TRUE(A::divides(I(3), I(12)));
  EXPECT_FALSE(A::divides(I(5), I(12)));
  EXPECT_TRUE(A::divides(R("2/3"), R("1/7")));
  EXPECT_FALSE(A::divides(R("0"), R("1/7")));
  EXPECT_EQ(A::sign(I(-5)), -1);
  EXPECT_EQ(A::sign(R("0")), 0);
  EXPECT_EQ(A::sign(R("1/9")), 1);
  EXPECT_TRUE(A::is_zero(I(0)));
  // Rationals are reduced when read, so 2/2 is recognised as one, just as 2/4 equals 1/2 above.
  EXPECT_TRUE(A::is_one(R("2/2")));
  EXPECT_TRUE(A::is_minus_one(R("-1")));
  EXPECT_FALSE(A::is_one(R("1/2")));
  EXPECT_EQ(A::one_int(), I(1));
  EXPECT_EQ(A::zero_rat(), R("0"));
  EXPECT_EQ(A::zero_of_ty(A::NumTy::Int), A::zero_int());
  EXPECT_EQ(A::one_of_ty(A::NumTy::Rat), A::one_rat());
  // Equal value is not enough for equal symbols: the integer one and the rational one remain
  // distinct.
  EXPECT_NE(A::one_int(), A::one_rat());
  // view exposes the kind as a tag, with q pointing to the value for a rational; a plain symbol is
  // tagged Other.
  A::View v = A::view(R("3/4"));
  EXPECT_EQ(v.tag, S::Ty::Rat);
  EXPECT_EQ(tavrin::Num::q_to_string(*v.q), "3/4");
  EXPECT_EQ(A::view(S::of_string("c")).tag, S::Ty::Other);
}

// Infinities follow limit rules: adding a finite number keeps inf, and 1 / inf is 0. Indeterminate
// forms such as inf - inf and inf * 0 give undef, which is not zero. Infinities compare as beyond
// all finite values tested, but floor refuses them because no integer result exists.
TEST(ArithOp, SpecialRationals) {
  EXPECT_EQ(eval([] { return A::sum(R("inf"), R("1")); }), "rat +inf");
  EXPECT_EQ(eval([] { return A::sum(R("inf"), R("-inf")); }), "rat undef");
  EXPECT_EQ(eval([] { return A::product(R("-inf"), R("-2")); }), "rat +inf");
  EXPECT_EQ(eval([] { return A::product(R("inf"), R("0")); }), "rat undef");
  EXPECT_EQ(eval([] { return A::quotient(R("1"), R("inf")); }), "rat 0");
  EXPECT_EQ(eval([] { return A::uminus(R("inf")); }), "rat -inf");
  EXPECT_TRUE(A::less(R("-inf"), R("-1000")));
  EXPECT_TRUE(A::less(R("1000"), R("inf")));
  EXPECT_EQ(A::sign(R("-inf")), -1);
  EXPECT_FALSE(A::is_zero(R("undef")));
  EXPECT_EQ(eval([] { return A::floor(R("inf")); }), "Failure(\"Q.floor: +inf is not a finite rational\")");
}

TEST(ArithOp, Divisors) {
  auto strs = [](const std::vector<tavrin::Z>& v) {
    std::vector<std::string> out;
    for (const auto& z : v) out.push_back(z.get_str());
    return out;
  };
  // 1 and the number itself are left out, so 12 gives 2, 3, 4 and 6, in ascending order. That is
  // also why 1 and the primes below give an empty list.
  EXPECT_EQ(strs(A::divisors(tavrin::Z(12))), (std::vector<std::string>{"2", "3", "4", "6"}));
  for (long n : {1, 2, 3, 13}) EXPECT_TRUE(A::divisors(tavrin::Z(n)).empty()) << n;
  // This value does not fit in a 64-bit long, hence the string constructor. The list is empty even
  // though the number has divisors such as 10, so an empty result does not prove primality.
  EXPECT_TRUE(A::divisors(tavrin::Z("100000000000000000000000")).empty());
  for (long n : {0, -4}) {
    try {
      A::divisors(tavrin::Z(n));
      // Reached only if no exception was thrown. FAIL returns from the test, so a failure for 0
      // means -4 is not tried.
      FAIL() << n;
    } catch (const tavrin::InvalidArgument& e) {
      // The text names prime_factors, not divisors, because the positivity check is reported under
      // that name.
      EXPECT_EQ(e.text(), "prime_factors: expected number > 0");
    }
  }
}

}  // namespace
