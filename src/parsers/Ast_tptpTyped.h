// The typed instance of TPTP statements: formulas, higher-order terms and types as
// type inference leaves them.
#pragma once

#include <functional>
#include <string>

#include "src/logic/Formula.h"
#include "src/terms/HOTerm.h"
#include "src/terms/Type.h"
#include "src/parsers/Ast_tptp.h"

namespace tavrin::Ast_tptp::Typed {

using form = Formula::FO::t;
using hoterm = HOTerm::t;
using type = Type::t;
using CNF = Ast_tptp::CNF<form, hoterm, type>;
using FOF = Ast_tptp::FOF<form, hoterm, type>;
using TFF = Ast_tptp::TFF<form, hoterm, type>;
using THF = Ast_tptp::THF<form, hoterm, type>;
using TypeDecl = Ast_tptp::TypeDecl<form, hoterm, type>;
using NewType = Ast_tptp::NewType<form, hoterm, type>;
using Include = Ast_tptp::Include;
using IncludeOnly = Ast_tptp::IncludeOnly;
using declaration = Ast_tptp::declaration<form, hoterm, type>;
template <class Acc>
using visitor = basic_visitor<form, hoterm, type, Acc>;

name get_name(const declaration& d);
declaration map(const declaration& d, const std::function<form(const form&)>& f = nullptr,
                const std::function<hoterm(const hoterm&)>& ho = nullptr);
namespace Seq {
tavrin::Seq<form> forms(const declaration& d);
tavrin::Seq<hoterm> hoterms(const declaration& d);
}  // namespace Seq
// Formulas and literals in their TPTP form, higher-order terms and types in theirs.
void pp(Buffer& b, const declaration& d);
std::string to_string(const declaration& d);
void fmt(Formatter& out, const declaration& d);

}  // namespace tavrin::Ast_tptp::Typed
