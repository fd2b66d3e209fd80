// Higher-order terms: traversals, measures, conversions from and to first-order
// terms, and the visitor.
#include <algorithm>

#include "src/terms/HOTerm.h"

namespace tavrin::HOTerm {

namespace {

using ScopedTerm::Node;

// Every lambda is a Bind node that carries this symbol, so code that collects or compares symbols
// has to single it out.
bool is_lambda_sym(Symbol::t s) { return Symbol::cmp(s, Symbol::Base::lambda) == 0; }

}  // namespace

namespace Seq {

::tavrin::Seq<t> subterms(t u) { return seq_filter(ScopedTerm::Seq::subterms(u), is_term); }

::tavrin::Seq<t> vars(t u) { return seq_filter(ScopedTerm::Seq::vars(u), is_term); }

::tavrin::Seq<Symbol::t> symbols(t u) {
  // The symbol on a lambda marks the binder and is not a constant of the term, so it is dropped.
  return seq_filter(ScopedTerm::Seq::symbols(u), [](const Symbol::t& s) { return !is_lambda_sym(s); });
}

::tavrin::Seq<Type::t> ty_vars(t u) {
  // Nothing is walked until the sequence is called, and each call walks the term anew. A type
  // variable is reported again for each subterm whose type holds it; the set version below removes
  // the repeats.
  return [u](const std::function<void(const Type::t&)>& k) {
    subterms(u)([&](const t& s) { Type::Seq::vars(HOTerm::ty(s))(k); });
  };
}

}  // namespace Seq

bool is_ground(t u) {
  // Only term variables count: a term whose variables all occur in types is still ground.
  return ScopedTerm::detail::vars_while(u, [](t v) { return !is_term(v); });
}

bool var_occurs(t var, t u) {
  // The walk is told to go on while var has not been met, so a walk cut short means that it
  // occurs.
  return !ScopedTerm::detail::vars_while(u, [var](t v) { return !(v == var && is_term(v)); });
}

bool monomorphic(t u) {
  return ScopedTerm::detail::subterms_while(u, [](t s) {
    // Types can turn up among the subterms and have no HOTerm type to examine, so they are passed
    // over.
    if (!is_term(s)) return true;
    return Type::vars(HOTerm::ty(s)).empty();
  });
}

std::int64_t max_var(const Set& s) { return ScopedTerm::Seq::max_var(Set::to_seq(s)); }
std::int64_t min_var(const Set& s) { return ScopedTerm::Seq::min_var(Set::to_seq(s)); }

void add_vars(Tbl<std::monostate>& tbl, t u) { ScopedTerm::Seq::add_tbl(tbl, Seq::vars(u)); }

Set vars(const ::tavrin::Seq<t>& s) { return ScopedTerm::detail::vars_union(s, &Seq::vars); }

std::vector<t> vars_prefix_order(t u) { return ScopedTerm::detail::first_occurrences(Seq::vars(u)); }

Type::Set ty_vars(t u) { return Type::Seq::add_set(Type::Set(), Seq::ty_vars(u)); }

std::int64_t size(t u) {
  // Each application node counts, so f a b, stored as (f a) b, has size 1 + (1 + 1 + 1) + 1 = 5.
  // The type of a lambda's variable is not counted.
  switch (u.node()) {
    case Node::Var:
    case Node::RigidVar:
    case Node::BVar:
    case Node::Const:
      return 1;
    case Node::Bind:
      return 1 + HOTerm::size(u.body());
    case Node::At: {
      t a = u.arg();
      // Type arguments are measured by the general function, as this one asserts on nodes that are
      // not higher-order terms.
      std::int64_t sa = Type::is_type(a) ? ScopedTerm::size(a) : HOTerm::size(a);
      return 1 + HOTerm::size(u.fn()) + sa;
    }
    case Node::Multiset: {
      std::int64_t n = 1;
      for (t e : u.args()) n += HOTerm::size(e);
      return n;
    }
    case Node::Record: {
      // A record adds nothing for itself, so an empty one has size 0, whereas an empty multiset
      // has size 1.
      std::int64_t n = 0;
      for (const Field& f : u.fields()) n += HOTerm::size(f.value);
      if (std::optional<t> r = u.rest()) n += HOTerm::size(*r);
      return n;
    }
    default:
      TAVRIN_ASSERT(false && "not a higher-order node");
  }
  return 0;
}

std::int64_t depth(t u) { return ScopedTerm::depth(u); }

// Type arguments are application nodes too, so the loop strips them along with the term arguments.
// Only a constant head has a symbol to return: for f a b the result is f, while X a throws.
Symbol::t head(t u) {
  while (u.node() == Node::At) u = u.fn();
  switch (u.node()) {
    case Node::Const:
      return u.symbol();
    case Node::Var:
    case Node::RigidVar:
    case Node::BVar:
      throw InvalidArgument("Term.head: variable");
    case Node::Bind:
      throw InvalidArgument("Term.head: lambda");
    case Node::Record:
      throw InvalidArgument("Term.head: record");
    case Node::Multiset:
      throw InvalidArgument("Term.head: multiset");
    default:
      TAVRIN_ASSERT(false && "not a higher-order node");
  }
  return u.symbol();
}

Symbol::Set symbols(t u, Symbol::Set init) {
  // The set was taken by value, so the caller's own copy stays as it was; pass a set in and keep
  // the result to accumulate over several terms.
  Seq::symbols(u)([&](const Symbol::t& s) { init.insert(s); });
  return init;
}

bool contains_symbol(Symbol::t s, t u) {
  // Keeps the answer in line with symbols, which leaves this symbol out. Without the test, any
  // term with a lambda would match, since Bind nodes are compared below.
  if (is_lambda_sym(s)) return false;
  return !ScopedTerm::detail::subterms_while(u, [s](t v) {
    const Node n = v.node();
    // The symbol is read only from these node kinds; others are passed over and the walk
    // continues.
    if (n != Node::Bind && n != Node::Const && n != Node::SimpleApp) return true;
    return Symbol::cmp(v.symbol(), s) != 0;
  });
}

// ---- Conversions ----

t curry(FOTerm::t u) {
  // An n-ary first-order application becomes a chain of unary ones, so f(a, b) turns into (f a) b.
  // Type applications map one to one.
  FOTerm::view_t v = FOTerm::view(u);
  Type::t tau = FOTerm::ty(u);
  if (const auto* x = std::get_if<FOTerm::Var>(&v)) return HOTerm::var(tau, x->index);
  if (const auto* x = std::get_if<FOTerm::BVar>(&v)) return HOTerm::bvar(tau, x->index);
  if (const auto* x = std::get_if<FOTerm::Const>(&v)) return HOTerm::const_(tau, x->symbol);
  if (const auto* x = std::get_if<FOTerm::TyApp>(&v)) {
    t f = curry(x->fn);
    return HOTerm::tyat(f, x->ty);
  }
  const auto& app = std::get<FOTerm::App>(v);
  std::vector<t> args;
  args.reserve(app.args.size());
  for (FOTerm::t a : app.args) args.push_back(curry(a));
  t f = curry(app.head);
  return HOTerm::at_list(f, args);
}

std::optional<FOTerm::t> uncurry(t u) {
  switch (u.node()) {
    case Node::Var:
      return FOTerm::var(HOTerm::ty(u), u.index());
    case Node::BVar:
      return FOTerm::bvar(HOTerm::ty(u), u.index());
    case Node::Const:
      return FOTerm::const_(HOTerm::ty(u), u.symbol());
    case Node::At: {
      // Flattens the chain into a head, its type arguments and its term arguments, since a
      // first-order application takes all its term arguments at once.
      OpenAt o = open_at(u);
      std::optional<FOTerm::t> h = uncurry(o.head);
      if (!h) return std::nullopt;
      std::vector<FOTerm::t> args;
      args.reserve(o.args.size());
      for (t a : o.args) {
        std::optional<FOTerm::t> a1 = uncurry(a);
        // One argument without a first-order form makes the whole term fail; the parts converted
        // so far are dropped.
        if (!a1) return std::nullopt;
        args.push_back(*a1);
      }
      FOTerm::t f = *h;
      // Type arguments go on before the term arguments: f applied to type A and then to a and b
      // becomes the application of f A to the list a, b.
      for (Type::t tau : o.tyargs) f = FOTerm::tyapp(f, tau);
      return FOTerm::app(f, args);
    }
    case Node::RigidVar:
    case Node::Bind:
    case Node::Record:
    case Node::Multiset:
      return std::nullopt;
    default:
      TAVRIN_ASSERT(false && "not a higher-order node");
  }
  return std::nullopt;
}

// Accepts the same node kinds as uncurry without building anything, so a change to the cases of
// one needs the same change in the other. Type arguments are not examined.
bool is_fo(t u) {
  switch (u.node()) {
    case Node::Var:
    case Node::BVar:
    case Node::Const:
      return true;
    case Node::RigidVar:
    case Node::Bind:
    case Node::Record:
    case Node::Multiset:
      return false;
    case Node::At: {
      OpenAt o = open_at(u);
      if (!is_fo(o.head)) return false;
      return std::all_of(o.args.begin(), o.args.end(), [](t a) { return is_fo(a); });
    }
    default:
      TAVRIN_ASSERT(false && "not a higher-order node");
  }
  return false;
}

namespace {

// Overrides a single case; id_visitor rebuilds all other nodes.
class ToRigid : public id_visitor {
 public:
  t var(Type::t ty, std::int64_t i) override { return HOTerm::rigid_var(ty, i); }
};

class ToVar : public id_visitor {
 public:
  t rigid_var(Type::t ty, std::int64_t i) override { return HOTerm::var(ty, i); }
};

}  // namespace

// Type and number are kept, so X1 and ?x1 of one type both end as ?x1. A term that holds both is
// therefore not restored by rigid_to_var.
t var_to_rigid(t u) {
  static ToRigid v;
  return v.visit(u);
}

t rigid_to_var(t u) {
  static ToVar v;
  return v.visit(u);
}

// ---- Visitor ----

t visitor::visit(t u) {
  Type::t tau = HOTerm::ty(u);
  switch (u.node()) {
    case Node::Var:
      return var(tau, u.index());
    case Node::RigidVar:
      return rigid_var(tau, u.index());
    case Node::BVar:
      return bvar(tau, u.index());
    case Node::Const:
      return const_(tau, u.symbol());
    case Node::Bind: {
      TAVRIN_ASSERT(is_lambda_sym(u.symbol()));
      // The type is stored in the node as a plain term and must be turned back into a Type. It
      // goes to lambda unvisited.
      Type::t sigma = Type::of_term_exn(u.varty());
      // The visitor is not told that it passes a binder: an override of bvar receives the raw
      // index, and one that needs the depth must track it itself.
      t body = visit(u.body());
      return lambda(sigma, body);
    }
    case Node::Record: {
      std::optional<t> rest;
      // The rest is visited before the fields, then the fields in their stored order; the names
      // are carried over unchanged.
      if (std::optional<t> r = u.rest()) rest = visit(*r);
      std::vector<Field> fields;
      fields.reserve(u.fields().size());
      for (const Field& f : u.fields()) {
        t v = visit(f.value);
        fields.push_back(Field{f.name, v});
      }
      return record(std::move(fields), rest);
    }
    case Node::Multiset: {
      Type::t elem = std::get<Multiset>(HOTerm::view(u)).elem;
      std::vector<t> elements;
      elements.reserve(u.args().size());
      for (t e : u.args()) elements.push_back(visit(e));
      return multiset(elem, std::move(elements));
    }
    case Node::At: {
      t a = u.arg();
      // A type argument is not visited but handed to tyat as it is, so an override sees types only
      // as parameters.
      if (Type::is_type(a)) {
        t f = visit(u.fn());
        return tyat(f, a);
      }
      // The argument is visited before the function, so for f a b the order is b, a, f. A visitor
      // that keeps state, such as a counter, sees arguments from right to left.
      t a1 = visit(a);
      t f = visit(u.fn());
      return at(f, a1);
    }
    default:
      TAVRIN_ASSERT(false && "not a higher-order node");
  }
  return u;
}

t id_visitor::var(Type::t ty, std::int64_t i) { return HOTerm::var(ty, i); }
t id_visitor::rigid_var(Type::t ty, std::int64_t i) { return HOTerm::rigid_var(ty, i); }
t id_visitor::bvar(Type::t ty, std::int64_t i) { return HOTerm::bvar(ty, i); }
// The visited body is still in de Bruijn form, so the raw constructor is used; mk_lambda would
// expect free variables to bind.
t id_visitor::lambda(Type::t varty, t body) { return HOTerm::_mk_lambda(varty, body); }
t id_visitor::const_(Type::t ty, Symbol::t s) { return HOTerm::const_(ty, s); }
t id_visitor::at(t f, t a) { return HOTerm::at(f, a); }
t id_visitor::tyat(t f, Type::t tau) { return HOTerm::tyat(f, tau); }
t id_visitor::multiset(Type::t elem, std::vector<t> elements) { return HOTerm::multiset(elem, elements); }
t id_visitor::record(std::vector<Field> fields, std::optional<t> rest) { return HOTerm::record(fields, rest); }

}  // namespace tavrin::HOTerm
