// Signatures: immutable maps from symbols to their types.
//
// A `Signature::t` is a persistent map ordered by `Symbol::cmp`: every operation that
// changes it returns a new signature and leaves the old one intact, sharing most of
// its structure (adding a binding costs O(log n)). An operation that changes nothing
// returns the very same signature (`same`). Iteration, folds, printing and
// conversions visit the bindings in increasing symbol order, except `to_list`, which
// returns them in decreasing order.
//
// Types stored by `declare` are closed in the de Bruijn sense (they may hold free type
// variables); `singleton`, `of_list` and `Seq::of_seq` store what they are given.
// Types are compared by identity.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "src/terms/Format.h"
#include "src/terms/PMap.h"
#include "src/terms/Seq.h"
#include "src/terms/Symbol.h"
#include "src/terms/Type.h"

namespace tavrin::Signature {

using binding = std::pair<Symbol::t, Type::t>;

class t {
 public:
  using Map = PMap<Symbol::t, Type::t, Symbol::Less>;
  t() = default;
  explicit t(Map m) : map_(std::move(m)) {}
  const Map& map() const { return map_; }
  // True when both are the same signature object (not merely equal bindings).
  bool same(const t& o) const { return map_.same(o.map_); }

 private:
  Map map_;
};

t empty();
bool is_empty(const t& sig);
// One binding, unchecked.
t singleton(Symbol::t s, Type::t ty);
bool mem(const t& sig, Symbol::t s);
// Adds s : ty. The same signature when s already has the type ty; Type::Error "type
// error for S: NEW and OLD are incompatible" when it has another; InvalidArgument
// "TavrinSignature.declare: non-closed type" for a new symbol whose type is not closed.
t declare(const t& sig, Symbol::t s, Type::t ty);
std::optional<Type::t> find(const t& sig, Symbol::t s);
// An absent symbol raises NotFound.
Type::t find_exn(const t& sig, Symbol::t s);
// (type quantifiers, arguments) of the symbol's type; a type without arity raises
// Failure "symbol S has ill-formed type T"; an absent symbol raises NotFound.
std::pair<std::int64_t, std::int64_t> arity(const t& sig, Symbol::t s);
std::int64_t cardinal(const t& sig);
// Every type is ground.
bool is_ground(const t& sig);
// The union of the bindings; a symbol bound to two different types raises Type::Error
// "TavrinSignature.merge: incompatible types for S: T1 and T2" (its type in s1, then in
// s2). When several symbols conflict, the one named is the first in symbol order
// among the bindings of the smaller signature.
t merge(const t& s1, const t& s2);
t filter(const t& sig, const std::function<bool(Symbol::t, Type::t)>& keep);
// The bindings of s1 whose symbol s2 does not bind.
t diff(const t& s1, const t& s2);
// Some symbol is a constant: its type has arity (k, 0).
bool well_founded(const t& sig);

namespace Seq {
::tavrin::Seq<Symbol::t> symbols(const t& sig);
::tavrin::Seq<Type::t> types(const t& sig);
::tavrin::Seq<binding> to_seq(const t& sig);
// Bindings added in order, a later one replacing an earlier one; unchecked.
t of_seq(const ::tavrin::Seq<binding>& s);
}  // namespace Seq

Symbol::Set to_set(const t& sig);
// Decreasing symbol order.
std::vector<binding> to_list(const t& sig);
// As Seq::of_seq over the list, first to last.
t of_list(const std::vector<binding>& l);
void iter(const t& sig, const std::function<void(Symbol::t, Type::t)>& f);

// f(acc, symbol, type) over the bindings in increasing order.
template <class Acc, class F>
Acc fold(const t& sig, Acc acc, F f) {
  sig.map().iter([&](const Symbol::t& s, const Type::t& ty) { acc = f(std::move(acc), s, ty); });
  return acc;
}

// "{s1: ty1, s2: ty2}" with the debug printers of symbols and types.
void pp(Buffer& b, const t& sig);
std::string to_string(const t& sig);
void fmt(Formatter& f, const t& sig);

namespace TPTP {

// The 13 connectives of TPTP with their types.
const t& base();
bool is_base_symbol(Symbol::t s);
const Symbol::Set& base_symbols();
// The symbol's type is $o, a function type whose final result is $o, or a
// quantification over such a type. An absent symbol raises NotFound.
bool is_bool(const t& sig, Symbol::t s);
bool is_not_bool(const t& sig, Symbol::t s);
// pp of the bindings that are not in base().
void pp_no_base(Buffer& b, const t& sig);

namespace Arith {
// The 23 arithmetic symbols that have a type ($prec and $succ have none).
const Symbol::Set& operators();
bool is_operator(Symbol::t s);
const t& arith();
// The base bindings followed by the arithmetic ones.
const t& full();
}  // namespace Arith

}  // namespace TPTP

// Start-up: the types of the two tables, then the base and arithmetic signatures.
void init();

}  // namespace tavrin::Signature
