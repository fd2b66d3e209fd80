// Clause-level flattening of unit clauses and the instantiation of one-variable
// clauses with the index constants read through "select".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "csp_modules/ClauseFun.h"
#include "src/terms/Signature.h"

namespace tavrin::ClauseFun {

// The tautology stays; a one-literal clause becomes one unit clause per literal of
// LitFun::flatten_unit_pos; any other clause raises InvalidArgument.
clauses flatten_unit_pos(const t& c, const Signature::t& sig);

// True for the tautology, else whether some literal holds a constant.
bool has_cst(const t& c);
// LitFun::find_arrays_in_select over the literals (accumulator kept newest last).
void find_arrays_in_select(std::vector<FOTerm::t>& acc, const t& c);
// LitFun::find_indices_in_select over the literals.
void find_indices_in_select(const std::vector<FOTerm::t>& arrays, std::vector<FOTerm::t>& acc, const t& c);
// Every clause with every index in place of its one variable: the last clause's
// instances first, each clause's in reverse index order. Literals are kept as they
// are: nothing is removed, reoriented or simplified.
clauses instanciate_all_with_all(const clauses& cs, const std::vector<FOTerm::t>& indices);

// The clause-line text of the instances of a clause for its one variable (the
// text OutputGen prints for instanciate_one_with_one's clause), made from the
// clause's own text without building the instance: the pieces between the places
// of the variable.
class InstanceText {
 public:
  // None when the clause's text does not come apart so (a shape other than plain
  // applications around the variable); the caller then builds the instance.
  static std::optional<InstanceText> of(const t& c, FOTerm::t var);
  // The instance's text for index appended to out.
  void append(std::string& out, FOTerm::t index) const;

 private:
  std::vector<std::string> pieces_;  // one more than the places of the variable
};

namespace detail {
// The instance of c for the index appended to acc (kept newest last); the
// tautology raises InvalidArgument "Unexpected clause".
void instanciate_one_with_one(const t& c, clauses& acc, FOTerm::t index);
void instanciate_one_with_all(const std::vector<FOTerm::t>& indices, clauses& acc, const t& c);
}  // namespace detail

}  // namespace tavrin::ClauseFun
