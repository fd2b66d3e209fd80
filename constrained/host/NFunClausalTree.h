// The host program's tree of the preprocessor's clauses, whose first nine values
// ConsClauseFun hands on under its own name. Only declarations: the host defines
// the tree and its operations.
#pragma once

#include <functional>
#include <memory>

#include "csp_modules/ClauseFun.h"

namespace NFunClausalTree {

// Opaque: only the host knows its layout. A tree is never changed in place; the
// operations that update one return a new tree.
struct tree_rep;
using tree = std::shared_ptr<const tree_rep>;
using clause = tavrin::ClauseFun::t;

tree empty();
tree add(const clause& c, const tree& tr);
bool mem(const clause& c, const tree& tr);
tree remove(const clause& c, const tree& tr);
int size(const tree& tr);
bool is_empty(const tree& tr);
tavrin::ClauseFun::clauses to_list(const tree& tr);
void iter(const std::function<void(const clause&)>& f, const tree& tr);
int fold(const std::function<int(int, const clause&)>& f, const tree& tr, int init);

}  // namespace NFunClausalTree
