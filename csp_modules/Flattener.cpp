/*
 * Names nested subterms so that clauses become shallow, handling unit positive clauses apart from
 * the rest; all names come from one global counter, so the order of calls fixes the numbering.
 */
#include "csp_modules/Flattener.h"

#include "csp_modules/ClauseFunArrays.h"
#include "csp_modules/LitFunFlatten.h"
#include "src/terms/Exn.h"

namespace tavrin::Flattener {

ClauseFun::clauses strict_flatten(const ClauseFun::t& c, const Signature::t& sig) {
  if (ClauseFun::is_trivial(c)) throw Failure("Non-tautological clause expected");
  if (ClauseFun::is_empty(c)) return {c};
  ClauseFun::clauses out;
  // With fresh names e1 and e2, f(g(a)) = b gives the clauses f(e1) = e2, g(a) = e1 and e2 = b.
  for (LitFun::lits& l : LitFun::strict_flatten_lit_list(ClauseFun::get_litlist(c), {}, sig))
    out.push_back(ClauseFun::Literals{std::move(l)});
  return out;
}

ClauseFun::clauses flatten(const ClauseFun::clauses& cs, const Signature::t& sig) {
  // The rest before the first: walk backwards, then emit forwards.
  std::vector<ClauseFun::clauses> outs(cs.size());
  // The test reads i before the decrement, so index 0 is handled and an empty list never enters.
  for (std::size_t i = cs.size(); i-- > 0;)
    outs[i] = ClauseFun::is_unit_pos(cs[i]) ? ClauseFun::flatten_unit_pos(cs[i], sig) : strict_flatten(cs[i], sig);
  ClauseFun::clauses result;
  for (ClauseFun::clauses& o : outs)
    for (ClauseFun::t& c : o) result.push_back(std::move(c));
  return result;
}

}  // namespace tavrin::Flattener
