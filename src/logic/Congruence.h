// Backtrackable congruence closure over hash-consed terms (the closure after Nelson
// and Oppen, "Fast decision procedures based on congruence closure", J. ACM 1980).
//
// A closure records asserted equalities between terms and keeps their classes
// closed under congruence: two known terms are merged as soon as they become the
// same term once each immediate subterm is replaced by its class representative.
// It also records "less" edges between classes and answers reachability over them.
// Every change is written to an undo stack; `pop` restores the state of the
// matching `push` exactly, including nodes added by look-ups and path compression.
//
// Union-find keeps no ranks: a merge always makes the second class's
// representative represent the union. The table iterates in insertion order (a
// term is entered before its subterms), so `iter`, `iter_roots` and `cycles` visit
// nodes in the same order on every run.
//
// The instances FO and HO over the toolkit's terms are in CongruenceTerms.h.
//
// Term traits T, as used by Make<T>:
//   using t = ...;                                          // copyable term handle
//   static bool eq(const t&, const t&);                     // identity of terms
//   static std::size_t hash(const t&);                      // equal terms hash alike
//   static std::vector<t> subterms(const t&);               // immediate subterms, in order
//   static t update_subterms(const t&, const std::vector<t>&);
//       // the term rebuilt over as many new subterms as subterms() gave; a term
//       // without subterms and an empty list give the term itself
//   using type_error = ...;                                 // exception type that
//       // update_subterms throws for an ill-typed rebuild; it makes the two terms
//       // under test count as not congruent
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "src/terms/Exn.h"

namespace tavrin::Congruence {

template <class T>
struct Make {
  using Term = typename T::t;

  struct node;

  // Node `p` has `n` immediate subterms, and its `i`-th lies in this class.
  struct waiter {
    int n;
    int i;
    node* p;
  };

  // One per known term. `lower` and `waiters` are lists kept only on
  // representatives, stored back to front: back() is the head of the list.
  struct node {
    explicit node(Term t) : term(std::move(t)) {}
    Term term;
    std::vector<node*> subnodes;
    std::vector<node*> lower;
    node* next = this;
    std::vector<waiter> waiters;
  };

 private:
  struct Hash {
    std::size_t operator()(const Term& x) const { return T::hash(x); }
  };
  struct Equal {
    bool operator()(const Term& x, const Term& y) const { return T::eq(x, y); }
  };

  // Undo entries, newest last; an empty stack is the bottom mark.
  struct Level {};
  struct AddNode {};  // removes the newest table binding and its node
  struct SetNext {
    node* n;
    node* old;
  };
  struct TruncLower {  // the list had `len` cells before cells were put in front
    node* n;
    std::size_t len;
  };
  struct RestoreLower {
    node* n;
    std::vector<node*> old;
  };
  struct TruncWaiters {
    node* n;
    std::size_t len;
  };
  struct RestoreWaiters {
    node* n;
    std::vector<waiter> old;
  };
  using Undo = std::variant<Level, AddNode, SetNext, TruncLower, RestoreLower, TruncWaiters, RestoreWaiters>;

  struct State {
    explicit State(std::size_t size) : table(size) {}
    std::unordered_map<Term, node*, Hash, Equal> table;
    std::deque<node> nodes;  // the table's bindings in insertion order
    std::vector<Undo> undo;
    int stack_size = 0;
  };

 public:
  class t {
   public:
    explicit t(std::size_t size) : s_(std::make_unique<State>(size)) {}

   private:
    friend struct Make;
    std::unique_ptr<State> s_;
  };

  static t create(std::size_t size = 17) { return t(size); }

  // Empties the closure; pending undo entries are dropped without being run.
  static void clear(t& c) {
    State& s = *c.s_;
    s.table.clear();
    s.nodes.clear();
    s.undo.clear();
    s.stack_size = 0;
  }

  static void push(t& c) {
    c.s_->undo.emplace_back(Level{});
    ++c.s_->stack_size;
  }

  // Undoes everything since the last push. Without an open level, undoes every
  // change down to the bottom and then raises InvalidArgument("Congruence.pop").
  static void pop(t& c) {
    State& s = *c.s_;
    while (!s.undo.empty()) {
      Undo u = std::move(s.undo.back());
      s.undo.pop_back();
      if (std::holds_alternative<Level>(u)) {
        --s.stack_size;
        TAVRIN_ASSERT(s.stack_size >= 0);
        return;
      }
      run(s, u);
    }
    throw InvalidArgument("Congruence.pop");
  }

  static int stack_size(const t& c) { return c.s_->stack_size; }

  // The term of the representative of x's class.
  static Term find(t& c, const Term& x) { return find_node(*c.s_, get(*c.s_, x))->term; }

  // k(term, representative term) for every term in the table, in insertion order.
  template <class K>
  static void iter(t& c, K&& k) {
    State& s = *c.s_;
    for (std::size_t i = 0; i < s.nodes.size(); ++i) {
      node* n = &s.nodes[i];
      k(n->term, find_node(s, n)->term);
    }
  }

  // k(term) for every representative, in insertion order.
  template <class K>
  static void iter_roots(t& c, K&& k) {
    State& s = *c.s_;
    for (std::size_t i = 0; i < s.nodes.size(); ++i) {
      if (s.nodes[i].next == &s.nodes[i]) k(s.nodes[i].term);
    }
  }

  static void mk_eq(t& c, const Term& a, const Term& b) {
    State& s = *c.s_;
    node* na = get(s, a);
    node* nb = get(s, b);
    merge(s, na, nb);
  }

  // Asserts that a's class lies below b's class.
  static void mk_less(t& c, const Term& a, const Term& b) {
    State& s = *c.s_;
    node* ra = find_node(s, get(s, a));
    node* rb = find_node(s, get(s, b));
    for (node* l : rb->lower)
      if (l == ra) return;
    s.undo.emplace_back(TruncLower{rb, rb->lower.size()});
    rb->lower.push_back(ra);
  }

  static bool is_eq(t& c, const Term& a, const Term& b) {
    State& s = *c.s_;
    node* ra = find_node(s, get(s, a));
    node* rb = find_node(s, get(s, b));
    return ra == rb;
  }

  // Whether a's class is reachable from b's class by less edges (or is b's class).
  static bool is_less(t& c, const Term& a, const Term& b) {
    State& s = *c.s_;
    node* ra = find_node(s, get(s, a));
    node* rb = find_node(s, get(s, b));
    std::vector<node*> path;
    return search(s, path, ra, rb);
  }

  // Whether the less edges contain a cycle through two or more classes.
  static bool cycles(t& c) {
    State& s = *c.s_;
    struct Entry {
      node* n;
      int path;  // index of the entry's first path cell, -1 for none
    };
    struct Cell {
      node* n;
      int rest;
    };
    std::unordered_set<const node*> seen(7);
    for (std::size_t r = 0; r < s.nodes.size(); ++r) {
      node* root = &s.nodes[r];
      if (root->next != root) continue;
      seen.clear();
      seen.insert(root);
      std::vector<Cell> cells{Cell{root, -1}};
      std::vector<Entry> work;
      for (auto it = root->lower.rbegin(); it != root->lower.rend(); ++it) work.push_back(Entry{find_node(s, *it), 0});
      while (!work.empty()) {
        Entry e = work.back();
        work.pop_back();
        if (!seen.insert(e.n).second) continue;
        cells.push_back(Cell{e.n, e.path});
        int here = static_cast<int>(cells.size()) - 1;
        for (std::size_t k = e.n->lower.size(); k-- > 0;) {
          node* m = find_node(s, e.n->lower[k]);
          for (int p = e.path; p >= 0; p = cells[static_cast<std::size_t>(p)].rest)
            if (cells[static_cast<std::size_t>(p)].n == m) return true;
          work.push_back(Entry{m, here});
        }
      }
    }
    return false;
  }

 private:
  static void run(State& s, Undo& u) {
    std::visit(
        [&s](auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, AddNode>) {
            s.table.erase(s.nodes.back().term);
            s.nodes.pop_back();
          } else if constexpr (std::is_same_v<E, SetNext>) {
            e.n->next = e.old;
          } else if constexpr (std::is_same_v<E, TruncLower>) {
            e.n->lower.resize(e.len);
          } else if constexpr (std::is_same_v<E, RestoreLower>) {
            e.n->lower = std::move(e.old);
          } else if constexpr (std::is_same_v<E, TruncWaiters>) {
            e.n->waiters.resize(e.len, waiter{0, 0, nullptr});
          } else if constexpr (std::is_same_v<E, RestoreWaiters>) {
            e.n->waiters = std::move(e.old);
          }
        },
        u);
  }

  static void set_next(State& s, node* n, node* r) {
    s.undo.emplace_back(SetNext{n, n->next});
    n->next = r;
  }

  // The representative, compressing the path (deepest node first) undoably.
  static node* find_node(State& s, node* x) {
    node* r = x;
    while (r->next != r) r = r->next;
    if (x == r || x->next == r) return r;
    std::vector<node*> path;
    for (node* y = x; y->next != r; y = y->next) path.push_back(y);
    for (auto it = path.rbegin(); it != path.rend(); ++it) set_next(s, *it, r);
    return r;
  }

  // The node of x, made with the nodes of its subterms (depth first, left to
  // right) when x is new; a new node waits on its subterms' classes only after
  // its own congruence check.
  static node* get(State& s, const Term& x) {
    auto it = s.table.find(x);
    if (it != s.table.end()) return it->second;
    node* n = &s.nodes.emplace_back(x);
    s.table.emplace(x, n);
    s.undo.emplace_back(AddNode{});
    std::vector<Term> subs = T::subterms(x);
    std::vector<node*> subnodes;
    subnodes.reserve(subs.size());
    for (const Term& sub : subs) subnodes.push_back(get(s, sub));
    n->subnodes = std::move(subnodes);
    check_congruence(s, n);
    const int k = static_cast<int>(n->subnodes.size());
    for (int i = 0; i < k; ++i) {
      node* r = find_node(s, n->subnodes[static_cast<std::size_t>(i)]);
      s.undo.emplace_back(TruncWaiters{r, r->waiters.size()});
      r->waiters.push_back(waiter{k, i, n});
    }
    return n;
  }

  static Term rebuild(State& s, const node* x) {
    std::vector<Term> subs;
    subs.reserve(x->subnodes.size());
    for (node* sub : x->subnodes) subs.push_back(find_node(s, sub)->term);
    return T::update_subterms(x->term, subs);
  }

  static bool are_congruent(State& s, const node* x, const node* y) {
    TAVRIN_ASSERT(x->subnodes.size() == y->subnodes.size());
    try {
      Term rx = rebuild(s, x);
      Term ry = rebuild(s, y);
      return T::eq(rx, ry);
    } catch (const typename T::type_error&) {
      return false;
    }
  }

  static void check_congruence(State& s, node* n) {
    const int k = static_cast<int>(n->subnodes.size());
    for (int i = 0; i < k; ++i) {
      node* r = find_node(s, n->subnodes[static_cast<std::size_t>(i)]);
      const std::vector<waiter> ws = r->waiters;
      for (auto w = ws.rbegin(); w != ws.rend(); ++w) {
        if (w->n == k && w->i == i && are_congruent(s, n, w->p)) merge(s, n, w->p);
      }
    }
  }

  // Merges a's class into b's: b's representative represents the union and
  // takes a's lists reversed in front of its own; then every pair of old waiters
  // that became congruent is merged at once.
  static void merge(State& s, node* a, node* b) {
    node* ra = find_node(s, a);
    node* rb = find_node(s, b);
    if (ra == rb) return;
    set_next(s, ra, rb);

    s.undo.emplace_back(TruncLower{rb, rb->lower.size()});
    rb->lower.insert(rb->lower.end(), ra->lower.rbegin(), ra->lower.rend());
    s.undo.emplace_back(RestoreLower{ra, std::move(ra->lower)});
    ra->lower.clear();

    const std::vector<waiter> wa = ra->waiters;
    const std::vector<waiter> wb = rb->waiters;
    s.undo.emplace_back(TruncWaiters{rb, rb->waiters.size()});
    rb->waiters.insert(rb->waiters.end(), ra->waiters.rbegin(), ra->waiters.rend());
    s.undo.emplace_back(RestoreWaiters{ra, std::move(ra->waiters)});
    ra->waiters.clear();

    for (auto w1 = wa.rbegin(); w1 != wa.rend(); ++w1) {
      for (auto w2 = wb.rbegin(); w2 != wb.rend(); ++w2) {
        if (w1->n == w2->n && w1->i == w2->i && are_congruent(s, w1->p, w2->p)) merge(s, w1->p, w2->p);
      }
    }
  }

  static bool search(State& s, std::vector<node*>& path, node* target, node* current) {
    for (node* v : path)
      if (v == current) return false;
    if (current == target) return true;
    path.push_back(current);
    bool found = false;
    for (std::size_t k = current->lower.size(); k-- > 0 && !found;) {
      found = search(s, path, target, find_node(s, current->lower[k]));
    }
    path.pop_back();
    return found;
  }
};

}  // namespace tavrin::Congruence
