// Exact integers and rationals over GMP.
//
// Z is a GMP integer. Q is a GMP rational in lowest terms with a positive denominator,
// or one of three special values that a zero denominator gives: plus infinity, minus
// infinity and undefined. Special values order as -inf < every finite value < +inf <
// undef, and arithmetic on them follows the usual extended-real rules, anything
// undetermined (inf - inf, 0 * inf, inf / inf) giving undef.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

using Z = mpz_class;

class Q {
 public:
  enum class State : uint8_t { Finite, PosInf, NegInf, Undef };

  Q() = default;
  Q(const Z& z) : v_(z) {}  // NOLINT: integers are rationals
  // num/den in lowest terms; a zero denominator gives a special value by the sign of num.
  Q(const Z& num, const Z& den);
  static Q special(State s);

  State state() const { return state_; }
  bool is_finite() const { return state_ == State::Finite; }
  // The finite value (0 for the special ones).
  const mpq_class& value() const { return v_; }
  Z num() const { return v_.get_num(); }
  Z den() const { return v_.get_den(); }

  // -1, 0 or 1; undef has sign 0.
  int sign() const;
  bool is_zero() const { return is_finite() && sgn(v_) == 0; }

  friend Q operator-(const Q& a);
  friend Q operator+(const Q& a, const Q& b);
  friend Q operator-(const Q& a, const Q& b);
  friend Q operator*(const Q& a, const Q& b);
  // Raises DivisionByZero when b is a finite zero.
  friend Q operator/(const Q& a, const Q& b);
  friend bool operator==(const Q& a, const Q& b) { return cmp(a, b) == 0; }

  Q abs() const;
  // The greatest integer not above the value; raises a Failure on a special value.
  Z floor() const;

  // Negative, zero or positive, in the order described above.
  static int cmp(const Q& a, const Q& b);

 private:
  State state_ = State::Finite;
  mpq_class v_;
};

namespace Num {

// Reads an integer: an optional "-" or "+", then digits in base 10, or in base 16, 8
// or 2 after the prefix "0x", "0o" or "0b" (either case). Leading zeros are skipped and
// an empty digit sequence gives 0. Raises InvalidArgument on any other character.
Z z_of_string(std::string_view text);

// Reads a rational: "num/den" (each part as z_of_string), a plain integer, or one of
// "inf", "+inf", "-inf", "undef".
Q q_of_string(std::string_view text);

std::string z_to_string(const Z& z);
// The numerator when the denominator is 1, else "num/den"; "+inf", "-inf", "undef".
std::string q_to_string(const Q& q);

// Deterministic hashes of the values (the same in every run).
int64_t z_hash(const Z& z);
int64_t q_hash(const Q& q);

}  // namespace Num

}  // namespace tavrin
