// Applying a substitution: one walk over the scoped-term record, rebuilding through
// the hash-consing constructors in a fixed order (see Substs.h).
#include <vector>

#include "src/logic/Substs.h"

namespace tavrin::Substs {

using ScopedTerm::Node;

namespace {

bool is_fresh_const(term u) {
  const Symbol::t& s = u.symbol();
  return Symbol::is_conn(s) && Symbol::connective(s) == Symbol::Connective::Fresh;
}

class Walk {
 public:
  Walk(const t& s, const Renaming::t& r) : s_(s), r_(r) {}

  term run(term u, scope k) {
    if (!u.has_type()) {
      TAVRIN_ASSERT(ScopedTerm::ground(u));
      return u;
    }
    if (ScopedTerm::ground(u)) return u;
    term ty = run(u.type(), k);
    ScopedTerm::Kind::t kind = u.kind();
    switch (u.node()) {
      case Node::Var:
      case Node::RigidVar:
        return variable(u, k, ty);
      case Node::BVar:
        return ScopedTerm::bvar(kind, ty, u.index());
      case Node::Bind: {
        term varty = run(u.varty(), k);
        term body = run(u.body(), k);
        return ScopedTerm::bind(kind, ty, varty, u.symbol(), body);
      }
      case Node::Const:
        if (is_fresh_const(u)) return Renaming::rename_fresh_const(r_, u);
        return ScopedTerm::const_(kind, ty, u.symbol());
      case Node::Record: {
        std::optional<term> rest;
        if (u.rest()) rest = run(*u.rest(), k);
        std::vector<ScopedTerm::Field> fields;
        for (const ScopedTerm::Field& f : u.fields()) fields.push_back({f.name, run(f.value, k)});
        return ScopedTerm::record(kind, ty, fields, rest);
      }
      case Node::RecordGet: {
        term r = run(u.record(), k);
        return ScopedTerm::record_get(kind, ty, r, u.name());
      }
      case Node::RecordSet: {
        term v = run(u.value(), k);
        term r = run(u.record(), k);
        return ScopedTerm::record_set(kind, ty, r, u.name(), v);
      }
      case Node::Multiset: {
        std::vector<term> elems = args_right_to_left(u, k);
        return ScopedTerm::multiset(kind, ty, elems);
      }
      case Node::App: {
        term head = run(u.head(), k);
        std::vector<term> args = args_right_to_left(u, k);
        return ScopedTerm::app(kind, ty, head, args);
      }
      case Node::At: {
        term f = run(u.fn(), k);
        term a = run(u.arg(), k);
        return ScopedTerm::at(kind, ty, f, a);
      }
      case Node::SimpleApp: {
        std::vector<term> args = args_right_to_left(u, k);
        return ScopedTerm::simple_app(kind, ty, u.symbol(), args);
      }
    }
    TAVRIN_ASSERT(false);
    return u;
  }

 private:

  // A bound variable's image substituted in its own scope; an unbound one re-typed
  // and renamed.
  term variable(term u, scope k, term ty) {
    if (const scoped* bound = s_.map() ? s_.map()->find({u, k}) : nullptr) {  // one probe, not two
      scoped cur = *bound;
      if (u.node() == Node::Var) TAVRIN_ASSERT(ScopedTerm::DB::closed(cur.first));
      // Through a chain of variables of ground types in a loop rather than one
      // recursion per link: each is replaced by its own image, as run would do.
      while ((cur.first.node() == Node::Var || cur.first.node() == Node::RigidVar) && ScopedTerm::ground(cur.first.type())) {
        const scoped* next = s_.map()->find(cur);
        if (next == nullptr) break;
        if (cur.first.node() == Node::Var) TAVRIN_ASSERT(ScopedTerm::DB::closed(next->first));
        cur = *next;
      }
      return run(cur.first, cur.second);
    }
    term v = u.node() == Node::Var ? ScopedTerm::_var(u.kind(), ty, u.index())
                                   : ScopedTerm::rigid_var(u.kind(), ty, u.index());
    return Renaming::rename_var(r_, v, k);
  }

  // The children substituted from the last to the first, each kept in its own slot.
  std::vector<term> args_right_to_left(term u, scope k) {
    std::span<const term> args = u.args();
    std::vector<term> out(args.size());
    for (std::size_t i = args.size(); i-- > 0;) out[i] = run(args[i], k);
    return out;
  }

  const t& s_;
  const Renaming::t& r_;
};

}  // namespace

term apply(const t& s, const Renaming::t& renaming, term u, scope sc) { return Walk(s, renaming).run(u, sc); }

term apply_no_renaming(const t& s, term u, scope sc) { return apply(s, Renaming::none(), u, sc); }

}  // namespace tavrin::Substs
