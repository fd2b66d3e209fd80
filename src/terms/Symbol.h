// Symbols: connectives, named constants, exact integers and exact rationals.
//
// A symbol is a handle on an interned immutable representation, so equality is pointer
// equality. Named constants are interned by name and carry an identity number, drawn
// from their own counter in the order names are first made; constants order by it.
// Start-up interns "$i", "$o", "$int", "$rat", "$real" (numbers 0-4) and the 25
// arithmetic names (5-29) before any other name.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/Format.h"
#include "src/terms/HashState.h"
#include "src/terms/Num.h"
#include "src/terms/Seq.h"

namespace tavrin::Symbol {

// The cases of a symbol; the enumerator values are the ranks that order different cases.
enum class Case : uint8_t { Conn = 0, Int = 1, Rat = 2, Cst = 3 };

// Connectives 0-18, and Fresh n.
enum class Connective : uint8_t {
  Not, And, Or, Imply, Equiv, Xor, Eq, Neq, HasType, True, False,
  Exists, Forall, ForallTy, Lambda, Arrow, Wildcard, Multiset, TType, Fresh
};

namespace detail {

struct Rep {
  Case kind;
};

struct ConnRep : Rep {
  constexpr ConnRep(Connective c, int64_t n) : Rep{Case::Conn}, conn(c), fresh(n) {}
  Connective conn;
  int64_t fresh;  // the n of Fresh n; 0 otherwise
};

// A named constant's record: the fields that reading, typing, making terms and
// printing use fill one cache line; a name longer than the record holds lies
// elsewhere, as does every name as a string.
struct alignas(64) CstRep : Rep {
  CstRep(std::string_view n, bool q) : Rep{Case::Cst}, tptp_quoted(q) {
    if (n.size() <= sizeof(short_name)) {
      short_size = static_cast<uint8_t>(n.size());
      for (size_t k = 0; k < n.size(); ++k) short_name[k] = n[k];
    }
  }
  bool tptp_quoted;  // TPTP::needs_quotes(name), decided once
  uint8_t short_size = kLong;  // the name's length when short_name holds it
  int32_t id = -1;
  // Memos of the readers of the symbol, each valid only while its tag is the one its
  // owner holds (tags come from memo_tag() and are never drawn twice, so a memo
  // of an owner that is gone never matches): the node of the symbol as a head that
  // the parser tagged head_tag shares, and the type the symbol table tagged
  // type_tag gives it. Both are opaque here and, like fo_term, read and written
  // by one thread at a time.
  mutable uint64_t head_tag = 0;
  mutable const void* head = nullptr;
  mutable uint64_t type_tag = 0;
  mutable const void* type = nullptr;
  // The first-order constant term last made of this symbol, and its type: a memo
  // kept by the term table, whose terms are never freed (opaque here).
  mutable const void* fo_term_type = nullptr;
  mutable const void* fo_term = nullptr;
  char short_name[8] = {};

  static constexpr uint8_t kLong = 0xff;
};
static_assert(sizeof(CstRep) == 64);

// A tag that no memo owner has held before (never 0).
uint64_t memo_tag();

struct IntRep : Rep {
  explicit IntRep(Z v) : Rep{Case::Int}, z(std::move(v)) {}
  Z z;
};

struct RatRep : Rep {
  explicit RatRep(Q v) : Rep{Case::Rat}, q(std::move(v)) {}
  Q q;
};

inline constexpr ConnRep connectives[19] = {
    {Connective::Not, 0},     {Connective::And, 0},      {Connective::Or, 0},
    {Connective::Imply, 0},   {Connective::Equiv, 0},    {Connective::Xor, 0},
    {Connective::Eq, 0},      {Connective::Neq, 0},      {Connective::HasType, 0},
    {Connective::True, 0},    {Connective::False, 0},    {Connective::Exists, 0},
    {Connective::Forall, 0},  {Connective::ForallTy, 0}, {Connective::Lambda, 0},
    {Connective::Arrow, 0},   {Connective::Wildcard, 0}, {Connective::Multiset, 0},
    {Connective::TType, 0},
};

}  // namespace detail

class t {
 public:
  constexpr t() = default;
  constexpr explicit t(const detail::Rep* p) : p_(p) {}
  const detail::Rep* rep() const { return p_; }
  bool is_null() const { return p_ == nullptr; }
  friend bool operator==(t a, t b) { return a.p_ == b.p_; }

 private:
  const detail::Rep* p_ = nullptr;
};

// The symbol of a constant connective (not Fresh).
constexpr t conn(Connective c) { return t(&detail::connectives[static_cast<int>(c)]); }

// --- Comparison and hashing ---------------------------------------------------------

// Negative, zero or positive. Same case: connectives by number (Fresh above all fixed
// ones, then by n), constants by identity number, numbers by value. Different cases:
// Conn < Int < Rat < Cst.
int cmp(t a, t b);
bool eq(t a, t b);
HashState::t hash_fun(t s, HashState::t h);
int64_t hash(t s);

// --- Construction ---------------------------------------------------------------------

// The named constant of that name (any text, the empty one included).
t of_string(std::string_view name);
t mk_int(const Z& z);
t of_int(int64_t n);
// See Num::z_of_string; raises InvalidArgument on a bad digit.
t int_of_string(std::string_view text);
t mk_rat(const Q& q);
// num/den in lowest terms; a zero denominator gives a special rational.
t of_rat(int64_t num, int64_t den);
// See Num::q_of_string.
t rat_of_string(std::string_view text);

// --- Cases and tests --------------------------------------------------------------------

inline Case case_of(t s) { return s.rep()->kind; }
inline bool is_conn(t s) { return case_of(s) == Case::Conn; }
inline bool is_const(t s) { return case_of(s) == Case::Cst; }
inline bool is_int(t s) { return case_of(s) == Case::Int; }
inline bool is_rat(t s) { return case_of(s) == Case::Rat; }
// False for every symbol: nothing relies on it, and numbers are told apart by is_int/is_rat.
bool is_numeric(t s);
// A named constant whose non-empty name begins and ends with a double quote.
bool is_distinct(t s);

enum class Ty { Int, Rat, Other };
Ty ty(t s);

// Accessors; each raises AssertFailure on a symbol of another case.
Connective connective(t s);        // Conn
int64_t fresh_index(t s);          // Conn Fresh n: n
const std::string& name(t s);      // Cst
int64_t id(t s);                   // Cst
const Z& int_value(t s);           // Int
const Q& rat_value(t s);           // Rat

// --- Printing (debug form) ------------------------------------------------------------

std::string to_string(t s);
void pp(Buffer& b, t s);
void fmt(Formatter& f, t s);

// --- Fresh symbols ----------------------------------------------------------------------

// The named constant prefix followed by the gensym counter, which then increments (one
// counter for all prefixes). The name is not checked for being new.
t gensym(std::string_view prefix = "_tavrin");

namespace Base {
inline constexpr t true_ = conn(Connective::True);
inline constexpr t false_ = conn(Connective::False);
inline constexpr t eq = conn(Connective::Eq);
inline constexpr t neq = conn(Connective::Neq);
inline constexpr t exists = conn(Connective::Exists);
inline constexpr t forall = conn(Connective::Forall);
inline constexpr t imply = conn(Connective::Imply);
inline constexpr t equiv = conn(Connective::Equiv);
inline constexpr t xor_ = conn(Connective::Xor);
inline constexpr t lambda = conn(Connective::Lambda);
inline constexpr t not_ = conn(Connective::Not);
inline constexpr t and_ = conn(Connective::And);
inline constexpr t or_ = conn(Connective::Or);
inline constexpr t forall_ty = conn(Connective::ForallTy);
inline constexpr t arrow = conn(Connective::Arrow);
inline constexpr t tType = conn(Connective::TType);
inline constexpr t wildcard = conn(Connective::Wildcard);
inline constexpr t multiset = conn(Connective::Multiset);

// Fresh n, n being the fresh-connective counter, which then increments.
t fresh_symbol();
}  // namespace Base

// --- Collections ------------------------------------------------------------------------

struct Less {
  bool operator()(t a, t b) const { return cmp(a, b) < 0; }
};
struct Hasher {
  size_t operator()(t s) const { return static_cast<size_t>(hash(s)); }
};

using Set = std::set<t, Less>;
template <class V>
using Map = std::map<t, V, Less>;
template <class V>
using Tbl = std::unordered_map<t, V, Hasher>;

Set set_of_seq(const tavrin::Seq<t>& s);
tavrin::Seq<t> set_to_seq(const Set& s);

template <class V>
Map<V> map_of_seq(const tavrin::Seq<std::pair<t, V>>& s) {
  Map<V> m;
  s([&](const std::pair<t, V>& kv) { m.insert_or_assign(kv.first, kv.second); });
  return m;
}
// The bindings in increasing key order.
template <class V>
tavrin::Seq<std::pair<t, V>> map_to_seq(const Map<V>& m) {
  return [m](const std::function<void(const std::pair<t, V>&)>& k) {
    for (const auto& kv : m) k(std::pair<t, V>(kv.first, kv.second));
  };
}

namespace Seq {
// s with every symbol the iterator yields added.
Set add_set(Set s, const tavrin::Seq<t>& it);
}  // namespace Seq

// --- TPTP ------------------------------------------------------------------------------

namespace TPTP {

// The built-in type names, interned at start-up.
t i();
t o();
t int_();
t rat();
t real();

// And, Or, Equiv and Imply.
const Set& connectives();
// Any connective, fresh ones included.
bool is_connective(t s);

// A lower word: a lower-case letter, then letters, digits and underscores.
bool is_lower_word(std::string_view name);
// Begins and ends with a single quote.
bool is_quoted_atom(std::string_view name);
// False for the names that read back unchanged from their own text: lower words,
// dollar and dollar-dollar words, distinct objects and quoted atoms.
bool needs_quotes(std::string_view name);

// The TPTP form. A named constant prints unchanged when it is a lower word, a dollar or
// dollar-dollar word, a distinct object or a quoted atom, and between single quotes
// otherwise, so that it reads back as the same constant (never as a variable or a
// number). Multiset and Fresh connectives raise the Failure "cannot print this symbol
// in TPTP" before anything is appended.
void pp(Buffer& b, t s);
std::string to_string(t s);
void fmt(Formatter& f, t s);

// The 25 arithmetic names ("$floor" ... "$greatereq"), interned at start-up.
namespace Arith {
t floor();
t ceiling();
t truncate();
t round();
t prec();
t succ();
t sum();
t difference();
t uminus();
t product();
t quotient();
t quotient_e();
t quotient_t();
t quotient_f();
t remainder_e();
t remainder_t();
t remainder_f();
t is_int();
t is_rat();
t to_int();
t to_rat();
t less();
t lesseq();
t greater();
t greatereq();

// The 15 operators: $sum ... $remainder_f and the four comparisons.
const Set& operators();
// The operators in increasing cmp order.
tavrin::Seq<t> symbols();
bool is_arith(t s);
}  // namespace Arith

}  // namespace TPTP

// --- Exact arithmetic on numeric symbols --------------------------------------------

namespace ArithOp {

class TypeMismatch : public Exception {
 public:
  explicit TypeMismatch(std::string msg)
      : Exception("TavrinSymbol.ArithOp.TavrinTypeMismatch", std::move(msg), true) {}
};

enum class NumTy { Int, Rat };

// Int with its integer, Rat with its rational, or Other with the symbol.
struct View {
  Ty tag;
  const Z* z;  // Int
  const Q* q;  // Rat
  t sym;
};
View view(t s);

// Text without "/" as int_of_string, else as rat_of_string.
t parse_num(std::string_view text);

int sign(t s);

t one_int();
t zero_int();
t one_rat();
t zero_rat();

t zero_of_ty(NumTy ty);
t one_of_ty(NumTy ty);

bool is_zero(t s);
bool is_one(t s);
bool is_minus_one(t s);

t floor(t s);
t ceiling(t s);
t truncate(t s);
t round(t s);
t prec(t s);
t succ(t s);
t uminus(t s);
t abs(t s);
t to_int(t s);
t to_rat(t s);

t sum(t a, t b);
t difference(t a, t b);
t product(t a, t b);
t quotient(t a, t b);
t quotient_e(t a, t b);
t quotient_t(t a, t b);
t quotient_f(t a, t b);
t remainder_e(t a, t b);
t remainder_t(t a, t b);
t remainder_f(t a, t b);

bool less(t a, t b);
bool lesseq(t a, t b);
bool greater(t a, t b);
bool greatereq(t a, t b);

bool divides(t a, t b);
t gcd(t a, t b);
t lcm(t a, t b);

// The d with 2 <= d <= n / 2 that divide n, increasing; empty when n exceeds int64_t.
// Raises InvalidArgument for n <= 0.
std::vector<Z> divisors(const Z& n);

}  // namespace ArithOp

// Start-up step: interns the 30 built-in names.
void init();

}  // namespace tavrin::Symbol

template <>
struct std::hash<tavrin::Symbol::t> {
  size_t operator()(tavrin::Symbol::t s) const { return static_cast<size_t>(tavrin::Symbol::hash(s)); }
};
