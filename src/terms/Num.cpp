/*
 * Does exact arithmetic, parsing, printing and hashing for integers and for rationals extended
 * with infinities and an undefined value. Addition, multiplication and division hand finite
 * operands to GMP, then let undef absorb the result, and only then treat infinities by sign, so
 * later lines in each rely on the earlier tests. A special value still stores 0, so the state must
 * be consulted before the stored number means anything.
 */
#include "src/terms/Num.h"

#include "src/terms/Exn.h"
#include "src/terms/HashState.h"

namespace tavrin {

// The zero test comes first because GMP cannot canonicalize a zero denominator. Otherwise 6/-4 is
// stored as -3/2, the form that comparison and hashing rely on.
Q::Q(const Z& num, const Z& den) {
  if (sgn(den) == 0) {
    int s = sgn(num);
    state_ = s > 0 ? State::PosInf : s < 0 ? State::NegInf : State::Undef;
    return;
  }
  v_ = mpq_class(num, den);
  v_.canonicalize();
}

Q Q::special(State s) {
  Q q;
  q.state_ = s;
  return q;
}

int Q::sign() const {
  switch (state_) {
    case State::Finite: return sgn(v_);
    case State::PosInf: return 1;
    case State::NegInf: return -1;
    case State::Undef: return 0;
  }
  return 0;
}

namespace {

using State = Q::State;

// Sign 0 maps to undef, which is how 0 * inf comes out undefined in the product below.
Q infinity(int sign) { return Q::special(sign > 0 ? State::PosInf : sign < 0 ? State::NegInf : State::Undef); }

Q finite(mpq_class v) {
  Q q(Z(v.get_num()), Z(v.get_den()));
  return q;
}

// Undef has a rank of its own, so it compares equal to itself, unlike a floating-point NaN.
int rank(State s) {
  switch (s) {
    case State::NegInf: return 0;
    case State::Finite: return 1;
    case State::PosInf: return 2;
    case State::Undef: return 3;
  }
  return 3;
}

}  // namespace

Q operator-(const Q& a) {
  if (!a.is_finite()) return a.state_ == State::Undef ? a : infinity(-a.sign());
  return finite(-a.v_);
}

Q operator+(const Q& a, const Q& b) {
  if (a.is_finite() && b.is_finite()) return finite(a.v_ + b.v_);
  if (a.state_ == State::Undef || b.state_ == State::Undef) return Q::special(State::Undef);
  // Undef is already excluded, so two different special states here can only be opposite
  // infinities.
  if (!a.is_finite() && !b.is_finite() && a.state_ != b.state_) return Q::special(State::Undef);
  return a.is_finite() ? b : a;
}

Q operator-(const Q& a, const Q& b) { return a + (-b); }

Q operator*(const Q& a, const Q& b) {
  if (a.is_finite() && b.is_finite()) return finite(a.v_ * b.v_);
  if (a.state_ == State::Undef || b.state_ == State::Undef) return Q::special(State::Undef);
  return infinity(a.sign() * b.sign());
}

Q operator/(const Q& a, const Q& b) {
  // Runs before the undef test, so even undef / 0 throws. Infinities and undef store 0 too, but
  // is_zero also requires a finite state.
  if (b.is_zero()) throw DivisionByZero();
  if (a.is_finite() && b.is_finite()) return finite(a.v_ / b.v_);
  if (a.state_ == State::Undef || b.state_ == State::Undef) return Q::special(State::Undef);
  // A finite value over an infinity is exactly 0; two infinities give undef.
  if (!b.is_finite()) return a.is_finite() ? Q() : Q::special(State::Undef);
  return infinity(a.sign() * b.sign());
}

Q Q::abs() const { return sign() < 0 ? -*this : *this; }

Z Q::floor() const {
  if (!is_finite()) throw Failure("Q.floor: " + Num::q_to_string(*this) + " is not a finite rational");
  Z r;
  // Rounds toward minus infinity: -7/2 gives -4, where truncation would give -3.
  mpz_fdiv_q(r.get_mpz_t(), v_.get_num_mpz_t(), v_.get_den_mpz_t());
  return r;
}

int Q::cmp(const Q& a, const Q& b) {
  if (a.is_finite() && b.is_finite()) {
    int c = ::cmp(a.v_, b.v_);
    return (c > 0) - (c < 0);
  }
  // Callers may use only the sign: -inf against undef gives 0 - 3 = -3.
  return rank(a.state_) - rank(b.state_);
}

namespace Num {

namespace {

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Larger than every base accepted here, so the caller's range check rejects the character.
  return 99;
}

}  // namespace

Z z_of_string(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (i + 1 < text.size() && text[i] == '0') {
    switch (text[i + 1]) {
      case 'x': case 'X': base = 16; break;
      case 'o': case 'O': base = 8; break;
      case 'b': case 'B': base = 2; break;
      default: break;
    }
    if (base != 10) i += 2;
  }
  std::string digits(text.substr(i));
  // mpz_set_str would itself accept white space and a further minus sign; checking each character
  // first rejects inputs such as "--5" or "1 2".
  for (char c : digits)
    if (digit_value(c) >= base) throw InvalidArgument("Z.of_string: invalid digit");
  Z z;
  // mpz_set_str fails on an empty string, so it is skipped and z stays 0, as for "-" or "0x".
  if (!digits.empty() && mpz_set_str(z.get_mpz_t(), digits.c_str(), base) != 0)
    throw InvalidArgument("Z.of_string: invalid digit");
  if (negative) z = -z;
  return z;
}

Q q_of_string(std::string_view text) {
  if (text == "inf" || text == "+inf") return Q::special(State::PosInf);
  if (text == "-inf") return Q::special(State::NegInf);
  if (text == "undef") return Q::special(State::Undef);
  size_t slash = text.find('/');
  if (slash == std::string_view::npos) return Q(z_of_string(text));
  Z num = z_of_string(text.substr(0, slash));
  // Everything after the first slash goes here, so "1/2/3" throws on the second slash, while
  // "-3/0" yields -inf.
  Z den = z_of_string(text.substr(slash + 1));
  return Q(num, den);
}

std::string z_to_string(const Z& z) { return z.get_str(10); }

std::string q_to_string(const Q& q) {
  switch (q.state()) {
    case State::PosInf: return "+inf";
    case State::NegInf: return "-inf";
    case State::Undef: return "undef";
    case State::Finite: break;
  }
  const mpq_class& v = q.value();
  if (v.get_den() == 1) return v.get_num().get_str(10);
  return v.get_num().get_str(10) + "/" + v.get_den().get_str(10);
}

namespace {

HashState::t mix_z(HashState::t h, const Z& z) {
  const mpz_srcptr p = z.get_mpz_t();
  size_t n = mpz_size(p);
  for (size_t i = 0; i < n; ++i) h = HashState::mix_int(h, static_cast<int64_t>(mpz_getlimbn(p, i)));
  // The limbs hold only the magnitude, so the sign is what separates 5 from -5. Zero has no limbs
  // and contributes its sign alone.
  return HashState::mix_int(h, sgn(z));
}

}  // namespace

int64_t z_hash(const Z& z) { return HashState::finish(mix_z(HashState::init, z)); }

int64_t q_hash(const Q& q) {
  // Mixing the state keeps 0 and the three special values apart, since all of them store 0/1.
  HashState::t h = HashState::mix_int(HashState::init, static_cast<int64_t>(q.state()));
  h = mix_z(h, q.value().get_num());
  h = mix_z(h, q.value().get_den());
  return HashState::finish(h);
}

}  // namespace Num

}  // namespace tavrin
