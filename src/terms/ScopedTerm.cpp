// The term record, its intern table and the hash-consing constructors.
#include "src/terms/ScopedTerm.h"

#include "src/terms/ScopedTermRebuild.h"
#include "src/terms/UtilFlag.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace tavrin::ScopedTerm {

namespace Kind {

// Peels off one formula level, so k must have at least one: Formula(k).inner() gives back k.
t t::inner() const {
  TAVRIN_ASSERT(formulas_ > 0);
  return t(base_, formulas_ - 1);
}

t Formula(t inner) { return t(inner.base_, inner.formulas_ + 1); }

}  // namespace Kind

namespace detail {

void check_node(const Rec* r, Node n) { TAVRIN_ASSERT(r->node == n); }
void check_node2(const Rec* r, Node n1, Node n2) { TAVRIN_ASSERT(r->node == n1 || r->node == n2); }

}  // namespace detail

using detail::Rec;
// Growing the record stops the build here. The size is also a multiple of 8, which keeps record
// offsets expressible in 8-byte units.
static_assert(sizeof(Rec) == 64);

namespace {

// Records, child arrays and field names live here for the whole process, in chunks
// that are big blocks: huge pages where the system grants them (hits read records all
// over the arena), but for the first chunk, so that a small problem does not take a
// 2 MB page for its few terms. A record is known to the term table by a 32-bit reference: its
// chunk's number (from 1) and its offset in 8-byte units.
constexpr unsigned kOffsetBits = 19;
// 8 << 19 is 4,194,304 bytes, so an offset inside one chunk, counted in 8-byte units, fits exactly
// in the 19 low bits of a reference.
constexpr std::size_t kChunk = std::size_t{8} << kOffsetBits;  // 4 MB
// The 13 bits left over give 8192 numbers, of which number 0 is not used.
constexpr std::size_t kMaxChunks = std::size_t{1} << (32 - kOffsetBits);
static_assert(kChunk >= Hashcons::detail::kBigBlock);

// Chunk bases by number; number 0 is no chunk.
char* chunk_base[kMaxChunks];

class Arena {
 public:
  // Bump allocation: rounds the fill mark up to align, which must be a power of two, and moves it
  // past the new block. With used_ at 13 and align 8, the block starts at (13 + 7) & ~7 = 16. When
  // a block does not fit, the tail of the current chunk is abandoned.
  void* alloc(std::size_t n, std::size_t align) {
    // Chunks are aligned for every record type; align <= 16.
    std::size_t off = (used_ + align - 1) & ~(align - 1);
    if (cur_ == nullptr || off + n > cap_) {
      // Past 32 GB of chunks a record could get no reference.
      if (chunks_ + 1 == kMaxChunks) throw std::bad_alloc();
      // A request larger than kChunk gets a chunk of its own size and fills it completely, so no
      // record can land beyond the first 4 MB of a chunk, where ref would not find it.
      cap_ = std::max(kChunk, n);
      cur_ = static_cast<char*>(Hashcons::detail::acquire_zeroed(cap_, chunks_ > 0));
      // The number is raised before the store, so the first chunk is number 1 and chunks_ is also
      // the number of the current chunk.
      chunk_base[++chunks_] = cur_;
      off = 0;
    }
    used_ = off + n;
    return cur_ + off;
  }

  // The reference of a record allocated lately: it lies in the current chunk or, when
  // its child array opened a new one, in the chunk before.
  static std::uint32_t ref(const Rec* r, std::size_t chunks) {
    const char* p = reinterpret_cast<const char*>(r);
    // Searches from the newest chunk downwards, which ends quickly for a record just made. A
    // record 128 bytes into chunk 2 gets 2 << 19 | 16 = 1048592.
    for (std::size_t k = chunks;; --k) {
      TAVRIN_ASSERT(k > 0);
      if (p >= chunk_base[k] && p < chunk_base[k] + kChunk)
        return static_cast<std::uint32_t>(k << kOffsetBits | static_cast<std::size_t>(p - chunk_base[k]) / 8);
    }
  }
  std::size_t chunks() const { return chunks_; }

 private:
  std::size_t chunks_ = 0;
  char* cur_ = nullptr;
  std::size_t used_ = 0;
  std::size_t cap_ = 0;
};

// The process-wide state behind the constructors. Nothing here takes a lock, so callers must not
// build terms from several threads at once without their own ordering.
struct State {
  Arena arena;
  Util::Flag::gen flags = Util::Flag::create();
  std::int64_t fresh_next = -1;
  bool fresh_exhausted = false;
  const Rec* ttype = nullptr;
  std::vector<Hook> hooks;
};

State& state() {
  // Allocated on first use and not deleted, so it stays usable while other static objects are
  // being destroyed at exit.
  static State* s = new State;
  return *s;
}

// The hash state each node case starts from.
constexpr HashState::t node_seed(Node n) {
  // Indexed by the number of the node case, so the order of the tags must follow the order of the
  // Node enumerators.
  constexpr const char* tags[] = {"var", "rigid", "bvar", "bind", "const", "record",
                                  "get", "set", "ms", "app", "at", "sapp"};
  return HashState::mix_string(HashState::init, tags[static_cast<int>(n)]);
}
// Computed at compile time and also indexed by case number: a new Node case needs its entry at the
// matching position here and in the tags.
constexpr HashState::t node_seeds[] = {
    node_seed(Node::Var),      node_seed(Node::RigidVar), node_seed(Node::BVar),      node_seed(Node::Bind),
    node_seed(Node::Const),    node_seed(Node::Record),   node_seed(Node::RecordGet), node_seed(Node::RecordSet),
    node_seed(Node::Multiset), node_seed(Node::App),      node_seed(Node::At),        node_seed(Node::SimpleApp)};

// Children are already interned, so their number stands for their whole structure. Hashing a node
// therefore costs one step per direct child, however deep the term is.
HashState::t mix_rec(HashState::t h, const Rec* r) { return HashState::mix_int(h, r->id); }

HashState::t mix_kids(HashState::t h, const Rec& c) {
  for (std::uint32_t i = 0; i < c.n; ++i) h = mix_rec(h, c.kids[i].rec());
  return h;
}

// For RecordGet and RecordSet, n holds the length of the name, not a number of children.
std::string_view name_of(const Rec& c) { return {c.name, c.n}; }

// The structural key: node case, payload, then the type (absent only for tType).
std::uint64_t key_hash(const Rec& c) {
  // The kind is left out of the hash: two terms that differ only in kind collide here and are told
  // apart by key_equal. Whatever is mixed in must also be compared there, or equal keys could hash
  // differently.
  HashState::t h = node_seeds[static_cast<int>(c.node)];
  switch (c.node) {
    case Node::Var:
    case Node::RigidVar:
    case Node::BVar:
      h = HashState::mix_int(h, c.index);
      break;
    case Node::Bind:
      h = Symbol::hash_fun(c.sym, h);
      h = mix_rec(h, c.a);
      h = mix_rec(h, c.b);
      break;
    case Node::Const:
      h = Symbol::hash_fun(c.sym, h);
      break;
    case Node::Record:
      for (std::uint32_t i = 0; i < c.n; ++i) {
        h = HashState::mix_string(h, c.fields[i].name);
        h = mix_rec(h, c.fields[i].value.rec());
      }
      if (c.a != nullptr) h = mix_rec(h, c.a);
      break;
    case Node::RecordGet:
      h = mix_rec(h, c.a);
      h = HashState::mix_string(h, name_of(c));
      break;
    case Node::RecordSet:
      h = mix_rec(h, c.a);
      h = HashState::mix_string(h, name_of(c));
      h = mix_rec(h, c.b);
      break;
    case Node::Multiset:
      h = mix_kids(h, c);
      break;
    case Node::App:
      h = mix_rec(h, c.a);
      h = mix_kids(h, c);
      break;
    case Node::At:
      h = mix_rec(h, c.a);
      h = mix_rec(h, c.b);
      break;
    case Node::SimpleApp:
      h = Symbol::hash_fun(c.sym, h);
      h = mix_kids(h, c);
      break;
  }
  if (c.ty != nullptr) h = mix_rec(h, c.ty);
  return static_cast<std::uint64_t>(HashState::finish(h));
}

bool same_kids(const Rec& a, const Rec& b) {
  if (a.n != b.n) return false;
  for (std::uint32_t i = 0; i < a.n; ++i)
    if (a.kids[i] != b.kids[i]) return false;
  return true;
}

// Interned symbols that are one object are equal; Symbol::cmp decides the rest.
bool same_symbol(Symbol::t a, Symbol::t b) { return a == b || Symbol::cmp(a, b) == 0; }

bool key_equal(const Rec& a, const Rec& b) {
  // Types and children are compared by pointer, not by structure. This is enough because they were
  // interned before the node that holds them, and it keeps the comparison from recursing.
  if (a.node != b.node || !(a.kind == b.kind) || a.ty != b.ty) return false;
  switch (a.node) {
    case Node::Var:
    case Node::RigidVar:
    case Node::BVar:
      return a.index == b.index;
    case Node::Bind:
      return a.a == b.a && a.b == b.b && same_symbol(a.sym, b.sym);
    case Node::Const:
      return same_symbol(a.sym, b.sym);
    case Node::Record:
      // A record without a rest has a null pointer here, so it differs from one with the same
      // fields and a rest.
      if (a.a != b.a || a.n != b.n) return false;
      // Comparing position by position is enough because the record constructor sorts the fields
      // by name first.
      for (std::uint32_t i = 0; i < a.n; ++i)
        if (a.fields[i].name != b.fields[i].name || a.fields[i].value != b.fields[i].value) return false;
      return true;
    case Node::RecordGet:
      return a.a == b.a && name_of(a) == name_of(b);
    case Node::RecordSet:
      return a.a == b.a && a.b == b.b && name_of(a) == name_of(b);
    case Node::Multiset:
    case Node::App:
      // A Multiset has a null head on both sides, so only its elements decide.
      return a.a == b.a && same_kids(a, b);
    case Node::At:
      return a.a == b.a && a.b == b.b;
    case Node::SimpleApp:
      return same_symbol(a.sym, b.sym) && same_kids(a, b);
  }
  return false;
}

// Reads the bit stored when the record was made, which lets ground_rule look one level down
// instead of walking the term.
bool is_ground(const Rec* r) { return (r->flags & flag_ground) != 0; }

bool all_ground(const t* ks, std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i)
    if (!is_ground(ks[i].rec())) return false;
  return true;
}

// The ground rule: never for variables and binders; otherwise the type and every
// direct child carry the ground bit.
bool ground_rule(const Rec& c) {
  // The type counts too: a constant whose type contains a variable is not ground.
  if (c.ty != nullptr && !is_ground(c.ty)) return false;
  switch (c.node) {
    case Node::Var:
    case Node::RigidVar:
    case Node::BVar:
    case Node::Bind:
      return false;
    case Node::Const:
      return true;
    case Node::Record:
      for (std::uint32_t i = 0; i < c.n; ++i)
        if (!is_ground(c.fields[i].value.rec())) return false;
      return c.a == nullptr || is_ground(c.a);
    case Node::RecordGet:
      return is_ground(c.a);
    case Node::RecordSet:
    case Node::At:
      return is_ground(c.a) && is_ground(c.b);
    case Node::Multiset:
    case Node::SimpleApp:
      return all_ground(c.kids, c.n);
    case Node::App:
      return is_ground(c.a) && all_ground(c.kids, c.n);
  }
  return false;
}

std::string_view copy_name(Arena& ar, std::string_view s) {
  // An empty name takes no arena space and becomes a view with null data and length 0.
  if (s.empty()) return {};
  char* p = static_cast<char*>(ar.alloc(s.size(), 1));
  std::memcpy(p, s.data(), s.size());
  return {p, s.size()};
}

// Copies a candidate's borrowed arrays and names into the arena.
Rec* materialise(const Rec& c) {
  Arena& ar = state().arena;
  // The record is allocated before its arrays, and each of those may open a new chunk. That is why
  // ref has to look back past the current one.
  Rec* r = new (ar.alloc(sizeof(Rec), alignof(Rec))) Rec(c);
  switch (c.node) {
    case Node::Multiset:
    case Node::App:
    case Node::SimpleApp:
      if (c.n > 0) {
        t* ks = static_cast<t*>(ar.alloc(sizeof(t) * c.n, alignof(t)));
        std::uninitialized_copy(c.kids, c.kids + c.n, ks);
        r->kids = ks;
      }
      break;
    case Node::Record:
      if (c.n > 0) {
        Field* fs = static_cast<Field*>(ar.alloc(sizeof(Field) * c.n, alignof(Field)));
        // Each field name is copied as well, since the caller's view may point to a string that
        // dies after the call. The value is only a handle to an interned term.
        for (std::uint32_t i = 0; i < c.n; ++i) new (&fs[i]) Field{copy_name(ar, c.fields[i].name), c.fields[i].value};
        r->fields = fs;
      }
      break;
    case Node::RecordGet:
    case Node::RecordSet:
      // Only the pointer changes; the length is already in n from the copy of the candidate.
      r->name = copy_name(ar, name_of(c)).data();
      break;
    // The remaining cases own no borrowed memory, so the plain copy of the record is complete.
    default:
      break;
  }
  return r;
}

// The term table: key equality and key hash of records; tagging stores the number.
struct TermTraits {
  using elt = Rec;
  static std::uint32_t ref(const Rec* r) { return Arena::ref(r, state().arena.chunks()); }
  static Rec* deref(std::uint32_t ref) {
    // The inverse of Arena::ref: 1048592 splits into chunk 2 and offset 16, which is byte 128 of
    // that chunk.
    return reinterpret_cast<Rec*>(chunk_base[ref >> kOffsetBits] + std::size_t{ref & ((1u << kOffsetBits) - 1)} * 8);
  }
  static bool equal(const Rec& a, const Rec& b) { return key_equal(a, b); }
  static std::uint64_t hash(const Rec& r) { return key_hash(r); }
  static void tag(std::int64_t n, Rec& r) {
    // A record is numbered once. Candidates must therefore reach the table with id -1, which is
    // why change_kind resets the number it copied.
    TAVRIN_ASSERT(r.id == -1);
    r.id = n;
  }
};
using Terms = Hashcons::Make<TermTraits, Hashcons::CompactInternSet<TermTraits>>;

enum class NewFlags { GroundRule, Copy };

// Returns the interned record equal to c, inserting a copy of c on a miss. c borrows
// its arrays from the caller, so a hit allocates nothing.
t intern(Rec& c, NewFlags how) {
  bool made = false;
  // The hash is computed once from the candidate, and materialise runs only when no equal record
  // is found. The candidate's arrays must stay alive until this call returns.
  Rec* r = Terms::intern_by(
      Terms::default_table(), key_hash(c), [&c](const Rec& e) { return key_equal(e, c); },
      [&c, &made] {
        made = true;
        return materialise(c);
      });
  // On a hit the existing record keeps its flags, including those set since it was made. With
  // Copy, a new record keeps the flags that materialise copied from the candidate.
  if (made && how == NewFlags::GroundRule) r->flags = ground_rule(c) ? flag_ground : 0;
  return t(r);
}

Rec candidate(Node n, Kind::t kind, t ty) {
  Rec c;
  c.node = n;
  c.kind = kind;
  // A default-constructed t gives a null type; init uses this for tType, the one constant built
  // without a type.
  c.ty = ty.rec();
  return c;
}

// The count field of a record with a child array, field array or name of size k.
std::uint32_t count_of(std::size_t k) {
  // The field has 32 bits; a larger size would be cut off and silently lose children or
  // characters.
  TAVRIN_ASSERT(k <= std::numeric_limits<std::uint32_t>::max());
  return static_cast<std::uint32_t>(k);
}

t make_index(Node n, Kind::t kind, t ty, std::int64_t i) {
  // Accepts negative indices; the public constructors that forbid them check before calling.
  Rec c = candidate(n, kind, ty);
  c.index = i;
  return intern(c, NewFlags::GroundRule);
}

t make_list(Node n, Kind::t kind, t ty, const t* head, Symbol::t s, std::span<const t> l) {
  Rec c = candidate(n, kind, ty);
  // A null head marks the cases without one, Multiset and SimpleApp. App passes the address of its
  // head.
  c.a = head == nullptr ? nullptr : head->rec();
  if (n == Node::SimpleApp) c.sym = s;
  c.kids = l.data();
  c.n = count_of(l.size());
  return intern(c, NewFlags::GroundRule);
}

std::string field_failure(std::string_view name, const char* what) {
  return "ill-formed record: field " + std::string(name) + what;
}

// Merges two name-sorted field lists; a shared name must carry the same value.
std::vector<Field> merge_fields(const std::vector<Field>& l1, std::span<const Field> l2) {
  // Both inputs must be sorted without repeated names; the result then is too. Merging {a: x, c:
  // z} with {b: y, c: z} gives {a: x, b: y, c: z}, the shared c being taken once.
  std::vector<Field> out;
  out.reserve(l1.size() + l2.size());
  std::size_t i = 0, j = 0;
  while (i < l1.size() && j < l2.size()) {
    int c = l1[i].name.compare(l2[j].name);
    if (c < 0) {
      out.push_back(l1[i++]);
    } else if (c > 0) {
      out.push_back(l2[j++]);
    } else {
      // Values are interned terms, so this asks for the same term, not merely for terms that could
      // be made equal by a substitution.
      if (l1[i].value != l2[j].value) throw Failure(field_failure(l1[i].name, " has distinct values"));
      out.push_back(l1[i++]);
      ++j;
    }
  }
  // One of the two lists is used up by now, so at most one of these inserts adds anything.
  out.insert(out.end(), l1.begin() + static_cast<std::ptrdiff_t>(i), l1.end());
  out.insert(out.end(), l2.begin() + static_cast<std::ptrdiff_t>(j), l2.end());
  return out;
}

}  // namespace

// ---- Accessors ----

t tType() { return t(state().ttype); }

view_t view(t u) {
  // Opens one level only: subterms come back as handles, to be viewed in turn by the caller.
  switch (u.node()) {
    case Node::Var:
      return Var{u.index()};
    case Node::RigidVar:
      return RigidVar{u.index()};
    case Node::BVar:
      return BVar{u.index()};
    case Node::Bind:
      return Bind{u.symbol(), u.varty(), u.body()};
    case Node::Const:
      return Const{u.symbol()};
    case Node::Record:
      return Record{u.fields(), u.rest()};
    case Node::RecordGet:
      return RecordGet{u.record(), u.name()};
    case Node::RecordSet:
      return RecordSet{u.record(), u.name(), u.value()};
    case Node::Multiset:
      return Multiset{u.args()};
    case Node::App:
      return App{u.head(), u.args()};
    case Node::At:
      return At{u.fn(), u.arg()};
    case Node::SimpleApp:
      return SimpleApp{u.symbol(), u.args()};
  }
  TAVRIN_ASSERT(false);
  return Var{0};
}

type_result ty(t u) {
  // An empty result means that the term has no type, as for tType. Use ty_exn where a type is
  // required.
  if (!u.has_type()) return std::nullopt;
  return u.type();
}


t ty_exn(t u) {
  if (!u.has_type()) throw InvalidArgument("TavrinScopedTerm.ty_exn");
  return u.type();
}






// init must have run first: it expects to draw the three lowest flags itself, and an earlier call
// here would take one of them and trip its assertions.
std::int64_t new_flag() { return Util::Flag::get_new(state().flags); }



Hashcons::Stats hashcons_stats() { return Terms::stats(); }


// ---- Constructors ----

t const_(Kind::t kind, t ty, Symbol::t s) {
  Rec c = candidate(Node::Const, kind, ty);
  c.sym = s;
  // The memo has no field for the kind, so it serves FOTerm alone; other kinds, and symbols that
  // are not named constants, go straight to the table.
  if (!(kind == Kind::FOTerm) || !Symbol::is_const(s)) return intern(c, NewFlags::GroundRule);
  // A named constant is mostly made again at the type it was made at last: its memo
  // answers without a probe of the big table (and the read of an old record there).
  const auto* rep = static_cast<const Symbol::detail::CstRep*>(s.rep());
  // Comparing the type pointer is enough because types are interned, and the remembered record
  // stays valid because the arena does not free records.
  if (rep->fo_term != nullptr && rep->fo_term_type == c.ty) return t(static_cast<const Rec*>(rep->fo_term));
  const t u = intern(c, NewFlags::GroundRule);
  // There is one slot per symbol: a constant used in turn at types A and B overwrites it each time
  // and falls back to the table, with the same result.
  rep->fo_term_type = c.ty;
  rep->fo_term = u.rec();
  return u;
}

t app(Kind::t kind, t ty, t head, std::span<const t> args) {
  // Without arguments the given kind and type are ignored and no node is made. A head that is
  // itself an App is not flattened: applying f(a) to b gives two nested nodes.
  if (args.empty()) return head;
  return make_list(Node::App, kind, ty, &head, Symbol::t(), args);
}

t app(Kind::t kind, t ty, t head, std::initializer_list<t> args) {
  return app(kind, ty, head, std::span<const t>(args.begin(), args.size()));
}

t var(Kind::t kind, t ty, std::int64_t i) {
  // Negative indices belong to fresh_var, so a caller's variable cannot coincide with a fresh one.
  if (i < 0) throw IllFormedTerm("var");
  return make_index(Node::Var, kind, ty, i);
}

// The unchecked variant, which fresh_var needs for its negative indices.
t _var(Kind::t kind, t ty, std::int64_t i) { return make_index(Node::Var, kind, ty, i); }

t fresh_var(Kind::t kind, t ty) {
  State& s = state();
  if (s.fresh_exhausted) throw Failure("TavrinScopedTerm.fresh_var: overflow");
  // Indices run downwards from -1, then -2 and so on. The counter is shared by all kinds and
  // types, and it moves only after the variable has been made.
  t v = _var(kind, ty, s.fresh_next);
  // The lowest 64-bit value is still handed out, but decrementing it would overflow. The flag
  // records this instead, and the next call raises the failure.
  if (s.fresh_next == std::numeric_limits<std::int64_t>::min()) {
    s.fresh_exhausted = true;
  } else {
    --s.fresh_next;
  }
  return v;
}

t bvar(Kind::t kind, t ty, std::int64_t i) {
  if (i < 0) throw IllFormedTerm("bvar");
  return make_index(Node::BVar, kind, ty, i);
}

t rigid_var(Kind::t kind, t ty, std::int64_t i) {
  if (i < 0) throw IllFormedTerm("rigid_var");
  return make_index(Node::RigidVar, kind, ty, i);
}

t bind(Kind::t kind, t ty, t varty, Symbol::t s, t body) {
  Rec c = candidate(Node::Bind, kind, ty);
  // The variable's type goes into a and the body into b; key_hash, key_equal and ground_rule read
  // them from there.
  c.sym = s;
  c.a = varty.rec();
  c.b = body.rec();
  return intern(c, NewFlags::GroundRule);
}

t record(Kind::t kind, t ty, std::span<const Field> fields, std::optional<t> rest) {
  std::vector<Field> fs(fields.begin(), fields.end());
  // Sorting makes the order in which the fields were given irrelevant: {b: y, a: x} and {a: x, b:
  // y} become the same interned term.
  std::stable_sort(fs.begin(), fs.end(), [](const Field& a, const Field& b) { return a.name < b.name; });
  // After sorting, equal names are neighbours, so one pass finds them. A repeated name among the
  // given fields fails even when both values are the same, unlike a name shared with the rest.
  for (std::size_t i = 1; i < fs.size(); ++i)
    if (fs[i].name == fs[i - 1].name) throw Failure(field_failure(fs[i].name, " appears twice"));
  // Absorbs a rest that is itself a record, level by level: {a: x | {b: y | r}} becomes {a: x, b:
  // y | r}. An interned record thus has no record as its rest, and nested and flat spellings share
  // one term. The inner records' own kinds and types are dropped.
  while (rest && rest->node() == Node::Record) {
    fs = merge_fields(fs, rest->fields());
    rest = rest->rest();
  }
  Rec c = candidate(Node::Record, kind, ty);
  // Borrows from the local vector, which outlives the intern call below.
  c.fields = fs.data();
  c.n = count_of(fs.size());
  c.a = rest ? rest->rec() : nullptr;
  return intern(c, NewFlags::GroundRule);
}

t record(Kind::t kind, t ty, std::initializer_list<Field> fields, std::optional<t> rest) {
  return record(kind, ty, std::span<const Field>(fields.begin(), fields.size()), rest);
}

t record_get(Kind::t kind, t ty, t r, std::string_view name) {
  // Builds the node as given: selecting a field from a literal record is not reduced to the
  // field's value.
  Rec c = candidate(Node::RecordGet, kind, ty);
  c.a = r.rec();
  c.name = name.data();
  c.n = count_of(name.size());
  return intern(c, NewFlags::GroundRule);
}

t record_set(Kind::t kind, t ty, t r, std::string_view name, t v) {
  // The updated record is kept in a and the new value in b; the update is not carried out, even on
  // a literal record.
  Rec c = candidate(Node::RecordSet, kind, ty);
  c.a = r.rec();
  c.name = name.data();
  c.n = count_of(name.size());
  c.b = v.rec();
  return intern(c, NewFlags::GroundRule);
}

t multiset(Kind::t kind, t ty, std::span<const t> elements) {
  std::vector<t> l(elements.begin(), elements.end());
  // Order is forgotten but repetitions are kept: the elements b, a, a and a, b, a both give the
  // node a, a, b, while a, b is a different term.
  std::stable_sort(l.begin(), l.end(), Less());
  return make_list(Node::Multiset, kind, ty, nullptr, Symbol::t(), l);
}

t multiset(Kind::t kind, t ty, std::initializer_list<t> elements) {
  return multiset(kind, ty, std::span<const t>(elements.begin(), elements.size()));
}

t at(Kind::t kind, t ty, t f, t a) {
  // Holds exactly one function and one argument; several arguments take nested At nodes.
  Rec c = candidate(Node::At, kind, ty);
  c.a = f.rec();
  c.b = a.rec();
  return intern(c, NewFlags::GroundRule);
}

t simple_app(Kind::t kind, t ty, Symbol::t s, std::span<const t> args) {
  // Unlike app, an empty argument list still makes a SimpleApp node, which differs from the Const
  // of the same symbol.
  return make_list(Node::SimpleApp, kind, ty, nullptr, s, args);
}

t simple_app(Kind::t kind, t ty, Symbol::t s, std::initializer_list<t> args) {
  return simple_app(kind, ty, s, std::span<const t>(args.begin(), args.size()));
}

t cast(t ty, t u) {
  // The node's own children, in the order rebuild_node takes them.
  constexpr detail::RebuildOrder same{false, false, false, true, true};
  std::vector<t> kids;
  // Collects the direct children until rebuild_child reports none at position k. Collecting and
  // rebuilding must use the same order, or children would end up in each other's places. Only the
  // top node gets the new type; the children stay as they are.
  for (std::uint32_t k = 0;; ++k) {
    std::optional<detail::Child> c = detail::rebuild_child(u, same, k);
    if (!c) break;
    kids.push_back(c->term);
  }
  return detail::rebuild_node(u, ty, same, kids);
}

t change_kind(Kind::t kind, t u) {
  // The copy still points to the child arrays of u, which is fine for a candidate since
  // materialise copies them if a record is made. Only the top node changes kind.
  Rec c = *u.rec();
  c.kind = kind;
  c.id = -1;
  // Groundness does not depend on the kind, so the flags of u can be carried over instead of being
  // computed again. If u already has this kind, the lookup finds u itself.
  return intern(c, NewFlags::Copy);
}

// ---- Collections ----

Set Set::of_seq(const ::tavrin::Seq<t>& s) {
  Set out;
  // Repeated terms collapse into one element, and the order of the sequence is lost.
  s([&](const t& u) { out.insert(u); });
  return out;
}

Set Set::of_list(const std::vector<t>& l) { return Set(l.begin(), l.end()); }

::tavrin::Seq<t> Set::to_seq(const Set& s) {
  // The set is captured by value, so the sequence can be run after s has gone and does not see
  // later changes to it.
  return [s](const std::function<void(const t&)>& k) {
    for (const t& u : s) k(u);
  };
}

std::vector<t> Set::to_list(const Set& s) { return std::vector<t>(s.begin(), s.end()); }

// ---- Start-up ----

void init() {
  State& s = state();
  // Makes repeated calls harmless; a second pass would draw further flags and fail the assertions
  // below.
  if (s.ttype != nullptr) return;
  // The three flags must be drawn first and in this order, because the rest of the code uses them
  // as fixed constants.
  TAVRIN_ASSERT(Util::Flag::get_new(s.flags) == flag_ground);
  TAVRIN_ASSERT(Util::Flag::get_new(s.flags) == flag_db_closed_computed);
  TAVRIN_ASSERT(Util::Flag::get_new(s.flags) == flag_db_closed);
  s.fresh_next = -1;
  // The type of types has no type of its own, which ends the chain of types that ground_rule and
  // key_hash follow one step at a time.
  Rec c = candidate(Node::Const, Kind::TypeOfTypes, t());
  c.sym = Symbol::Base::tType;
  t tt = intern(c, NewFlags::GroundRule);
  tt.rec()->flags |= flag_ground;
  s.ttype = tt.rec();
}

namespace detail {

void set_fresh_counter(std::int64_t next) {
  // Moving the counter back to numbers already used makes fresh_var return existing variables,
  // since the same kind, type and index intern to the same term.
  state().fresh_next = next;
  state().fresh_exhausted = false;
}

}  // namespace detail

// Exposed to the printer in ScopedTermPrint.cpp.
std::vector<Hook>& default_hooks_();
// Returns the shared list itself, not a copy, so changes made through the reference last for the
// whole process.
std::vector<Hook>& default_hooks_() { return state().hooks; }

}  // namespace tavrin::ScopedTerm
