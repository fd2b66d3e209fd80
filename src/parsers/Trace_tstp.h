// TSTP derivations: the statements a prover writes with their sources, read into a
// graph whose root derives false, with traversal, measures and printers.
//
// A node is an axiom leaf (a file and a name there), a theory leaf, or a step: a
// formula or a clause with the step that derived it (id, rule, premises, status).
// A step read from a statement is computed on first use, when its premise names
// are looked up; once computed it is kept, and a failed computation fails again
// with the same message on every later use.
//
// Handles share the nodes they reach. The nodes of one reading live together and
// are released with the last handle to any of them, cycles included.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "src/terms/Format.h"
#include "src/logic/Formula.h"
#include "src/terms/Result.h"
#include "src/terms/Seq.h"
#include "src/parsers/Ast_tptp.h"
#include "src/parsers/Util_tptp.h"

namespace tavrin::Trace_tstp {

namespace detail {
struct Node;
struct Arena;
}  // namespace detail

enum class Kind { Axiom, Theory, InferForm, InferClause };

class t;

// How a step was obtained.
struct step {
  Ast_tptp::name id;
  std::string rule;
  std::vector<t> parents;
  bool esa = false;  // the inference's status was not "thm"
};

class t {
 public:
  // The leaves.
  static t axiom(std::string file, std::string name);
  static t theory(std::string name);

  Kind kind() const;
  // Axiom: its file and name; Theory: its name (in name()).
  const std::string& file() const;
  const std::string& name() const;
  // InferForm only.
  Formula::FO::t formula() const;
  // InferClause only.
  const std::vector<Formula::FO::t>& literals() const;
  // The step of a step node, computed if needed (its failure raises Failure).
  step get_step() const;

  const detail::Node* node() const { return p_.get(); }
  explicit t(std::shared_ptr<const detail::Node> p) : p_(std::move(p)) {}

 private:
  std::shared_ptr<const detail::Node> p_;
};

t mk_f_axiom(Ast_tptp::name id, Formula::FO::t f, std::string file, std::string name);
t mk_c_axiom(Ast_tptp::name id, std::vector<Formula::FO::t> lits, std::string file, std::string name);
// The rule must not be "axiom" (an AssertFailure).
t mk_f_step(Ast_tptp::name id, Formula::FO::t f, std::string rule, std::vector<t> parents, bool esa = false);
t mk_c_step(Ast_tptp::name id, std::vector<Formula::FO::t> lits, std::string rule, std::vector<t> parents,
            bool esa = false);

bool is_axiom(const t& n);
bool is_theory(const t& n);
bool is_step(const t& n);
// A false formula, or a clause that is empty or holds only false; the step is not
// computed.
bool is_proof_of_false(const t& n);
// The id of a step; the name of an axiom as a string name; a theory raises
// InvalidArgument "Trace_tstp: Theory does not have an ID".
Ast_tptp::name get_id(const t& n);
// Computes the step of a step node; nothing for a leaf.
void force(const t& n);

// Same case, and: axioms of the same file and name, theories of the same name,
// steps of the same conclusion (the very same formula, or pairwise the very same
// literals) and equal ids. Steps are computed to compare their ids.
bool eq(const t& a, const t& b);
// Consistent with eq, never computes a step; non-negative.
std::int64_t hash(const t& n);
// A total order over case, conclusion and step fields.
int cmp(const t& a, const t& b);

namespace detail {
struct NodeHash {
  size_t operator()(const Node* n) const;
};
struct NodeEq {
  bool operator()(const Node* a, const Node* b) const;
};
}  // namespace detail

// A set of nodes under eq. It keeps the nodes it holds alive.
class StepTbl {
 public:
  bool mem(const t& n) const;
  // False when an equal node was already there.
  bool add(const t& n);
  size_t size() const { return set_.size(); }
  void clear();

  // For the traversals: the same on nodes kept alive by the caller.
  bool add_raw(const detail::Node* n);

 private:
  std::unordered_set<const detail::Node*, detail::NodeHash, detail::NodeEq> set_;
  std::vector<t> keep_;
};

// Breadth first from n: each node not yet in tbl is added to it, its step computed
// and its premises queued, then k runs on it. Failures of steps pass through.
void traverse(const t& n, const std::function<void(const t&)>& k);
void traverse(StepTbl& tbl, const t& n, const std::function<void(const t&)>& k);
tavrin::Seq<t> to_seq(const t& n);
// The distinct nodes met by one traversal, leaves included.
std::int64_t size(const t& n);
// The largest distance from n at which an axiom leaf is first met, 0 when none is.
std::int64_t depth(const t& n);
// No node reachable from n is its own ancestor.
bool is_dag(const t& n);

// The derivation of typed statements: the root is the first statement that
// derives false; every step the root reaches is computed before the answer.
result<t> of_decls(const Util_tptp::typed_seq& decls);
// Reads, types against the base signature, then of_decls.
result<t> parse(const std::string& file, bool recursive = true);

void pp0(Buffer& b, const t& n);
void pp1(Buffer& b, const t& n);
std::string to_string(const t& n);
void fmt(Formatter& out, const t& n);
// One TSTP line per step, root first, in traversal order.
void pp_tstp(Buffer& b, const t& n);

namespace detail {
// Nodes alive in the process (for leak checks).
std::int64_t live_nodes();
}  // namespace detail

}  // namespace tavrin::Trace_tstp
