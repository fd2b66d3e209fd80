// Untyped parse trees: what the parsers build and the type inference reads. Trees are
// immutable and may share subtrees; every node carries an optional source location,
// which never takes part in comparison or hashing.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "src/terms/Format.h"
#include "src/terms/HashState.h"
#include "src/terms/Num.h"
#include "src/terms/ParseLocation.h"
#include "src/terms/Seq.h"
#include "src/terms/Symbol.h"

namespace tavrin::PrologTerm {

struct Node;
using t = std::shared_ptr<const Node>;
using Loc = std::optional<ParseLocation::t>;

// The cases, in the order that gives their case numbers 0 to 9.
struct Var {
  std::string name;
};
struct Int {
  Z value;
};
struct Rat {
  Q value;
};
struct Const {
  Symbol::t sym;
};
struct Syntactic {
  Symbol::t sym;
  std::vector<t> args;
};
struct App {
  t head;
  std::vector<t> args;
};
struct Bind {
  Symbol::t binder;
  std::vector<t> vars;
  t body;
};
struct List {
  std::vector<t> elems;
};
using Field = std::pair<std::string, t>;
struct Record {
  std::vector<Field> fields;  // sorted by label
  t rest;                     // null when absent
};
struct Column {
  t x;
  t ty;
};

using view_t = std::variant<Var, Int, Rat, Const, Syntactic, App, Bind, List, Record, Column>;

struct Node {
  view_t term;
  Loc loc;
};

const view_t& view(const t& x);
bool is_var(const t& x);

// Builders. Without ty, var is a Var node; with ty, a Column node at loc over the
// Var (without location) and ty.
t var(std::string name, const Loc& loc = std::nullopt, const t& ty = nullptr);
t int_(Z z);
t of_int(long n);
t rat(Q q);
t const_(Symbol::t s, const Loc& loc = std::nullopt);
t syntactic(Symbol::t s, std::vector<t> args, const Loc& loc = std::nullopt);
// With no arguments, the head itself (the given location is dropped).
t app(t head, std::vector<t> args, const Loc& loc = std::nullopt);
// With no variables, the body itself.
t bind(Symbol::t s, std::vector<t> vars, t body, const Loc& loc = std::nullopt);
t list_(std::vector<t> elems, const Loc& loc = std::nullopt);
// The fields are stably sorted by label; duplicate labels are all kept.
t record(std::vector<Field> fields, t rest = nullptr, const Loc& loc = std::nullopt);
t column(t x, t ty, const Loc& loc = std::nullopt);
t at_loc(const ParseLocation::t& loc, const t& x);

// The constant of the wildcard connective, and the empty list (no locations).
const t& wildcard();
const t& nil();

int cmp(const t& a, const t& b);
bool eq(const t& a, const t& b);
HashState::t hash_fun(const t& x, HashState::t h);
int64_t hash(const t& x);

struct Less {
  bool operator()(const t& a, const t& b) const { return cmp(a, b) < 0; }
};
struct Hasher {
  size_t operator()(const t& x) const { return static_cast<size_t>(hash(x)); }
};
struct Eq {
  bool operator()(const t& a, const t& b) const { return eq(a, b); }
};
using Set = std::set<t, Less>;
template <class V>
using Map = std::map<t, V, Less>;
template <class V>
using Tbl = std::unordered_map<t, V, Hasher, Eq>;

namespace Seq {
// Pre-order, the root first. A Column node is followed by the walk of its annotated
// tree and then by its type, which is not walked into.
tavrin::Seq<t> subterms(const t& x);
// The Var nodes of subterms, bound ones included, with repetitions.
tavrin::Seq<t> vars(const t& x);
// Each node with the set of variables bound above it; binder variable lists are not
// reported.
tavrin::Seq<std::pair<t, Set>> subterms_with_bound(const t& x);
// The Var nodes not bound above them, one per occurrence.
tavrin::Seq<t> free_vars(const t& x);
// The symbols of Const and Bind nodes.
tavrin::Seq<Symbol::t> symbols(const t& x);
Set add_set(Set s, const tavrin::Seq<t>& it);
}  // namespace Seq

// No variable node at all, bound or free.
bool ground(const t& x);
// Binds the free variables of x, ordered by name, with s; x itself when it has none.
t close_all(Symbol::t s, const t& x);
// sub is eq to a node of x (to a proper subtree with strict).
bool subterm(const t& x, const t& sub, bool strict = false);

// Generic (debug) text.
void pp(Buffer& b, const t& x);
std::string to_string(const t& x);
void fmt(Formatter& out, const t& x);

namespace TPTP {

const t& true_();
const t& false_();
const t& tType();

using PrologTerm::app;
using PrologTerm::bind;
using PrologTerm::const_;
using PrologTerm::var;

t and_(std::vector<t> xs, const Loc& loc = std::nullopt);
t or_(std::vector<t> xs, const Loc& loc = std::nullopt);
t not_(t a, const Loc& loc = std::nullopt);
t imply(t a, t b, const Loc& loc = std::nullopt);
t equiv(t a, t b, const Loc& loc = std::nullopt);
t xor_(t a, t b, const Loc& loc = std::nullopt);
// Over [ty; a; b], ty being the wildcard when absent.
t eq(t a, t b, const Loc& loc = std::nullopt, const t& ty = nullptr);
t neq(t a, t b, const Loc& loc = std::nullopt, const t& ty = nullptr);
t forall(std::vector<t> vars, t body, const Loc& loc = std::nullopt);
t exists(std::vector<t> vars, t body, const Loc& loc = std::nullopt);
t lambda(std::vector<t> vars, t body, const Loc& loc = std::nullopt);
t forall_ty(std::vector<t> vars, t body, const Loc& loc = std::nullopt);
// r itself without arguments; else the arrow over r followed by the arguments.
t mk_fun_ty(std::vector<t> args, t r, const Loc& loc = std::nullopt);

// TPTP text. Raises Failure("cannot print records in TPTP") on a record, and the
// symbol printer's failure on a symbol without TPTP form; text appended before
// stays in the buffer.
void pp(Buffer& b, const t& x);
std::string to_string(const t& x);
void fmt(Formatter& out, const t& x);

}  // namespace TPTP

// Rebuilds a tree node by node; each node method gets the node's location and its
// payload with the subtrees already visited.
class visitor {
 public:
  virtual ~visitor() = default;
  // Children order: Syntactic and List left to right; App arguments then head; Bind
  // body then variables; Record rest then fields; Column type then annotated tree.
  t visit(const t& x);

  virtual t var(const Loc& loc, const std::string& name) = 0;
  virtual t int_(const Loc& loc, const Z& z) = 0;
  virtual t rat_(const Loc& loc, const Q& q) = 0;
  virtual t const_(const Loc& loc, Symbol::t s) = 0;
  virtual t syntactic(const Loc& loc, Symbol::t s, std::vector<t> args) = 0;
  virtual t app(const Loc& loc, t head, std::vector<t> args) = 0;
  virtual t bind(const Loc& loc, Symbol::t s, std::vector<t> vars, t body) = 0;
  virtual t list_(const Loc& loc, std::vector<t> elems) = 0;
  virtual t record(const Loc& loc, std::vector<Field> fields, t rest) = 0;
  virtual t column(const Loc& loc, t x, t ty) = 0;
};

// Each node method is the builder of its case; numbers lose their location.
class id_visitor : public visitor {
 public:
  t var(const Loc& loc, const std::string& name) override;
  t int_(const Loc& loc, const Z& z) override;
  t rat_(const Loc& loc, const Q& q) override;
  t const_(const Loc& loc, Symbol::t s) override;
  t syntactic(const Loc& loc, Symbol::t s, std::vector<t> args) override;
  t app(const Loc& loc, t head, std::vector<t> args) override;
  t bind(const Loc& loc, Symbol::t s, std::vector<t> vars, t body) override;
  t list_(const Loc& loc, std::vector<t> elems) override;
  t record(const Loc& loc, std::vector<Field> fields, t rest) override;
  t column(const Loc& loc, t x, t ty) override;
};

}  // namespace tavrin::PrologTerm
