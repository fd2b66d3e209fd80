// The inference context: fresh type variables, variable and symbol tables, type
// unification with located errors, defaulting, generalisation and signatures.
#include "src/logic/TypeInference.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "src/logic/Unif.h"

namespace tavrin::TypeInference {

namespace {
Util::Section::t* ty_infer_section = nullptr;
Util::profiler* infer_profiler = nullptr;
std::optional<base_types> default_base_types;
}  // namespace

const base_types& default_base() {
  TAVRIN_ASSERT(default_base_types.has_value());
  return *default_base_types;
}

Util::Section::t& section() {
  TAVRIN_ASSERT(ty_infer_section != nullptr);
  return *ty_infer_section;
}

Util::profiler& profiler() {
  TAVRIN_ASSERT(infer_profiler != nullptr);
  return *infer_profiler;
}

void init() {
  infer_profiler = &Util::mk_profiler("TavrinTypeInference.infer");
  ty_infer_section = &Util::Section::make("ty_infer", Util::Section::tavrin());
  default_base_types = base_types{Type::TPTP::i(), Type::TPTP::o(), Type::TPTP::int_(), Type::TPTP::rat()};
}

namespace Ctx {

std::size_t SymbolTable::slot_of(Symbol::t s) const {
  const auto key = reinterpret_cast<std::uintptr_t>(s.rep());
  const std::size_t mask = index_.size() - 1;
  for (std::size_t i = static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ULL) >> shift_);; i = (i + 1) & mask) {
    const std::size_t k = index_[i];
    if (k == empty_slot || list_[k].first == s) return i;
  }
}

void SymbolTable::grow() {
  std::vector<std::size_t> old(index_.size() * 2, empty_slot);
  old.swap(index_);
  --shift_;
  for (std::size_t k : old)
    if (k != empty_slot) index_[slot_of(list_[k].first)] = k;
}

SymbolTable::SymbolTable(SymbolTable&& o)
    : index_(std::move(o.index_)), shift_(o.shift_), list_(std::move(o.list_)), tag_(o.tag_) {
  o.index_.assign(16, empty_slot);
  o.shift_ = 60;
  o.list_.clear();
  o.tag_ = Symbol::detail::memo_tag();
}

SymbolTable& SymbolTable::operator=(const SymbolTable& o) {
  if (this == &o) return *this;
  index_ = o.index_;
  shift_ = o.shift_;
  list_ = o.list_;
  tag_ = Symbol::detail::memo_tag();
  return *this;
}

SymbolTable& SymbolTable::operator=(SymbolTable&& o) {
  if (this == &o) return *this;
  index_ = std::move(o.index_);
  shift_ = o.shift_;
  list_ = std::move(o.list_);
  tag_ = o.tag_;
  o.index_.assign(16, empty_slot);
  o.shift_ = 60;
  o.list_.clear();
  o.tag_ = Symbol::detail::memo_tag();
  return *this;
}

void SymbolTable::remember(Symbol::t s, Type::t ty) const {
  if (!Symbol::is_const(s)) return;
  const auto* rep = static_cast<const Symbol::detail::CstRep*>(s.rep());
  rep->type_tag = tag_;
  rep->type = ty.rec();
}

std::optional<Type::t> SymbolTable::find(Symbol::t s) const {
  if (Symbol::is_const(s)) {
    const auto* rep = static_cast<const Symbol::detail::CstRep*>(s.rep());
    if (rep->type_tag == tag_) return Type::t(static_cast<const ScopedTerm::detail::Rec*>(rep->type));
  }
  const std::size_t k = index_[slot_of(s)];
  if (k == empty_slot) return std::nullopt;
  remember(s, list_[k].second);
  return list_[k].second;
}

void SymbolTable::add(Symbol::t s, Type::t ty) {
  if (const std::size_t k = index_[slot_of(s)]; k != empty_slot) {
    list_[k].second = ty;
  } else {
    if (2 * (list_.size() + 1) > index_.size()) grow();
    list_.emplace_back(s, ty);
    index_[slot_of(s)] = list_.size() - 1;
  }
  remember(s, ty);
}

void SymbolTable::clear() {
  index_.assign(16, empty_slot);
  shift_ = 60;
  list_.clear();
  tag_ = Symbol::detail::memo_tag();
}

t create(const Signature::t& signature, const base_types& base) { return t(base, signature); }

void clear(t& ctx) {
  ctx.subst = Substs::empty;
  ctx.pending_ret_tys.clear();
  ctx.pending_var_tys.clear();
  ctx.locs.clear();
  ctx.symbols.clear();
  ctx.signature = Signature::empty();
  ctx.ty_vars.clear();
  ctx.vars = VarTable();
}

t copy(const t& ctx) {
  t c(ctx.base, ctx.signature);
  c.subst = ctx.subst;
  c.pending_var_tys = ctx.pending_var_tys;
  c.pending_ret_tys = ctx.pending_ret_tys;
  c.locs = ctx.locs;
  c.symbols = ctx.symbols;
  c.ty_vars = Type::Conv::copy(ctx.ty_vars);
  c.vars = ctx.vars;
  return c;
}

void exit_scope(t& ctx) {
  // The names stay, bound to nothing (which look-ups take for absent), so that the
  // next statement, which mostly reuses them, makes no new entries; a table that
  // has grown past a few dozen names is dropped instead.
  if (ctx.vars.names.size() > 64) {
    ctx.vars = VarTable();
  } else {
    for (auto& entry : ctx.vars.names) entry.second.clear();
    ctx.vars.count = 0;
  }
  ctx.ty_vars.clear();
  Substs::Renaming::clear(ctx.renaming);
}

void add_signature(t& ctx, const Signature::t& sig) { ctx.signature = Signature::merge(ctx.signature, sig); }

void declare(t& ctx, Symbol::t s, Type::t ty) { ctx.signature = Signature::declare(ctx.signature, s, ty); }

// Type conversion makes fresh variables of its own (wildcards).
std::optional<Type::t> ty_of_prolog(t& ctx, const PrologTerm::t& tree) {
  _make_unmade(ctx);
  return Type::Conv::of_prolog(ctx.ty_vars, tree);
}

Type::t _new_ty_var(t& ctx) {
  _make_unmade(ctx);
  return Type::fresh_var();
}

std::vector<Type::t> _new_ty_vars(t& ctx, std::int64_t n) {
  std::vector<Type::t> vars(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
  for (std::size_t k = vars.size(); k-- > 0;) vars[k] = _new_ty_var(ctx);
  return vars;
}

Type::t _get_ty_var(t& ctx, const PrologTerm::t& tree) {
  std::optional<Type::t> ty = ty_of_prolog(ctx, tree);
  TAVRIN_ASSERT(ty.has_value());
  return *ty;
}

std::pair<std::int64_t, Type::t> _get_var(const std::optional<Type::t>& ty, t& ctx, const std::string& name) {
  auto it = ctx.vars.names.find(name);
  if (it != ctx.vars.names.end() && !it->second.empty()) {
    const std::pair<std::int64_t, Type::t>& bound = it->second.back();
    if (!ty || *ty == bound.second) return bound;
    throw Failure(format("type mismatch for var %s: %a and %a", name, pp_arg(Type::pp, *ty), pp_arg(Type::pp, bound.second)));
  }
  std::int64_t i = ctx.vars.count;
  Type::t vty;
  if (ty) {
    vty = *ty;
  } else {
    vty = _new_ty_var(ctx);
    ctx.pending_var_tys.push_back(vty);
  }
  ctx.vars.names[name].emplace_back(i, vty);
  ++ctx.vars.count;
  return {i, vty};
}

bool _is_rigid_var_name(const std::string& name) { return !name.empty() && name[0] == '?'; }

std::int64_t _enter_var_scope(t& ctx, const std::string& name, Type::t ty) {
  std::int64_t i = ctx.vars.count;
  ctx.vars.names[name].emplace_back(i, ty);
  ++ctx.vars.count;
  return i;
}

void _exit_var_scope(t& ctx, const std::string& name) {
  auto it = ctx.vars.names.find(name);
  TAVRIN_ASSERT(it != ctx.vars.names.end() && !it->second.empty());
  it->second.pop_back();
  if (it->second.empty()) ctx.vars.names.erase(it);
  --ctx.vars.count;
}

Substs::t _unif(const t& ctx, Type::t a, Type::t b) { return Unif::Unary::unification(a, 0, b, 0, ctx.subst); }

namespace {
[[noreturn]] void unify_failure(const t& ctx, Type::t a, Type::t b) {
  Type::t ea = eval_ty(ctx, a);
  Type::t eb = eval_ty(ctx, b);
  _error(ctx, "could not unify types %a and %a", pp_arg(Type::pp, ea), pp_arg(Type::pp, eb));
}
}  // namespace

Substs::t unify(const t& ctx, Type::t a, Type::t b) {
  try {
    return _unif(ctx, a, b);
  } catch (const Unif::Fail&) {
    unify_failure(ctx, a, b);
  }
}

namespace {
// A variable bound through a chain of variable bindings, bound straight to the chain's
// end instead; the substitution means the same. A fresh result variable bound at every
// level of a deep term makes such a chain, which every later look-up would walk again.
void compress(Substs::t& s, Type::t v) {
  if (!s.map() || (v.node() != ScopedTerm::Node::Var && v.node() != ScopedTerm::Node::RigidVar)) return;
  const Substs::scoped* img = s.map()->find({v, 0});
  if (img == nullptr) return;
  const Substs::scoped* next = s.map()->find(*img);
  if (next == nullptr || *next == *img) return;
  // The walk starts past the two links already seen.
  const Substs::scoped end = Substs::get_var(s, next->first, next->second);
  s = Substs::t(std::move(s).take_map().add({v, 0}, end));
}
}  // namespace

void unify_and_set(t& ctx, Type::t a, Type::t b) {
  Util::debug(section(), 5, "unify types %a and %a", pp_arg(Type::pp, a), pp_arg(Type::pp, b));
  compress(ctx.subst, a);
  compress(ctx.subst, b);
  try {
    ctx.subst = _unif(ctx, a, b);
  } catch (const Unif::Fail&) {
    // Evaluating the types for the message may make fresh variables.
    _make_unmade(ctx);
    unify_failure(ctx, a, b);
  }
}

namespace {

// Each variable part of the arrow that fun_ty stands for, when bound through a chain
// of variables, bound directly to the chain's end instead. The substitution means
// the same; a symbol applied at every level of a deep term (whose argument and
// result types are unified level after level, each adding a link to such a chain)
// then costs the same at every level.
// Arrows of several arguments nest to the right, so the walk goes down the spine.
void shorten_arrow(Substs::t& s, Type::t fun_ty) {
  if (!s.map()) return;
  const Substs::scoped f = Substs::get_var(s, fun_ty, 0);
  if (f.second != 0) return;
  ScopedTerm::t v = f.first;
  while (v.node() == ScopedTerm::Node::SimpleApp && v.symbol() == Symbol::Base::arrow && v.args().size() == 2) {
    const ScopedTerm::t param = v.args()[0];
    const ScopedTerm::t rest = v.args()[1];
    if (ScopedTerm::is_var(param)) compress(s, param);
    if (ScopedTerm::is_var(rest)) {
      compress(s, rest);
      return;
    }
    v = rest;
  }
}

}  // namespace

Type::t unify_app(t& ctx, Type::t fun_ty, std::span<const Type::t> args) {
  // The debug trace shows the unification itself.
  if (Util::Section::cur_level(section()) < 5) {
    // An argument's type, such as a constant's met at every level of a deep term,
    // may head a chain that every level lengthens.
    for (const Type::t a : args) compress(ctx.subst, a);
    // A variable result is bound to the fresh variable the whole unification would
    // make; a non-variable result leaves that variable unused, and it is only counted.
    bool made = false;
    auto make_ret = [&] {
      made = true;
      return _new_ty_var(ctx);
    };
    FunctionRef<Type::t()> fresh(make_ret);
    if (auto done = Unif::Unary::unification_arrow_into(fun_ty, args, ScopedTerm::tType(), ctx.subst, &fresh)) {
      shorten_arrow(ctx.subst, fun_ty);
      if (made) return *done;
      if (ctx.depth > 0) {
        ++ctx.unmade_fresh;
      } else {
        _new_ty_var(ctx);
      }
      return *done;
    }
    TAVRIN_ASSERT(!made);
  }
  const Type::t ret = _new_ty_var(ctx);
  unify_and_set(ctx, fun_ty, Type::arrow_list(args, ret));
  if (Util::Section::cur_level(section()) < 5) shorten_arrow(ctx.subst, fun_ty);
  return ret;
}

void _make_unmade(t& ctx) {
  const std::int64_t n = ctx.unmade_fresh;
  if (n == 0) return;
  ctx.unmade_fresh = 0;
  const std::int64_t first = Type::fresh_var().index();
  std::int64_t next = 0;
  if (__builtin_sub_overflow(first, n, &next)) {
    // Near the end of the counter, making them raises its overflow where it would.
    for (std::int64_t k = 1; k < n; ++k) Type::fresh_var();
    return;
  }
  ScopedTerm::detail::set_fresh_counter(next);
}

void Outer::done() {
  done_ = true;
  if (--ctx_.depth == 0) _make_unmade(ctx_);
}

Outer::~Outer() {
  if (done_) return;
  if (--ctx_.depth > 0) return;
  try {
    _make_unmade(ctx_);
  } catch (...) {
    // Unwinding already; the counter's overflow comes again at the next fresh variable.
  }
}

Type::t fresh_fun_ty(std::int64_t arity, t& ctx) {
  Type::t ret = _new_ty_var(ctx);
  std::vector<Type::t> args = _new_ty_vars(ctx, arity);
  Type::t ty = Type::arrow_list(args, ret);
  ctx.pending_ret_tys.push_back(ret);
  return ty;
}

Type::t type_of_fun(std::int64_t arity, t& ctx, Symbol::t s) {
  if (s == Symbol::Base::wildcard) return _new_ty_var(ctx);
  if (Symbol::is_int(s)) return ctx.base.int_;
  if (Symbol::is_rat(s)) return ctx.base.rat;
  if (std::optional<Type::t> ty = Signature::find(ctx.signature, s)) return *ty;
  if (std::optional<Type::t> ty = ctx.symbols.find(s)) return *ty;
  Type::t ty = fresh_fun_ty(arity, ctx);
  ctx.symbols.add(s, ty);
  return ty;
}

void settle_symbol(t& ctx, Symbol::t s, Type::t raw, Type::t solved) {
  // A quantified type would change how applications of s take their arguments.
  if (ScopedTerm::ground(raw) || !ScopedTerm::ground(solved) || solved.node() == ScopedTerm::Node::Bind) return;
  if (Util::Section::cur_level(section()) >= 5) return;
  std::optional<Type::t> held = ctx.symbols.find(s);
  if (held && *held == raw) ctx.symbols.add(s, solved);
}

void _specialize_ty_var(t& ctx, Type::t v) {
  compress(ctx.subst, v);
  try {
    ctx.subst = _unif(ctx, v, ctx.base.i);
  } catch (const Unif::Fail&) {
    // Already bound to something other than the individual type.
  }
}

namespace {
// Newest first.
void specialize_all(t& ctx, const std::vector<Type::t>& vars) {
  for (auto it = vars.rbegin(); it != vars.rend(); ++it) _specialize_ty_var(ctx, *it);
}
}  // namespace

void bind_to_default(t& ctx) {
  specialize_all(ctx, ctx.pending_ret_tys);
  specialize_all(ctx, ctx.pending_var_tys);
  ctx.pending_ret_tys.clear();
  ctx.pending_var_tys.clear();
}

void generalize(t& ctx) {
  specialize_all(ctx, ctx.pending_ret_tys);
  ctx.pending_ret_tys.clear();
  ctx.pending_var_tys.clear();
}

// The context's signature with every symbol of the table declared in table order,
// the first conflict raising as declare does. The new bindings are merged with the
// old ones and the map built once: declaring a large table one symbol at a time
// would copy a path of the tree per symbol.
Signature::t to_signature(const t& ctx) {
  const Signature::t& base = ctx.signature;
  std::vector<Signature::binding> fresh;
  fresh.reserve(ctx.symbols.bindings().size());
  for (const auto& [s, ty] : ctx.symbols.bindings()) {
    const Type::t solved = eval_ty(ctx, ty);
    const Type::t closed = ScopedTerm::ground(solved) ? solved : Type::close_forall(solved);  // nothing to close
    const Type::t* old = base.map().find(s);
    if (old != nullptr && *old == closed) continue;
    if (old != nullptr || !ScopedTerm::DB::closed(closed)) Signature::declare(base, s, closed);  // raises
    fresh.emplace_back(s, closed);
  }
  if (fresh.empty()) return base;
  std::sort(fresh.begin(), fresh.end(),
            [](const Signature::binding& a, const Signature::binding& b) { return Symbol::Less{}(a.first, b.first); });
  std::vector<Signature::binding> all;
  all.reserve(base.map().size() + fresh.size());
  auto next = fresh.begin();
  base.map().iter([&](const Symbol::t& s, const Type::t& ty) {
    for (; next != fresh.end() && Symbol::Less{}(next->first, s); ++next) all.push_back(*next);
    all.emplace_back(s, ty);
  });
  all.insert(all.end(), next, fresh.end());
  return Signature::t(Signature::t::Map::of_sorted(all));
}

void reset_renaming(t& ctx) { Substs::Renaming::clear(ctx.renaming); }

Type::t eval_ty(const t& ctx, Type::t ty) { return Substs::Ty::apply_no_renaming(ctx.subst, ty, 0); }

Type::t apply_ty(t& ctx, Type::t ty) { return Substs::Ty::apply(ctx.subst, ctx.renaming, ty, 0); }

ScopedTerm::t apply_term(t& ctx, ScopedTerm::t u) { return Substs::apply(ctx.subst, ctx.renaming, u, 0); }

}  // namespace Ctx

namespace detail {

namespace PT = PrologTerm;

Type::t annotation_type(Ctx::t& ctx, const PT::t& ty_tree) {
  std::optional<Type::t> ty = Ctx::ty_of_prolog(ctx, ty_tree);
  if (!ty) Ctx::_error(ctx, "expected type, got %a", pp_arg(PT::pp, ty_tree));
  return *ty;
}

std::vector<Type::t> convert_type_args(Ctx::t& ctx, const std::vector<PT::t>& l) {
  std::vector<Type::t> out;
  out.reserve(l.size());
  for (const PT::t& x : l) {
    std::optional<Type::t> ty = Ctx::ty_of_prolog(ctx, x);
    if (!ty) Ctx::_error(ctx, "term %a is not a type", pp_arg(PT::pp, x));
    out.push_back(*ty);
  }
  return out;
}

const std::string& bound_var_name(const PT::t& v) {
  if (const auto* x = std::get_if<PT::Var>(&PT::view(v))) return x->name;
  const auto* col = std::get_if<PT::Column>(&PT::view(v));
  TAVRIN_ASSERT(col != nullptr && PT::is_var(col->x));
  return std::get<PT::Var>(PT::view(col->x)).name;
}

std::pair<std::string, Type::t> bound_var(Ctx::t& ctx, const PT::t& v) {
  const std::string& name = bound_var_name(v);
  if (PT::is_var(v)) return {name, ctx.base.i};
  return {name, annotation_type(ctx, std::get<PT::Column>(PT::view(v)).ty)};
}

std::pair<Type::t, Builder::t<ScopedTerm::t>> infer_number(Ctx::t& ctx, Symbol::t number, const_fn mk) {
  Type::t ty = Symbol::is_int(number) ? ctx.base.int_ : ctx.base.rat;
  return {ty, [ty, number, mk](Ctx::t&) { return mk(ty, number); }};
}

std::pair<Type::t, Builder::t<ScopedTerm::t>> infer_wildcard(Ctx::t& ctx, const_fn mk, of_term_fn of_term) {
  Type::t ty = Ctx::_new_ty_var(ctx);
  Symbol::t s = Symbol::Base::fresh_symbol();
  return {ty, [ty, s, mk, of_term](Ctx::t& c) {
            ScopedTerm::t k = mk(Ctx::apply_ty(c, ty), s);
            return of_term(Ctx::apply_term(c, k));
          }};
}

Builder::t<ScopedTerm::t> const_builder(Type::t ty, Symbol::t s, const_fn mk) {
  return [ty, s, mk](Ctx::t& c) { return mk(Ctx::apply_ty(c, ty), s); };
}

void finish(Ctx::t& ctx, bool generalize) {
  if (generalize) {
    Ctx::generalize(ctx);
  } else {
    Ctx::bind_to_default(ctx);
  }
}

}  // namespace detail

}  // namespace tavrin::TypeInference
