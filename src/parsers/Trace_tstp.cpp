/*
 * Turns TSTP derivations into graphs of proof nodes, and builds, compares, orders, walks and
 * prints such graphs. Nodes live in arenas, and a handle to one node keeps its whole arena alive.
 * While reading, each usable statement becomes a node filed by name; the premises of an inference
 * stay as unresolved references until compute runs on that step. Code that needs a step's parents
 * or final esa flag must therefore call compute first, as the breadth-first walks do. of_decls
 * picks the first statement that derives false as root and walks from it, so that bad references
 * reachable from there come back as an error result.
 */
#include "src/parsers/Trace_tstp.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <optional>
#include <utility>
#include <variant>

#include "src/terms/FOTerm.h"
#include "src/terms/HashState.h"
#include "src/terms/Signature.h"
#include "src/logic/TypeInferenceFO.h"
#include "src/terms/UtilDebug.h"
#include "src/terms/UtilPrint.h"
#include "src/parsers/Ast_tptpTyped.h"

namespace tavrin::Trace_tstp {

namespace detail {

namespace {
std::atomic<std::int64_t> live{0};
}  // namespace

std::int64_t live_nodes() { return live.load(); }

// Must agree with word_hash and int_hash: NameTable files nodes under this hash but looks
// references up with those two.
struct NameHash {
  size_t operator()(const Ast_tptp::name& n) const {
    if (const auto* i = std::get_if<Ast_tptp::NameInt>(&n)) return std::hash<long>{}(i->value);
    return std::hash<std::string>{}(std::get<Ast_tptp::NameString>(n).value);
  }
};

// Done means parents is final, Pending that refs still waits to be resolved, Failed that failure
// holds the message to throw again.
enum class State : std::uint8_t { Done, Pending, Failed };

// One node. The step fields of a read statement are filled in when it is first
// computed: until then `refs` holds the premise references of its inference.
struct Node {
  Kind kind;
  // Plain back pointer: the arena owns the node. handle and resolve reach the arena through it.
  Arena* arena = nullptr;
  // For a step this covers the conclusion only, not the id, rule or parents, so it is known before
  // the step is computed.
  std::int64_t hash = 0;
  std::string file, name;               // Axiom, Theory
  Formula::FO::t form;                  // InferForm
  std::vector<Formula::FO::t> lits;     // InferClause
  // These fields are mutable because compute fills them in through const pointers. Nodes built by
  // the constructors get their parents directly and so start as Done.
  mutable State state = State::Done;
  mutable Ast_tptp::name id;
  mutable std::string rule;
  mutable std::vector<const Node*> parents;
  // resolve may still raise this to true, so it is final only once the step is computed.
  mutable bool esa = false;
  mutable std::vector<Ast_tptp::general_data> refs;  // Pending
  mutable std::string failure;                       // Failed
  mutable std::uint64_t key = 0;                     // table_key, once keyed
  mutable bool keyed = false;

  explicit Node(Kind k) : kind(k) { ++live; }
  // Tables and parent lists refer to nodes by address, and live counts constructions, so nodes are
  // not copied.
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  ~Node() { --live; }
  bool is_step() const { return kind == Kind::InferForm || kind == Kind::InferClause; }
};

// A reading's name table: the node last declared under each name, filed under the
// name's hash in one flat array (open addressing, linear probing), so that looking a
// reference up builds no name and follows no list.
class NameTable {
 public:
  // Files n under its id, in place of a node declared before under the same id.
  void assign(const Node* n);
  // The node filed under a name written as a word or an integer, or null.
  const Node* find(const Ast_tptp::general_data& g) const;

 private:
  // A null node marks an empty slot. Keeping the full hash here lets a probe compare ids only when
  // the hashes match.
  struct Slot {
    std::uint64_t hash = 0;
    const Node* node = nullptr;
  };
  // Multiplies and keeps the top bits: with shift_ at 58 six bits remain, giving 0 to 63 for 64
  // slots. shift_ and the slot count must change together.
  size_t home(std::uint64_t h) const { return static_cast<size_t>((h * 0x9e3779b97f4a7c15ULL) >> shift_); }
  // The slot of the node that same accepts among those of hash h, or the empty slot
  // where it would go.
  template <class Same>
  size_t probe(std::uint64_t h, Same same) const {
    // Masking works because the slot count is a power of two. The loop ends because assign keeps
    // at least a quarter of the slots empty.
    const size_t mask = slots_.size() - 1;
    for (size_t i = home(h);; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.node == nullptr || (s.hash == h && same(s.node))) return i;
    }
  }
  void grow();

  std::vector<Slot> slots_ = std::vector<Slot>(64);
  unsigned shift_ = 58;  // 64 - log2 of the slot count
  size_t used_ = 0;
};

// The nodes made together (one reading, or one constructor call). Premises inside
// an arena are plain pointers, so cycles among them own nothing; premises in other
// arenas are held by handles, and those arenas existed before, so they cannot
// point back.
struct Arena : std::enable_shared_from_this<Arena> {
  // A deque keeps the addresses of its elements when it grows at the end. Node pointers rely on
  // this, as resolve adds theory leaves while other nodes are in use.
  std::deque<Node> nodes;
  // Ownership only: the links themselves are the plain pointers in each node's parents.
  std::vector<t> foreign;
  NameTable names;

  Node& make(Kind k) {
    Node& n = nodes.emplace_back(k);
    n.arena = this;
    return n;
  }

  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  // Releasing the last handle of a long chain of arenas releases them in a loop,
  // not by one nested destructor call per arena.
  ~Arena() {
    // Points to the work list of the outermost arena destructor running on this thread. A nested
    // destructor hands its handles to that list and returns. For a chain A, B, C, destroying A
    // releases B, B's destructor adds C to the list, and A's loop then releases C at the same
    // stack depth.
    static thread_local std::vector<t>* releasing = nullptr;
    if (releasing != nullptr) {
      for (t& h : foreign) releasing->push_back(std::move(h));
      return;
    }
    std::vector<t> pending = std::move(foreign);
    releasing = &pending;
    while (!pending.empty()) {
      // The handle is moved out and its slot popped before it dies at the end of the iteration,
      // because its destruction may push onto pending.
      t h = std::move(pending.back());
      pending.pop_back();
    }
    // Without this reset, the next arena destroyed on this thread would push into a vector that no
    // longer exists.
    releasing = nullptr;
  }
};

namespace {
// The standard library gives a string_view the same hash as a string with equal characters, so
// this matches NameHash without building a string.
std::uint64_t word_hash(std::string_view w) { return std::hash<std::string_view>{}(w); }
std::uint64_t int_hash(long i) { return std::hash<long>{}(i); }
// The alternative is checked as well as the value, so the word 12 and the integer 12 are different
// names.
bool has_word_id(const Node* n, std::string_view w) {
  const auto* s = std::get_if<Ast_tptp::NameString>(&n->id);
  return s != nullptr && s->value == w;
}
bool has_int_id(const Node* n, long i) {
  const auto* v = std::get_if<Ast_tptp::NameInt>(&n->id);
  return v != nullptr && v->value == i;
}
}  // namespace

void NameTable::assign(const Node* n) {
  // Growing comes before probing, since it would invalidate the slot reference. With 64 slots, 48
  // names still fit; the next assign, even a replacement, doubles the table.
  if (4 * (used_ + 1) > 3 * slots_.size()) grow();
  const std::uint64_t h = NameHash{}(n->id);
  Slot& s = slots_[probe(h, [n](const Node* m) { return m->id == n->id; })];
  // Replacing a node under the same id takes no new slot, so the count stays.
  if (s.node == nullptr) ++used_;
  s = Slot{h, n};
}

// Expects a word or an integer: whatever is not an integer is looked up by its text. A miss ends
// on an empty slot, whose null node is the result.
const Node* NameTable::find(const Ast_tptp::general_data& g) const {
  if (g.kind == Ast_tptp::general_data::Kind::GInt) {
    const long v = g.value;
    return slots_[probe(int_hash(v), [v](const Node* m) { return has_int_id(m, v); })].node;
  }
  const std::string& w = g.text;
  return slots_[probe(word_hash(w), [&w](const Node* m) { return has_word_id(m, w); })].node;
}

// Doubles the table and files the entries again by their stored hashes. No ids are compared,
// because the old entries already have distinct ones.
void NameTable::grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  // One bit fewer is shifted away, so home covers the doubled range, for instance 57 for 128
  // slots. This must precede the calls to home below.
  --shift_;
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.node == nullptr) continue;
    size_t i = home(s.hash);
    while (slots_[i].node != nullptr) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

}  // namespace detail

using detail::Arena;
using detail::Node;
using detail::State;

namespace {

// The file counts for axioms only, as in node_eq. Mixing in the kind keeps an axiom and a theory
// of the same name apart.
std::int64_t hash_leaf(Kind k, const std::string& file, const std::string& name) {
  HashState::t h = HashState::mix_string(HashState::init, name);
  if (k == Kind::Axiom) h = HashState::mix_string(h, file);
  return HashState::finish(HashState::mix_int(h, static_cast<int>(k)));
}

std::int64_t hash_form(Formula::FO::t f) { return HashState::finish(Formula::FO::hash_fun(f, HashState::init)); }

// Carries the state from literal to literal in order, in line with node_eq, which also compares
// clauses in order.
std::int64_t hash_lits(const std::vector<Formula::FO::t>& lits) {
  HashState::t h = HashState::init;
  for (Formula::FO::t l : lits) h = Formula::FO::hash_fun(l, h);
  return HashState::finish(h);
}

// Uses the aliasing constructor of shared_ptr: the handle points at the node but shares ownership
// of the arena, so everything else in that arena stays alive too.
t handle(const Node* n) { return t(std::shared_ptr<const Node>(n->arena->shared_from_this(), n)); }

[[noreturn]] void not_found(const Ast_tptp::name& n) {
  throw Failure(format("proof step %a not found in derivation", pp_arg(Ast_tptp::pp_name, n)));
}

std::optional<Ast_tptp::name> as_name(const Ast_tptp::general_data& g) {
  using K = Ast_tptp::general_data::Kind;
  if (g.kind == K::GString) return Ast_tptp::name(Ast_tptp::NameString{g.text});
  if (g.kind == K::GInt) return Ast_tptp::name(Ast_tptp::NameInt{g.value});
  return std::nullopt;
}

bool is_word(const Ast_tptp::general_data& g) { return g.kind == Ast_tptp::general_data::Kind::GString; }

// An inference record inference(R, [status(S)], [refs]): its rule, status and refs.
struct Inference {
  // These point into the general_data that was examined and are valid only as long as it lives.
  const std::string* rule;
  const std::string* status;
  const std::vector<Ast_tptp::general_data>* refs;
};

// Accepts one exact shape. inference(r, [status(thm)], [a, 2]) gives rule r, status thm and two
// references; a fourth argument or a second entry in the status list gives nullopt.
std::optional<Inference> as_inference(const Ast_tptp::general_data& g) {
  using K = Ast_tptp::general_data::Kind;
  if (g.kind != K::GNode || g.text != "inference" || g.args.size() != 3) return std::nullopt;
  const auto& r = g.args[0];
  const auto& st = g.args[1];
  const auto& refs = g.args[2];
  if (!is_word(r) || st.kind != K::GList || st.args.size() != 1 || refs.kind != K::GList) return std::nullopt;
  const auto& s = st.args[0];
  if (s.kind != K::GNode || s.text != "status" || s.args.size() != 1 || !is_word(s.args[0])) return std::nullopt;
  return Inference{&r.text, &s.args[0].text, &refs.args};
}

// The node a reference written as a word or an integer names.
const Node* lookup(const Arena& a, const Ast_tptp::general_data& g) {
  const Node* n = a.names.find(g);
  // Callers have checked is_name, so as_name has a value here.
  if (n == nullptr) not_found(*as_name(g));
  return n;
}

bool is_name(const Ast_tptp::general_data& g) {
  return g.kind == Ast_tptp::general_data::Kind::GString || g.kind == Ast_tptp::general_data::Kind::GInt;
}

// Resolves the premise references of a pending step in order; a nested inference
// record stands for its own premises, and a status other than "thm" in it makes
// the step esa.
void resolve(const Node* n) {
  Arena& a = *n->arena;
  // Collected apart from the node, so a reference that fails halfway leaves n->parents untouched.
  std::vector<const Node*> parents;
  struct Frame {
    const std::vector<Ast_tptp::general_data>* refs;
    size_t next;
  };
  // An explicit stack, so deep nesting of inference records does not deepen the call stack. The
  // frames point into n->refs, which must stay unchanged until the loop ends.
  std::vector<Frame> stack{{&n->refs, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.refs->size()) {
      stack.pop_back();
      continue;
    }
    // The index moves on before anything is pushed, because the push below may reallocate the
    // stack and leave f dangling.
    const Ast_tptp::general_data& g = (*f.refs)[f.next++];
    if (is_name(g)) {
      parents.push_back(lookup(a, g));
    } else if (g.kind == Ast_tptp::general_data::Kind::GNode && g.text == "theory" && g.args.size() == 1 &&
               is_word(g.args[0])) {
      // Each mention makes its own leaf; the walks merge equal ones through node_eq.
      Node& th = a.make(Kind::Theory);
      th.name = g.args[0].text;
      th.hash = hash_leaf(Kind::Theory, th.file, th.name);
      parents.push_back(&th);
    } else if (auto inf = as_inference(g)) {
      if (*inf->status != "thm") n->esa = true;
      // The nested references are handled before the rest of this list, which keeps the written
      // order: [a, inference(r, [status(thm)], [b, c]), d] gives parents a, b, c, d.
      stack.push_back({inf->refs, 0});
    } else {
      throw Failure(format("not a valid parent: %a", pp_arg(Ast_tptp::pp_general, g)));
    }
  }
  n->parents = std::move(parents);
}

// Resolves a step's own references on first use. It does not compute the parents in turn, so
// cycles and long chains cause no recursion here. A step that failed once throws the same message
// on every later call.
void compute(const Node* n) {
  switch (n->state) {
    case State::Done: return;
    case State::Failed: throw Failure(n->failure);
    case State::Pending: break;
  }
  try {
    resolve(n);
  } catch (const Failure& e) {
    // The failure is recorded so that later calls neither repeat the lookups nor see a
    // half-resolved step.
    n->state = State::Failed;
    n->failure = e.text();
    n->refs.clear();
    n->refs.shrink_to_fit();
    throw;
  }
  n->state = State::Done;
  // The references are not needed again, so their storage is given up.
  n->refs.clear();
  n->refs.shrink_to_fit();
}

bool name_eq(const Ast_tptp::name& a, const Ast_tptp::name& b) { return a == b; }

// Two steps are equal when kind, conclusion and id agree; rule, esa and parents play no part.
// Leaves compare by their names, axioms also by file.
bool node_eq(const Node* a, const Node* b) {
  if (a == b) return true;
  // Differing hashes settle most comparisons before any strings or literals are read.
  if (a->kind != b->kind || a->hash != b->hash) return false;
  switch (a->kind) {
    case Kind::Axiom: return a->file == b->file && a->name == b->name;
    case Kind::Theory: return a->name == b->name;
    case Kind::InferForm:
      if (a->form != b->form) return false;
      break;
    case Kind::InferClause:
      if (a->lits != b->lits) return false;
      break;
  }
  // Distinct steps with equal conclusions are both computed before their ids are compared, so this
  // comparison can throw Failure.
  compute(a);
  compute(b);
  return name_eq(a->id, b->id);
}

// The hash the tables file a node under: the public hash, and for a step also
// its id (always known, even before the step is computed). Equal nodes have equal
// ids, so this refines the hash without splitting equal nodes, and steps that
// share a conclusion do not share a chain.
std::uint64_t table_key(const Node* n) {
  // The key is computed once and kept, so a node's conclusion and id must be set before it first
  // enters a table and must not change afterwards.
  if (!n->keyed) {
    std::uint64_t k = static_cast<std::uint64_t>(n->hash);
    if (n->is_step()) k = static_cast<std::uint64_t>(HashState::mix_int(k, static_cast<std::int64_t>(detail::NameHash{}(n->id))));
    n->key = k;
    n->keyed = true;
  }
  return n->key;
}

// The walks' tables of nodes under eq: open addressing with linear probing, the
// hash kept beside each key so that a probe looks at other nodes only on a match.
template <class V>
class NodeMap {
 public:
  NodeMap() : slots_(64) {}
  // The value of the node's entry, made with v if there was none; whether it was made.
  std::pair<V*, bool> insert(const Node* n, V v) {
    // Keeps the table at most half full, which also guarantees that probe finds an empty slot.
    // With 64 slots the 33rd key doubles it. Growing first keeps the slot reference below valid.
    if (2 * (used_ + 1) > slots_.size()) grow();
    Slot& s = probe(n);
    // An existing entry keeps its value and v is dropped. The returned pointer holds only until an
    // insertion makes the table grow.
    if (s.key != nullptr) return {&s.value, false};
    s = Slot{n, table_key(n), v};
    ++used_;
    return {&s.value, true};
  }
  V* find(const Node* n) {
    Slot& s = probe(n);
    return s.key == nullptr ? nullptr : &s.value;
  }

 private:
  struct Slot {
    const Node* key = nullptr;
    std::uint64_t hash = 0;
    V value{};
  };
  Slot& probe(const Node* n) {
    const size_t mask = slots_.size() - 1;
    const std::uint64_t h = table_key(n);
    for (size_t i = static_cast<size_t>(h) & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      // The address test comes first, since node_eq may have to compute steps and can throw.
      if (s.key == nullptr || s.key == n || (s.hash == h && node_eq(s.key, n))) return s;
    }
  }
  // Places entries by their stored hashes and never calls node_eq, so growing computes no step.
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.key == nullptr) continue;
      size_t i = static_cast<size_t>(s.hash) & mask;
      while (slots_[i].key != nullptr) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

struct NodeSet {
  NodeMap<bool> map;
  // True only the first time a node, or one equal to it, is inserted.
  bool insert(const Node* n) { return map.insert(n, true).second; }
};

// Breadth first from start over the nodes not in met (which gets them); each
// step is computed before visit runs on it.
template <class Add, class Visit>
void bfs(const Node* start, Add add, Visit visit) {
  // The queue holds plain pointers, so the caller must keep a handle to the start for the whole
  // walk.
  std::deque<const Node*> queue{start};
  while (!queue.empty()) {
    const Node* n = queue.front();
    queue.pop_front();
    // Nodes are filtered when taken out, not when put in, so the queue may hold duplicates. A
    // refused node is not expanded, which is what ends the walk on cycles.
    if (!add(n)) continue;
    if (n->is_step()) {
      // A bad reference throws Failure here and ends the walk, after add has already recorded the
      // node.
      compute(n);
      queue.insert(queue.end(), n->parents.begin(), n->parents.end());
    }
    visit(n);
  }
}

template <class Visit>
void bfs_fresh(const Node* start, Visit visit) {
  NodeSet met;
  bfs(start, [&](const Node* n) { return met.insert(n); }, visit);
}

// Sets up all of a step except its conclusion and hash, which the caller must fill in before the
// node is compared or put in a table.
Node& make_step(Arena& a, Kind k, Ast_tptp::name id, std::string rule, const std::vector<t>& parents, bool esa) {
  Node& n = a.make(k);
  n.id = std::move(id);
  n.rule = std::move(rule);
  n.esa = esa;
  for (const t& p : parents) {
    n.parents.push_back(p.node());
    // The plain pointer in parents owns nothing, so the handle stored here keeps the premise's
    // arena alive.
    a.foreign.push_back(p);
  }
  return n;
}

Node& make_axiom_leaf(Arena& a, std::string file, std::string name) {
  Node& n = a.make(Kind::Axiom);
  n.file = std::move(file);
  n.name = std::move(name);
  n.hash = hash_leaf(Kind::Axiom, n.file, n.name);
  return n;
}

t mk_form(Ast_tptp::name id, Formula::FO::t f, std::string rule, std::vector<t> parents, bool esa) {
  // The step gets an arena of its own; the returned handle keeps it alive after this local pointer
  // is gone.
  auto a = std::make_shared<Arena>();
  Node& n = make_step(*a, Kind::InferForm, std::move(id), std::move(rule), parents, esa);
  n.form = f;
  n.hash = hash_form(f);
  return handle(&n);
}

t mk_clause(Ast_tptp::name id, std::vector<Formula::FO::t> lits, std::string rule, std::vector<t> parents,
            bool esa) {
  auto a = std::make_shared<Arena>();
  Node& n = make_step(*a, Kind::InferClause, std::move(id), std::move(rule), parents, esa);
  n.lits = std::move(lits);
  // Taken from n.lits, because the parameter has just been moved from.
  n.hash = hash_lits(n.lits);
  return handle(&n);
}

// An empty clause counts, and so does one whose literals are all false: $false | $false qualifies,
// p | $false does not. Leaves never do.
bool proof_of_false(const Node* n) {
  const Formula::FO::t f = Formula::FO::Base::false_();
  if (n->kind == Kind::InferForm) return n->form == f;
  if (n->kind == Kind::InferClause) {
    for (Formula::FO::t l : n->lits)
      if (l != f) return false;
    return true;
  }
  return false;
}

}  // namespace

size_t detail::NodeHash::operator()(const Node* n) const { return static_cast<size_t>(table_key(n)); }
bool detail::NodeEq::operator()(const Node* a, const Node* b) const { return node_eq(a, b); }

// ---- handles

t t::axiom(std::string file, std::string name) {
  // Two calls with the same arguments make separate nodes that eq still treats as equal.
  auto a = std::make_shared<Arena>();
  return handle(&make_axiom_leaf(*a, std::move(file), std::move(name)));
}

t t::theory(std::string name) {
  auto a = std::make_shared<Arena>();
  Node& n = a->make(Kind::Theory);
  n.name = std::move(name);
  n.hash = hash_leaf(Kind::Theory, n.file, n.name);
  return handle(&n);
}

Kind t::kind() const { return p_->kind; }
// Filled in for axioms only, while name is set for axioms and theories.
const std::string& t::file() const { return p_->file; }
const std::string& t::name() const { return p_->name; }

Formula::FO::t t::formula() const {
  TAVRIN_ASSERT(p_->kind == Kind::InferForm);
  return p_->form;
}

const std::vector<Formula::FO::t>& t::literals() const {
  TAVRIN_ASSERT(p_->kind == Kind::InferClause);
  return p_->lits;
}

// Returns a copy of the step, computing it first, so a bad premise reference throws Failure here.
step t::get_step() const {
  TAVRIN_ASSERT(p_->is_step());
  compute(p_.get());
  step s{p_->id, p_->rule, {}, p_->esa};
  s.parents.reserve(p_->parents.size());
  // Each parent gets a handle through its own arena, so it stays usable after this step's handle
  // is dropped.
  for (const Node* q : p_->parents) s.parents.push_back(handle(q));
  return s;
}

// ---- constructors and tests

t mk_f_axiom(Ast_tptp::name id, Formula::FO::t f, std::string file, std::string name) {
  auto a = std::make_shared<Arena>();
  // The leaf sits in the same arena as the step, so a plain pointer is enough and no foreign
  // handle is needed.
  Node& leaf = make_axiom_leaf(*a, std::move(file), std::move(name));
  // The rule axiom together with an axiom leaf as first parent is what axiom_source looks for when
  // printing.
  Node& n = make_step(*a, Kind::InferForm, std::move(id), "axiom", {}, false);
  n.parents.push_back(&leaf);
  n.form = f;
  n.hash = hash_form(f);
  return handle(&n);
}

t mk_c_axiom(Ast_tptp::name id, std::vector<Formula::FO::t> lits, std::string file, std::string name) {
  auto a = std::make_shared<Arena>();
  Node& leaf = make_axiom_leaf(*a, std::move(file), std::move(name));
  Node& n = make_step(*a, Kind::InferClause, std::move(id), "axiom", {}, false);
  n.parents.push_back(&leaf);
  n.lits = std::move(lits);
  n.hash = hash_lits(n.lits);
  return handle(&n);
}

t mk_f_step(Ast_tptp::name id, Formula::FO::t f, std::string rule, std::vector<t> parents, bool esa) {
  // The rule name axiom is kept for mk_f_axiom and mk_c_axiom, which attach the source leaf that
  // goes with it.
  TAVRIN_ASSERT(rule != "axiom");
  return mk_form(std::move(id), f, std::move(rule), std::move(parents), esa);
}

t mk_c_step(Ast_tptp::name id, std::vector<Formula::FO::t> lits, std::string rule, std::vector<t> parents,
            bool esa) {
  TAVRIN_ASSERT(rule != "axiom");
  return mk_clause(std::move(id), std::move(lits), std::move(rule), std::move(parents), esa);
}

bool is_axiom(const t& n) { return n.kind() == Kind::Axiom; }
bool is_theory(const t& n) { return n.kind() == Kind::Theory; }
bool is_step(const t& n) { return n.node()->is_step(); }
bool is_proof_of_false(const t& n) { return proof_of_false(n.node()); }

// An axiom answers with its name as a word, and a theory throws InvalidArgument. A step is
// computed first, so one with a bad reference throws Failure although its id is known.
Ast_tptp::name get_id(const t& n) {
  const Node* p = n.node();
  switch (p->kind) {
    case Kind::Axiom: return Ast_tptp::NameString{p->name};
    case Kind::Theory: throw InvalidArgument("Trace_tstp: Theory does not have an ID");
    default: compute(p); return p->id;
  }
}

// Resolves this step's own references only; its ancestors may stay pending.
void force(const t& n) {
  if (n.node()->is_step()) compute(n.node());
}

bool eq(const t& a, const t& b) { return node_eq(a.node(), b.node()); }
// Equal nodes have equal hashes, but steps with the same conclusion and different ids share one
// too.
std::int64_t hash(const t& n) { return n.node()->hash; }

// Orders by kind, then contents, and for steps by id, rule, esa and number of parents. The parents
// themselves are not compared. Steps whose conclusions differ are decided without being computed.
int cmp(const t& a, const t& b) {
  const Node* x = a.node();
  const Node* y = b.node();
  const auto three = [](const auto& u, const auto& v) { return u < v ? -1 : (v < u ? 1 : 0); };
  if (x == y) return 0;
  if (int c = three(static_cast<int>(x->kind), static_cast<int>(y->kind))) return c;
  switch (x->kind) {
    case Kind::Axiom:
      if (int c = x->file.compare(y->file)) return c < 0 ? -1 : 1;
      return three(x->name, y->name);
    case Kind::Theory: return three(x->name, y->name);
    case Kind::InferForm:
      if (int c = Formula::FO::cmp(x->form, y->form)) return c;
      break;
    case Kind::InferClause: {
      // Clauses compare literal by literal over the common length, and then the shorter comes
      // first: [p] before [p, q].
      const size_t m = std::min(x->lits.size(), y->lits.size());
      for (size_t i = 0; i < m; ++i)
        if (int c = Formula::FO::cmp(x->lits[i], y->lits[i])) return c;
      if (int c = three(x->lits.size(), y->lits.size())) return c;
      break;
    }
  }
  compute(x);
  compute(y);
  // Once the indices agree, both ids hold the same alternative, which the std::get calls below
  // rely on.
  if (int c = three(x->id.index(), y->id.index())) return c;
  if (const auto* i = std::get_if<Ast_tptp::NameInt>(&x->id)) {
    if (int c = three(i->value, std::get<Ast_tptp::NameInt>(y->id).value)) return c;
  } else if (int c = three(std::get<Ast_tptp::NameString>(x->id).value,
                           std::get<Ast_tptp::NameString>(y->id).value)) {
    return c;
  }
  if (int c = three(x->rule, y->rule)) return c;
  if (int c = three(x->esa, y->esa)) return c;
  return three(x->parents.size(), y->parents.size());
}

// ---- tables and walks

bool StepTbl::mem(const t& n) const { return set_.count(n.node()) != 0; }

bool StepTbl::add(const t& n) {
  // If an equal node is already present, n is neither added nor kept.
  if (!set_.insert(n.node()).second) return false;
  // The set stores plain pointers, so a handle is kept for each entry to hold its node alive.
  keep_.push_back(n);
  return true;
}

bool StepTbl::add_raw(const Node* n) {
  if (!set_.insert(n).second) return false;
  keep_.push_back(handle(n));
  return true;
}

void StepTbl::clear() {
  // The set is emptied first, so it never holds pointers to nodes that keep_ has released.
  set_.clear();
  keep_.clear();
}

void traverse(StepTbl& tbl, const t& n, const std::function<void(const t&)>& k) {
  // Nodes already in tbl are skipped along with whatever is reachable only through them. Calls
  // that share one table thus visit each node once between them.
  bfs(n.node(), [&](const Node* x) { return tbl.add_raw(x); }, [&](const Node* x) { k(handle(x)); });
}

void traverse(const t& n, const std::function<void(const t&)>& k) {
  bfs_fresh(n.node(), [&](const Node* x) { k(handle(x)); });
}

tavrin::Seq<t> to_seq(const t& n) {
  // The handle is captured by value, so the sequence keeps the proof alive, and each run is a
  // fresh walk.
  return [n](const std::function<void(const t&)>& k) { traverse(n, k); };
}

// Counts distinct nodes under node_eq, leaves included: a step made by mk_f_axiom has size 2.
std::int64_t size(const t& n) {
  std::int64_t count = 0;
  bfs_fresh(n.node(), [&](const Node*) { ++count; });
  return count;
}

// The greatest, over the axiom leaves, of the shortest distance from n. If n has parents A and s,
// and s has parent A, then A is met at distance 1, its second entry at 2 is skipped, and the
// result is 1. Without axiom leaves it is 0.
std::int64_t depth(const t& n) {
  std::deque<std::pair<const Node*, std::int64_t>> queue{{n.node(), 0}};
  NodeSet met;
  std::int64_t best = 0;
  while (!queue.empty()) {
    const auto [x, d] = queue.front();
    queue.pop_front();
    if (!met.insert(x)) continue;
    if (x->kind == Kind::Axiom) {
      best = std::max(best, d);
    } else if (x->is_step()) {
      compute(x);
      for (const Node* p : x->parents) queue.emplace_back(p, d + 1);
    }
  }
  return best;
}

// Depth-first search with its own stack; it fails on reaching a node that is still on the current
// path. If a cites b and b cites a, a is found OnPath and the result is false. A premise shared by
// two branches is Finished at the second meeting and does no harm.
bool is_dag(const t& n) {
  enum class Mark : std::uint8_t { OnPath, Finished };
  // Marks go by node_eq, so equal nodes at different addresses count as one.
  NodeMap<Mark> marks;
  struct Frame {
    const Node* node;
    size_t next;
  };
  std::vector<Frame> stack;
  const auto enter = [&](const Node* x) {
    marks.insert(x, Mark::OnPath);
    if (x->is_step()) compute(x);
    stack.push_back({x, 0});
  };
  enter(n.node());
  while (!stack.empty()) {
    Frame& f = stack.back();
    const Node* x = f.node;
    if (x->is_step() && f.next < x->parents.size()) {
      // The index advances before enter is called, because its push may move the frames and
      // invalidate f.
      const Node* p = x->parents[f.next++];
      if (const Mark* m = marks.find(p)) {
        if (*m == Mark::OnPath) return false;
        continue;
      }
      enter(p);
      continue;
    }
    *marks.find(x) = Mark::Finished;
    stack.pop_back();
  }
  return true;
}

// ---- reading

namespace {

// The source of a statement, read from its first annotation.
struct Parents {
  std::string rule;
  bool esa;
  std::vector<const Node*> premises;          // known now
  // Points into the annotation being read; statement copies the references into the node.
  const std::vector<Ast_tptp::general_data>* refs;  // or resolved later
};
// Neither this nor NoIdea yields a step: statement makes no node for them.
struct Proof {};
struct NoIdea {};
using info = std::variant<Parents, Proof, NoIdea>;

info read_info(Arena& a, const Ast_tptp::general_data& g) {
  using K = Ast_tptp::general_data::Kind;
  // A bare name is looked up at once, so it must be declared earlier or Failure is thrown.
  // References inside an inference wait and may name later statements.
  if (is_name(g)) return Parents{"trivial", false, {lookup(a, g)}, nullptr};
  if (g.kind == K::GNode) {
    if (g.text == "file" && g.args.size() >= 2 && is_word(g.args[0]) && is_word(g.args[1]))
      return Parents{"axiom", false, {&make_axiom_leaf(a, g.args[0].text, g.args[1].text)}, nullptr};
    if (g.text == "trivial") return Parents{"trivial", false, {}, nullptr};
    // A definition or other introduced statement: not a consequence of anything.
    if (g.text == "introduced" && !g.args.empty() && is_word(g.args[0]))
      return Parents{g.args[0].text, true, {}, nullptr};
    if (auto inf = as_inference(g)) return Parents{*inf->rule, *inf->status != "thm", {}, inf->refs};
  }
  if (g.kind == K::GList && g.args.size() == 1 && is_word(g.args[0]) && g.args[0].text == "proof") return Proof{};
  // An unknown annotation is no error in itself. The statement is left out of the name table, so a
  // citation of it finds no node unless the name is declared elsewhere.
  Util::debug(1, "not a valid proof step: %a", pp_arg(Ast_tptp::pp_general_debug, g));
  return NoIdea{};
}

struct Reading {
  std::shared_ptr<Arena> arena = std::make_shared<Arena>();
  const Node* root = nullptr;

  template <class D>
  void statement(const Ast_tptp::Typed::declaration& d, const D& x, Kind k) {
    // A statement without annotations gets no node and cannot be cited.
    if (x.annot.empty()) return;
    Util::debug(3, "convert step %a", pp_arg(Ast_tptp::Typed::pp, d));
    info i = read_info(*arena, x.annot.front());
    auto* p = std::get_if<Parents>(&i);
    if (p == nullptr) return;
    Node& n = arena->make(k);
    n.id = x.n;
    n.rule = std::move(p->rule);
    n.esa = p->esa;
    n.parents = std::move(p->premises);
    if (p->refs != nullptr) {
      // Copied because the node must still have its references when it is computed, after the
      // declaration has been handed over.
      n.refs = *p->refs;
      n.state = State::Pending;
    }
    if constexpr (std::is_same_v<D, Ast_tptp::Typed::CNF>) {
      n.lits = x.clause;
      n.hash = hash_lits(n.lits);
    } else {
      n.form = x.form;
      n.hash = hash_form(n.form);
    }
    // Needs the conclusion set above. The first statement that derives false becomes the root and
    // later ones do not replace it.
    const bool derives_false = proof_of_false(&n);
    if (derives_false && root == nullptr) root = &n;
    Util::debug(3, "add step %a (root? %B)", pp_arg(Ast_tptp::pp_name, x.n), derives_false);
    // Filed only after the annotation was read, so a bare name cannot find its own statement. When
    // a name is declared twice, pending references get the last declaration, since they are
    // resolved later.
    arena->names.assign(&n);
  }

  // Declarations of other forms contribute nothing to the proof.
  void declaration(const Ast_tptp::Typed::declaration& d) {
    if (const auto* c = std::get_if<Ast_tptp::Typed::CNF>(&d)) statement(d, *c, Kind::InferClause);
    if (const auto* f = std::get_if<Ast_tptp::Typed::FOF>(&d)) statement(d, *f, Kind::InferForm);
    if (const auto* f = std::get_if<Ast_tptp::Typed::TFF>(&d)) statement(d, *f, Kind::InferForm);
  }
};

}  // namespace

result<t> of_decls(const Util_tptp::typed_seq& decls) {
  Reading r;
  std::optional<std::string> error;
  decls([&](const Ast_tptp::Typed::declaration& d) {
    // The sequence calls back for each declaration and is not stopped from here, so after the
    // first error the rest are ignored.
    if (error) return;
    try {
      r.declaration(d);
    } catch (const Failure& e) {
      error = e.text();  // a bare name citing a statement not declared before it
    }
  });
  if (error) return result<t>::Error(*error);
  if (r.root == nullptr) return result<t>::Error("could not find the root of the TSTP proof");
  try {
    // Walking with an empty visitor resolves each step reachable from the root, so that a bad
    // reference is reported here. Steps the root does not depend on stay pending, and their
    // references go unchecked.
    bfs_fresh(r.root, [](const Node*) {});
  } catch (const Failure& e) {
    return result<t>::Error(e.text());
  }
  // The handle shares ownership of the arena, which therefore outlives the Reading.
  return result<t>::Ok(handle(r.root));
}

result<t> parse(const std::string& file, bool recursive) {
  auto decls = Util_tptp::parse_file(recursive, file);
  if (!decls.ok()) return result<t>::Error(decls.error());
  auto typed = Util_tptp::infer_types(TypeInference::FO::seq_init::sign(Signature::TPTP::base()), decls.value());
  if (!typed.ok()) return result<t>::Error(typed.error());
  // Refers into typed, which has to live until of_decls returns.
  const Util_tptp::typed_seq& s = typed.value().second;
  Util::debug(1, "decls:\n  %a", PP{[&](Buffer& b) { Util::pp_seq(Ast_tptp::Typed::pp, b, s, "\n  "); }});
  return of_decls(s);
}

// ---- printing

namespace {

void pp_clause(Buffer& b, const std::vector<Formula::FO::t>& lits) {
  // The empty clause stands for falsity and has no literals to print.
  if (lits.empty()) {
    b += "$false";
    return;
  }
  Util::pp_list(Formula::FO::TPTP::pp, b, lits, " | ");
}

void pp_conclusion(Buffer& b, const Node* n) {
  if (n->kind == Kind::InferForm)
    Formula::FO::TPTP::pp(b, n->form);
  else
    pp_clause(b, n->lits);
}

void pp_word_name(Buffer& b, const std::string& s) { Ast_tptp::pp_name(b, Ast_tptp::NameString{s}); }

void pp_node0(Buffer& b, const Node* n) {
  switch (n->kind) {
    case Kind::Axiom: bprintf(b, "axiom(%s, %s)", n->file, n->name); return;
    case Kind::Theory: bprintf(b, "theory(%s)", n->name); return;
    default:
      compute(n);
      bprintf(b, "proof for %a (id %a)", PP{[n](Buffer& c) { pp_conclusion(c, n); }}, pp_arg(Ast_tptp::pp_name, n->id));
  }
}

// A leaf is written out as a source term, but a step by its id alone, which keeps a line from
// repeating its premises' derivations.
void pp_premise(Buffer& b, const Node* n) {
  switch (n->kind) {
    case Kind::Axiom: bprintf(b, "file('%s', %a)", n->file, pp_arg(pp_word_name, n->name)); return;
    case Kind::Theory: bprintf(b, "theory(%a)", pp_arg(pp_word_name, n->name)); return;
    default: compute(n); Ast_tptp::pp_name(b, n->id);
  }
}

bool monomorphic(Formula::FO::t f) {
  bool mono = true;
  Formula::FO::Seq::terms(f)([&](const FOTerm::t& u) {
    // The iteration is not cut short, so once a term fails the test the remaining ones are passed
    // over cheaply. A formula without terms counts as monomorphic.
    if (mono && !FOTerm::monomorphic(u)) mono = false;
  });
  return mono;
}

// The axiom leaf of an axiom step, or null.
const Node* axiom_source(const Node* n) {
  // An inference that was read may also carry the word axiom as its rule, so the first parent is
  // checked too.
  if (n->rule != "axiom" || n->parents.empty() || n->parents.front()->kind != Kind::Axiom) return nullptr;
  return n->parents.front();
}

// Reads parents and esa directly, so the step must already be computed; the walk in pp_tstp sees
// to that.
void pp_line(Buffer& b, const Node* n) {
  const PP id = pp_arg(Ast_tptp::pp_name, n->id);
  const PP premises{[n](Buffer& c) { Util::pp_list(pp_premise, c, n->parents, ", "); }};
  const char* status = n->esa ? "esa" : "thm";
  const Node* src = axiom_source(n);
  if (n->kind == Kind::InferForm) {
    if (src != nullptr) {
      bprintf(b, "tff(%a, axiom, %a, file('%s', %a)).\n", id, pp_arg(Formula::FO::TPTP::pp, n->form), src->file,
              pp_arg(pp_word_name, src->name));
    } else {
      // Free variables are bound before printing, so the line shows a closed formula. A formula
      // with non-monomorphic terms is labelled tff, the others fof.
      const Formula::FO::t closed = Formula::FO::close_forall(n->form);
      bprintf(b, "%s(%a, plain, %a, inference('%s', [status(%s)], [%a])).\n", monomorphic(n->form) ? "fof" : "tff",
              id, pp_arg(Formula::FO::TPTP::pp, closed), n->rule, status, premises);
    }
  } else if (src != nullptr) {
    // For example, clause c1 with literals p and q from a.p prints as cnf(c1, axiom, (p | q),
    // file('a.p', ax1)).
    bprintf(b, "cnf(%a, axiom, (%a), file('%s', %a)).\n", id, pp_arg(pp_clause, n->lits), src->file,
            pp_arg(pp_word_name, src->name));
  } else {
    bprintf(b, "cnf(%a, plain, %a, inference('%s', [status(%s)], [%a])).\n", id, pp_arg(pp_clause, n->lits),
            n->rule, status, premises);
  }
}

}  // namespace

void pp0(Buffer& b, const t& n) { pp_node0(b, n.node()); }

// Shows one level only: the step's conclusion, then each parent on its own line in the short form
// of pp_node0.
void pp1(Buffer& b, const t& n) {
  const Node* x = n.node();
  if (!x->is_step()) {
    pp_node0(b, x);
    return;
  }
  compute(x);
  const PP premises{[x](Buffer& c) { Util::pp_list(pp_node0, c, x->parents, "\n  "); }};
  bprintf(b, x->kind == Kind::InferForm ? "proof for %a (id %a) from\n %a" : "proof for %a (id %a) from\n  %a",
          PP{[x](Buffer& c) { pp_conclusion(c, x); }}, pp_arg(Ast_tptp::pp_name, x->id), premises);
}

std::string to_string(const t& n) { return Util::on_buffer(pp0, n); }

void fmt(Formatter& out, const t& n) { out.string(to_string(n)); }

// Lines come out breadth first, so a conclusion precedes its premises. Leaves get no line of their
// own and appear inside the steps that cite them.
void pp_tstp(Buffer& b, const t& n) {
  bfs_fresh(n.node(), [&](const Node* x) {
    if (x->is_step()) pp_line(b, x);
  });
}

}  // namespace tavrin::Trace_tstp
