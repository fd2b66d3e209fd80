// The clause set of a file built as one union of its clauses.
#pragma once

#include <vector>

#include "solver/lecture.h"
#include "zdd/Manager.h"
#include "zdd/Zdd.h"

namespace vontra {

// The family of the clauses (an empty list is the empty clause): the same set
// as their union in file order. The clauses join it sorted by their literals'
// levels, the deeper level first at the first difference and a clause before
// its extensions, so that each union only walks the nodes of the new clause.
// The lists are freed as soon as their levels are read. An empty handle on
// memory out.
ddk::Zdd union_of_clauses(ddk::Manager& m, std::vector<liste> clauses);

}  // namespace vontra
