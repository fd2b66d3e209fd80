// Test helper: a compact dump of untyped trees with their locations, for the tables
// of the higher-order syntax.
//
// A node is followed by "@c1-c2" (start and stop columns) when it has a location on
// line 1, "@l1:c1-l2:c2" on other lines, and by nothing without one. Connective
// constants print by name (and, or, not, imply, equiv, xor, eq, neq, true, false, _);
// App is head(args), List [elems], Record {label=value,...|rest}, Bind binder[vars]:body,
// an arrow (arg -> result).
#pragma once

#include <string>
#include <variant>

#include "src/terms/ParseLocation.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/Symbol.h"

namespace test_support {

inline std::string sym_name(tavrin::Symbol::t s) {
  namespace B = tavrin::Symbol::Base;
  if (s == B::and_) return "and";
  if (s == B::or_) return "or";
  if (s == B::not_) return "not";
  if (s == B::imply) return "imply";
  if (s == B::equiv) return "equiv";
  if (s == B::xor_) return "xor";
  if (s == B::eq) return "eq";
  if (s == B::neq) return "neq";
  if (s == B::true_) return "true";
  if (s == B::false_) return "false";
  if (s == B::wildcard) return "_";
  if (s == B::forall) return "forall";
  if (s == B::exists) return "exists";
  if (s == B::forall_ty) return "forall_ty";
  if (s == B::tType) return "tType";
  return tavrin::Symbol::to_string(s);
}

inline std::string loc_text(const tavrin::PrologTerm::Loc& l) {
  if (!l) return "";
  if (l->start_line == 1 && l->stop_line == 1)
    return "@" + std::to_string(l->start_column) + "-" + std::to_string(l->stop_column);
  return "@" + std::to_string(l->start_line) + ":" + std::to_string(l->start_column) + "-" +
         std::to_string(l->stop_line) + ":" + std::to_string(l->stop_column);
}

inline std::string dump(const tavrin::PrologTerm::t& x) {
  namespace PT = tavrin::PrologTerm;
  const PT::view_t& v = PT::view(x);
  std::string s;
  auto list = [&s](const std::vector<PT::t>& xs) {
    for (size_t i = 0; i < xs.size(); ++i) s += (i ? "," : "") + dump(xs[i]);
  };
  if (const auto* var = std::get_if<PT::Var>(&v)) {
    s = var->name;
  } else if (const auto* con = std::get_if<PT::Const>(&v)) {
    s = sym_name(con->sym);
  } else if (const auto* app = std::get_if<PT::App>(&v)) {
    s = dump(app->head) + "(";
    list(app->args);
    s += ")";
  } else if (const auto* lst = std::get_if<PT::List>(&v)) {
    s = "[";
    list(lst->elems);
    s += "]";
  } else if (const auto* rec = std::get_if<PT::Record>(&v)) {
    s = "{";
    for (size_t i = 0; i < rec->fields.size(); ++i) s += (i ? "," : "") + rec->fields[i].first + "=" + dump(rec->fields[i].second);
    if (rec->rest) s += "|" + dump(rec->rest);
    s += "}";
  } else if (const auto* bnd = std::get_if<PT::Bind>(&v)) {
    s = sym_name(bnd->binder) + "[";
    list(bnd->vars);
    s += "]:" + dump(bnd->body);
  } else if (const auto* syn = std::get_if<PT::Syntactic>(&v);
             syn && syn->sym == tavrin::Symbol::Base::arrow && syn->args.size() == 2) {
    s = "(" + dump(syn->args[1]) + " -> " + dump(syn->args[0]) + ")";
  } else {
    s = "?" + PT::to_string(x);
  }
  return s + loc_text(x->loc);
}

}  // namespace test_support
