// Scoped terms: the one hash-consed record beneath every type, first-order term,
// higher-order term and formula. The typed views (Type, FOTerm, HOTerm, Formula)
// decode and build this record and add nothing to it but a kind.
//
// Handles. A `ScopedTerm::t` is a pointer to an immutable record that lives for the
// whole process. Records are made only by the constructors below, which intern them:
// structurally equal terms are the same record, so equality is pointer equality
// (`eq`, `==`). Every record carries an identity number given in creation order
// (0, 1, 2 ...; `tType()` is 0); `cmp`, `<` and `hash` use it, so older terms come
// first. The order in which an operation creates new terms is observable: callers
// must build children in named locals, never as two arguments of one call.
//
// Bound variables are de Bruijn indices (`BVar` 0 is the innermost enclosing binder),
// so alpha-equivalent terms are the same record. Every term but `tType()` is typed.
//
// Walks over terms (de Bruijn operations, iterators, replacement, printing) use
// explicit stacks, so term depth costs no machine stack.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "src/terms/DBEnv.h"
#include "src/terms/Exn.h"
#include "src/terms/Format.h"
#include "src/terms/HashState.h"
#include "src/terms/Hashcons.h"
#include "src/terms/Position.h"
#include "src/terms/Seq.h"
#include "src/terms/Symbol.h"

namespace tavrin::ScopedTerm {

// What a term is. Kinds compare structurally; a Formula kind carries the kind of
// the terms the formula is built over.
namespace Kind {

enum class Tag : std::uint8_t { TypeOfTypes, Type, FOTerm, HOTerm, Formula };

class t {
 public:
  // A kind without payload; Formula kinds come from Formula().
  constexpr explicit t(Tag base) : base_(base), formulas_(0) {
    if (base == Tag::Formula) throw AssertFailure(__FILE__, __LINE__, "base != Tag::Formula");
  }
  constexpr Tag tag() const { return formulas_ > 0 ? Tag::Formula : base_; }
  // The kind a Formula kind is built over; any other kind is an assertion failure.
  t inner() const;
  friend constexpr bool operator==(const t&, const t&) = default;
  friend t Formula(t inner);

 private:
  constexpr t(Tag base, std::uint32_t formulas) : base_(base), formulas_(formulas) {}
  Tag base_;
  std::uint32_t formulas_;  // how many Formula layers wrap base_
};

inline constexpr t TypeOfTypes{Tag::TypeOfTypes};
inline constexpr t Type{Tag::Type};
inline constexpr t FOTerm{Tag::FOTerm};
inline constexpr t HOTerm{Tag::HOTerm};
t Formula(t inner);

}  // namespace Kind

// The node cases, in this order.
enum class Node : std::uint8_t { Var, RigidVar, BVar, Bind, Const, Record, RecordGet, RecordSet, Multiset, App, At, SimpleApp };

class t;
struct Field;

namespace detail {
struct Rec;
}

// A handle on an interned term record. The default handle is empty: it exists only so
// that handles can sit in containers, and is never passed to an operation.
class t {
 public:
  t() = default;
  explicit t(const detail::Rec* r) : p_(r) {}

  bool empty() const { return p_ == nullptr; }
  const detail::Rec* rec() const { return p_; }

  Node node() const;
  Kind::t kind() const;
  std::int64_t id() const;
  bool has_type() const;
  // The type; only tType() has none (an assertion failure).
  t type() const;

  // Payload accessors; each asserts the node case.
  std::int64_t index() const;           // Var, RigidVar, BVar
  const Symbol::t& symbol() const;      // Bind, Const, SimpleApp
  t varty() const;                      // Bind: the bound variable's type
  t body() const;                       // Bind
  std::span<const Field> fields() const;  // Record, sorted by name
  std::optional<t> rest() const;        // Record
  t record() const;                     // RecordGet, RecordSet: the record term
  std::string_view name() const;        // RecordGet, RecordSet: the field name
  t value() const;                      // RecordSet
  std::span<const t> args() const;      // App, SimpleApp arguments; Multiset elements
  t head() const;                       // App: the head term
  t fn() const;                         // At: the function
  t arg() const;                        // At: the argument

  friend bool operator==(const t& a, const t& b) { return a.p_ == b.p_; }
  friend bool operator<(const t& a, const t& b) { return a.id() < b.id(); }

 private:
  const detail::Rec* p_ = nullptr;
};

// A record field: a name and a value. Stored names live as long as the record.
struct Field {
  std::string_view name;
  t value;
};

namespace detail {

// 64 bytes; the payload fields each serve the node cases named beside them.
struct Rec {
  Node node = Node::Var;
  Kind::t kind = Kind::TypeOfTypes;
  std::uint32_t n = 0;  // Multiset, App, SimpleApp: kids; Record: fields; RecordGet/Set: name bytes
  std::int64_t id = -1;
  mutable std::uint64_t flags = 0;
  const Rec* ty = nullptr;  // nullptr only for tType
  union {
    std::int64_t index;  // Var, RigidVar, BVar
    Symbol::t sym;           // Bind, Const, SimpleApp
    const char* name;        // RecordGet, RecordSet
  };
  const Rec* a = nullptr;  // Bind varty, Record rest, RecordGet/Set record, App head, At function
  union {
    const Rec* b = nullptr;  // Bind body, RecordSet value, At argument
    const t* kids;           // Multiset, App, SimpleApp
    const Field* fields;     // Record
  };

  Rec() : index(0) {}
};

void check_node(const Rec* r, Node n);
void check_node2(const Rec* r, Node n1, Node n2);

}  // namespace detail

inline Node t::node() const { return p_->node; }
inline Kind::t t::kind() const { return p_->kind; }
inline std::int64_t t::id() const { return p_->id; }
inline bool t::has_type() const { return p_->ty != nullptr; }
inline t t::type() const {
  TAVRIN_ASSERT(p_->ty != nullptr);
  return t(p_->ty);
}
inline std::int64_t t::index() const {
  TAVRIN_ASSERT(p_->node == Node::Var || p_->node == Node::RigidVar || p_->node == Node::BVar);
  return p_->index;
}
inline const Symbol::t& t::symbol() const {
  TAVRIN_ASSERT(p_->node == Node::Bind || p_->node == Node::Const || p_->node == Node::SimpleApp);
  TAVRIN_ASSERT(!p_->sym.is_null());
  return p_->sym;
}
inline t t::varty() const {
  detail::check_node(p_, Node::Bind);
  return t(p_->a);
}
inline t t::body() const {
  detail::check_node(p_, Node::Bind);
  return t(p_->b);
}
inline std::span<const Field> t::fields() const {
  detail::check_node(p_, Node::Record);
  return {p_->fields, p_->n};
}
inline std::optional<t> t::rest() const {
  detail::check_node(p_, Node::Record);
  if (p_->a == nullptr) return std::nullopt;
  return t(p_->a);
}
inline t t::record() const {
  detail::check_node2(p_, Node::RecordGet, Node::RecordSet);
  return t(p_->a);
}
inline std::string_view t::name() const {
  detail::check_node2(p_, Node::RecordGet, Node::RecordSet);
  return {p_->name, p_->n};
}
inline t t::value() const {
  detail::check_node(p_, Node::RecordSet);
  return t(p_->b);
}
inline std::span<const t> t::args() const {
  TAVRIN_ASSERT(p_->node == Node::App || p_->node == Node::SimpleApp || p_->node == Node::Multiset);
  return {p_->kids, p_->n};
}
inline t t::head() const {
  detail::check_node(p_, Node::App);
  return t(p_->a);
}
inline t t::fn() const {
  detail::check_node(p_, Node::At);
  return t(p_->a);
}
inline t t::arg() const {
  detail::check_node(p_, Node::At);
  return t(p_->b);
}

// The node as a tagged union, one struct per case (index = Node value).
struct Var { std::int64_t index; };
struct RigidVar { std::int64_t index; };
struct BVar { std::int64_t index; };
struct Bind { Symbol::t symbol; t varty; t body; };
struct Const { Symbol::t symbol; };
struct Record { std::span<const Field> fields; std::optional<t> rest; };
struct RecordGet { t record; std::string_view name; };
struct RecordSet { t record; std::string_view name; t value; };
struct Multiset { std::span<const t> elements; };
struct App { t head; std::span<const t> args; };
struct At { t fn; t arg; };
struct SimpleApp { Symbol::t symbol; std::span<const t> args; };
using view_t = std::variant<Var, RigidVar, BVar, Bind, Const, Record, RecordGet, RecordSet, Multiset, App, At, SimpleApp>;

// A refused constructor input; the text names the constructor ("var", "bvar", "rigid_var").
class IllFormedTerm : public Exception {
 public:
  explicit IllFormedTerm(std::string msg) : Exception("TavrinScopedTerm.IllFormedTerm", std::move(msg), true) {}
};

// ---- Accessors, equality, order, hash, flags ----

// The type of types: Const TType, untyped, kind TypeOfTypes, identity number 0.
t tType();

view_t view(t u);
// NoType (empty: only tType) or HasType.
using type_result = std::optional<t>;
type_result ty(t u);
inline Kind::t kind(t u) { return u.kind(); }
// The type; tType raises InvalidArgument "TavrinScopedTerm.ty_exn".
t ty_exn(t u);
inline bool eq(t a, t b) { return a == b; }
// -1, 0 or 1 by identity number.
inline int cmp(t a, t b) { return a.id() < b.id() ? -1 : a.id() > b.id() ? 1 : 0; }
inline HashState::t hash_fun(t u, HashState::t h) { return HashState::mix_int(h, u.id()); }
inline std::int64_t hash(t u) { return HashState::finish(HashState::mix_int(HashState::init, u.id())); }

inline constexpr std::int64_t flag_ground = 1;
inline constexpr std::int64_t flag_db_closed_computed = 2;
inline constexpr std::int64_t flag_db_closed = 4;
inline bool ground(t u) { return (u.rec()->flags & static_cast<std::uint64_t>(flag_ground)) != 0; }
// The next bit of the module's flag generator (8, 16, ...).
std::int64_t new_flag();
inline void set_flag(std::int64_t flag, t u) { u.rec()->flags |= static_cast<std::uint64_t>(flag); }
inline bool get_flag(std::int64_t flag, t u) { return (u.rec()->flags & static_cast<std::uint64_t>(flag)) != 0; }

// Term-table statistics.
Hashcons::Stats hashcons_stats();

inline bool is_var(t u) { return u.node() == Node::Var; }
inline bool is_rigid_var(t u) { return u.node() == Node::RigidVar; }
inline bool is_bvar(t u) { return u.node() == Node::BVar; }
inline bool is_bind(t u) { return u.node() == Node::Bind; }
inline bool is_const(t u) { return u.node() == Node::Const; }
inline bool is_record(t u) { return u.node() == Node::Record; }
inline bool is_record_get(t u) { return u.node() == Node::RecordGet; }
inline bool is_record_set(t u) { return u.node() == Node::RecordSet; }
inline bool is_multiset(t u) { return u.node() == Node::Multiset; }
inline bool is_app(t u) { return u.node() == Node::App; }
inline bool is_at(t u) { return u.node() == Node::At; }

// ---- Constructors ----
// Each takes the kind and the type of the result and returns the interned term; none
// checks that the type fits the parts.

t const_(Kind::t kind, t ty, Symbol::t s);
// An empty argument list returns head itself, whatever kind and type are given.
t app(Kind::t kind, t ty, t head, std::span<const t> args);
t app(Kind::t kind, t ty, t head, std::initializer_list<t> args);
// A negative index raises IllFormedTerm "var".
t var(Kind::t kind, t ty, std::int64_t i);
// No index check (fresh negative indices, renaming).
t _var(Kind::t kind, t ty, std::int64_t i);
// The variable -1, then -2, ... on one counter for all kinds and types; once the most
// negative index is handed out, raises Failure "TavrinScopedTerm.fresh_var: overflow".
t fresh_var(Kind::t kind, t ty);
// A negative index raises IllFormedTerm "bvar".
t bvar(Kind::t kind, t ty, std::int64_t i);
// A negative index raises IllFormedTerm "rigid_var".
t rigid_var(Kind::t kind, t ty, std::int64_t i);
// The body is already in de Bruijn form: BVar 0 is the bound variable.
t bind(Kind::t kind, t ty, t varty, Symbol::t s, t body);
// Fields are sorted by name (stably, bytewise); a name given twice raises Failure
// "ill-formed record: field NAME appears twice"; a rest that is a record is merged
// in, a name in both with different values raising "ill-formed record: field NAME
// has distinct values". The stored rest is never a record.
t record(Kind::t kind, t ty, std::span<const Field> fields, std::optional<t> rest);
t record(Kind::t kind, t ty, std::initializer_list<Field> fields, std::optional<t> rest);
t record_get(Kind::t kind, t ty, t r, std::string_view name);
t record_set(Kind::t kind, t ty, t r, std::string_view name, t v);
// Elements are stably sorted by identity number; repetitions kept.
t multiset(Kind::t kind, t ty, std::span<const t> elements);
t multiset(Kind::t kind, t ty, std::initializer_list<t> elements);
t at(Kind::t kind, t ty, t f, t a);
// An empty list still builds a SimpleApp node.
t simple_app(Kind::t kind, t ty, Symbol::t s, std::span<const t> args);
t simple_app(Kind::t kind, t ty, Symbol::t s, std::initializer_list<t> args);

// u's node and kind with type ty, rebuilt through the constructor of its case.
t cast(t ty, t u);
// u's node and type with the given kind; a new record copies u's flag bits.
t change_kind(Kind::t kind, t u);

// ---- Collections ----

struct Less {
  bool operator()(const t& a, const t& b) const { return a.id() < b.id(); }
};
struct Hasher {
  std::size_t operator()(const t& a) const { return static_cast<std::size_t>(hash(a)); }
};

// An ordered set of terms (by identity number).
class Set : public std::set<t, Less> {
 public:
  using std::set<t, Less>::set;
  static Set of_seq(const ::tavrin::Seq<t>& s);
  static Set of_list(const std::vector<t>& l);
  static ::tavrin::Seq<t> to_seq(const Set& s);
  static std::vector<t> to_list(const Set& s);
};

template <class V>
using Map = std::map<t, V, Less>;

// A hash table keyed by terms; its iteration order is unspecified.
template <class V>
class Tbl : public std::unordered_map<t, V, Hasher> {
 public:
  using Base = std::unordered_map<t, V, Hasher>;
  Tbl() : Base(7) {}

  // Puts every pair of s into init in order (later pairs win) and returns init.
  static Tbl& of_seq(Tbl& init, const ::tavrin::Seq<std::pair<t, V>>& s) {
    s([&](const std::pair<t, V>& kv) { init.insert_or_assign(kv.first, kv.second); });
    return init;
  }
  static Tbl of_seq(const ::tavrin::Seq<std::pair<t, V>>& s) {
    Tbl tbl;
    of_seq(tbl, s);
    return tbl;
  }
  static Tbl& of_list(Tbl& init, const std::vector<std::pair<t, V>>& l) {
    for (const auto& kv : l) init.insert_or_assign(kv.first, kv.second);
    return init;
  }
  static Tbl of_list(const std::vector<std::pair<t, V>>& l) {
    Tbl tbl;
    of_list(tbl, l);
    return tbl;
  }
  // Runs over the live table, which must outlive the sequence.
  static ::tavrin::Seq<std::pair<t, V>> to_seq(const Tbl& tbl) {
    return [&tbl](const std::function<void(const std::pair<t, V>&)>& k) {
      for (const auto& [key, v] : tbl) k(std::pair<t, V>(key, v));
    };
  }
  // Folds the table, putting each pair in front of the list so far.
  static std::vector<std::pair<t, V>> to_list(const Tbl& tbl) {
    std::vector<std::pair<t, V>> l;
    for (const auto& [key, v] : tbl) l.emplace_back(key, v);
    return std::vector<std::pair<t, V>>(l.rbegin(), l.rend());
  }
};

// ---- De Bruijn operations ----
// Binder depth grows by one on entering a Bind body; BVar i at depth d is loose when
// i >= d and then refers to the (i - d)-th binder above the root.
namespace DB {

// No loose index (types included); the answer is cached on u's record.
bool closed(t u);
// Some loose occurrence refers to index n at the root.
bool contains(t u, std::int64_t n);
// Every loose index raised by n (n >= 0, else an assertion failure).
t shift(std::int64_t n, t u);
// Every loose index lowered by n; a negative result raises IllFormedTerm "bvar".
t unshift(std::int64_t n, t u);
// The loose bound variables of u re-expressed at the root, in walk order, with
// repetitions; their types are unshifted by the depth of the occurrence.
::tavrin::Seq<t> open_vars(t u);
// Every occurrence of sub (types included) turned into the index of a binder placed
// directly above u; loose indices of u are not shifted.
t replace(t u, t sub);
// replace with a Var (anything else is an assertion failure).
t from_var(t u, t var);
// Each loose index with a value in env replaced by it (values must be closed and
// are not shifted); other indices unchanged.
t eval(const DBEnv::t<t>& env, t u);
t _eval(const DBEnv::t<t>& env, t u);

// One step of a walk elsewhere that rebuilds terms in replace's order (the type
// first; Bind varty, then body; App args, then head; At argument, then function):
// the k-th child of u with its binder-depth step (1 for a Bind body, else 0), or
// none past the last child.
std::optional<std::pair<t, std::int64_t>> replace_child(t u, std::uint32_t k);
// u's node with type ty, from its children rebuilt in replace's order.
t replace_node(t u, t ty, std::span<const t> kids);

}  // namespace DB

// u closed over the variables by nested binders of symbol s, the first variable
// outermost; an empty list returns u.
t bind_vars(Kind::t kind, t ty, Symbol::t s, const std::vector<t>& vars, t u);

// ---- Traversals ----
// Descending order: Bind varty then body; Record rest then fields; RecordGet record;
// RecordSet record then value; Multiset elements; App head then args; At function
// then argument; SimpleApp args. Types are not visited.
namespace Seq {

// Every Var subterm, pre-order; ground subterms are not entered.
::tavrin::Seq<t> vars(t u);
::tavrin::Seq<t> rigid_vars(t u);
// u, then the subterms of each child (pre-order).
::tavrin::Seq<t> subterms(t u);
// (subterm, depth) pairs: Bind varty at the same depth, body +1; Record rest +1,
// fields same; RecordGet/RecordSet same; Multiset, App args (head skipped), At and
// SimpleApp args +1.
::tavrin::Seq<std::pair<t, std::int64_t>> subterms_depth(t u);
// Bind and SimpleApp symbols before their children, Const symbols.
::tavrin::Seq<Symbol::t> symbols(t u);
// The type of every subterm, pre-order; a Bind leads only into its body.
::tavrin::Seq<t> types(t u);
// The largest Var index, at least 0.
std::int64_t max_var(const ::tavrin::Seq<t>& s);
// The smallest Var index, INT64_MAX when there is none.
std::int64_t min_var(const ::tavrin::Seq<t>& s);
Set add_set(Set set, const ::tavrin::Seq<t>& s);
void add_tbl(Tbl<std::monostate>& tbl, const ::tavrin::Seq<t>& s);

}  // namespace Seq

namespace detail {
// Early-stopping forms of Seq::subterms and Seq::vars: f returns false to stop the
// walk, and the result is false when it stopped.
bool subterms_while(t u, const std::function<bool(t)>& f);
bool vars_while(t u, const std::function<bool(t)>& f);
// The union of vars(u) over the terms u of s.
Set vars_union(const ::tavrin::Seq<t>& s, ::tavrin::Seq<t> (*vars)(t));
// The distinct elements of s in the order of their first occurrence.
std::vector<t> first_occurrences(const ::tavrin::Seq<t>& s);
}  // namespace detail

// 1 per node in descending order, a Bind counting only its body.
std::int64_t size(t u);
// The greatest depth of Seq::subterms_depth.
std::int64_t depth(t u);
// App and At: the head of the head (function); Bind, Const, SimpleApp: the symbol.
std::optional<Symbol::t> head(t u);

namespace Pos {

// The subterm at pos; bad steps raise InvalidArgument ("wrong position: term has no
// type", "wrong position in term", "wrong position: no such record field: NAME",
// "position P not valid in term" with the remaining position P).
t at(t u, const Position::t& pos);
// u with the subterm at pos replaced by `by`, rebuilt on the way up; each node keeps
// its kind and type.
t replace(t u, const Position::t& pos, t by);

}  // namespace Pos

// Every occurrence of old replaced by `by`; types are neither searched nor rebuilt.
t replace(t u, t old, t by);
// u closed over its free variables, the oldest outermost.
t close_vars(Kind::t kind, t ty, Symbol::t s, t u);

namespace detail {
void all_positions_iter(t u, bool vars, const Position::t& pos, const std::function<void(t, const Position::t&)>& f);
}

// Folds f(acc, subterm, position) over u in pre-order: variables only when vars is
// true; Bind body (Right); Record fields (Arg i, rest skipped); RecordGet record
// (Left); RecordSet record (Left) then value (Right); Multiset and SimpleApp (Arg i);
// App head (Head) then args (Arg i); At (Left, Right). Types are not visited.
template <class Acc, class F>
Acc all_positions(t u, Acc acc, F f, bool vars = false, const Position::t& pos = Position::stop) {
  detail::all_positions_iter(u, vars, pos, [&](t s, const Position::t& p) { acc = f(std::move(acc), s, p); });
  return acc;
}

// ---- Debug printer ----
// Variables X%d, rigid variables Z%d, bound variables Y%d named by binder depth,
// ":type" after Var and BVar.

using Printer = std::function<void(Buffer&, t)>;
// A hook gets (depth, the full printer at that depth, buffer, term) and returns true
// when it has printed the node itself.
using Hook = std::function<bool(std::int64_t depth, const Printer& self, Buffer&, t)>;

void pp_depth(std::int64_t depth, Buffer& buf, t u, const std::vector<Hook>& hooks = {});
void pp(Buffer& buf, t u);
std::string to_string(t u);
void fmt(Formatter& f, t u);
// The hook added last is tried first by pp.
void add_default_hook(Hook h);

// Start-up: the flag bits, the term table, the fresh counter, tType (term 0).
void init();

namespace detail {
// Sets the fresh-variable counter: exhaustion tests, and type inference moving it
// past variables it counted but never made.
void set_fresh_counter(std::int64_t next);
}

}  // namespace tavrin::ScopedTerm
