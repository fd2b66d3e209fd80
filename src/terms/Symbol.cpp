#include "src/terms/Symbol.h"

#include "src/terms/Hashcons.h"

#include <cstdint>
#include <deque>
#include <new>
#include <utility>

namespace tavrin::Symbol {

using detail::ConnRep;
using detail::CstRep;
using detail::IntRep;
using detail::RatRep;
using detail::Rep;

namespace {

const ConnRep& as_conn(t s) {
  TAVRIN_ASSERT(s.rep()->kind == Case::Conn);
  return *static_cast<const ConnRep*>(s.rep());
}
const CstRep& as_cst(t s) {
  TAVRIN_ASSERT(s.rep()->kind == Case::Cst);
  return *static_cast<const CstRep*>(s.rep());
}
const IntRep& as_int(t s) {
  TAVRIN_ASSERT(s.rep()->kind == Case::Int);
  return *static_cast<const IntRep*>(s.rep());
}
const RatRep& as_rat(t s) {
  TAVRIN_ASSERT(s.rep()->kind == Case::Rat);
  return *static_cast<const RatRep*>(s.rep());
}

// Intern tables. Named constants draw identity numbers; numbers and fresh connectives
// are interned only so that equal symbols are one object.
uint64_t name_hash(std::string_view name) {
  return static_cast<uint64_t>(HashState::finish(HashState::mix_string(HashState::init, name)));
}

// Named constants live side by side in blocks that are never freed, so that the
// symbols of a problem share few cache lines and pages however the rest of the
// heap is used.
class Records {
 public:
  CstRep* make(std::string_view name, bool quoted) {
    if (used_ == kBlock) {
      block_ = new Block;
      used_ = 0;
    }
    return new (block_->bytes + sizeof(CstRep) * used_++) CstRep(name, quoted);
  }

 private:
  static constexpr size_t kBlock = 1024;
  struct Block {
    alignas(CstRep) unsigned char bytes[kBlock * sizeof(CstRep)];
  };
  Block* block_ = nullptr;
  size_t used_ = kBlock;
};

// The names of the named constants as strings, by identity number: those too long
// for their records from the start, the others once asked for. Strings are never
// freed or moved.
class Names {
 public:
  const std::string& of(const CstRep& r) {
    std::string*& p = strings_[static_cast<size_t>(r.id)];
    if (p == nullptr) p = &store_.emplace_back(r.short_name, r.short_size);
    return *p;
  }
  void push(std::string_view name) {
    strings_.push_back(name.size() > sizeof(CstRep::short_name) ? &store_.emplace_back(name) : nullptr);
  }

 private:
  std::vector<std::string*> strings_;
  std::deque<std::string> store_;
};

// The named constants by name, in an intern set whose slots hold a key per name:
// the key of a name of at most 7 bytes is the name itself with its length (top bit
// set), so that finding such a name reads its slot only; a longer name's key is its
// hash (top bit clear), and a record is read only when its key matches. Keys are
// folded onto themselves (a bijection) before the set's hashing, so that neither weak
// low bits nor bytes of a name that vary little matter.
class CstTable {
 public:
  CstRep* intern(std::string_view name) {
    const uint64_t key = key_of(name);
    const bool inline_key = name.size() <= kInlineBytes;
    if (CstRep* r = set_.find_if(key, [&](const CstRep& e) { return inline_key || view(e) == name; })) {
      // The reader of a name mostly reads its record soon after, but not at once.
      __builtin_prefetch(r);
      return r;
    }
    TAVRIN_ASSERT(count_ < INT32_MAX);
    // Nothing is numbered before both the record and the name's place are made.
    CstRep* r = records_.make(name, TPTP::needs_quotes(name));
    names_.push(name);
    r->id = count_++;
    set_.insert(r, key);
    return r;
  }

  const std::string& name(const CstRep& r) { return names_.of(r); }
  // The name without making a string of it.
  std::string_view view(const CstRep& r) {
    if (r.short_size != CstRep::kLong) return std::string_view(r.short_name, r.short_size);
    return names_.of(r);
  }

  static CstTable& get() {
    static CstTable* table = new CstTable();
    return *table;
  }

 private:
  // The set reads only the keys kept in its slots.
  struct Keyed {
    using elt = CstRep;
  };
  static constexpr size_t kInlineBytes = 7;

  static uint64_t key_of(std::string_view name) {
    uint64_t k;
    if (name.size() > kInlineBytes) {
      k = name_hash(name);
    } else {
      k = (uint64_t{0x80} | name.size()) << 56;
      for (size_t j = 0; j < name.size(); ++j) k |= uint64_t{static_cast<unsigned char>(name[j])} << (8 * j);
    }
    return k ^ (k >> 29);
  }

  Hashcons::InternSet<Keyed> set_{1024};
  int32_t count_ = 0;
  Records records_;
  Names names_;
};

struct IntTraits {
  using elt = IntRep;
  static bool equal(const IntRep& a, const IntRep& b) { return a.z == b.z; }
  static uint64_t hash(const IntRep& a) { return static_cast<uint64_t>(Num::z_hash(a.z)); }
  static void tag(int64_t, IntRep&) {}
};

struct RatTraits {
  using elt = RatRep;
  static bool equal(const Q& a, const Q& b) { return a.state() == b.state() && a.value() == b.value(); }
  static bool equal(const RatRep& a, const RatRep& b) { return equal(a.q, b.q); }
  static uint64_t hash(const RatRep& a) { return static_cast<uint64_t>(Num::q_hash(a.q)); }
  static void tag(int64_t, RatRep&) {}
};
using IntTable = Hashcons::Make<IntTraits>;
using RatTable = Hashcons::Make<RatTraits>;

uint64_t memo_tags = 0;
int64_t fresh_counter = 0;
int64_t gensym_counter = 0;

const char* const debug_names[19] = {
    "¬", "∧", "∨", "→", "<=>", "<~>", "=", "≠", ":", "true", "false",
    "∃", "∀", "Λ", "λ", "->", "_", "Ms", "TType",
};
const char* const tptp_names[19] = {
    "~", "&", "|", "=>", "<=>", "<~>", "=", "!=", ":", "$true", "$false",
    "?", "!", "!>", "^", ">", "$_", nullptr, "$tType",
};

int sign_of(int c) { return (c > 0) - (c < 0); }

// The rank of a connective among connectives: fixed ones by number, Fresh above.
int cmp_conn(const ConnRep& a, const ConnRep& b) {
  bool fa = a.conn == Connective::Fresh, fb = b.conn == Connective::Fresh;
  if (fa && fb) return sign_of(a.fresh < b.fresh ? -1 : a.fresh > b.fresh ? 1 : 0);
  if (fa != fb) return fa ? 1 : -1;
  return sign_of(static_cast<int>(a.conn) - static_cast<int>(b.conn));
}

}  // namespace

uint64_t detail::memo_tag() { return ++memo_tags; }

// --- Comparison and hashing ---------------------------------------------------------

int cmp(t a, t b) {
  if (a == b) return 0;
  Case ca = a.rep()->kind, cb = b.rep()->kind;
  if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);
  switch (ca) {
    case Case::Conn: return cmp_conn(as_conn(a), as_conn(b));
    case Case::Cst: {
      int64_t d = as_cst(a).id - as_cst(b).id;
      return sign_of(d > 0 ? 1 : d < 0 ? -1 : 0);
    }
    case Case::Int: return sign_of(::cmp(as_int(a).z, as_int(b).z));
    case Case::Rat: return Q::cmp(as_rat(a).q, as_rat(b).q);
  }
  return 0;
}

bool eq(t a, t b) { return a == b; }

HashState::t hash_fun(t s, HashState::t h) {
  int64_t k = 0;
  switch (s.rep()->kind) {
    case Case::Cst: k = as_cst(s).id; break;
    case Case::Int: k = Num::z_hash(as_int(s).z); break;
    case Case::Rat: k = Num::q_hash(as_rat(s).q); break;
    case Case::Conn: {
      const ConnRep& c = as_conn(s);
      HashState::t ch = HashState::mix_int(HashState::init, static_cast<int64_t>(c.conn));
      if (c.conn == Connective::Fresh) ch = HashState::mix_int(ch, c.fresh);
      k = HashState::finish(ch);
      break;
    }
  }
  return HashState::mix_int(h, k);
}

int64_t hash(t s) { return HashState::finish(hash_fun(s, HashState::init)); }

// --- Construction ---------------------------------------------------------------------

t of_string(std::string_view name) { return t(CstTable::get().intern(name)); }

namespace {
std::string_view name_view(const CstRep& c) { return CstTable::get().view(c); }
}  // namespace

t mk_int(const Z& z) {
  IntRep* r = IntTable::intern_by(
      IntTable::default_table(), static_cast<uint64_t>(Num::z_hash(z)), [&z](const IntRep& e) { return e.z == z; },
      [&z] { return new IntRep(z); });
  return t(r);
}

t of_int(int64_t n) { return mk_int(Z(static_cast<long>(n))); }

t int_of_string(std::string_view text) { return mk_int(Num::z_of_string(text)); }

t mk_rat(const Q& q) {
  RatRep* r = RatTable::intern_by(
      RatTable::default_table(), static_cast<uint64_t>(Num::q_hash(q)),
      [&q](const RatRep& e) { return RatTraits::equal(e.q, q); }, [&q] { return new RatRep(q); });
  return t(r);
}

t of_rat(int64_t num, int64_t den) { return mk_rat(Q(Z(static_cast<long>(num)), Z(static_cast<long>(den)))); }

t rat_of_string(std::string_view text) { return mk_rat(Num::q_of_string(text)); }

// --- Cases and tests --------------------------------------------------------------------

bool is_numeric(t) { return false; }

bool is_distinct(t s) {
  if (!is_const(s)) return false;
  const std::string_view n = name_view(as_cst(s));
  return !n.empty() && n.front() == '"' && n.back() == '"';
}

Ty ty(t s) {
  switch (case_of(s)) {
    case Case::Int: return Ty::Int;
    case Case::Rat: return Ty::Rat;
    default: return Ty::Other;
  }
}

Connective connective(t s) { return as_conn(s).conn; }
int64_t fresh_index(t s) {
  const ConnRep& c = as_conn(s);
  TAVRIN_ASSERT(c.conn == Connective::Fresh);
  return c.fresh;
}
const std::string& name(t s) { return CstTable::get().name(as_cst(s)); }
int64_t id(t s) { return as_cst(s).id; }
const Z& int_value(t s) { return as_int(s).z; }
const Q& rat_value(t s) { return as_rat(s).q; }

// --- Printing -------------------------------------------------------------------------

void pp(Buffer& b, t s) {
  switch (case_of(s)) {
    case Case::Conn: {
      const ConnRep& c = as_conn(s);
      if (c.conn == Connective::Fresh)
        bprintf(b, "ν%ld", static_cast<long>(c.fresh));
      else
        b += debug_names[static_cast<int>(c.conn)];
      break;
    }
    case Case::Cst: b += name_view(as_cst(s)); break;
    case Case::Int: b += Num::z_to_string(as_int(s).z); break;
    case Case::Rat: b += Num::q_to_string(as_rat(s).q); break;
  }
}

std::string to_string(t s) {
  Buffer b;
  pp(b, s);
  return b;
}

void fmt(Formatter& f, t s) { f.string(to_string(s)); }

namespace TPTP {

namespace {

bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

bool is_lower_word(std::string_view n) {
  if (n.empty() || !(n[0] >= 'a' && n[0] <= 'z')) return false;
  for (char c : n.substr(1))
    if (!is_word_char(c)) return false;
  return true;
}

bool is_quoted_atom(std::string_view n) { return n.size() >= 2 && n.front() == '\'' && n.back() == '\''; }

bool needs_quotes(std::string_view n) {
  if (is_lower_word(n) || is_quoted_atom(n)) return false;
  if (n.size() >= 2 && n[0] == '$') return !is_lower_word(n.substr(n[1] == '$' ? 2 : 1));
  return !(n.size() >= 2 && n.front() == '"' && n.back() == '"');
}

void pp(Buffer& b, t s) {
  switch (case_of(s)) {
    case Case::Conn: {
      const ConnRep& c = as_conn(s);
      const char* text = c.conn == Connective::Fresh ? nullptr : tptp_names[static_cast<int>(c.conn)];
      if (text == nullptr) throw Failure("cannot print this symbol in TPTP");
      b += text;
      break;
    }
    case Case::Cst: {
      const CstRep& c = as_cst(s);
      const std::string_view n = name_view(c);
      if (!c.tptp_quoted) {
        b += n;
      } else {
        b += '\'';
        b += n;
        b += '\'';
      }
      break;
    }
    case Case::Int:
    case Case::Rat: Symbol::pp(b, s); break;
  }
}

std::string to_string(t s) {
  Buffer b;
  TPTP::pp(b, s);
  return b;
}

void fmt(Formatter& f, t s) { f.string(TPTP::to_string(s)); }

bool is_connective(t s) { return is_conn(s); }

}  // namespace TPTP

// --- Fresh symbols ----------------------------------------------------------------------

t gensym(std::string_view prefix) {
  int64_t n = gensym_counter++;
  return of_string(std::string(prefix) + std::to_string(n));
}

namespace Base {
t fresh_symbol() {
  // Each n is made once, as the counter only grows; the list keeps them reachable.
  static std::vector<const ConnRep*>* made = new std::vector<const ConnRep*>();
  made->push_back(new ConnRep(Connective::Fresh, fresh_counter++));
  return t(made->back());
}
}  // namespace Base

// --- Collections ------------------------------------------------------------------------

Set set_of_seq(const tavrin::Seq<t>& s) { return Seq::add_set(Set(), s); }

tavrin::Seq<t> set_to_seq(const Set& s) {
  return [s](const std::function<void(const t&)>& k) {
    for (t x : s) k(x);
  };
}

Set Seq::add_set(Set s, const tavrin::Seq<t>& it) {
  it([&](const t& x) { s.insert(x); });
  return s;
}

}  // namespace tavrin::Symbol
