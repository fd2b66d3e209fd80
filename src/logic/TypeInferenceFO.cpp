// First-order inference of terms.
#include "src/logic/TypeInferenceFO.h"

#include "src/terms/UtilList.h"

#include <array>
#include <span>

namespace tavrin::TypeInference::FO {

namespace PT = PrologTerm;

namespace {

using TermBuilder = Builder::t<FOTerm::t>;

void debug_var(const std::string& name, Type::t ty) {
  Util::debug(section(), 5, "type of var %s: %a", name, pp_arg(Type::pp, ty));
}

void debug_symbol(Symbol::t s, Type::t ty) {
  Util::debug(section(), 5, "type of symbol %a: %a", pp_arg(Symbol::pp, s), pp_arg(Type::pp, ty));
}

TermBuilder var_builder(std::int64_t i, Type::t ty) {
  return [i, ty](Ctx::t& c) { return FOTerm::var(Ctx::apply_ty(c, ty), i); };
}

// A variable annotated with a type tree.
typed_term infer_annotated_var(Ctx::t& ctx, const std::string& name, const PT::t& ty_tree) {
  Type::t ty = detail::annotation_type(ctx, ty_tree);
  auto [i, ty2] = Ctx::_get_var(ty, ctx, name);
  debug_var(name, ty2);
  return {ty2, var_builder(i, ty2)};
}

// The application of s to args.
typed_term infer_app(Ctx::t& ctx, Symbol::t s, const std::vector<PT::t>& args) {
  const auto n = static_cast<std::int64_t>(args.size());
  Type::t ty_s = Ctx::type_of_fun(n, ctx, s);
  debug_symbol(s, ty_s);
  std::int64_t q = 0;
  std::int64_t k = n;
  const Type::arity_result arity = Type::arity(ty_s);
  if (const auto* a = std::get_if<Type::Arity>(&arity)) {
    q = a->quantifiers;
    k = a->args;
  }
  std::vector<Type::t> tyargs;
  std::span<const PT::t> term_args(args);
  std::vector<PT::t> rest;
  if (n == k) {
    tyargs = Ctx::_new_ty_vars(ctx, q);
  } else {
    auto [ty_part, after] = Util::list_split_at(q, args);
    tyargs = _convert_type_args(ctx, ty_part);
    rest = std::move(after);
    term_args = rest;
  }
  Type::t ty_inst = Type::apply_list(ty_s, tyargs);
  if (term_args.empty() && tyargs.empty()) {
    // A constant: a builder small enough to need no allocation of its own.
    const Type::t r = Ctx::unify_app(ctx, ty_inst, {});
    TermBuilder b = [s, ty_s](Ctx::t& c) {
      const Type::t solved = Ctx::apply_ty(c, ty_s);
      Ctx::settle_symbol(c, s, ty_s, solved);
      return FOTerm::app(FOTerm::const_(solved, s), {});
    };
    return {r, std::move(b)};
  }
  // Argument types on the stack for the usual few arguments.
  constexpr std::size_t few = 8;
  std::array<Type::t, few> few_tys;
  std::vector<Type::t> many_tys(term_args.size() > few ? term_args.size() : 0);
  Type::t* const arg_tys = term_args.size() > few ? many_tys.data() : few_tys.data();
  std::vector<TermBuilder> arg_builders;
  arg_builders.reserve(term_args.size());
  for (std::size_t i = 0; i < term_args.size(); ++i) {
    auto [ty_a, b_a] = infer_rec(ctx, term_args[i]);
    arg_tys[i] = ty_a;
    arg_builders.push_back(std::move(b_a));
  }
  const Type::t r = Ctx::unify_app(ctx, ty_inst, std::span<const Type::t>(arg_tys, term_args.size()));
  TermBuilder b = [s, ty_s, tyargs, builders = std::move(arg_builders)](Ctx::t& c) {
    std::array<FOTerm::t, few> few_built;
    std::vector<FOTerm::t> many_built(builders.size() > few ? builders.size() : 0);
    FOTerm::t* const built = builders.size() > few ? many_built.data() : few_built.data();
    for (std::size_t i = 0; i < builders.size(); ++i) built[i] = builders[i](c);
    std::vector<Type::t> tys;
    tys.reserve(tyargs.size());
    for (Type::t ty : tyargs) tys.push_back(Ctx::apply_ty(c, ty));
    // The head keeps its solved type: closing it over leftover type variables would
    // make it polymorphic without type arguments to instantiate it.
    const Type::t solved = Ctx::apply_ty(c, ty_s);
    Ctx::settle_symbol(c, s, ty_s, solved);
    FOTerm::t head = FOTerm::const_(solved, s);
    for (Type::t ty : tys) head = FOTerm::tyapp(head, ty);
    return FOTerm::app(head, std::span<const FOTerm::t>(built, builders.size()));
  };
  return {r, std::move(b)};
}

}  // namespace

std::vector<Type::t> _convert_type_args(Ctx::t& ctx, const std::vector<PT::t>& l) {
  return detail::convert_type_args(ctx, l);
}

typed_term infer_rec(Ctx::t& ctx, const PT::t& t) {
  if (t->loc) return Ctx::with_loc(ctx, *t->loc, [&] { return infer_rec_view(ctx, t); });
  return infer_rec_view(ctx, t);
}

typed_term infer_rec_view(Ctx::t& ctx, const PT::t& t) {
  const PT::view_t& v = PT::view(t);
  if (const auto* x = std::get_if<PT::Var>(&v)) {
    auto [i, ty] = Ctx::_get_var(std::nullopt, ctx, x->name);
    debug_var(x->name, ty);
    return {ty, var_builder(i, ty)};
  }
  if (const auto* x = std::get_if<PT::Int>(&v)) return detail::infer_number(ctx, Symbol::mk_int(x->value), FOTerm::const_);
  if (const auto* x = std::get_if<PT::Rat>(&v)) return detail::infer_number(ctx, Symbol::mk_rat(x->value), FOTerm::const_);
  if (const auto* x = std::get_if<PT::Const>(&v)) {
    // Every wildcard is a constant of its own; its type variable is never defaulted.
    if (x->sym == Symbol::Base::wildcard) return detail::infer_wildcard(ctx, FOTerm::const_, FOTerm::of_term_exn);
    Symbol::t s = x->sym;
    Type::t ty = Ctx::type_of_fun(0, ctx, s);
    debug_symbol(s, ty);
    TermBuilder b = [ty, s](Ctx::t& c) {
      const Type::t solved = Ctx::apply_ty(c, ty);
      Ctx::settle_symbol(c, s, ty, solved);
      return FOTerm::const_(solved, s);
    };
    return {ty, std::move(b)};
  }
  if (const auto* x = std::get_if<PT::Syntactic>(&v)) return infer_app(ctx, x->sym, x->args);
  if (const auto* x = std::get_if<PT::App>(&v)) {
    if (const auto* h = std::get_if<PT::Const>(&PT::view(x->head))) return infer_app(ctx, h->sym, x->args);
  }
  if (const auto* x = std::get_if<PT::Column>(&v)) {
    if (const auto* name = std::get_if<PT::Var>(&PT::view(x->x))) return infer_annotated_var(ctx, name->name, x->ty);
  }
  Ctx::_error(ctx, "expected first-order term");
}

typed_term infer_exn(Ctx::t& ctx, const PT::t& t) {
  Ctx::Outer call(ctx);
  typed_term r = detail::timed_infer(t, [&] { return infer_rec(ctx, t); });
  call.done();
  return r;
}

FOTerm::t convert_exn(Ctx::t& ctx, const PT::t& t, bool generalize) {
  TermBuilder b = infer_exn(ctx, t).second;
  detail::finish(ctx, generalize);
  return b(ctx);
}

result<FOTerm::t> convert(Ctx::t& ctx, const PT::t& t, bool generalize) {
  return _err_wrap1([&](const PT::t& x) { return convert_exn(ctx, x, generalize); }, t);
}

Builder::t<FOTerm::t> infer_var_scope(Ctx::t& ctx, const PT::t& v) {
  auto [name, ty] = detail::bound_var(ctx, v);
  std::int64_t i = Ctx::_enter_var_scope(ctx, name, ty);
  return var_builder(i, ty);
}

void exit_var_scope(Ctx::t& ctx, const PT::t& v) { Ctx::_exit_var_scope(ctx, detail::bound_var_name(v)); }

}  // namespace tavrin::TypeInference::FO
