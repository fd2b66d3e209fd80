// The debug and TPTP printers of types.
#include "src/terms/Type.h"
#include "src/terms/UtilPrint.h"

namespace tavrin::Type {

namespace {

// The parts that differ between the two text forms.
struct Style {
  const char* var;     // format of a variable, given its index
  const char* bvar;    // format of a bound variable, given its quantifier number
  const char* arrow;   // between argument and result
  const char* forall;  // format of a quantifier head, given its number
  void (*symbol)(Buffer&, Symbol::t);
  bool tptp;
};

void debug_symbol(Buffer& b, Symbol::t s) { b += Symbol::to_string(s); }

constexpr Style debug_style{"A%d", "T%d", " → ", "Λ T%d. ", debug_symbol, false};
constexpr Style tptp_style{"T%d", "Tb%d", " > ", "!>[Tb%d:$tType]: ", Symbol::TPTP::pp, true};

void print(const Style& st, std::int64_t d, Buffer& b, t ty);

// A function type between parentheses, anything else as it is.
void print_inner(const Style& st, std::int64_t d, Buffer& b, t ty) {
  if (is_fun(ty)) {
    b += '(';
    print(st, d, b, ty);
    b += ')';
  } else {
    print(st, d, b, ty);
  }
}

void print_args(const Style& st, std::int64_t d, Buffer& b, std::span<const t> args) {
  Util::pp_list([&](Buffer& bb, t a) { print(st, d, bb, a); }, b, args);
}

void print(const Style& st, std::int64_t d, Buffer& b, t ty) {
  view_t v = Type::view(ty);
  if (auto* var = std::get_if<Var>(&v)) {
    bprintf(b, st.var, var->index);
  } else if (auto* bv = std::get_if<BVar>(&v)) {
    bprintf(b, st.bvar, d - bv->index - 1);
  } else if (auto* app = std::get_if<App>(&v)) {
    if (app->args.empty()) {
      st.symbol(b, app->symbol);
    } else if (!st.tptp && app->symbol == Symbol::Base::multiset) {
      b += '[';
      print_args(st, d, b, app->args);
      b += ']';
    } else {
      st.symbol(b, app->symbol);
      b += '(';
      print_args(st, d, b, app->args);
      b += ')';
    }
  } else if (auto* fun = std::get_if<Fun>(&v)) {
    print_inner(st, d, b, fun->arg);
    b += st.arrow;
    print(st, d, b, fun->ret);
  } else if (auto* rec = std::get_if<Record>(&v)) {
    if (st.tptp) throw Failure("cannot print record types in TPTP");
    b += '{';
    Util::pp_list(
        [&](Buffer& bb, const ScopedTerm::Field& f) {
          bb.append(f.name);
          bb += ": ";
          print(st, d, bb, f.value);
        },
        b, rec->fields);
    if (rec->rest) {
      b += "| ";
      print(st, d, b, *rec->rest);
    }
    b += '}';
  } else {
    const Forall& f = std::get<Forall>(v);
    bprintf(b, st.forall, d);
    print_inner(st, d + 1, b, f.body);
  }
}

}  // namespace

void pp_depth(std::int64_t depth, Buffer& b, t ty) { print(debug_style, depth, b, ty); }
void pp(Buffer& b, t ty) { print(debug_style, 0, b, ty); }
void pp_surrounded(Buffer& b, t ty) { print_inner(debug_style, 0, b, ty); }
std::string to_string(t ty) { return Util::on_buffer(Type::pp, ty); }
void fmt(Formatter& f, t ty) { f.string(Type::to_string(ty)); }

namespace TPTP {
void pp_depth(std::int64_t depth, Buffer& b, t ty) { print(tptp_style, depth, b, ty); }
void pp(Buffer& b, t ty) { print(tptp_style, 0, b, ty); }
std::string to_string(t ty) { return Util::on_buffer(TPTP::pp, ty); }
void fmt(Formatter& f, t ty) { f.string(TPTP::to_string(ty)); }
}  // namespace TPTP

}  // namespace tavrin::Type
