/*
 * Prints higher-order declarations, enumerates their terms and variables, and builds connective
 * applications as parse trees. Printing goes through pp: to_string runs it on a buffer and fmt
 * forwards that string. vars is layered on terms, so both follow the same order. The connective
 * builders reduce to unary, binary and typed_pair, whose heads are conn's shared constants, while
 * the quantifiers go to PT::bind and app_infix makes its own head.
 */
#include "src/parsers/Ast_ho.h"

#include <utility>

#include "src/terms/Exn.h"
#include "src/terms/Symbol.h"
#include "src/terms/UtilPrint.h"

namespace tavrin::Ast_ho {

namespace PT = PrologTerm;

void pp(Buffer& b, const declaration& d) {
  if (const auto* ty = std::get_if<Type>(&d)) {
    bprintf(b, "val %s : %a\n", ty->name, pp_arg(PT::pp, ty->ty));
    return;
  }
  const auto& c = std::get<Clause>(d);
  // Without this case a fact p would print an arrow with nothing after it; it prints "p." instead.
  if (c.body.empty()) {
    bprintf(b, "%a.\n", pp_arg(PT::pp, c.head));
    return;
  }
  bprintf(b, "%a <-\n  %a.\n", pp_arg(PT::pp, c.head), pp_arg(Util::list_printer(PT::pp, ",\n  "), c.body));
}

std::string to_string(const declaration& d) { return Util::on_buffer(pp, d); }

void fmt(Formatter& out, const declaration& d) { out.string(to_string(d)); }

namespace Seq {

// The closure holds its own copy of d, so the sequence may outlive the declaration and be run
// repeatedly. The return type is qualified because the enclosing namespace is also called Seq.
tavrin::Seq<PT::t> terms(const declaration& d) {
  return [d](const std::function<void(const PT::t&)>& k) {
    if (const auto* ty = std::get_if<Type>(&d)) {
      k(ty->ty);
      return;
    }
    const auto& c = std::get<Clause>(d);
    k(c.head);
    for (const PT::t& x : c.body) k(x);
  };
}

tavrin::Seq<PT::t> vars(const declaration& d) {
  return [ts = terms(d)](const std::function<void(const PT::t&)>& k) {
    ts([&](const PT::t& x) { PT::Seq::vars(x)(k); });
  };
}

}  // namespace Seq

namespace Term {

namespace {

namespace B = Symbol::Base;

// Filled by push_back because an initializer list would copy the two trees instead of moving them.
t pair(t a, t b) {
  std::vector<t> l;
  l.reserve(2);
  l.push_back(std::move(a));
  l.push_back(std::move(b));
  return PT::list_(std::move(l));
}

// The constant of connective k without location. Trees are immutable, so one node
// per connective serves every tree.
const t& conn(Symbol::t k) {
  static const t and_c = PT::const_(B::and_), or_c = PT::const_(B::or_), not_c = PT::const_(B::not_),
                 equiv_c = PT::const_(B::equiv), xor_c = PT::const_(B::xor_), imply_c = PT::const_(B::imply),
                 eq_c = PT::const_(B::eq), neq_c = PT::const_(B::neq);
  switch (Symbol::connective(k)) {
    case Symbol::Connective::And: return and_c;
    case Symbol::Connective::Or: return or_c;
    case Symbol::Connective::Not: return not_c;
    case Symbol::Connective::Equiv: return equiv_c;
    case Symbol::Connective::Xor: return xor_c;
    case Symbol::Connective::Imply: return imply_c;
    case Symbol::Connective::Eq: return eq_c;
    // k must be one of the eight connectives above; neq has no case of its own, so the assertion
    // is what tells it from a foreign symbol.
    default: TAVRIN_ASSERT(k == B::neq); return neq_c;
  }
}

t unary(const Loc& loc, Symbol::t k, t a) {
  std::vector<t> args;
  args.push_back(std::move(a));
  return PT::app(conn(k), std::move(args), loc);
}

t binary(const Loc& loc, Symbol::t k, t a, t b) {
  std::vector<t> args;
  args.reserve(2);
  args.push_back(std::move(a));
  args.push_back(std::move(b));
  return PT::app(conn(k), std::move(args), loc);
}

// A null ty becomes the wildcard, so the application has two arguments either way and the operand
// list stays in second place.
t typed_pair(const Loc& loc, Symbol::t k, const t& ty, t a, t b) {
  return binary(loc, k, ty ? ty : PT::wildcard(), pair(std::move(a), std::move(b)));
}

}  // namespace

// With l = {p, q, r} the and constant gets one argument, the list [p, q, r], not three.
t and_(const Loc& loc, std::vector<t> l) { return unary(loc, B::and_, PT::list_(std::move(l))); }
t or_(const Loc& loc, std::vector<t> l) { return unary(loc, B::or_, PT::list_(std::move(l))); }
t not_(const Loc& loc, t a) { return unary(loc, B::not_, std::move(a)); }
t equiv(const Loc& loc, t a, t b) { return unary(loc, B::equiv, pair(std::move(a), std::move(b))); }
t xor_(const Loc& loc, t a, t b) { return unary(loc, B::xor_, pair(std::move(a), std::move(b))); }
t imply(const Loc& loc, t a, t b) { return binary(loc, B::imply, std::move(a), std::move(b)); }
t eq(const Loc& loc, const t& ty, t a, t b) { return typed_pair(loc, B::eq, ty, std::move(a), std::move(b)); }
t eq(const Loc& loc, t a, t b) { return eq(loc, nullptr, std::move(a), std::move(b)); }
t neq(const Loc& loc, const t& ty, t a, t b) { return typed_pair(loc, B::neq, ty, std::move(a), std::move(b)); }
t neq(const Loc& loc, t a, t b) { return neq(loc, nullptr, std::move(a), std::move(b)); }
t forall(const Loc& loc, std::vector<t> vars, t body) { return PT::bind(B::forall, std::move(vars), std::move(body), loc); }
t exists(const Loc& loc, std::vector<t> vars, t body) { return PT::bind(B::exists, std::move(vars), std::move(body), loc); }
t forall_ty(const Loc& loc, std::vector<t> vars, t body) {
  return PT::bind(B::forall_ty, std::move(vars), std::move(body), loc);
}

// The head is built here instead of taken from conn, since s is an arbitrary word and the node
// carries loc. "+" gives two arguments; "-->" gives three, the wildcard standing in the leading
// type place.
t app_infix(const Loc& loc, const std::string& s, t a, t b) {
  t head = PT::const_(Symbol::of_string(s), loc);
  std::vector<t> args;
  args.reserve(3);
  if (s == "-->") args.push_back(PT::wildcard());
  args.push_back(std::move(a));
  args.push_back(std::move(b));
  return PT::app(std::move(head), std::move(args), loc);
}

}  // namespace Term

}  // namespace tavrin::Ast_ho
