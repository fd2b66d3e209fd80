/*
 * Keeps tables from symbols to types, where declaring, merging or filtering builds a new table and
 * leaves the arguments as they were. declare and merge refuse a second, different type for a
 * symbol, while the bulk builders of_list and of_seq make no such check. arity and is_bool look
 * types up through find_exn and so throw NotFound for an undeclared symbol. One shared state holds
 * the predefined base and arithmetic signatures; init fills it and has to run before the TPTP
 * accessors are used, which see empty tables until then.
 */
#include "src/terms/Signature.h"

#include "src/terms/ScopedTerm.h"
#include "src/terms/UtilPrint.h"

namespace tavrin::Signature {

namespace {

struct State {
  t base;
  // The symbol sets repeat the keys of base and arith, so that membership tests and callers
  // wanting a set need not build one. They must be refreshed whenever those signatures are.
  Symbol::Set base_symbols;
  Symbol::Set operators;
  t arith;
  t full;
};
State state;

}  // namespace

t empty() { return t(); }
bool is_empty(const t& sig) { return sig.map().empty(); }
// Stores the type without the closedness check that declare makes.
t singleton(Symbol::t s, Type::t ty) { return t(t::Map().add(s, ty)); }
bool mem(const t& sig, Symbol::t s) { return sig.map().mem(s); }

t declare(const t& sig, Symbol::t s, Type::t ty) {
  if (const Type::t* old = sig.map().find(s)) {
    // Declaring a symbol again with the same type is harmless and returns sig as it is; only a
    // different type is an error.
    if (*old == ty) return sig;
    throw Type::Error(format("type error for %a: %a and %a are incompatible", pp_arg(Symbol::pp, s),
                             pp_arg(Type::pp, ty), pp_arg(Type::pp, *old)));
  }
  // A type with a bound index that no enclosing binder captures is refused, as it would have no
  // meaning outside its context.
  if (!ScopedTerm::DB::closed(ty)) throw InvalidArgument("TavrinSignature.declare: non-closed type");
  return t(sig.map().add(s, ty));
}

std::optional<Type::t> find(const t& sig, Symbol::t s) {
  const Type::t* ty = sig.map().find(s);
  if (ty == nullptr) return std::nullopt;
  return *ty;
}

Type::t find_exn(const t& sig, Symbol::t s) {
  const Type::t* ty = sig.map().find(s);
  if (ty == nullptr) throw NotFound();
  return *ty;
}

std::pair<std::int64_t, std::int64_t> arity(const t& sig, Symbol::t s) {
  Type::t ty = find_exn(sig, s);
  Type::arity_result r = Type::arity(ty);
  // The other outcome of Type::arity means the type does not have the shape of a symbol's type,
  // and becomes a Failure that names both.
  if (const auto* a = std::get_if<Type::Arity>(&r)) return {a->quantifiers, a->args};
  throw Failure(format("symbol %a has ill-formed type %a", pp_arg(Symbol::pp, s), pp_arg(Type::pp, ty)));
}

std::int64_t cardinal(const t& sig) { return static_cast<std::int64_t>(sig.map().size()); }

bool is_ground(const t& sig) {
  bool ground = true;
  // The iteration cannot be left early; once false, the flag stays false and Type::ground is no
  // longer called. An empty signature counts as ground.
  sig.map().iter([&](const Symbol::t&, const Type::t& ty) { ground = ground && Type::ground(ty); });
  return ground;
}

t merge(const t& s1, const t& s2) {
  // Adds the smaller signature's bindings to the larger one.
  bool small_first = s1.map().size() < s2.map().size();
  // Keeps the number of insertions down to the smaller size: with 2 symbols in s1 and 5 in s2, out
  // starts as s2's map and at most 2 are added. With equal sizes out starts from s1.
  const t& small = small_first ? s1 : s2;
  t::Map out = small_first ? s2.map() : s1.map();
  small.map().iter([&](const Symbol::t& s, const Type::t& ty) {
    const Type::t* other = out.find(s);
    if (other == nullptr) {
      out = out.add(s, ty);
    } else if (*other != ty) {
      // Undoes the swap for the message, so that the first type shown is the one from s1 whichever
      // side was smaller.
      Type::t ty1 = small_first ? ty : *other;
      Type::t ty2 = small_first ? *other : ty;
      throw Type::Error(format("TavrinSignature.merge: incompatible types for %a: %a and %a", pp_arg(Symbol::pp, s),
                               pp_arg(Type::pp, ty1), pp_arg(Type::pp, ty2)));
    }
  });
  return t(out);
}

t filter(const t& sig, const std::function<bool(Symbol::t, Type::t)>& keep) {
  t::Map out;
  sig.map().iter([&](const Symbol::t& s, const Type::t& ty) {
    if (keep(s, ty)) out = out.add(s, ty);
  });
  return t(out);
}

t diff(const t& s1, const t& s2) {
  // Compares symbols only: one that s2 declares with another type is removed as well.
  return filter(s1, [&](Symbol::t s, Type::t) { return !mem(s2, s); });
}

// True when some symbol takes no arguments, so that a term can be built without needing another
// first. Type quantifiers are not counted as arguments, ill-formed types are passed over, and an
// empty signature gives false.
bool well_founded(const t& sig) {
  bool found = false;
  sig.map().iter([&](const Symbol::t&, const Type::t& ty) {
    if (found) return;
    Type::arity_result r = Type::arity(ty);
    const auto* a = std::get_if<Type::Arity>(&r);
    found = a != nullptr && a->args == 0;
  });
  return found;
}

namespace Seq {

::tavrin::Seq<Symbol::t> symbols(const t& sig) {
  // The sequence holds its own copy of sig, so it can be run after the caller's signature is gone.
  return [sig](const std::function<void(const Symbol::t&)>& k) {
    sig.map().iter([&](const Symbol::t& s, const Type::t&) { k(s); });
  };
}

::tavrin::Seq<Type::t> types(const t& sig) {
  return [sig](const std::function<void(const Type::t&)>& k) {
    sig.map().iter([&](const Symbol::t&, const Type::t& ty) { k(ty); });
  };
}

::tavrin::Seq<binding> to_seq(const t& sig) {
  return [sig](const std::function<void(const binding&)>& k) {
    sig.map().iter([&](const Symbol::t& s, const Type::t& ty) { k(binding(s, ty)); });
  };
}

t of_seq(const ::tavrin::Seq<binding>& it) {
  t::Map out;
  // Bindings go in one by one, with neither the conflict check nor the closedness check of
  // declare.
  it([&](const binding& b) { out = out.add(b.first, b.second); });
  return t(out);
}

}  // namespace Seq

Symbol::Set to_set(const t& sig) {
  Symbol::Set out;
  // The end position is only a hint that speeds up insertion when symbols arrive in the set's
  // order; another order still gives the right set.
  sig.map().iter([&](const Symbol::t& s, const Type::t&) { out.insert(out.end(), s); });
  return out;
}

std::vector<binding> to_list(const t& sig) {
  std::vector<binding> out;
  out.reserve(sig.map().size());
  // Uses iter_rev where to_seq uses iter, so the two should not be expected to list bindings in
  // the same order.
  sig.map().iter_rev([&](const Symbol::t& s, const Type::t& ty) { out.emplace_back(s, ty); });
  return out;
}

t of_list(const std::vector<binding>& l) {
  t::Map out;
  for (const binding& b : l) out = out.add(b.first, b.second);
  return t(out);
}

void iter(const t& sig, const std::function<void(Symbol::t, Type::t)>& f) {
  sig.map().iter([&](const Symbol::t& s, const Type::t& ty) { f(s, ty); });
}

void pp(Buffer& b, const t& sig) {
  b += '{';
  // Puts the comma before each entry but the first, giving {a: i, b: o} for two symbols and {} for
  // none.
  bool first = true;
  sig.map().iter([&](const Symbol::t& s, const Type::t& ty) {
    if (!first) b += ", ";
    first = false;
    bprintf(b, "%a: %a", pp_arg(Symbol::pp, s), pp_arg(Type::pp, ty));
  });
  b += '}';
}

std::string to_string(const t& sig) { return Util::on_buffer(Signature::pp, sig); }
void fmt(Formatter& f, const t& sig) { f.string(Signature::to_string(sig)); }

namespace TPTP {

const t& base() { return state.base; }
bool is_base_symbol(Symbol::t s) { return state.base_symbols.count(s) > 0; }
const Symbol::Set& base_symbols() { return state.base_symbols; }

bool is_bool(const t& sig, Symbol::t s) {
  Type::t ty = find_exn(sig, s);
  // Strips quantifiers and arrows until only the final result type is left. For eq, forall a. a ->
  // a -> o ends at o and gives true; for sum, forall a. a -> a -> a ends at the variable a and
  // gives false.
  while (true) {
    Type::view_t v = Type::view(ty);
    if (const auto* f = std::get_if<Type::Forall>(&v)) {
      ty = f->body;
    } else if (const auto* fn = std::get_if<Type::Fun>(&v)) {
      ty = fn->ret;
    } else {
      return ty == Type::TPTP::o();
    }
  }
}

// An undeclared symbol throws NotFound here too; it does not count as not boolean.
bool is_not_bool(const t& sig, Symbol::t s) { return !is_bool(sig, s); }

// Since diff goes by symbol, a base symbol is left out even if sig gives it another type.
void pp_no_base(Buffer& b, const t& sig) { Signature::pp(b, diff(sig, state.base)); }

namespace Arith {
const Symbol::Set& operators() { return state.operators; }
bool is_operator(Symbol::t s) { return state.operators.count(s) > 0; }
const t& arith() { return state.arith; }
const t& full() { return state.full; }
}  // namespace Arith

}  // namespace TPTP

// Assigns each part of the state afresh, so a second call replaces the tables and does not add to
// them.
void init() {
  namespace A = Symbol::TPTP::Arith;
  namespace B = Symbol::Base;
  using Type::arrow;
  using Type::arrow_list;
  // One variable serves all the polymorphic types below, as each forall binds it separately.
  Type::t a = Type::var(0);
  Type::t o = Type::TPTP::o();
  Type::t int_ = Type::TPTP::int_();
  Type::t rat = Type::TPTP::rat();

  // The shared types, in the order of the two tables: base, then arithmetic.
  Type::t a_a_o = arrow_list({a, a}, o);
  // Both arguments share the one quantified type, so equality and the comparisons relate only
  // terms of the same type.
  Type::t pred2 = Type::forall({a}, a_a_o);
  Type::t a_o = arrow(a, o);
  Type::t quant_body = arrow(a_o, o);
  Type::t quant = Type::forall({a}, quant_body);
  Type::t o_o = arrow(o, o);
  Type::t o_o_o = arrow_list({o, o}, o);
  Type::t any = Type::forall({a}, a);
  Type::t a_a = arrow(a, a);
  Type::t un = Type::forall({a}, a_a);
  Type::t a_a_a = arrow_list({a, a}, a);
  Type::t bin = Type::forall({a}, a_a_a);
  // Not quantified, unlike bin: the operators given this type accept and return integers only.
  Type::t int3 = arrow_list({int_, int_}, int_);
  Type::t a_int = arrow(a, int_);
  Type::t to_int = Type::forall({a}, a_int);
  Type::t a_rat = arrow(a, rat);
  Type::t to_rat = Type::forall({a}, a_rat);
  Type::t test = Type::forall({a}, a_o);

  std::vector<binding> base = {
      {B::true_, o},     {B::false_, o},  {B::eq, pred2},   {B::neq, pred2},   {B::exists, quant},
      {B::forall, quant}, {B::not_, o_o},  {B::imply, o_o_o}, {B::and_, o_o_o},  {B::or_, o_o_o},
      {B::equiv, o_o_o},  {B::xor_, o_o_o}, {B::wildcard, any},
  };
  state.base = of_list(base);
  // Derived from state.base and so placed after its assignment; the operators set below depends on
  // state.arith in the same way.
  state.base_symbols = to_set(state.base);

  std::vector<binding> arith = {
      {A::less(), pred2},        {A::lesseq(), pred2},      {A::greater(), pred2},     {A::greatereq(), pred2},
      {A::uminus(), un},         {A::sum(), bin},           {A::difference(), bin},    {A::product(), bin},
      {A::quotient(), bin},      {A::quotient_e(), int3},   {A::quotient_f(), int3},   {A::quotient_t(), int3},
      {A::remainder_e(), int3},  {A::remainder_f(), int3},  {A::remainder_t(), int3},  {A::floor(), to_int},
      {A::ceiling(), to_int},    {A::round(), to_int},      {A::truncate(), to_int},   {A::to_int(), to_int},
      {A::to_rat(), to_rat},     {A::is_int(), test},       {A::is_rat(), test},
  };
  state.arith = of_list(arith);
  state.operators = to_set(state.arith);
  // The full signature is base followed by the arithmetic bindings, joined as plain lists.
  std::vector<binding> all = base;
  all.insert(all.end(), arith.begin(), arith.end());
  state.full = of_list(all);
}

}  // namespace tavrin::Signature
