// TPTP statements: roles, names, annotation data and the eight kinds of declaration,
// generic over the formula, higher-order term and type representations, with the
// untyped instance over parse trees.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/Format.h"
#include "src/terms/Overloaded.h"
#include "src/terms/ParseLocation.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/Seq.h"
#include "src/terms/UtilPrint.h"

namespace tavrin::Ast_tptp {

// ---- roles

enum class RoleKind {
  axiom,
  hypothesis,
  definition,
  assumption,
  lemma,
  theorem,
  conjecture,
  negated_conjecture,
  plain,
  question,
  type,
  unknown,
  Fi,  // a finite-interpretation role, "fi_" followed by fi
};

struct role {
  RoleKind kind = RoleKind::axiom;
  std::string fi;
  friend bool operator==(const role&, const role&) = default;
};

// Raises Failure("not a proper TPTP role: " + s) for any other word.
role role_of_string(std::string_view s);
std::string string_of_role(const role& r);
void pp_role(Buffer& b, const role& r);
void fmt_role(Formatter& out, const role& r);

// ---- names

struct NameInt {
  long value;
  friend bool operator==(const NameInt&, const NameInt&) = default;
};
struct NameString {
  std::string value;
  friend bool operator==(const NameString&, const NameString&) = default;
};
using name = std::variant<NameInt, NameString>;

// Integers in decimal; a string that is not a lower word or already a quoted atom
// between single quotes, so that the text reads back as the same name.
std::string string_of_name(const name& n);
void pp_name(Buffer& b, const name& n);
void fmt_name(Formatter& out, const name& n);
// The symbol of a type declaration, quoted like a named constant: unchanged when it
// is a lower, dollar or dollar-dollar word, a quoted atom or a distinct object.
void pp_decl_symbol(Buffer& b, const std::string& sym);

// ---- annotation data

struct general_data {
  enum class Kind { GString, GVar, GInt, GColumn, GNode, GList };
  Kind kind = Kind::GString;
  std::string text;                // GString, GVar, and the head word of GNode
  long value = 0;                  // GInt
  std::vector<general_data> args;  // GColumn (left, right), GNode arguments, GList items
  friend bool operator==(const general_data&, const general_data&) = default;

  static general_data gstring(std::string s) { return {Kind::GString, std::move(s), 0, {}}; }
  static general_data gvar(std::string s) { return {Kind::GVar, std::move(s), 0, {}}; }
  static general_data gint(long i) { return {Kind::GInt, {}, i, {}}; }
  static general_data gcolumn(general_data a, general_data b) {
    return {Kind::GColumn, {}, 0, {std::move(a), std::move(b)}};
  }
  static general_data gnode(std::string f, std::vector<general_data> args) {
    return {Kind::GNode, std::move(f), 0, std::move(args)};
  }
  static general_data glist(std::vector<general_data> l) { return {Kind::GList, {}, 0, std::move(l)}; }
};
using annotations = std::vector<general_data>;

// GString prints like a name, so that quoted words read back quoted.
void pp_general(Buffer& b, const general_data& g);
void pp_general_debug(Buffer& b, const general_data& g);
void fmt_general(Formatter& out, const general_data& g);
// Nothing for no item; else ", " and the items separated by ", ".
void pp_generals(Buffer& b, const annotations& l);
void fmt_generals(Formatter& out, const annotations& l);

// ---- declarations

template <class F, class H, class T>
struct CNF {
  name n;
  role r;
  std::vector<F> clause;
  annotations annot;
};
template <class F, class H, class T>
struct FOF {
  name n;
  role r;
  F form;
  annotations annot;
};
template <class F, class H, class T>
struct TFF {
  name n;
  role r;
  F form;
  annotations annot;
};
template <class F, class H, class T>
struct THF {
  name n;
  role r;
  H term;
  annotations annot;
};
template <class F, class H, class T>
struct TypeDecl {
  name n;
  std::string sym;
  T ty;
  annotations annot;
};
template <class F, class H, class T>
struct NewType {
  name n;
  std::string sym;
  T ty;
  annotations annot;
};
struct Include {
  std::string file;
};
struct IncludeOnly {
  std::string file;
  std::vector<name> names;
};

template <class F, class H, class T>
using declaration = std::variant<CNF<F, H, T>, FOF<F, H, T>, TFF<F, H, T>, THF<F, H, T>, TypeDecl<F, H, T>,
                                 NewType<F, H, T>, Include, IncludeOnly>;

// A syntax error at a location.
class ParseError : public Exception {
 public:
  explicit ParseError(ParseLocation::t loc)
      : Exception("Ast_tptp.ParseError", ParseLocation::to_string(loc), false), loc_(std::move(loc)) {}
  const ParseLocation::t& loc() const { return loc_; }

 private:
  ParseLocation::t loc_;
};

// ---- operations shared by the instances

template <class F, class H, class T>
name get_name(const declaration<F, H, T>& d) {
  return std::visit(
      [](const auto& x) -> name {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, Include> || std::is_same_v<X, IncludeOnly>)
          throw InvalidArgument("Ast_tptp.name_of_decl: include directive has no name");
        else
          return x.n;
      },
      d);
}

// Folds a value over declarations; every operation returns the accumulator by default.
template <class F, class H, class T, class Acc>
class basic_visitor {
 public:
  virtual ~basic_visitor() = default;
  // FOF and TFF call fof or tff, then any_form.
  virtual Acc visit(Acc a, const declaration<F, H, T>& d) {
    return std::visit(Overloaded{
                          [&](const CNF<F, H, T>& x) { return clause(std::move(a), x.r, x.clause); },
                          [&](const FOF<F, H, T>& x) {
                            Acc a1 = fof(std::move(a), x.r, x.form);
                            return any_form(std::move(a1), x.r, x.form);
                          },
                          [&](const TFF<F, H, T>& x) {
                            Acc a1 = tff(std::move(a), x.r, x.form);
                            return any_form(std::move(a1), x.r, x.form);
                          },
                          [&](const THF<F, H, T>& x) { return thf(std::move(a), x.r, x.term); },
                          [&](const TypeDecl<F, H, T>& x) { return tydecl(std::move(a), x.sym, x.ty); },
                          [&](const NewType<F, H, T>& x) { return new_ty(std::move(a), x.sym, x.ty); },
                          [&](const Include& x) { return include_(std::move(a), x.file); },
                          [&](const IncludeOnly& x) { return include_only(std::move(a), x.file, x.names); },
                      },
                      d);
  }
  virtual Acc clause(Acc a, const role&, const std::vector<F>&) { return a; }
  virtual Acc fof(Acc a, const role&, const F&) { return a; }
  virtual Acc tff(Acc a, const role&, const F&) { return a; }
  virtual Acc thf(Acc a, const role&, const H&) { return a; }
  virtual Acc tydecl(Acc a, const std::string&, const T&) { return a; }
  virtual Acc new_ty(Acc a, const std::string&, const T&) { return a; }
  virtual Acc include_(Acc a, const std::string&) { return a; }
  virtual Acc include_only(Acc a, const std::string&, const std::vector<name>&) { return a; }
  virtual Acc any_form(Acc a, const role&, const F&) { return a; }
};

// Maps the formulas (CNF literals, FOF and TFF formulas) and THF terms; types are
// left alone. An absent function is the identity.
template <class F, class H, class T>
declaration<F, H, T> map(const declaration<F, H, T>& d, const std::function<F(const F&)>& form = nullptr,
                         const std::function<H(const H&)>& ho = nullptr) {
  auto mf = [&](const F& x) { return form ? form(x) : x; };
  using D = declaration<F, H, T>;
  return std::visit(Overloaded{
                        [&](CNF<F, H, T> c) -> D {
                          for (F& l : c.clause) l = mf(l);
                          return c;
                        },
                        [&](FOF<F, H, T> x) -> D {
                          x.form = mf(x.form);
                          return x;
                        },
                        [&](TFF<F, H, T> x) -> D {
                          x.form = mf(x.form);
                          return x;
                        },
                        [&](THF<F, H, T> x) -> D {
                          if (ho) x.term = ho(x.term);
                          return x;
                        },
                        [&](const auto&) -> D { return d; },
                    },
                    d);
}

template <class F, class H, class T>
tavrin::Seq<F> forms(const declaration<F, H, T>& d) {
  return [d](const std::function<void(const F&)>& k) {
    if (const auto* c = std::get_if<CNF<F, H, T>>(&d))
      for (const F& l : c->clause) k(l);
    if (const auto* fof = std::get_if<FOF<F, H, T>>(&d)) k(fof->form);
    if (const auto* tff = std::get_if<TFF<F, H, T>>(&d)) k(tff->form);
  };
}

template <class F, class H, class T>
tavrin::Seq<H> hoterms(const declaration<F, H, T>& d) {
  return [d](const std::function<void(const H&)>& k) {
    if (const auto* x = std::get_if<THF<F, H, T>>(&d)) k(x->term);
  };
}

// The TPTP statement, without a line break, printing formulas, higher-order terms
// and types with pf, ph and pt.
template <class F, class H, class T, class PF, class PH, class PT>
void pp_declaration(Buffer& b, const declaration<F, H, T>& d, PF pf, PH ph, PT pt) {
  auto head = [&](const char* kw, const name& n, const role& r) {
    bprintf(b, "%s(%a, %a, (", kw, pp_arg(pp_name, n), pp_arg(pp_role, r));
  };
  auto tail = [&](const annotations& a) {
    b += ")";
    pp_generals(b, a);
    b += ").";
  };
  std::visit(Overloaded{
                 [&](const CNF<F, H, T>& x) {
                   head("cnf", x.n, x.r);
                   Util::pp_list(pf, b, x.clause, " | ");
                   tail(x.annot);
                 },
                 [&](const FOF<F, H, T>& x) {
                   head("fof", x.n, x.r);
                   pf(b, x.form);
                   tail(x.annot);
                 },
                 [&](const TFF<F, H, T>& x) {
                   head("tff", x.n, x.r);
                   pf(b, x.form);
                   tail(x.annot);
                 },
                 [&](const THF<F, H, T>& x) {
                   head("thf", x.n, x.r);
                   ph(b, x.term);
                   tail(x.annot);
                 },
                 [&](const TypeDecl<F, H, T>& x) {
                   bprintf(b, "tff(%a, type, (%a : ", pp_arg(pp_name, x.n), pp_arg(pp_decl_symbol, x.sym));
                   pt(b, x.ty);
                   tail(x.annot);
                 },
                 [&](const NewType<F, H, T>& x) {
                   bprintf(b, "tff(%a, type, (%a: ", pp_arg(pp_name, x.n), pp_arg(pp_decl_symbol, x.sym));
                   pt(b, x.ty);
                   tail(x.annot);
                 },
                 [&](const Include& x) { bprintf(b, "include('%s').", x.file); },
                 [&](const IncludeOnly& x) {
                   bprintf(b, "include('%s', [", x.file);
                   Util::pp_list(pp_name, b, x.names, ", ");
                   b += "]).";
                 },
             },
             d);
}

// Converts a declaration between instances: literals, formulas, terms and types are
// mapped; names, roles, symbols and annotations are kept.
template <class F2, class H2, class T2, class F, class H, class T, class MF, class MH, class MT>
declaration<F2, H2, T2> map_to(const declaration<F, H, T>& d, MF mf, MH mh, MT mt) {
  using D2 = declaration<F2, H2, T2>;
  return std::visit(Overloaded{
                        [&](const CNF<F, H, T>& x) -> D2 {
                          std::vector<F2> lits;
                          for (const F& l : x.clause) lits.push_back(mf(l));
                          return CNF<F2, H2, T2>{x.n, x.r, std::move(lits), x.annot};
                        },
                        [&](const FOF<F, H, T>& x) -> D2 { return FOF<F2, H2, T2>{x.n, x.r, mf(x.form), x.annot}; },
                        [&](const TFF<F, H, T>& x) -> D2 { return TFF<F2, H2, T2>{x.n, x.r, mf(x.form), x.annot}; },
                        [&](const THF<F, H, T>& x) -> D2 { return THF<F2, H2, T2>{x.n, x.r, mh(x.term), x.annot}; },
                        [&](const TypeDecl<F, H, T>& x) -> D2 {
                          return TypeDecl<F2, H2, T2>{x.n, x.sym, mt(x.ty), x.annot};
                        },
                        [&](const NewType<F, H, T>& x) -> D2 {
                          return NewType<F2, H2, T2>{x.n, x.sym, mt(x.ty), x.annot};
                        },
                        [&](const Include& x) -> D2 { return x; },
                        [&](const IncludeOnly& x) -> D2 { return x; },
                    },
                    d);
}

// Each declaration gives a list: a CNF one per literal list of mc, a FOF or TFF one
// per formula of mf, a THF one per term of mh, a type declaration one with mt's
// type, an include one copy; the lists are concatenated in input order.
template <class F2, class H2, class T2, class F, class H, class T, class MC, class MF, class MH, class MT>
std::vector<declaration<F2, H2, T2>> flat_map(const std::vector<declaration<F, H, T>>& ds, MC mc, MF mf, MH mh,
                                              MT mt) {
  std::vector<declaration<F2, H2, T2>> out;
  for (const auto& d : ds) {
    std::visit(Overloaded{
                   [&](const CNF<F, H, T>& x) {
                     for (auto& lits : mc(x.clause)) out.push_back(CNF<F2, H2, T2>{x.n, x.r, std::move(lits), x.annot});
                   },
                   [&](const FOF<F, H, T>& x) {
                     for (auto& f : mf(x.form)) out.push_back(FOF<F2, H2, T2>{x.n, x.r, std::move(f), x.annot});
                   },
                   [&](const TFF<F, H, T>& x) {
                     for (auto& f : mf(x.form)) out.push_back(TFF<F2, H2, T2>{x.n, x.r, std::move(f), x.annot});
                   },
                   [&](const THF<F, H, T>& x) {
                     for (auto& h : mh(x.term)) out.push_back(THF<F2, H2, T2>{x.n, x.r, std::move(h), x.annot});
                   },
                   [&](const TypeDecl<F, H, T>& x) {
                     out.push_back(TypeDecl<F2, H2, T2>{x.n, x.sym, mt(x.ty), x.annot});
                   },
                   [&](const NewType<F, H, T>& x) { out.push_back(NewType<F2, H2, T2>{x.n, x.sym, mt(x.ty), x.annot}); },
                   [&](const Include& x) { out.push_back(x); },
                   [&](const IncludeOnly& x) { out.push_back(x); },
               },
               d);
  }
  return out;
}

// ---- the untyped instance, over parse trees

namespace Untyped {

using term = PrologTerm::t;
using CNF = Ast_tptp::CNF<term, term, term>;
using FOF = Ast_tptp::FOF<term, term, term>;
using TFF = Ast_tptp::TFF<term, term, term>;
using THF = Ast_tptp::THF<term, term, term>;
using TypeDecl = Ast_tptp::TypeDecl<term, term, term>;
using NewType = Ast_tptp::NewType<term, term, term>;
using Include = Ast_tptp::Include;
using IncludeOnly = Ast_tptp::IncludeOnly;
using declaration = Ast_tptp::declaration<term, term, term>;
template <class Acc>
using visitor = basic_visitor<term, term, term, Acc>;

name get_name(const declaration& d);
declaration map(const declaration& d, const std::function<term(const term&)>& form = nullptr,
                const std::function<term(const term&)>& ho = nullptr);
namespace Seq {
tavrin::Seq<term> forms(const declaration& d);
tavrin::Seq<term> hoterms(const declaration& d);
}  // namespace Seq
void pp(Buffer& b, const declaration& d);
std::string to_string(const declaration& d);
void fmt(Formatter& out, const declaration& d);

}  // namespace Untyped

}  // namespace tavrin::Ast_tptp
