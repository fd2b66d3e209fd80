// The higher-order input syntax: its declarations (clauses, facts and type
// declarations) over untyped trees, their debug printer, sequences over their terms
// and variables, and the builders that encode the connectives as applications of the
// connective constants, the n-ary and symmetric ones taking their operands as one
// list argument.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "src/terms/Format.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/Seq.h"

namespace tavrin::Ast_ho {

// head <- body. A fact has an empty body.
struct Clause {
  PrologTerm::t head;
  std::vector<PrologTerm::t> body;
};

// val name : ty. The name is the word as written, not a symbol.
struct Type {
  std::string name;
  PrologTerm::t ty;
};

using declaration = std::variant<Clause, Type>;

// Debug text through the generic tree printer: "val %s : %a\n" (no full stop), "%a.\n"
// for a fact, "%a <-\n  %a.\n" for a clause with the body terms joined by ",\n  ".
// The generic printer writes f(X,Y) and [a,b], so the text does not read back.
void pp(Buffer& b, const declaration& d);
std::string to_string(const declaration& d);
void fmt(Formatter& out, const declaration& d);

namespace Seq {
// The type of a type declaration; the head and then each body term of a clause.
tavrin::Seq<PrologTerm::t> terms(const declaration& d);
// The variable nodes of each of those terms in turn, repetitions kept.
tavrin::Seq<PrologTerm::t> vars(const declaration& d);
}  // namespace Seq

// Constants and builders of terms. A builder puts its location only on the outermost
// application (and, for app_infix, also on the head); the connective constants and
// the inner lists it makes carry none, and the operands keep their own.
namespace Term {

using t = PrologTerm::t;
using Loc = PrologTerm::Loc;

using PrologTerm::TPTP::true_;
using PrologTerm::TPTP::false_;
using PrologTerm::wildcard;
using PrologTerm::var;
using PrologTerm::const_;
using PrologTerm::app;
using PrologTerm::bind;
using PrologTerm::record;
using PrologTerm::list_;

// and [a; ...] and or [a; ...]: one list argument, even when empty.
t and_(const Loc& loc, std::vector<t> l);
t or_(const Loc& loc, std::vector<t> l);
t not_(const Loc& loc, t a);
// One argument, the list [a, b].
t equiv(const Loc& loc, t a, t b);
t xor_(const Loc& loc, t a, t b);
// Two arguments, no list.
t imply(const Loc& loc, t a, t b);
// [ty; [a, b]], ty being the shared wildcard when null or not given.
t eq(const Loc& loc, const t& ty, t a, t b);
t eq(const Loc& loc, t a, t b);
t neq(const Loc& loc, const t& ty, t a, t b);
t neq(const Loc& loc, t a, t b);
t forall(const Loc& loc, std::vector<t> vars, t body);
t exists(const Loc& loc, std::vector<t> vars, t body);
// The symbol word s applied to [a; b]; "-->" exactly to [wildcard; a; b]. The head
// constant carries loc too. Nothing checks what s consists of.
t app_infix(const Loc& loc, const std::string& s, t a, t b);

using PrologTerm::TPTP::mk_fun_ty;
using PrologTerm::TPTP::tType;

t forall_ty(const Loc& loc, std::vector<t> vars, t body);

}  // namespace Term

}  // namespace tavrin::Ast_ho
