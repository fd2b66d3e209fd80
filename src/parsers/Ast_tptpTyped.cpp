/*
 * Instantiates the generic TPTP statement operations for typed declarations by forwarding to the
 * templates in Ast_tptp; to_string and fmt build on pp.
 */
#include "src/parsers/Ast_tptpTyped.h"

namespace tavrin::Ast_tptp::Typed {

name get_name(const declaration& d) { return Ast_tptp::get_name(d); }

declaration map(const declaration& d, const std::function<form(const form&)>& f,
                const std::function<hoterm(const hoterm&)>& ho) {
  return Ast_tptp::map(d, f, ho);
}

namespace Seq {
tavrin::Seq<form> forms(const declaration& d) { return Ast_tptp::forms(d); }
tavrin::Seq<hoterm> hoterms(const declaration& d) { return Ast_tptp::hoterms(d); }
}  // namespace Seq

// Formulas, higher-order terms and types each need their own printer here, passed in that order.
void pp(Buffer& b, const declaration& d) {
  pp_declaration(b, d, Formula::FO::TPTP::pp, HOTerm::TPTP::pp, Type::TPTP::pp);
}

std::string to_string(const declaration& d) { return Util::on_buffer(pp, d); }
void fmt(Formatter& out, const declaration& d) { out.string(to_string(d)); }

}  // namespace tavrin::Ast_tptp::Typed
