// Positions: paths from the root of a term to one of its subterms, possibly passing
// into the type of a term. Immutable, compared, hashed and printed structurally; the
// term modules decide what each step selects.
#pragma once

#include <cstdint>
#include <string>

#include "src/terms/ConsList.h"
#include "src/terms/Format.h"

namespace tavrin::Position {

// Step cases, in the order that decides compare.
enum class Kind : std::uint8_t { Stop, Type, Left, Right, RecordField, RecordRest, Head, Arg };

struct StepRec {
  Kind kind;
  std::int64_t index;  // Arg
  std::string name;    // RecordField
};

// A chain of steps ending in Stop; the first step is taken at the root.
class t {
 public:
  t() = default;  // Stop

  Kind kind() const { return steps_.empty() ? Kind::Stop : steps_.head().kind; }
  bool is_stop() const { return steps_.empty(); }
  // The position after the first step; not for Stop.
  t rest() const { return t(steps_.tail()); }
  // The field name of a RecordField step.
  const std::string& name() const;
  // The index of an Arg step.
  std::int64_t index() const;

  static t cons(StepRec s, t rest) { return t(ConsList<StepRec>::cons(std::move(s), std::move(rest.steps_))); }
  const ConsList<StepRec>& steps() const { return steps_; }

 private:
  explicit t(ConsList<StepRec> s) : steps_(std::move(s)) {}
  ConsList<StepRec> steps_;
};

inline const t stop{};
t type_(t rest);
t left(t rest);
t right(t rest);
t record_field(std::string name, t rest);
t record_rest(t rest);
t head(t rest);
t arg(std::int64_t index, t rest);

// -1, 0 or 1 by the structural order.
int compare(const t& a, const t& b);
bool eq(const t& a, const t& b);
std::uint64_t hash(const t& p);
// The same steps in the opposite order.
t rev(const t& p);
// The first step swapped between Left and Right; anything else unchanged.
t opp(const t& p);
// The steps of p1, then those of p2 (p2 shared).
t append(const t& p1, const t& p2);

// Steps as "τ.", "←.", "→.", "{name}.", "{|}.", "@.", "i.", then "ε".
void pp(Buffer& b, const t& p);
std::string to_string(const t& p);
void fmt(Formatter& f, const t& p);

// A position under construction. Every operation adds its step at the end of the
// path built so far, in constant time; to_pos folds the entries into the position.
namespace Build {

enum class EntryKind : std::uint8_t { Path, Prefix, Type, Left, Right, RecordField, RecordRest, Head, Arg };

struct Entry;

class t {
 public:
  t() = default;  // empty, denotes Stop
  const ConsList<Entry>& entries() const { return entries_; }
  static t cons(Entry e, t older);

 private:
  explicit t(ConsList<Entry> e) : entries_(std::move(e)) {}
  ConsList<Entry> entries_;  // newest first
};

struct Entry {
  EntryKind kind;
  Position::t path;    // Path, Prefix
  t inner;             // Prefix
  std::int64_t index;  // Arg
  std::string name;    // RecordField
};

inline t t::cons(Entry e, t older) { return t(ConsList<Entry>::cons(std::move(e), std::move(older.entries_))); }

inline const t empty{};
t of_pos(Position::t p);
Position::t to_pos(const t& b);
// The path of b followed by p.
t suffix(const t& b, Position::t p);
// p followed by the path of b.
t prefix(Position::t p, const t& b);
t left(const t& b);
t right(const t& b);
t type_(const t& b);
t record_field(std::string name, const t& b);
t record_rest(const t& b);
t head(const t& b);
t arg(std::int64_t index, const t& b);
void pp(Buffer& buf, const t& b);
void fmt(Formatter& f, const t& b);
// Applies b's entries, newest first, to acc.
Position::t _apply(Position::t acc, const t& b);

}  // namespace Build

}  // namespace tavrin::Position
