/*
 * Creates immutable shared term nodes and compares, hashes, walks, prints and rebuilds them. New
 * nodes come from mk, whose allocator frees deep terms with a loop, while comparison, hashing,
 * walking, printing and visiting recurse as deep as the term. cmp and hash_fun both ignore
 * locations and read the same parts of a node, as terms that compare equal must hash alike. Two
 * walkers, one of them carrying the bound variables, drive the sequences, ground, close_all and
 * subterm. One printer serves both the debug and the TPTP form through a style class.
 */
#include "src/terms/PrologTerm.h"

#include <algorithm>
#include <memory>
#include <new>
#include <type_traits>
#include <variant>

#include "src/terms/Exn.h"
#include "src/terms/Overloaded.h"
#include "src/terms/UtilList.h"
#include "src/terms/UtilPrint.h"

namespace tavrin::PrologTerm {

namespace {

// A node about to be destroyed first hands the children that would die with it to
// the list of the outermost destruction running on its thread, which empties it:
// a deep tree is freed one node at a time instead of a frame per level. (The list
// is a local of that destruction, so nothing of it outlives the thread.)
thread_local std::vector<t>* doomed = nullptr;

// Only a child whose last owner is this parent is taken. A shared child outlives the parent and
// just loses one owner, and a null child, such as the absent rest of a record, is skipped.
void hand_over(t& child) {
  if (!child || child.use_count() != 1) return;
  try {
    // If the list cannot grow, the exception comes before child is moved from, so the parent still
    // owns it. It must not leave this function, because it would escape from a shared_ptr
    // destructor and end the program.
    doomed->push_back(std::move(child));
  } catch (...) {
    // Without room on the list the child goes with its parent.
  }
}

// The last arm takes the kinds without children. A new kind that has children needs its own arm:
// it would compile without one, but its children would then be freed by recursion.
void hand_over_children(Node& n) {
  std::visit(Overloaded{[](Syntactic& x) { for (t& a : x.args) hand_over(a); },
                        [](App& x) {
                          hand_over(x.head);
                          for (t& a : x.args) hand_over(a);
                        },
                        [](Bind& x) {
                          for (t& v : x.vars) hand_over(v);
                          hand_over(x.body);
                        },
                        [](List& x) { for (t& e : x.elems) hand_over(e); },
                        [](Record& x) {
                          for (Field& f : x.fields) hand_over(f.second);
                          hand_over(x.rest);
                        },
                        [](Column& x) {
                          hand_over(x.x);
                          hand_over(x.ty);
                        },
                        [](auto&) {}},
             n.term);
}

// Destroys n, its children handed over first.
void destroy_node(Node& n) {
  // A destruction is already running further up this thread's stack. This call only adds to its
  // list and leaves the freeing to the loop there, which keeps the stack flat.
  if (doomed != nullptr) {
    hand_over_children(n);
    n.~Node();
    return;
  }
  std::vector<t> list;
  doomed = &list;
  hand_over_children(n);
  // This must follow the hand-over, since the children that moved to the list have to be out of
  // the node before its members are destroyed.
  n.~Node();
  // For a chain a, b, c, destroying a lists b; b is taken off, dies at the end of the block and
  // lists c, and so on. The list never holds more than the pending nodes, and the stack depth does
  // not grow with the chain.
  while (!list.empty()) {
    // The node leaves the vector before it dies, because its destruction comes back to
    // destroy_node and pushes onto the same vector.
    t last = std::move(list.back());
    list.pop_back();
  }
  // The pointer is cleared before the local list goes out of scope; the next destruction on this
  // thread then starts a list of its own.
  doomed = nullptr;
}

// The allocator of nodes, whose destroy hands the children over first.
template <class T>
struct NodeAllocator {
  using value_type = T;
  NodeAllocator() = default;
  // allocate_shared converts the allocator to one for its own block type, which needs this
  // constructor. There is no state to carry over, hence the empty body and the equality that is
  // always true.
  template <class U>
  NodeAllocator(const NodeAllocator<U>&) {}
  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, std::size_t n) { std::allocator<T>().deallocate(p, n); }
  // Nodes are made as modifiable objects (shared as constant ones), so that their
  // destruction may take their children.
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (const_cast<void*>(static_cast<const volatile void*>(p))) std::remove_cv_t<U>(std::forward<A>(a)...);
  }
  template <class U>
  void destroy(U* p) {
    // The shared_ptr machinery ends a node's life through this hook when the last owner lets go.
    // Casting the const away is allowed because construct made the object as a non-const one.
    if constexpr (std::is_same_v<std::remove_cv_t<U>, Node>) {
      destroy_node(*const_cast<Node*>(p));
    } else {
      p->~U();
    }
  }
  friend bool operator==(const NodeAllocator&, const NodeAllocator&) { return true; }
};

// Nodes must be made here and not with make_shared, or they would miss the allocator that frees
// their children in a loop.
t mk(view_t v, const Loc& loc) {
  return std::allocate_shared<const Node>(NodeAllocator<Node>(), Node{std::move(v), loc});
}

// Gives null when x is of another kind. x itself must not be null.
template <class T>
const T* as(const t& x) {
  return std::get_if<T>(&x->term);
}

bool is_connective(Symbol::t s) { return Symbol::is_conn(s); }

bool is_const_sym(const t& x, Symbol::t s) {
  const Const* c = as<Const>(x);
  return c && c->sym == s;
}

}  // namespace

const view_t& view(const t& x) { return x->term; }
bool is_var(const t& x) { return as<Var>(x) != nullptr; }

// With a type the result is a Column around the variable, and the location goes on the Column; the
// inner Var has none. Code that expects a variable may therefore meet either shape.
t var(std::string name, const Loc& loc, const t& ty) {
  if (!ty) return mk(Var{std::move(name)}, loc);
  t v = mk(Var{std::move(name)}, std::nullopt);
  return mk(Column{v, ty}, loc);
}
t int_(Z z) { return mk(Int{std::move(z)}, std::nullopt); }
t of_int(long n) { return int_(Z(n)); }
t rat(Q q) { return mk(Rat{std::move(q)}, std::nullopt); }
t const_(Symbol::t s, const Loc& loc) { return mk(Const{s}, loc); }
t syntactic(Symbol::t s, std::vector<t> args, const Loc& loc) { return mk(Syntactic{s, std::move(args)}, loc); }
t app(t head, std::vector<t> args, const Loc& loc) {
  // An application to nothing is the head itself, which keeps its own location, and loc goes
  // unused. A head that is already an App is not merged: applying f(a) to b gives a nested node.
  if (args.empty()) return head;
  return mk(App{std::move(head), std::move(args)}, loc);
}
t bind(Symbol::t s, std::vector<t> vars, t body, const Loc& loc) {
  // As with app, a binder without variables is dropped and the body comes back unchanged.
  if (vars.empty()) return body;
  return mk(Bind{s, std::move(vars), std::move(body)}, loc);
}
t list_(std::vector<t> elems, const Loc& loc) { return mk(List{std::move(elems)}, loc); }
t record(std::vector<Field> fields, t rest, const Loc& loc) {
  // Sorting by name makes {b:1, a:2} and {a:2, b:1} the same term for cmp and hash_fun, which read
  // the fields in stored order. The stable sort keeps fields of equal name in the order given.
  std::stable_sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.first < b.first; });
  return mk(Record{std::move(fields), std::move(rest)}, loc);
}
t column(t x, t ty, const Loc& loc) { return mk(Column{std::move(x), std::move(ty)}, loc); }
// Copies the top node's content with the new location; the children are shared with x, and x is
// left as it was.
t at_loc(const ParseLocation::t& loc, const t& x) { return mk(x->term, loc); }

// Built on first use and shared by later callers, like nil and the TPTP constants below, so two
// uses compare equal by pointer.
const t& wildcard() {
  static const t w = const_(Symbol::Base::wildcard);
  return w;
}
const t& nil() {
  static const t n = list_({});
  return n;
}

// ---- comparison and hashing

namespace {

int sign(int c) { return (c > 0) - (c < 0); }

int cmp_list(const std::vector<t>& a, const std::vector<t>& b) {
  return Util::lexicograph([](const t& x, const t& y) { return cmp(x, y); }, a, b);
}

int cmp_field(const Field& a, const Field& b) {
  if (int c = sign(a.first.compare(b.first))) return c;
  return cmp(a.second, b.second);
}

// Both views must be of the same kind: std::get throws on the other one if they differ. cmp makes
// sure of that by comparing ranks first.
int cmp_same(const view_t& va, const view_t& vb) {
  return std::visit(
      Overloaded{
          [&](const Var& a) { return sign(a.name.compare(std::get<Var>(vb).name)); },
          [&](const Int& a) { return sign(mpz_cmp(a.value.get_mpz_t(), std::get<Int>(vb).value.get_mpz_t())); },
          [&](const Rat& a) { return Q::cmp(a.value, std::get<Rat>(vb).value); },
          [&](const Const& a) { return Symbol::cmp(a.sym, std::get<Const>(vb).sym); },
          [&](const Syntactic& a) {
            const auto& b = std::get<Syntactic>(vb);
            if (int c = Symbol::cmp(a.sym, b.sym)) return c;
            return cmp_list(a.args, b.args);
          },
          [&](const App& a) {
            const auto& b = std::get<App>(vb);
            if (int c = cmp(a.head, b.head)) return c;
            return cmp_list(a.args, b.args);
          },
          [&](const Bind& a) {
            const auto& b = std::get<Bind>(vb);
            if (int c = Symbol::cmp(a.binder, b.binder)) return c;
            // The body is compared before the variables, and names count: a binder over X with
            // body p(X) differs from the same binder over Y with body p(Y).
            if (int c = cmp(a.body, b.body)) return c;
            return cmp_list(a.vars, b.vars);
          },
          [&](const List& a) { return cmp_list(a.elems, std::get<List>(vb).elems); },
          [&](const Record& a) {
            const auto& b = std::get<Record>(vb);
            if (int c = Util::lexicograph(cmp_field, a.fields, b.fields)) return c;
            // cmp needs real nodes, so a missing rest is settled here: a record without one sorts
            // before a record with one, and two without are equal.
            if (!a.rest || !b.rest) return (a.rest != nullptr) - (b.rest != nullptr);
            return cmp(a.rest, b.rest);
          },
          [&](const Column& a) {
            const auto& b = std::get<Column>(vb);
            if (int c = cmp(a.x, b.x)) return c;
            return cmp(a.ty, b.ty);
          },
      },
      va);
}

// The rank of a node's kind: nodes of different kinds compare by it, and the hash
// starts from it.
int rank(const view_t& v) {
  // The numbers fix the order between kinds, so the integer 1 sorts before the rational 1 and is
  // not equal to it. There is no catch-all arm, so a new kind fails to compile until it gets a
  // rank.
  return std::visit(Overloaded{
                        [](const Var&) { return 0; },
                        [](const Int&) { return 1; },
                        [](const Rat&) { return 2; },
                        [](const Const&) { return 3; },
                        [](const Syntactic&) { return 4; },
                        [](const App&) { return 5; },
                        [](const Bind&) { return 6; },
                        [](const List&) { return 7; },
                        [](const Record&) { return 8; },
                        [](const Column&) { return 9; },
                    },
                    v);
}

}  // namespace

// Only the sign of the result has a meaning, since different kinds give the difference of their
// ranks, for example -5 for a Var against an App. The pointer test saves a full descent into
// shared subterms.
int cmp(const t& a, const t& b) {
  if (a == b) return 0;
  int ia = rank(a->term), ib = rank(b->term);
  if (ia != ib) return ia - ib;
  return cmp_same(a->term, b->term);
}

bool eq(const t& a, const t& b) { return cmp(a, b) == 0; }

namespace {
HashState::t hash_list(const std::vector<t>& xs, HashState::t h) {
  for (const t& x : xs) h = hash_fun(x, h);
  return h;
}
}  // namespace

// Whatever is mixed in here must also be compared by cmp. Locations are left out for that reason:
// mixing them in would give equal terms read at different places different hashes.
HashState::t hash_fun(const t& x, HashState::t h) {
  h = HashState::mix_int(h, static_cast<int64_t>(rank(x->term)));
  return std::visit(
      Overloaded{
          [&](const Var& v) { return HashState::mix_string(h, v.name); },
          [&](const Int& i) { return HashState::mix_int(h, Num::z_hash(i.value)); },
          [&](const Rat& q) { return HashState::mix_int(h, Num::q_hash(q.value)); },
          [&](const Const& c) { return Symbol::hash_fun(c.sym, h); },
          [&](const Syntactic& s) { return hash_list(s.args, Symbol::hash_fun(s.sym, h)); },
          [&](const App& a) { return hash_list(a.args, hash_fun(a.head, h)); },
          [&](const Bind& b) { return hash_fun(b.body, hash_list(b.vars, Symbol::hash_fun(b.binder, h))); },
          [&](const List& l) { return hash_list(l.elems, h); },
          [&](const Record& r) {
            HashState::t hr = h;
            // Each field mixes its name and then its value, in the sorted order that record sets
            // up. A missing rest adds nothing.
            for (const Field& f : r.fields) hr = hash_fun(f.second, HashState::mix_string(hr, f.first));
            return r.rest ? hash_fun(r.rest, hr) : hr;
          },
          [&](const Column& c) { return hash_fun(c.ty, hash_fun(c.x, h)); },
      },
      x->term);
}

int64_t hash(const t& x) { return HashState::finish(hash_fun(x, HashState::init)); }

// ---- traversals

namespace {

// Visits in preorder, so k gets a node before its children. There is no way for k to stop the walk
// early.
void walk(const t& x, const std::function<void(const t&)>& k) {
  k(x);
  const view_t& v = x->term;
  if (const auto* s = std::get_if<Syntactic>(&v)) {
    for (const t& a : s->args) walk(a, k);
  } else if (const auto* l = std::get_if<List>(&v)) {
    for (const t& a : l->elems) walk(a, k);
  } else if (const auto* a = std::get_if<App>(&v)) {
    walk(a->head, k);
    for (const t& y : a->args) walk(y, k);
  } else if (const auto* b = std::get_if<Bind>(&v)) {
    for (const t& y : b->vars) walk(y, k);
    walk(b->body, k);
  } else if (const auto* r = std::get_if<Record>(&v)) {
    // The rest is passed on before the fields, and it may be null, which k must not receive.
    if (r->rest) walk(r->rest, k);
    for (const Field& f : r->fields) walk(f.second, k);
  } else if (const auto* c = std::get_if<Column>(&v)) {
    walk(c->x, k);
    k(c->ty);
  }
}

// Works like walk, but hands k the set of variables bound at each node. The variables listed by a
// binder are not passed to k themselves; only its body is walked, with the larger set.
void walk_bound(const t& x, const Set& bound, const std::function<void(const std::pair<t, Set>&)>& k) {
  k({x, bound});
  const view_t& v = x->term;
  if (const auto* s = std::get_if<Syntactic>(&v)) {
    for (const t& a : s->args) walk_bound(a, bound, k);
  } else if (const auto* l = std::get_if<List>(&v)) {
    for (const t& a : l->elems) walk_bound(a, bound, k);
  } else if (const auto* a = std::get_if<App>(&v)) {
    walk_bound(a->head, bound, k);
    for (const t& y : a->args) walk_bound(y, bound, k);
  } else if (const auto* b = std::get_if<Bind>(&v)) {
    // The copy keeps the new variables inside this binder. In f(![X]:p(X), X) the first argument's
    // body sees X as bound, while the second argument is walked with the outer set, where X is
    // free.
    Set inner = bound;
    for (const t& y : b->vars)
      walk(y, [&](const t& n) {
        if (is_var(n)) inner.insert(n);
      });
    walk_bound(b->body, inner, k);
  } else if (const auto* r = std::get_if<Record>(&v)) {
    if (r->rest) walk_bound(r->rest, bound, k);
    for (const Field& f : r->fields) walk_bound(f.second, bound, k);
  } else if (const auto* c = std::get_if<Column>(&v)) {
    walk_bound(c->x, bound, k);
    k({c->ty, bound});
  }
}

}  // namespace

namespace Seq {

// The sequence holds x by value, so the term stays alive as long as the sequence does. Nothing is
// walked until it is called, and each call walks again. The other sequences here work the same
// way.
tavrin::Seq<t> subterms(const t& x) {
  return [x](const std::function<void(const t&)>& k) { walk(x, k); };
}

// Bound and free variables are both passed on, once per occurrence, so repeats are possible.
tavrin::Seq<t> vars(const t& x) {
  return [x](const std::function<void(const t&)>& k) {
    walk(x, [&](const t& n) {
      if (is_var(n)) k(n);
    });
  };
}

tavrin::Seq<std::pair<t, Set>> subterms_with_bound(const t& x) {
  return [x](const std::function<void(const std::pair<t, Set>&)>& k) { walk_bound(x, Set{}, k); };
}

tavrin::Seq<t> free_vars(const t& x) {
  return [x](const std::function<void(const t&)>& k) {
    walk_bound(x, Set{}, [&](const std::pair<t, Set>& p) {
      // The variable in a body is often a different node from the one in its binder, so this
      // lookup relies on Set comparing terms by structure and not by address.
      if (is_var(p.first) && !p.second.count(p.first)) k(p.first);
    });
  };
}

tavrin::Seq<Symbol::t> symbols(const t& x) {
  return [x](const std::function<void(const Symbol::t&)>& k) {
    // Symbols come from constants and binders; the symbol of a Syntactic node is not passed on,
    // only those found among its arguments.
    walk(x, [&](const t& n) {
      if (const auto* c = as<Const>(n))
        k(c->sym);
      else if (const auto* b = as<Bind>(n))
        k(b->binder);
    });
  };
}

Set add_set(Set s, const tavrin::Seq<t>& it) {
  it([&](const t& x) { s.insert(x); });
  return s;
}

}  // namespace Seq

bool ground(const t& x) {
  bool found = false;
  // The walk runs to its end, so found must keep an earlier hit. Bound variables count too:
  // ![X]:p(X) is not ground.
  walk(x, [&](const t& n) { found = found || is_var(n); });
  return !found;
}

// Collecting into a Set keeps a variable that occurs twice from being bound twice, and the set's
// order becomes the order of the binder's variables. A term without free variables comes back as
// the same node.
t close_all(Symbol::t s, const t& x) {
  Set fv = Seq::add_set(Set{}, Seq::free_vars(x));
  if (fv.empty()) return x;
  return bind(s, std::vector<t>(fv.begin(), fv.end()), x);
}

bool subterm(const t& x, const t& sub, bool strict) {
  bool found = false;
  walk(x, [&](const t& n) {
    // The pointer test leaves out just the root when strict is set. After a hit, found skips
    // further comparisons while the walk finishes.
    if (!found && !(strict && n == x) && eq(n, sub)) found = true;
  });
  return found;
}

// ---- printers

namespace {

// f(a,b) and [a,b], both printers print these the same way.
template <class P>
void pp_app(Buffer& b, const App& a, P p) {
  p(b, a.head);
  b += "(";
  Util::pp_list(p, b, a.args, ",");
  b += ")";
}

template <class P>
void pp_elems(Buffer& b, const List& l, P p) {
  b += "[";
  Util::pp_list(p, b, l.elems, ",");
  b += "]";
}

// v must hold an Int or a Rat; for another kind std::get would throw.
void pp_num(Buffer& b, const view_t& v) {
  if (const auto* i = std::get_if<Int>(&v))
    b += Num::z_to_string(i->value);
  else
    b += Num::q_to_string(std::get<Rat>(v).value);
}

// The one printer of both forms. Style S says how each form differs:
//   symbol(b, s)       constants and binders
//   arg(b, x)          arguments of syntactic nodes and binder bodies (the TPTP form
//                      parenthesises connectives there)
//   bound_var(b, x)    the variables of a binder
//   special(b, s)      the forms of particular symbols; false for the generic s(args)
//   record(b, r), column(b, c)
template <class S>
void print(Buffer& b, const t& x) {
  std::visit(Overloaded{
                 [&](const Var& v) { b += v.name; },
                 [&](const Int&) { pp_num(b, x->term); },
                 [&](const Rat&) { pp_num(b, x->term); },
                 [&](const Const& c) { S::symbol(b, c.sym); },
                 [&](const Syntactic& s) {
                   // A style that returns false must not have written anything, because the
                   // generic form is then printed into the same buffer.
                   if (S::special(b, s)) return;
                   Symbol::pp(b, s.sym);
                   b += "(";
                   Util::pp_list(S::arg, b, s.args, ", ");
                   b += ")";
                 },
                 [&](const App& a) { pp_app(b, a, print<S>); },
                 [&](const Bind& bd) {
                   S::symbol(b, bd.binder);
                   b += "[";
                   Util::pp_list(S::bound_var, b, bd.vars, ",");
                   b += "]:";
                   S::arg(b, bd.body);
                 },
                 [&](const List& l) { pp_elems(b, l, print<S>); },
                 [&](const Record& r) { S::record(b, r); },
                 [&](const Column& c) { S::column(b, c); },
             },
             x->term);
}

struct DebugStyle {
  static void symbol(Buffer& b, Symbol::t s) { Symbol::pp(b, s); }
  static void arg(Buffer& b, const t& x) { pp(b, x); }
  static void bound_var(Buffer& b, const t& x) { pp(b, x); }
  // Arrows: "a -> r", or "(a1 * a2) -> r" (the result comes first in the node).
  static bool special(Buffer& b, const Syntactic& s) {
    // An arrow without elements has no result to print, so it is left to the generic form.
    if (s.sym != Symbol::Base::arrow || s.args.empty()) return false;
    if (s.args.size() == 2) {
      bprintf(b, "%a -> %a", pp_arg(pp, s.args[1]), pp_arg(pp, s.args[0]));
    } else {
      b += "(";
      // Element 0 is the result, so the arguments start at 1: the node [r, a, b] prints as (a * b)
      // -> r.
      Util::pp_list(pp, b, std::vector<t>(s.args.begin() + 1, s.args.end()), " * ");
      bprintf(b, ") -> %a", pp_arg(pp, s.args[0]));
    }
    return true;
  }
  static void record(Buffer& b, const Record& r) {
    b += "{";
    for (size_t i = 0; i < r.fields.size(); ++i) {
      if (i) b += ", ";
      bprintf(b, "%s:%a", r.fields[i].first, pp_arg(pp, r.fields[i].second));
    }
    // The rest follows a bar, as in {a:x, b:y | r}, and the bar is left out along with a missing
    // rest.
    if (r.rest) bprintf(b, " | %a", pp_arg(pp, r.rest));
    b += "}";
  }
  static void column(Buffer& b, const Column& c) { bprintf(b, "%a:%a", pp_arg(pp, c.x), pp_arg(pp, c.ty)); }
};

}  // namespace

void pp(Buffer& b, const t& x) { print<DebugStyle>(b, x); }

std::string to_string(const t& x) { return Util::on_buffer(pp, x); }

void fmt(Formatter& out, const t& x) { out.string(to_string(x)); }

// ---- TPTP

namespace TPTP {

const t& true_() {
  static const t x = const_(Symbol::Base::true_);
  return x;
}
const t& false_() {
  static const t x = const_(Symbol::Base::false_);
  return x;
}
const t& tType() {
  static const t x = const_(Symbol::Base::tType);
  return x;
}

t and_(std::vector<t> xs, const Loc& loc) { return syntactic(Symbol::Base::and_, std::move(xs), loc); }
t or_(std::vector<t> xs, const Loc& loc) { return syntactic(Symbol::Base::or_, std::move(xs), loc); }
t not_(t a, const Loc& loc) { return syntactic(Symbol::Base::not_, {std::move(a)}, loc); }
t imply(t a, t b, const Loc& loc) { return syntactic(Symbol::Base::imply, {std::move(a), std::move(b)}, loc); }
t equiv(t a, t b, const Loc& loc) { return syntactic(Symbol::Base::equiv, {std::move(a), std::move(b)}, loc); }
t xor_(t a, t b, const Loc& loc) { return syntactic(Symbol::Base::xor_, {std::move(a), std::move(b)}, loc); }
// The node has three elements, the type first. The wildcard fills in for a missing type, so the
// two sides stay at positions 1 and 2, where pp_connective reads them.
t eq(t a, t b, const Loc& loc, const t& ty) {
  return syntactic(Symbol::Base::eq, {ty ? ty : wildcard(), std::move(a), std::move(b)}, loc);
}
t neq(t a, t b, const Loc& loc, const t& ty) {
  return syntactic(Symbol::Base::neq, {ty ? ty : wildcard(), std::move(a), std::move(b)}, loc);
}
t forall(std::vector<t> vars, t body, const Loc& loc) {
  return bind(Symbol::Base::forall, std::move(vars), std::move(body), loc);
}
t exists(std::vector<t> vars, t body, const Loc& loc) {
  return bind(Symbol::Base::exists, std::move(vars), std::move(body), loc);
}
t lambda(std::vector<t> vars, t body, const Loc& loc) {
  return bind(Symbol::Base::lambda, std::move(vars), std::move(body), loc);
}
t forall_ty(std::vector<t> vars, t body, const Loc& loc) {
  return bind(Symbol::Base::forall_ty, std::move(vars), std::move(body), loc);
}
// The result goes in front of the arguments, so a and b giving r are stored as [r, a, b]. Both
// printers rely on that order. Without arguments the type is just r, and loc goes unused.
t mk_fun_ty(std::vector<t> args, t r, const Loc& loc) {
  if (args.empty()) return r;
  args.insert(args.begin(), std::move(r));
  return syntactic(Symbol::Base::arrow, std::move(args), loc);
}

namespace {

// Parentheses go around binders and connectives with two or more elements, so an "and" of (p or q)
// and r prints as (p | q) & r. A negation has one element and needs none.
bool needs_parens(const t& x) {
  const view_t& v = x->term;
  if (std::holds_alternative<Bind>(v)) return true;
  if (const auto* s = std::get_if<Syntactic>(&v)) return is_connective(s->sym) && s->args.size() >= 2;
  // A connective may also appear as the constant head of an App, and it is treated alike.
  if (const auto* a = std::get_if<App>(&v)) {
    const auto* h = as<Const>(a->head);
    return h && is_connective(h->sym) && a->args.size() >= 2;
  }
  return false;
}

void pp_surrounded(Buffer& b, const t& x) {
  if (needs_parens(x)) {
    b += "(";
    TPTP::pp(b, x);
    b += ")";
  } else {
    TPTP::pp(b, x);
  }
}

bool is_i(const t& x) { return is_const_sym(x, Symbol::TPTP::i()); }

void pp_typed_var(Buffer& b, const t& x) {
  if (const auto* v = as<Var>(x)) {
    b += v->name;
    return;
  }
  const auto* c = as<Column>(x);
  // A binder's variable is either a bare Var or a Column directly around one; other terms are not
  // accepted here.
  TAVRIN_ASSERT(c && is_var(c->x));
  b += std::get<Var>(c->x->term).name;
  if (!is_i(c->ty) && !is_const_sym(c->ty, Symbol::Base::tType)) bprintf(b, ":%a", pp_arg(pp, c->ty));
}

// The connective forms; false when the node has another count of elements.
bool pp_connective(Buffer& b, const Syntactic& s) {
  using C = Symbol::Connective;
  const auto& xs = s.args;
  const char* bin = nullptr;
  // Each case checks its element count before it writes, so that a false return leaves the buffer
  // untouched for the generic form. Imply, Equiv and Xor only choose their operator here and share
  // the code after the switch.
  switch (Symbol::connective(s.sym)) {
    case C::Not:
      if (xs.size() != 1) return false;
      b += "~";
      pp_surrounded(b, xs[0]);
      return true;
    case C::And: Util::pp_list(pp_surrounded, b, xs, " & "); return true;
    case C::Or: Util::pp_list(pp_surrounded, b, xs, " | "); return true;
    case C::Imply: bin = " => "; break;
    case C::Equiv: bin = " <=> "; break;
    case C::Xor: bin = " <~> "; break;
    case C::Eq:
    case C::Neq:
      if (xs.size() != 3) return false;
      // Element 0, the type, is not printed; the two sides are elements 1 and 2.
      bprintf(b, Symbol::connective(s.sym) == C::Eq ? "%a = %a" : "%a != %a", pp_arg(pp_surrounded, xs[1]),
              pp_arg(pp_surrounded, xs[2]));
      return true;
    case C::Arrow:
      if (xs.size() == 2) {
        // As in the debug form the result is element 0: [r, a] prints as a > r, and [r, a, b] as
        // (a * b) > r.
        bprintf(b, "%a > %a", pp_arg(pp_surrounded, xs[1]), pp_arg(pp, xs[0]));
      } else if (!xs.empty()) {
        b += "(";
        Util::pp_list(pp_surrounded, b, std::vector<t>(xs.begin() + 1, xs.end()), " * ");
        bprintf(b, ") > %a", pp_arg(pp_surrounded, xs[0]));
      } else {
        return false;
      }
      return true;
    default: return false;
  }
  if (xs.size() != 2) return false;
  pp_surrounded(b, xs[0]);
  b += bin;
  pp_surrounded(b, xs[1]);
  return true;
}

struct TptpStyle {
  static void symbol(Buffer& b, Symbol::t s) { Symbol::TPTP::pp(b, s); }
  static void arg(Buffer& b, const t& x) { pp_surrounded(b, x); }
  static void bound_var(Buffer& b, const t& x) { pp_typed_var(b, x); }
  static bool special(Buffer& b, const Syntactic& s) { return is_connective(s.sym) && pp_connective(b, s); }
  // When a record sits deep in a term, the text before it is already in the buffer by the time
  // this throws, so a caller of pp may be left with part of the output.
  static void record(Buffer&, const Record&) { throw Failure("cannot print records in TPTP"); }
  // The type is left out when it is $i.
  static void column(Buffer& b, const Column& c) {
    TPTP::pp(b, c.x);
    if (!is_i(c.ty)) bprintf(b, ":%a", pp_arg(pp, c.ty));
  }
};

}  // namespace

void pp(Buffer& b, const t& x) { print<TptpStyle>(b, x); }

std::string to_string(const t& x) { return Util::on_buffer(TPTP::pp, x); }

void fmt(Formatter& out, const t& x) { out.string(TPTP::to_string(x)); }

}  // namespace TPTP

// ---- visitors

t visitor::visit(const t& x) {
  // Children are visited first and their results handed to the method for this node's kind, so the
  // term is rebuilt from the bottom up. loc refers into x, which must stay alive until that method
  // returns.
  const Loc& loc = x->loc;
  return std::visit(Overloaded{
                        [&](const Var& v) { return var(loc, v.name); },
                        [&](const Int& i) { return int_(loc, i.value); },
                        [&](const Rat& q) { return rat_(loc, q.value); },
                        [&](const Const& c) { return const_(loc, c.sym); },
                        [&](const Syntactic& s) {
                          std::vector<t> args;
                          for (const t& a : s.args) args.push_back(visit(a));
                          return syntactic(loc, s.sym, std::move(args));
                        },
                        [&](const App& a) {
                          std::vector<t> args;
                          for (const t& y : a.args) args.push_back(visit(y));
                          // The head is visited after the arguments. Separate statements fix this
                          // order, which a visitor that keeps state can notice; nested calls in
                          // the argument list would leave it open.
                          t head = visit(a.head);
                          return app(loc, std::move(head), std::move(args));
                        },
                        [&](const Bind& bd) {
                          // The body is visited before the binder's variables, so a visitor with
                          // state meets the uses of a variable before the place that binds it.
                          t body = visit(bd.body);
                          std::vector<t> vars;
                          for (const t& y : bd.vars) vars.push_back(visit(y));
                          return bind(loc, bd.binder, std::move(vars), std::move(body));
                        },
                        [&](const List& l) {
                          std::vector<t> elems;
                          for (const t& y : l.elems) elems.push_back(visit(y));
                          return list_(loc, std::move(elems));
                        },
                        [&](const Record& r) {
                          // A missing rest is not visited, and record receives null for it. A
                          // present one is visited before the fields.
                          t rest = r.rest ? visit(r.rest) : nullptr;
                          std::vector<Field> fields;
                          for (const Field& f : r.fields) fields.emplace_back(f.first, visit(f.second));
                          return record(loc, std::move(fields), std::move(rest));
                        },
                        [&](const Column& c) {
                          // The type is visited before the term it belongs to, though it comes
                          // second in the node.
                          t ty = visit(c.ty);
                          t y = visit(c.x);
                          return column(loc, std::move(y), std::move(ty));
                        },
                    },
                    x->term);
}

// The qualified name is needed, as a plain var would find this class's own method. These methods
// build new nodes, so an unmodified visit gives a term equal to the input but not the same object.
t id_visitor::var(const Loc& loc, const std::string& name) { return PrologTerm::var(name, loc); }
// Numbers carry no location, so the one handed in is dropped here and in rat_.
t id_visitor::int_(const Loc&, const Z& z) { return PrologTerm::int_(z); }
t id_visitor::rat_(const Loc&, const Q& q) { return PrologTerm::rat(q); }
t id_visitor::const_(const Loc& loc, Symbol::t s) { return PrologTerm::const_(s, loc); }
t id_visitor::syntactic(const Loc& loc, Symbol::t s, std::vector<t> args) {
  return PrologTerm::syntactic(s, std::move(args), loc);
}
t id_visitor::app(const Loc& loc, t head, std::vector<t> args) {
  // Going through the constructor keeps its rules for derived visitors: if the argument list
  // arrives empty the result is the head alone, and bind likewise gives back the body.
  return PrologTerm::app(std::move(head), std::move(args), loc);
}
t id_visitor::bind(const Loc& loc, Symbol::t s, std::vector<t> vars, t body) {
  return PrologTerm::bind(s, std::move(vars), std::move(body), loc);
}
t id_visitor::list_(const Loc& loc, std::vector<t> elems) { return PrologTerm::list_(std::move(elems), loc); }
t id_visitor::record(const Loc& loc, std::vector<Field> fields, t rest) {
  // The fields are sorted again here, so a derived visitor may pass them in a different order or
  // under new names.
  return PrologTerm::record(std::move(fields), std::move(rest), loc);
}
t id_visitor::column(const Loc& loc, t x, t ty) { return PrologTerm::column(std::move(x), std::move(ty), loc); }

}  // namespace tavrin::PrologTerm
