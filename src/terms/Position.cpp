/*
 * Builds, compares, hashes, joins and prints paths held as shared cons lists with the first step
 * at the front, where a step can be added without touching the rest. Work at the far end means
 * copying steps, as append does. Build puts that off by recording edits newest first; _apply later
 * turns them into steps from the last back to the first. Comparison and hash read the same parts
 * of a step, so equal positions hash alike.
 */
#include "src/terms/Position.h"

#include <vector>

#include "src/terms/Exn.h"

namespace tavrin::Position {

namespace {

t step(Kind k, t rest) { return t::cons(StepRec{k, 0, std::string()}, std::move(rest)); }

// The steps of p, first to last.
std::vector<const StepRec*> steps_of(const t& p) {
  // The pointers lead into p's own list cells, so they are good only while p or another owner of
  // those cells lives.
  std::vector<const StepRec*> out;
  p.steps().iter([&](const StepRec& s) { out.push_back(&s); });
  return out;
}

int sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

}  // namespace

const std::string& t::name() const {
  // An empty list reports kind Stop, so it fails this check before head is asked for a step that
  // is not there.
  TAVRIN_ASSERT(kind() == Kind::RecordField);
  return steps_.head().name;
}

std::int64_t t::index() const {
  TAVRIN_ASSERT(kind() == Kind::Arg);
  return steps_.head().index;
}

t type_(t rest) { return step(Kind::Type, std::move(rest)); }
t left(t rest) { return step(Kind::Left, std::move(rest)); }
t right(t rest) { return step(Kind::Right, std::move(rest)); }
t record_rest(t rest) { return step(Kind::RecordRest, std::move(rest)); }
t head(t rest) { return step(Kind::Head, std::move(rest)); }
t record_field(std::string name, t rest) {
  return t::cons(StepRec{Kind::RecordField, 0, std::move(name)}, std::move(rest));
}
t arg(std::int64_t index, t rest) { return t::cons(StepRec{Kind::Arg, index, std::string()}, std::move(rest)); }

int compare(const t& a, const t& b) {
  const ConsList<StepRec>* x = &a.steps();
  const ConsList<StepRec>* y = &b.steps();
  while (true) {
    // Paths that share a tail are equal from there on, so the walk can stop early. Two lists that
    // end together must also be settled here, since the next test would call the first one
    // smaller.
    if (x->same(*y)) return 0;
    // A path that is a prefix of the other sorts first: ←.ε comes before ←.→.ε.
    if (x->empty()) return -1;
    if (y->empty()) return 1;
    const StepRec& s = x->head();
    const StepRec& u = y->head();
    if (s.kind != u.kind) return s.kind < u.kind ? -1 : 1;
    if (s.kind == Kind::RecordField) {
      int c = sign(s.name.compare(u.name));
      if (c != 0) return c;
    } else if (s.kind == Kind::Arg && s.index != u.index) {
      // The indices are compared and not subtracted, as a 64-bit difference could overflow or lose
      // its sign when narrowed to int.
      return s.index < u.index ? -1 : 1;
    }
    x = &x->tail();
    y = &y->tail();
  }
}

bool eq(const t& a, const t& b) { return compare(a, b) == 0; }

std::uint64_t hash(const t& p) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  auto mix = [&h](std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  };
  p.steps().iter([&](const StepRec& s) {
    mix(static_cast<std::uint64_t>(s.kind));
    // Index and name are mixed in only for the kinds where compare looks at them; mixing them for
    // other kinds could give equal positions different hashes.
    if (s.kind == Kind::Arg) mix(static_cast<std::uint64_t>(s.index));
    if (s.kind == Kind::RecordField) mix(std::hash<std::string>()(s.name));
  });
  return h;
}

t rev(const t& p) {
  t out;
  p.steps().iter([&](const StepRec& s) { out = t::cons(s, std::move(out)); });
  return out;
}

t opp(const t& p) {
  switch (p.kind()) {
    case Kind::Left: return right(p.rest());
    case Kind::Right: return left(p.rest());
    default: return p;
  }
}

// Since cons adds only at the front, p1's steps go on in reverse: 1.2.ε with 3.ε grows as 2.3.ε,
// then 1.2.3.ε. When p1 is Stop the result is p2 itself.
t append(const t& p1, const t& p2) {
  std::vector<const StepRec*> front = steps_of(p1);
  t out = p2;
  for (auto it = front.rbegin(); it != front.rend(); ++it) out = t::cons(**it, std::move(out));
  return out;
}

void pp(Buffer& b, const t& p) {
  p.steps().iter([&](const StepRec& s) {
    switch (s.kind) {
      case Kind::Stop: break;
      case Kind::Type: b += "τ."; break;
      case Kind::Left: b += "←."; break;
      case Kind::Right: b += "→."; break;
      case Kind::RecordField: bprintf(b, "{%s}.", s.name); break;
      case Kind::RecordRest: b += "{|}."; break;
      case Kind::Head: b += "@."; break;
      case Kind::Arg: bprintf(b, "%d.", s.index); break;
    }
  });
  b += "ε";
}

std::string to_string(const t& p) {
  Buffer b;
  b.reserve(24);
  pp(b, p);
  return b;
}

void fmt(Formatter& f, const t& p) { f.string(to_string(p)); }

namespace Build {

namespace {
t entry(EntryKind k, const t& older) { return t::cons(Entry{k, Position::t(), t(), 0, std::string()}, older); }
}  // namespace

t of_pos(Position::t p) { return t::cons(Entry{EntryKind::Path, std::move(p), t(), 0, std::string()}, t()); }

t suffix(const t& b, Position::t p) {
  return t::cons(Entry{EntryKind::Path, std::move(p), t(), 0, std::string()}, b);
}

// Entries can be added only at the end of a path, so putting p in front makes a new one-entry list
// that holds all of b as its inner path.
t prefix(Position::t p, const t& b) { return t::cons(Entry{EntryKind::Prefix, std::move(p), b, 0, std::string()}, t()); }

t left(const t& b) { return entry(EntryKind::Left, b); }
t right(const t& b) { return entry(EntryKind::Right, b); }
t type_(const t& b) { return entry(EntryKind::Type, b); }
t record_rest(const t& b) { return entry(EntryKind::RecordRest, b); }
t head(const t& b) { return entry(EntryKind::Head, b); }
t record_field(std::string name, const t& b) {
  return t::cons(Entry{EntryKind::RecordField, Position::t(), t(), 0, std::move(name)}, b);
}
t arg(std::int64_t index, const t& b) {
  return t::cons(Entry{EntryKind::Arg, Position::t(), t(), index, std::string()}, b);
}

// acc is the path that follows b, and each older entry wraps what the newer ones gave. For left
// and then arg 3 the entries are Arg 3, Left, so ε becomes 3.ε and then ←.3.ε.
Position::t _apply(Position::t acc, const t& b) {
  b.entries().iter([&](const Entry& e) {
    switch (e.kind) {
      case EntryKind::Path: acc = append(e.path, acc); break;
      case EntryKind::Prefix: {
        // The inner path lies between e.path and the steps gathered so far, so it is applied
        // first. With path 1.ε, inner left and acc τ.ε this gives ←.τ.ε, then 1.←.τ.ε.
        Position::t inner = _apply(std::move(acc), e.inner);
        acc = append(e.path, inner);
        break;
      }
      case EntryKind::Type: acc = Position::type_(std::move(acc)); break;
      case EntryKind::Left: acc = Position::left(std::move(acc)); break;
      case EntryKind::Right: acc = Position::right(std::move(acc)); break;
      case EntryKind::RecordField: acc = Position::record_field(e.name, std::move(acc)); break;
      case EntryKind::RecordRest: acc = Position::record_rest(std::move(acc)); break;
      case EntryKind::Head: acc = Position::head(std::move(acc)); break;
      case EntryKind::Arg: acc = Position::arg(e.index, std::move(acc)); break;
    }
  });
  return acc;
}

Position::t to_pos(const t& b) { return _apply(Position::t(), b); }

void pp(Buffer& buf, const t& b) { Position::pp(buf, to_pos(b)); }

void fmt(Formatter& f, const t& b) { Position::fmt(f, to_pos(b)); }

}  // namespace Build

}  // namespace tavrin::Position
