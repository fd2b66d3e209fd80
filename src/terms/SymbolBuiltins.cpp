// The built-in names interned at start-up, in the order that fixes their identity
// numbers, and the constants of the arithmetic evaluator.
#include "src/terms/Symbol.h"

namespace tavrin::Symbol {

namespace {

// The position of a name is its ArithIndex value and also sets when it is interned. A new name
// needs an enumerator at the same place, and inserting it anywhere shifts the identity numbers of
// the symbols interned after it.
const char* const arith_names[25] = {
    "$floor",       "$ceiling",     "$truncate",    "$round",      "$prec",
    "$succ",        "$sum",         "$difference",  "$uminus",     "$product",
    "$quotient",    "$quotient_e",  "$quotient_t",  "$quotient_f", "$remainder_e",
    "$remainder_t", "$remainder_f", "$is_int",      "$is_rat",     "$to_int",
    "$to_rat",      "$less",        "$lesseq",      "$greater",    "$greatereq",
};

// The order matters beyond matching arith_names: the constructor takes kSum to kRemainderF and
// kLess to kGreatereq as unbroken ranges.
enum ArithIndex {
  kFloor, kCeiling, kTruncate, kRound, kPrec, kSucc, kSum, kDifference, kUminus, kProduct,
  kQuotient, kQuotientE, kQuotientT, kQuotientF, kRemainderE, kRemainderT, kRemainderF,
  kIsInt, kIsRat, kToInt, kToRat, kLess, kLesseq, kGreater, kGreatereq,
};

struct Builtins {
  t types[5];
  Set connectives;
  t arith[25];
  Set operators;
  t one_int, zero_int, one_rat, zero_rat;

  // Interns the types first, then the operator names, then the numbers. Moving a step changes
  // identity numbers.
  Builtins() {
    const char* const type_names[5] = {"$i", "$o", "$int", "$rat", "$real"};
    for (int k = 0; k < 5; ++k) types[k] = of_string(type_names[k]);
    connectives = Set{Base::and_, Base::or_, Base::equiv, Base::imply};
    for (int k = 0; k < 25; ++k) arith[k] = of_string(arith_names[k]);
    // Together the two ranges put 15 of the 25 names in the set: indices 6 to 16 and 21 to 24. The
    // rounding, step, type test and conversion names stay out.
    for (int k = kSum; k <= kRemainderF; ++k) operators.insert(arith[k]);
    for (int k = kLess; k <= kGreatereq; ++k) operators.insert(arith[k]);
    one_int = of_int(1);
    zero_int = of_int(0);
    one_rat = of_rat(1, 1);
    zero_rat = of_rat(0, 1);
  }
};

// Made at start-up (or on first use) and kept for the whole run.
const Builtins& builtins() {
  // The language runs this initialiser once, even with several threads. The object is never
  // deleted, so references to its sets stay valid while other statics are destroyed at exit.
  static const Builtins* b = new Builtins();
  return *b;
}

}  // namespace

// Forces the interning at a chosen moment. Without it the first accessor call would do so, perhaps
// after other symbols had taken the earlier numbers.
void init() { builtins(); }

namespace TPTP {

// The literal positions in these accessors follow type_names in the constructor, so both must
// change together.
t i() { return builtins().types[0]; }
t o() { return builtins().types[1]; }
t int_() { return builtins().types[2]; }
t rat() { return builtins().types[3]; }
t real() { return builtins().types[4]; }
const Set& connectives() { return builtins().connectives; }

namespace Arith {

// These return the name symbols, such as "$floor"; the functions that compute are in ArithOp under
// the same names.
t floor() { return builtins().arith[kFloor]; }
t ceiling() { return builtins().arith[kCeiling]; }
t truncate() { return builtins().arith[kTruncate]; }
t round() { return builtins().arith[kRound]; }
t prec() { return builtins().arith[kPrec]; }
t succ() { return builtins().arith[kSucc]; }
t sum() { return builtins().arith[kSum]; }
t difference() { return builtins().arith[kDifference]; }
t uminus() { return builtins().arith[kUminus]; }
t product() { return builtins().arith[kProduct]; }
t quotient() { return builtins().arith[kQuotient]; }
t quotient_e() { return builtins().arith[kQuotientE]; }
t quotient_t() { return builtins().arith[kQuotientT]; }
t quotient_f() { return builtins().arith[kQuotientF]; }
t remainder_e() { return builtins().arith[kRemainderE]; }
t remainder_t() { return builtins().arith[kRemainderT]; }
t remainder_f() { return builtins().arith[kRemainderF]; }
t is_int() { return builtins().arith[kIsInt]; }
t is_rat() { return builtins().arith[kIsRat]; }
t to_int() { return builtins().arith[kToInt]; }
t to_rat() { return builtins().arith[kToRat]; }
t less() { return builtins().arith[kLess]; }
t lesseq() { return builtins().arith[kLesseq]; }
t greater() { return builtins().arith[kGreater]; }
t greatereq() { return builtins().arith[kGreatereq]; }

const Set& operators() { return builtins().operators; }
tavrin::Seq<t> symbols() { return set_to_seq(builtins().operators); }
// False for names outside the two ranges, such as "$floor" or "$to_int", although they have
// accessors above.
bool is_arith(t s) { return builtins().operators.count(s) != 0; }

}  // namespace Arith

}  // namespace TPTP

namespace ArithOp {

// zero_of_ty and one_of_ty hand out these stored symbols.
t one_int() { return builtins().one_int; }
t zero_int() { return builtins().zero_int; }
t one_rat() { return builtins().one_rat; }
t zero_rat() { return builtins().zero_rat; }

}  // namespace ArithOp

}  // namespace tavrin::Symbol
