// Fresh constants for flattening: a prefix followed by the next value of the one
// fresh-name counter (Symbol::gensym), passing over names the signature binds.
#pragma once

#include <string_view>

#include "src/terms/FOTerm.h"
#include "src/terms/Signature.h"
#include "src/terms/Symbol.h"
#include "src/terms/Type.h"

namespace tavrin::CstGen {

// Draws names until one is not bound in sig; every name drawn uses up a number.
// The signature is only read: fresh constants are never declared.
Symbol::t new_symbol(std::string_view prefix, const Signature::t& sig);

// The constant term of new_symbol(prefix, sig), of type ty.
FOTerm::t constant_gen(const Signature::t& sig, std::string_view prefix, Type::t ty);

}  // namespace tavrin::CstGen
