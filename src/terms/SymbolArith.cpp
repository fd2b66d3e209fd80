// Exact arithmetic on integer and rational symbols.
#include "src/terms/Symbol.h"

namespace tavrin::Symbol::ArithOp {

namespace {

PP sym(const t& s) { return pp_arg([](Buffer& b, const t& x) { Symbol::pp(b, x); }, s); }

[[noreturn]] void not_numeric(t s) { throw TypeMismatch(format("not a numeric constant: %a", sym(s))); }

bool numeric(t s) { return is_int(s) || is_rat(s); }

// Guards the one-operand operations: they call it first, because zv and qv below do not check the
// type themselves.
void need_numeric(t s) {
  if (!numeric(s)) not_numeric(s);
}

// The operand rule of the binary operations: true for two integers, false for two
// rationals, TypeMismatch otherwise.
bool both_int(t a, t b) {
  // Both operands are tested for being numbers before their types are compared, so a non-number is
  // reported as such and not as a type mismatch.
  need_numeric(a);
  need_numeric(b);
  // Nothing is promoted: 1 and 1/2 are refused, and the caller has to apply to_rat first.
  if (is_int(a) != is_int(b))
    throw TypeMismatch(format("incompatible numeric types: %a and %a", sym(a), sym(b)));
  return is_int(a);
}

const Z& zv(t s) { return int_value(s); }
const Q& qv(t s) { return rat_value(s); }

Q as_q(t s) { return is_int(s) ? Q(zv(s)) : qv(s); }

// How the quotient is rounded. -7 by 2 gives -3 remainder -1 under Trunc, and -4 remainder 1 under
// Floor and Euclid. -7 by -2 gives 3 remainder -1 under Trunc and Floor, but 4 remainder 1 under
// Euclid.
enum class Round { Trunc, Floor, Euclid };

// Integer division with remainder, rounded as asked; a zero divisor raises DivisionByZero.
void int_div(const Z& a, const Z& b, Round r, Z& q, Z& rem) {
  // GMP must not be given a zero divisor, since it stops the program instead of throwing.
  if (sgn(b) == 0) throw DivisionByZero();
  mpz_ptr qp = q.get_mpz_t(), rp = rem.get_mpz_t();
  mpz_srcptr ap = a.get_mpz_t(), bp = b.get_mpz_t();
  switch (r) {
    case Round::Trunc: mpz_tdiv_qr(qp, rp, ap, bp); break;
    case Round::Floor: mpz_fdiv_qr(qp, rp, ap, bp); break;
    case Round::Euclid:
      // Keeps the remainder from being negative: flooring gives it the sign of the divisor and
      // ceiling the opposite sign, so the choice follows the sign of b.
      if (sgn(b) > 0)
        mpz_fdiv_qr(qp, rp, ap, bp);
      else
        mpz_cdiv_qr(qp, rp, ap, bp);
      break;
  }
}

// Expects two integers, already tested by the caller.
t int_quotient(t a, t b, Round r) {
  Z q, rem;
  int_div(zv(a), zv(b), r, q, rem);
  return mk_int(q);
}

t int_remainder(t a, t b, Round r) {
  Z q, rem;
  int_div(zv(a), zv(b), r, q, rem);
  return mk_int(rem);
}

// a - b * q for rationals, q being the matching quotient (an integer symbol).
t rat_remainder(t a, t b, t q) { return mk_rat(qv(a) - qv(b) * as_q(q)); }

}  // namespace

// Only the pointer that matches the type is set; it refers to the number held by the symbol and is
// not a copy.
View view(t s) {
  if (is_int(s)) return View{Ty::Int, &zv(s), nullptr, s};
  if (is_rat(s)) return View{Ty::Rat, nullptr, &qv(s), s};
  return View{Ty::Other, nullptr, nullptr, s};
}

// The slash alone decides the type, so "4/2" is read as a rational even though its value is whole.
t parse_num(std::string_view text) {
  return text.find('/') == std::string_view::npos ? int_of_string(text) : rat_of_string(text);
}

int sign(t s) {
  if (is_int(s)) return sgn(zv(s));
  if (is_rat(s)) return qv(s).sign();
  throw TypeMismatch(format("cannot compute sign of symbol %a", sym(s)));
}

t zero_of_ty(NumTy ty) { return ty == NumTy::Int ? zero_int() : zero_rat(); }
t one_of_ty(NumTy ty) { return ty == NumTy::Int ? one_int() : one_rat(); }

namespace {
// Compares by value across both types, so integer 1 and rational 1/1 both pass is_one.
bool equals_small(t s, long v) {
  if (is_int(s)) return cmp(zv(s), v) == 0;
  // The finiteness test comes before value() is read; a rational that is not finite equals no
  // small number.
  if (is_rat(s)) return qv(s).is_finite() && qv(s).value() == v;
  throw TypeMismatch(format("not a number: %a", sym(s)));
}
}  // namespace

bool is_zero(t s) { return equals_small(s, 0); }
bool is_one(t s) { return equals_small(s, 1); }
bool is_minus_one(t s) { return equals_small(s, -1); }

// The result is an integer symbol even for a rational: 7/2 gives integer 3.
t floor(t s) {
  need_numeric(s);
  if (is_int(s)) return s;
  return mk_int(qv(s).floor());
}

t ceiling(t s) {
  need_numeric(s);
  if (is_int(s)) return s;
  throw Failure("Q.ceiling: not implemented");
}

t truncate(t s) {
  need_numeric(s);
  if (is_int(s)) return s;
  if (qv(s).sign() < 0) throw Failure("Q.truncate: not implemented");
  // Floor and truncation agree only from zero up, which is why the sign is tested first.
  return mk_int(qv(s).floor());
}

t round(t s) {
  need_numeric(s);
  if (is_int(s)) return s;
  throw Failure("Q.round: not implemented");
}

t prec(t s) {
  need_numeric(s);
  return is_int(s) ? mk_int(zv(s) - 1) : mk_rat(qv(s) - Q(Z(1)));
}

t succ(t s) {
  need_numeric(s);
  return is_int(s) ? mk_int(zv(s) + 1) : mk_rat(qv(s) + Q(Z(1)));
}

t uminus(t s) {
  need_numeric(s);
  return is_int(s) ? mk_int(-zv(s)) : mk_rat(-qv(s));
}

t abs(t s) {
  need_numeric(s);
  return is_int(s) ? mk_int(::abs(zv(s))) : mk_rat(qv(s).abs());
}

// Rounds down and not towards zero, so -3/2 becomes -2.
t to_int(t s) { return floor(s); }

t to_rat(t s) {
  need_numeric(s);
  return is_int(s) ? mk_rat(Q(zv(s))) : s;
}

// both_int runs before either branch reads a value, so it is the only type check these three
// operations need.
t sum(t a, t b) { return both_int(a, b) ? mk_int(zv(a) + zv(b)) : mk_rat(qv(a) + qv(b)); }
t difference(t a, t b) { return both_int(a, b) ? mk_int(zv(a) - zv(b)) : mk_rat(qv(a) - qv(b)); }
t product(t a, t b) { return both_int(a, b) ? mk_int(zv(a) * zv(b)) : mk_rat(qv(a) * qv(b)); }

// Exact division: integers 6 and 3 give 2, while 7 and 2 throw. Rationals go straight to Q's
// division and do not pass through the zero test in int_div.
t quotient(t a, t b) {
  if (!both_int(a, b)) return mk_rat(qv(a) / qv(b));
  Z q, rem;
  int_div(zv(a), zv(b), Round::Trunc, q, rem);
  if (sgn(rem) != 0) throw TypeMismatch(format("non-exact integral division: %a / %a", sym(a), sym(b)));
  return mk_int(q);
}

// Rationals are divided exactly and then rounded, so the quotient is an integer symbol: 7/2 by 1/1
// gives 3.
t quotient_t(t a, t b) { return both_int(a, b) ? int_quotient(a, b, Round::Trunc) : truncate(quotient(a, b)); }
t quotient_f(t a, t b) { return both_int(a, b) ? int_quotient(a, b, Round::Floor) : floor(quotient(a, b)); }

t quotient_e(t a, t b) {
  if (is_int(a) && is_int(b)) return int_quotient(a, b, Round::Euclid);
  // Mixed operands also get here and are refused by both_int inside quotient. For a positive
  // divisor, flooring keeps the remainder from being negative: 7/2 by 2/1 gives 1, leaving 3/2.
  return sign(b) > 0 ? floor(quotient(a, b)) : ceiling(quotient(a, b));
}

t remainder_t(t a, t b) {
  return both_int(a, b) ? int_remainder(a, b, Round::Trunc) : rat_remainder(a, b, quotient_t(a, b));
}
t remainder_f(t a, t b) {
  return both_int(a, b) ? int_remainder(a, b, Round::Floor) : rat_remainder(a, b, quotient_f(a, b));
}
t remainder_e(t a, t b) {
  if (is_int(a) && is_int(b)) return int_remainder(a, b, Round::Euclid);
  // Must come before rat_remainder, which reads both operands as rationals unchecked; quotient_e
  // throws on mixed types.
  t q = quotient_e(a, b);
  return rat_remainder(a, b, q);
}

bool less(t a, t b) { return both_int(a, b) ? zv(a) < zv(b) : Q::cmp(qv(a), qv(b)) < 0; }
bool lesseq(t a, t b) { return both_int(a, b) ? zv(a) <= zv(b) : Q::cmp(qv(a), qv(b)) <= 0; }
// Swapping the operands also swaps them in the error text for mixed types.
bool greater(t a, t b) { return less(b, a); }
bool greatereq(t a, t b) { return lesseq(b, a); }

// Asks whether a divides b: 3 divides 12. Zero divides nothing here, not even zero, which GMP
// alone would accept. A nonzero rational divides every rational.
bool divides(t a, t b) {
  if (is_int(a) && is_int(b)) return sgn(zv(a)) != 0 && mpz_divisible_p(zv(b).get_mpz_t(), zv(a).get_mpz_t());
  if (is_rat(a) && is_rat(b)) return !qv(a).is_zero();
  throw TypeMismatch("divides: expected two numerical types");
}

t gcd(t a, t b) {
  if (is_int(a) && is_int(b)) return mk_int(::gcd(zv(a), zv(b)));
  if (is_rat(a) && is_rat(b)) return one_rat();
  throw TypeMismatch("gcd: expected two numerical types");
}

t lcm(t a, t b) {
  if (is_int(a) && is_int(b)) return mk_int(::lcm(zv(a), zv(b)));
  if (is_rat(a) && is_rat(b)) return one_rat();
  throw TypeMismatch("lcm: expected two numerical types");
}

// Lists divisors in increasing order, leaving out 1 and n: 12 gives 2, 3, 4, 6. The list is empty
// for 1, for a prime and for a number too big for a long, so empty does not prove n prime. The
// time grows linearly with n.
std::vector<Z> divisors(const Z& n) {
  if (sgn(n) <= 0) throw InvalidArgument("prime_factors: expected number > 0");
  if (!n.fits_slong_p()) return {};
  long m = n.get_si();
  std::vector<Z> out;
  // No divisor other than m itself exceeds m / 2.
  for (long d = 2; d <= m / 2; ++d)
    if (m % d == 0) out.emplace_back(d);
  return out;
}

}  // namespace tavrin::Symbol::ArithOp
