// Fresh constants for flattening: a prefix followed by the next value of the one
// fresh-name counter (Symbol::gensym), passing over names the signature binds.
#pragma once

#include <string_view>

#include "src/base/FOTerm.h"
#include "src/base/Signature.h"
#include "src/base/Symbol.h"
#include "src/base/Type.h"

namespace tavrin::CstGen {

// Draws names until one is not bound in sig; every name drawn uses up a number.
// The signature is only read: fresh constants are never declared.
Symbol::t new_symbol(std::string_view prefix, const Signature::t& sig);

// The constant term of new_symbol(prefix, sig), of type ty.
FOTerm::t constant_gen(const Signature::t& sig, std::string_view prefix, Type::t ty);

}  // namespace tavrin::CstGen
