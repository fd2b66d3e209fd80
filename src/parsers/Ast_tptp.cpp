/*
 * Converts roles, names and annotation data to TPTP text, reads roles back from their words, and
 * instantiates the generic declaration operations for untyped parse trees. Quoting is decided in
 * one of two ways, by pp_word for names and annotation words and by pp_decl_symbol for declared
 * symbols, and both write through quote_unless. The fmt functions render to a string first and
 * hand it to the formatter.
 */
#include "src/parsers/Ast_tptp.h"

#include <array>

#include "src/terms/Symbol.h"

namespace tavrin::Ast_tptp {

namespace {

// Indexed by RoleKind in both directions, so the order must match the enumerators before Fi: axiom
// is 0, unknown is 11.
constexpr std::array<const char*, 12> role_words = {
    "axiom", "hypothesis", "definition", "assumption", "lemma",    "theorem",
    "conjecture", "negated_conjecture", "plain", "question", "type", "unknown",
};

void quote_unless(Buffer& b, const std::string& s, bool bare) {
  if (bare) {
    b += s;
  } else {
    b += '\'';
    b += s;
    b += '\'';
  }
}

// Statement names and annotation words.
void pp_word(Buffer& b, const std::string& s) {
  quote_unless(b, s, Symbol::TPTP::is_lower_word(s) || Symbol::TPTP::is_quoted_atom(s));
}

}  // namespace

role role_of_string(std::string_view s) {
  for (size_t i = 0; i < role_words.size(); ++i)
    if (s == role_words[i]) return role{static_cast<RoleKind>(i), {}};
  // "fi_domain" gives kind Fi with fi = "domain"; the prefix is dropped here and put back by
  // string_of_role.
  for (const char* fi : {"domain", "functors", "predicates"})
    if (s.size() > 3 && s.substr(0, 3) == "fi_" && s.substr(3) == fi) return role{RoleKind::Fi, fi};
  throw Failure("not a proper TPTP role: " + std::string(s));
}

std::string string_of_role(const role& r) {
  // Must come before the table lookup: Fi has value 12, one past the last word.
  if (r.kind == RoleKind::Fi) return "fi_" + r.fi;
  return role_words[static_cast<size_t>(r.kind)];
}

void pp_role(Buffer& b, const role& r) { b += string_of_role(r); }
void fmt_role(Formatter& out, const role& r) { out.string(string_of_role(r)); }

std::string string_of_name(const name& n) {
  if (const auto* i = std::get_if<NameInt>(&n)) return std::to_string(i->value);
  Buffer b;
  pp_word(b, std::get<NameString>(n).value);
  return b;
}

void pp_name(Buffer& b, const name& n) { b += string_of_name(n); }

void pp_decl_symbol(Buffer& b, const std::string& sym) { quote_unless(b, sym, !Symbol::TPTP::needs_quotes(sym)); }
void fmt_name(Formatter& out, const name& n) { out.string(string_of_name(n)); }

void pp_general(Buffer& b, const general_data& g) {
  using K = general_data::Kind;
  switch (g.kind) {
    case K::GString:
      // Double-quoted text is kept as it is, without going through pp_word. The size test stops a
      // lone quote character from counting as both its opening and closing quote.
      if (g.text.size() >= 2 && g.text.front() == '"' && g.text.back() == '"')
        b += g.text;
      else
        pp_word(b, g.text);
      return;
    case K::GVar: b += g.text; return;
    case K::GInt: bprintf(b, "%d", g.value); return;
    // Reads two items unchecked, so a GColumn must hold both sides, as gcolumn builds it.
    case K::GColumn: bprintf(b, "%a: %a", pp_arg(pp_general, g.args[0]), pp_arg(pp_general, g.args[1])); return;
    case K::GNode:
      pp_word(b, g.text);
      b += "(";
      Util::pp_list(pp_general, b, g.args, ", ");
      b += ")";
      return;
    case K::GList:
      b += "[";
      Util::pp_list(pp_general, b, g.args, ", ");
      b += "]";
      return;
  }
}

// Shows the kind of each leaf and never adds quotes, so a word and a variable with the same text
// stay distinguishable.
void pp_general_debug(Buffer& b, const general_data& g) {
  using K = general_data::Kind;
  switch (g.kind) {
    case K::GString: bprintf(b, "GSstr %s", g.text); return;
    case K::GVar: bprintf(b, "GVar %s", g.text); return;
    case K::GInt: bprintf(b, "GInt %d", g.value); return;
    case K::GColumn:
      bprintf(b, "%a: %a", pp_arg(pp_general_debug, g.args[0]), pp_arg(pp_general_debug, g.args[1]));
      return;
    case K::GNode:
      bprintf(b, "GNode(%s[", g.text);
      Util::pp_list(pp_general_debug, b, g.args, ", ");
      b += "])";
      return;
    case K::GList:
      b += "[";
      Util::pp_list(pp_general_debug, b, g.args, ", ");
      b += "]";
      return;
  }
}

void fmt_general(Formatter& out, const general_data& g) { out.string(Util::on_buffer(pp_general, g)); }

// The leading comma continues a statement whose formula is already closed: one item a after
// formula p ends it as "(p), a).".
void pp_generals(Buffer& b, const annotations& l) {
  if (l.empty()) return;
  b += ", ";
  Util::pp_list(pp_general, b, l, ", ");
}

void fmt_generals(Formatter& out, const annotations& l) { out.string(Util::on_buffer(pp_generals, l)); }

namespace Untyped {

// The qualification selects the generic template; an unqualified call would find this function and
// recurse. Both include forms raise InvalidArgument.
name get_name(const declaration& d) { return Ast_tptp::get_name(d); }

declaration map(const declaration& d, const std::function<term(const term&)>& form,
                const std::function<term(const term&)>& ho) {
  return Ast_tptp::map(d, form, ho);
}

namespace Seq {
// Yields each CNF literal or the single FOF or TFF formula, and nothing for other declarations.
tavrin::Seq<term> forms(const declaration& d) { return Ast_tptp::forms(d); }
tavrin::Seq<term> hoterms(const declaration& d) { return Ast_tptp::hoterms(d); }
}  // namespace Seq

void pp(Buffer& b, const declaration& d) {
  pp_declaration(b, d, PrologTerm::TPTP::pp, PrologTerm::TPTP::pp, PrologTerm::TPTP::pp);
}

std::string to_string(const declaration& d) { return Util::on_buffer(pp, d); }
void fmt(Formatter& out, const declaration& d) { out.string(to_string(d)); }

}  // namespace Untyped

}  // namespace tavrin::Ast_tptp
