/*
 * Turns existential bodies into Skolemised ones and subformulas into proxy atoms, keeping its
 * state in a ctx. skolem_form first searches the cache for a variant, and only then declares a
 * symbol, builds its term and fills index 0 of the body with it. get_definition likewise answers
 * from defs before it declares a predicate, and queues a closed form of each new definition in
 * new_defs for pop_new_definitions. Both declare through fresh_sym_with, so the signature grows as
 * they run. init must run first, because the debug messages call section().
 */
#include "src/logic/Skolem.h"

#include <algorithm>
#include <string>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/Format.h"
#include "src/logic/Substs.h"
#include "src/logic/Unif.h"

namespace tavrin::Skolem {

namespace {

Util::Section::t* skolem_section = nullptr;

void pp_form(Buffer& b, const form& f) { Formula::FO::pp(b, f); }
void pp_term(Buffer& b, const FOTerm::t& u) { FOTerm::pp(b, u); }
void pp_type(Buffer& b, const Type::t& ty) { Type::pp(b, ty); }
void pp_sym(Buffer& b, const Symbol::t& s) { Symbol::pp(b, s); }
void pp_subst(Buffer& b, const Substs::t& s) { Substs::pp(b, s); }

// The number is used up even if the caller then rejects the name, so no number is handed out twice
// by one ctx.
Symbol::t next_name(ctx& c, const std::string& prefix) {
  const std::int64_t n = c.counter;
  c.counter = n + 1;
  return Symbol::of_string(prefix + std::to_string(n));
}

// ty quantified over the type variables vars, the first outermost.
Type::t quantify(const std::vector<Type::t>& vars, Type::t ty) {
  return ScopedTerm::bind_vars(Type::kind, ScopedTerm::tType(), Symbol::Base::forall_ty, vars, ty);
}

// The constant s of type sigma applied to the type arguments, then to the arguments.
FOTerm::t apply_symbol(Symbol::t s, Type::t sigma, const std::vector<Type::t>& tyargs,
                       const std::vector<FOTerm::t>& args) {
  FOTerm::t head = FOTerm::const_(sigma, s);
  // Each step instantiates the outermost quantifier left in sigma, so tyargs must come in the
  // order in which quantify bound them.
  for (const Type::t& a : tyargs) head = FOTerm::tyapp(head, a);
  return FOTerm::app(head, args);
}

std::vector<Type::t> types_of(const std::vector<FOTerm::t>& l) {
  std::vector<Type::t> out;
  out.reserve(l.size());
  for (const FOTerm::t& u : l) out.push_back(FOTerm::ty(u));
  return out;
}

// ty with the loose type indices replaced by new variables numbered past its own,
// then quantified over them; the loose indices are listed in set order.
Type::t quantify_loose(const std::vector<Type::t>& betas, Type::t ty) {
  if (betas.empty()) return ty;
  // Starting past the greatest variable of ty keeps the quantifiers from capturing a variable that
  // ty already has: if that is 3, two loose indices become variables 4 and 5.
  std::int64_t next = ScopedTerm::Seq::max_var(Type::Seq::vars(ty)) + 1;
  std::vector<std::pair<std::int64_t, ScopedTerm::t>> slots;
  std::vector<Type::t> vars;
  for (const Type::t& b : betas) {
    const Type::t v = Type::var(next++);
    slots.emplace_back(b.index(), v);
    vars.push_back(v);
  }
  const Type::t closed = ScopedTerm::DB::_eval(DBEnv::of_list(slots), ty);
  return quantify(vars, closed);
}

// The cached Skolemised body of the newest cached body that body is a variant of,
// its variables renamed to body's.
std::optional<form> reuse(ctx& c, form body) {
  for (auto it = c.cache.rbegin(); it != c.cache.rend(); ++it) {
    const form cached = it->first;
    Util::debug(section(), 5, "check variant %a and %a", pp_arg(pp_form, body), pp_arg(pp_form, cached));
    // The two scopes, 1 for the cached body and 0 for the new one, keep their variables apart even
    // where both use the same numbers.
    const std::optional<Substs::t> s = Unif::res_head(Unif::Form::variant(cached, 1, body, 0));
    if (!s) continue;
    Util::debug(section(), 5, "form %a is variant of %a under %a", pp_arg(pp_form, cached), pp_arg(pp_form, body),
                pp_arg(pp_subst, *s));
    // The stored result is read in scope 1 because its variables are those of the cached body,
    // which the substitution maps to the variables of body.
    return Substs::Form::apply_no_renaming(*s, it->second, 1);
  }
  return std::nullopt;
}

}  // namespace

polarity negate(polarity p) {
  // Both is its own opposite, since it already covers the two directions.
  switch (p) {
    case polarity::Pos: return polarity::Neg;
    case polarity::Neg: return polarity::Pos;
    case polarity::Both: break;
  }
  return polarity::Both;
}

Util::Section::t& section() {
  TAVRIN_ASSERT(skolem_section != nullptr);
  return *skolem_section;
}

void init() { skolem_section = &Util::Section::make("skolem", Util::Section::tavrin()); }

ctx create(const Signature::t& signature, std::optional<Type::t> ty_prop, const std::string& prefix,
           const std::string& prop_prefix) {
  ctx c;
  c.prefix = prefix;
  c.prop_prefix = prop_prefix;
  c.ty_prop = ty_prop ? *ty_prop : Type::TPTP::o();
  c.signature = signature;
  return c;
}

Signature::t to_signature(const ctx& c) { return c.signature; }

Symbol::t fresh_sym_with(ctx& c, Type::t ty, const std::string& prefix) {
  // Each name already taken costs one number: with the counter at 4 and the name ending in 4 held,
  // the symbol ends in 5 and the counter is left at 6.
  Symbol::t s = next_name(c, prefix);
  while (Signature::mem(c.signature, s)) s = next_name(c, prefix);
  // declare returns the extended signature, so the result must be stored back or the next search
  // would not see this name.
  c.signature = Signature::declare(c.signature, s, ty);
  Util::debug(section(), 3, "new skolem symbol %a with type %a", pp_arg(pp_sym, s), pp_arg(pp_type, ty));
  return s;
}

Symbol::t fresh_sym(ctx& c, Type::t ty) { return fresh_sym_with(c, ty, c.prefix); }

Symbol::t fresh_ty_const(ctx& c, const std::string& prefix) {
  const Symbol::t s = next_name(c, prefix);
  Util::debug(section(), 3, "new (type) skolem symbol %a", pp_arg(pp_sym, s));
  return s;
}

void update_var(ctx& c, FOTerm::t u) {
  // One walk for the variables and the type variables of the subterms' types. A
  // ground subterm holds neither: its type and every subterm below are ground too.
  std::int64_t top = std::max<std::int64_t>(c.var_index, 0);
  if (!ScopedTerm::ground(u)) {
    // The explicit stack avoids deep recursion on deep terms and keeps its storage between calls
    // on a thread; it is cleared first for that reason.
    thread_local std::vector<FOTerm::t> stack;
    stack.clear();
    stack.push_back(u);
    while (!stack.empty()) {
      const FOTerm::t v = stack.back();
      stack.pop_back();
      if (v.kind() != FOTerm::kind || ScopedTerm::ground(v)) continue;
      if (v.node() == ScopedTerm::Node::Var) top = std::max(top, v.index());
      // The type is examined at every non-ground subterm, not just at variables, because a
      // constant or an application can have type variables in its type too.
      if (const ScopedTerm::t ty = v.type(); !ScopedTerm::ground(ty))
        top = std::max(top, ScopedTerm::Seq::max_var(Type::Seq::vars(ty)));
      if (v.node() == ScopedTerm::Node::App) {
        for (const FOTerm::t& a : v.args()) stack.push_back(a);
        stack.push_back(v.head());
      } else if (v.node() == ScopedTerm::Node::At) {
        stack.push_back(v.fn());
      }
    }
  }
  // The index rises by at least one on each call, even for a ground term: 0 becomes 1. With
  // var_index 3 and a variable numbered 7 in u, it becomes 8.
  c.var_index = top + 1;
}

void clear_var(ctx& c) { c.var_index = 0; }

// The number is new only with respect to terms already passed to update_var and earlier calls
// since clear_var, which restarts at 0.
std::int64_t fresh_var(ctx& c) { return c.var_index++; }

// Filling an index stands for removing its binder, so indices that pointed past that binder must
// drop by one: with index 0 filled, a remaining index 1 becomes 0. The assertion demands that the
// result still reads as a formula.
ScopedTerm::t apply(const DBEnv::t<ScopedTerm::t>& env, ScopedTerm::t u) {
  const ScopedTerm::t filled = ScopedTerm::DB::_eval(env, u);
  // Lowering the indices of a closed term gives it back; the test is cheaper.
  const ScopedTerm::t r = ScopedTerm::DB::closed(filled) ? filled : ScopedTerm::DB::unshift(1, filled);
  TAVRIN_ASSERT(Formula::FO::of_term(r).has_value());
  return r;
}

form instantiate(form f, FOTerm::t u) { return apply(DBEnv::singleton<ScopedTerm::t>(u), f); }

form instantiate_ty(form f, Type::t ty) { return apply(DBEnv::singleton<ScopedTerm::t>(ty), f); }

// The Skolem term depends on the free variables of the body. If these are X of type a and Y of
// type b, and ty is c, the symbol gets type a to b to c and the term is the symbol applied to X
// and Y. Type variables in that type are quantified and passed first as type arguments.
form skolem_form(ctx& c, Type::t ty, form body) {
  if (std::optional<form> reused = reuse(c, body)) return *reused;
  // The set drops repeated occurrences and fixes one order, which the symbol's type and the
  // application below must share.
  const std::vector<FOTerm::t> xs = FOTerm::Set::to_list(FOTerm::Set::of_seq(Formula::FO::Seq::vars(body)));
  const Type::t tau = Type::arrow_list(types_of(xs), ty);
  const std::vector<Type::t> alphas = Type::vars(tau);
  const Type::t sigma = quantify(alphas, tau);
  const Symbol::t s = fresh_sym_with(c, sigma, c.prefix);
  const FOTerm::t sk = apply_symbol(s, sigma, alphas, xs);
  const form result = instantiate(body, sk);
  // The key is the body with index 0 still loose, since reuse compares bodies before they are
  // instantiated.
  c.cache.emplace_back(body, result);
  Util::debug(section(), 5, "skolemize %a using new term %a", pp_arg(pp_form, body), pp_arg(pp_term, sk));
  return result;
}

namespace {

// A set bit is only a hint: bits stay set when an entry is erased from defs, so callers confirm
// with a lookup. Identity number 130 is bit 2 of word 2, and a number past the end of the vector
// counts as clear.
bool maybe_defined(const ctx& c, form f) {
  const auto i = static_cast<std::uint64_t>(f.id());
  return i / 64 < c.defined_ids.size() && ((c.defined_ids[i / 64] >> (i % 64)) & 1) != 0;
}

// Must accompany every insertion into defs, or lookups would miss the entry.
void mark_defined(ctx& c, form f) {
  const auto i = static_cast<std::uint64_t>(f.id());
  if (i / 64 >= c.defined_ids.size()) c.defined_ids.resize(i / 64 + 1, 0);
  c.defined_ids[i / 64] |= std::uint64_t{1} << (i % 64);
}

}  // namespace

bool has_definition(const ctx& c, form f) { return maybe_defined(c, f) && c.defs.contains(f); }

FOTerm::t get_definition(ctx& c, polarity p, form f) {
  if (auto it = maybe_defined(c, f) ? c.defs.find(f) : c.defs.end(); it != c.defs.end()) {
    const definition& d = it->second;
    TAVRIN_ASSERT(Formula::FO::free_vars_set(f) == FOTerm::Set::of_seq(FOTerm::Seq::vars(d.proxy)));
    // The write goes through the shared pointer, so a copy of the definition waiting in new_defs
    // is widened as well. Pos followed by Neg gives Both, and Both stays Both.
    if (*d.polarity != p) *d.polarity = polarity::Both;
    return d.proxy;
  }
  const std::vector<FOTerm::t> ws = Formula::FO::free_vars(f);
  const auto [beta_set, d_set] = Formula::FO::de_bruijn_set(f);
  const std::vector<Type::t> betas(beta_set.begin(), beta_set.end());
  const std::vector<FOTerm::t> ds(d_set.begin(), d_set.end());
  // Free variables come before loose indices, and the predicate's type is built from this same
  // list, so type and application agree.
  std::vector<FOTerm::t> args = ws;
  args.insert(args.end(), ds.begin(), ds.end());
  const Type::t tau = Type::arrow_list(types_of(args), c.ty_prop);
  const Type::t sigma = quantify_loose(betas, tau);
  const Symbol::t q = fresh_sym_with(c, sigma, c.prop_prefix);
  // The proxy is applied to the loose indices themselves, not to replacements, so it can stand in
  // for f under the same binders.
  const FOTerm::t proxy = apply_symbol(q, sigma, betas, args);
  Util::debug(section(), 5, "define formula %a with %a", pp_arg(pp_form, f), pp_arg(pp_term, proxy));
  const definition d{f, proxy, std::make_shared<polarity>(p)};
  c.defs.emplace(f, d);
  mark_defined(c, f);

  // The closed twin: every loose index becomes a fresh variable, the term indices
  // first.
  std::vector<std::int64_t> d_index;
  // With var_index at 10, two loose term indices and one loose type index take 10, 11 and 12. The
  // variables of f must already lie below var_index, otherwise one of these could coincide with a
  // free variable.
  for (std::size_t i = 0; i < ds.size(); ++i) d_index.push_back(fresh_var(c));
  std::vector<std::int64_t> beta_index;
  for (std::size_t i = 0; i < betas.size(); ++i) beta_index.push_back(fresh_var(c));
  std::vector<std::pair<std::int64_t, ScopedTerm::t>> beta_slots;
  // Fills beta_slots on the first call and reuses it afterwards, so each loose type index maps to
  // one variable throughout.
  auto beta_env = [&] {
    if (beta_slots.empty())
      for (std::size_t i = 0; i < betas.size(); ++i) beta_slots.emplace_back(betas[i].index(), Type::var(beta_index[i]));
    return DBEnv::of_list(beta_slots);
  };
  std::vector<std::pair<std::int64_t, ScopedTerm::t>> slots;
  for (std::size_t i = 0; i < ds.size(); ++i) {
    Type::t vty = FOTerm::ty(ds[i]);
    // The type of a loose term index may itself mention loose type indices, which must turn into
    // the same variables as in the formula.
    if (!ScopedTerm::DB::closed(vty)) vty = ScopedTerm::DB::_eval(beta_env(), vty);
    slots.emplace_back(ds[i].index(), FOTerm::var(vty, d_index[i]));
  }
  // Called for its effect: if every type above was closed, beta_slots is still empty and the type
  // indices would be left out of slots.
  beta_env();
  slots.insert(slots.end(), beta_slots.begin(), beta_slots.end());
  Util::debug(section(), 5, "remember def...");
  // Without loose indices the definition is already closed and can be queued as it is.
  if (slots.empty()) {
    c.new_defs.push_back(d);
  } else {
    const DBEnv::t<ScopedTerm::t> env = DBEnv::of_list(slots);
    const form closed_f = ScopedTerm::DB::_eval(env, f);
    const FOTerm::t closed_proxy = ScopedTerm::DB::_eval(env, proxy);
    c.new_defs.push_back(definition{closed_f, closed_proxy, d.polarity});
  }
  Util::debug(section(), 5, "... returning %a", pp_arg(pp_term, proxy));
  Util::debug(section(), 5, "return def.");
  return proxy;
}

void remove_def(ctx& c, const definition& d) { c.defs.erase(d.form); }

::tavrin::Seq<definition> all_definitions(const ctx& c) {
  // The context is captured by reference and read only when the sequence is traversed, so it must
  // outlive the sequence, and the callback must not erase the entry it is given.
  return [&c](const std::function<void(const definition&)>& k) {
    for (const auto& [f, d] : c.defs) k(d);
  };
}

std::vector<definition> pop_new_definitions(ctx& c) {
  // new_defs is in order of creation, so copying it backwards puts the newest first.
  std::vector<definition> out(c.new_defs.rbegin(), c.new_defs.rend());
  c.new_defs.clear();
  for (const definition& d : out) c.defs.erase(d.form);
  return out;
}

bool has_new_definitions(const ctx& c) { return !c.new_defs.empty(); }

HOTerm::t skolem_ho(ctx&, Type::t, HOTerm::t) { throw Failure("TavrinSkolem_ho: not implemented"); }

}  // namespace tavrin::Skolem
