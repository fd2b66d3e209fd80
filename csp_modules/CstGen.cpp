/*
 * Nothing is recorded in sig, so two fresh constants differ only because the gensym counter moves
 * on with each draw.
 */
#include "csp_modules/CstGen.h"

namespace tavrin::CstGen {

Symbol::t new_symbol(std::string_view prefix, const Signature::t& sig) {
  for (;;) {
    Symbol::t s = Symbol::gensym(prefix);
    if (!Signature::mem(sig, s)) return s;
  }
}

FOTerm::t constant_gen(const Signature::t& sig, std::string_view prefix, Type::t ty) {
  return FOTerm::const_(ty, new_symbol(prefix, sig));
}

}  // namespace tavrin::CstGen
