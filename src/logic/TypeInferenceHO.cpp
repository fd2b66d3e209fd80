// Higher-order inference of terms.
#include "src/logic/TypeInferenceHO.h"

#include <string>

#include "src/terms/UtilList.h"
#include "src/terms/UtilResource.h"

namespace tavrin::TypeInference::HO {

namespace PT = PrologTerm;

namespace {

using TermBuilder = Builder::t<HOTerm::t>;

// The index is fixed now but the type is not: ty may still contain inference variables, so the
// builder applies ctx to it when it runs.
TermBuilder var_builder(bool rigid, std::int64_t i, Type::t ty) {
  return [rigid, i, ty](Ctx::t& c) {
    Type::t vty = Ctx::apply_ty(c, ty);
    return rigid ? HOTerm::rigid_var(vty, i) : HOTerm::var(vty, i);
  };
}

typed_term infer_var(Ctx::t& ctx, const std::string& name, const std::optional<Type::t>& ty) {
  auto [i, vty] = Ctx::_get_var(ty, ctx, name);
  // Whether the variable is rigid is read from its name alone, whatever type it has been given.
  return {vty, var_builder(Ctx::_is_rigid_var_name(name), i, vty)};
}

typed_term infer_app(Ctx::t& ctx, const PT::t& h, const std::vector<PT::t>& args) {
  // The head is told how many arguments follow, type arguments included, which matters when its
  // type has to be invented.
  auto [ty_h, b_h] = infer_rec(ctx, h, static_cast<std::int64_t>(args.size()));
  // Stays 0 when the type has no known arity, for example a type variable, so that all arguments
  // are then treated as terms.
  std::int64_t q = 0;
  const Type::arity_result arity = Type::arity(Ctx::eval_ty(ctx, ty_h));
  if (const auto* a = std::get_if<Type::Arity>(&arity)) q = a->quantifiers;
  // With q = 1 and arguments [t, a, b], t is converted to a type while a and b are inferred as
  // terms.
  auto [ty_part, term_args] = Util::list_split_at(q, args);
  std::vector<Type::t> tyargs = _convert_type_args(ctx, ty_part);
  Type::t ty_inst = Type::apply_list(ty_h, tyargs);
  std::vector<Type::t> arg_tys;
  std::vector<TermBuilder> arg_builders;
  for (const PT::t& a : term_args) {
    auto [ty_a, b_a] = infer_rec(ctx, a);
    arg_tys.push_back(ty_a);
    arg_builders.push_back(std::move(b_a));
  }
  // The result type is not known yet, so a fresh variable stands for it. Unifying the instantiated
  // head type with the arrow from the argument types to r checks the arguments and finds r
  // together: a head of type i -> o applied to a term of type i sets r to o.
  Type::t r = Ctx::_new_ty_var(ctx);
  Ctx::unify_and_set(ctx, ty_inst, Type::arrow_list(arg_tys, r));
  TermBuilder b = [b_h = std::move(b_h), tyargs, builders = std::move(arg_builders)](Ctx::t& c) {
    std::vector<HOTerm::t> built;
    built.reserve(builders.size());
    // Arguments are built first, then the type arguments are resolved, and the head comes last.
    for (const TermBuilder& ba : builders) built.push_back(ba(c));
    std::vector<Type::t> tys;
    tys.reserve(tyargs.size());
    // Type arguments can mention variables that were solved only after this application was
    // inferred.
    for (Type::t ty : tyargs) tys.push_back(Ctx::apply_ty(c, ty));
    HOTerm::t head = b_h(c);
    return HOTerm::at_full(head, tys, built);
  };
  return {r, std::move(b)};
}

typed_term infer_lambda(Ctx::t& ctx, const PT::t& x, const PT::t& body) {
  auto [ty_x, b_x] = infer_var_scope(ctx, x);
  // The variable's scope is closed even if the body throws. Otherwise the binding would stay in
  // ctx and capture later uses of the same name.
  auto [ty_b, b_b] = Util::finally([&] { exit_var_scope(ctx, x); }, [&] { return infer_rec(ctx, body); });
  TermBuilder b = [b_x = std::move(b_x), b_b = std::move(b_b)](Ctx::t& c) {
    // The body is built before the variable, and mk_lambda then binds that variable in it.
    HOTerm::t built_body = b_b(c);
    HOTerm::t var = b_x(c);
    return HOTerm::mk_lambda({var}, built_body);
  };
  return {Type::arrow(ty_x, ty_b), std::move(b)};
}

typed_term infer_multiset(std::int64_t arity, Ctx::t& ctx, const std::vector<PT::t>& elems) {
  std::vector<Type::t> tys;
  std::vector<TermBuilder> builders;
  for (const PT::t& e : elems) {
    // The elements get the arity that was passed for the multiset node itself.
    auto [ty, b] = infer_rec(ctx, e, arity);
    tys.push_back(ty);
    builders.push_back(std::move(b));
  }
  Type::t elem_ty;
  // An empty multiset has no element to take a type from, so a fresh variable is left for the
  // context of use to fix.
  if (tys.empty()) {
    elem_ty = Ctx::_new_ty_var(ctx);
  } else {
    elem_ty = tys[0];
    // Each element is unified with the first, so three elements take two steps, 0 with 1 and 0
    // with 2. One element takes none.
    for (std::size_t k = 1; k < tys.size(); ++k) Ctx::unify_and_set(ctx, tys[0], tys[k]);
  }
  TermBuilder b = [elem_ty, builders = std::move(builders)](Ctx::t& c) {
    std::vector<HOTerm::t> built;
    built.reserve(builders.size());
    for (const TermBuilder& be : builders) built.push_back(be(c));
    return HOTerm::multiset(Ctx::apply_ty(c, elem_ty), built);
  };
  return {Type::multiset(elem_ty), std::move(b)};
}

typed_term infer_record(Ctx::t& ctx, const std::vector<PT::Field>& fields, const PT::t& rest) {
  std::vector<std::string> labels;
  std::vector<ScopedTerm::Field> field_tys;
  std::vector<TermBuilder> builders;
  for (const PT::Field& f : fields) labels.push_back(f.first);
  for (std::size_t k = 0; k < fields.size(); ++k) {
    auto [ty, b] = infer_rec(ctx, fields[k].second);
    field_tys.push_back({labels[k], ty});
    builders.push_back(std::move(b));
  }
  std::optional<Type::t> rest_ty;
  std::optional<TermBuilder> rest_builder;
  // rest is a null pointer when the record is closed. rest_ty then stays empty and the record type
  // has no row.
  if (rest) {
    auto [ty_r, b_r] = infer_rec(ctx, rest);
    Type::t v = Ctx::_new_ty_var(ctx);
    // Forces the rest to be a record itself, with no field named yet. The fresh v takes whatever
    // fields it turns out to have.
    Ctx::unify_and_set(ctx, ty_r, Type::record({}, v));
    rest_ty = ty_r;
    rest_builder = std::move(b_r);
  }
  Type::t ty = Type::record(field_tys, rest_ty);
  TermBuilder b = [labels = std::move(labels), builders = std::move(builders), rest_builder](Ctx::t& c) {
    std::optional<HOTerm::t> built_rest;
    // The rest is built before the fields, although it was inferred after them.
    if (rest_builder) built_rest = (*rest_builder)(c);
    std::vector<HOTerm::Field> built;
    built.reserve(builders.size());
    for (std::size_t k = 0; k < builders.size(); ++k) built.push_back({labels[k], builders[k](c)});
    return HOTerm::record(built, built_rest);
  };
  return {ty, std::move(b)};
}

}  // namespace

std::vector<Type::t> _convert_type_args(Ctx::t& ctx, const std::vector<PT::t>& l) {
  return detail::convert_type_args(ctx, l);
}

// Adds the node's location to ctx for the time of its inference. Use this for child nodes, and
// infer_rec_view only for a node whose location is already in place.
typed_term infer_rec(Ctx::t& ctx, const PT::t& t, std::int64_t arity) {
  if (t->loc) return Ctx::with_loc(ctx, *t->loc, [&] { return infer_rec_view(arity, ctx, t); });
  return infer_rec_view(arity, ctx, t);
}

typed_term infer_rec_view(std::int64_t arity, Ctx::t& ctx, const PT::t& t) {
  const PT::view_t& v = PT::view(t);
  // No annotation is given, so the type comes from what ctx knows about the name.
  if (const auto* x = std::get_if<PT::Var>(&v)) return infer_var(ctx, x->name, std::nullopt);
  if (const auto* x = std::get_if<PT::Int>(&v)) return detail::infer_number(ctx, Symbol::mk_int(x->value), HOTerm::const_);
  if (const auto* x = std::get_if<PT::Rat>(&v)) return detail::infer_number(ctx, Symbol::mk_rat(x->value), HOTerm::const_);
  if (const auto* x = std::get_if<PT::Const>(&v)) {
    // Every wildcard is a constant of its own; its type variable is never defaulted.
    if (x->sym == Symbol::Base::wildcard) return detail::infer_wildcard(ctx, HOTerm::const_, HOTerm::of_term_exn);
    Symbol::t s = x->sym;
    // For a constant applied to two arguments infer_app passes arity 2, and a bare constant gets
    // the default 0.
    Type::t ty = Ctx::type_of_fun(arity, ctx, s);
    return {ty, detail::const_builder(ty, s, HOTerm::const_)};
  }
  if (const auto* x = std::get_if<PT::Syntactic>(&v)) {
    // A connective or other syntactic node is typed like an ordinary application of its symbol.
    // The rewritten node stands for the same place in the input, so it goes directly to the view
    // function.
    PT::t as_app = PT::app(PT::const_(x->sym), x->args);
    return infer_rec_view(arity, ctx, as_app);
  }
  if (const auto* x = std::get_if<PT::App>(&v)) {
    // An application to nothing is its head, so the outer arity still applies to it.
    if (x->args.empty()) return infer_rec(ctx, x->head, arity);
    // The outer arity is not passed on here: infer_app gives the head only the number of its own
    // arguments.
    return infer_app(ctx, x->head, x->args);
  }
  if (const auto* x = std::get_if<PT::Bind>(&v)) {
    if (x->binder == Symbol::Base::lambda) {
      if (x->vars.empty()) return infer_rec(ctx, x->body, arity);
      if (x->vars.size() == 1) return infer_lambda(ctx, x->vars[0], x->body);
      // Peels off one variable per round: lambda [X, Y, Z] b becomes lambda X of lambda [Y, Z] b,
      // whose inner part is split again when the body is inferred. The loop ends at the
      // single-variable case above.
      std::vector<PT::t> rest(x->vars.begin() + 1, x->vars.end());
      PT::t inner = PT::bind(Symbol::Base::lambda, std::move(rest), x->body);
      PT::t outer = PT::bind(Symbol::Base::lambda, {x->vars[0]}, inner);
      return infer_rec_view(arity, ctx, outer);
    }
  }
  if (const auto* x = std::get_if<PT::List>(&v)) return infer_multiset(arity, ctx, x->elems);
  if (const auto* x = std::get_if<PT::Record>(&v)) return infer_record(ctx, x->fields, x->rest);
  if (const auto* x = std::get_if<PT::Column>(&v)) {
    // An annotation is accepted only on a variable. With another term on the left, this falls
    // through to the error.
    if (const auto* name = std::get_if<PT::Var>(&PT::view(x->x))) {
      Type::t ty = detail::annotation_type(ctx, x->ty);
      return infer_var(ctx, name->name, ty);
    }
  }
  Ctx::_error(ctx, "expected higher-order term");
}

typed_term infer_var_scope(Ctx::t& ctx, const PT::t& v) {
  auto [name, ty] = detail::bound_var(ctx, v);
  std::int64_t i = Ctx::_enter_var_scope(ctx, name, ty);
  // A bound variable is built as non-rigid even if its name would make a free variable rigid.
  return {ty, var_builder(false, i, ty)};
}

// Only the name is needed to close a scope. Each call has to pair with one infer_var_scope on the
// same v.
void exit_var_scope(Ctx::t& ctx, const PT::t& v) { Ctx::_exit_var_scope(ctx, detail::bound_var_name(v)); }

typed_term infer_exn(Ctx::t& ctx, const PT::t& t) {
  return detail::timed_infer(t, [&] { return infer_rec(ctx, t); });
}

void constrain_exn(Ctx::t& ctx, const PT::t& t) { constrain_term_type_exn(ctx, t, Type::TPTP::o()); }

result<unit> constrain(Ctx::t& ctx, const PT::t& t) {
  return _err_wrap1([&](const PT::t& x) { constrain_exn(ctx, x); }, t);
}

HOTerm::t convert_exn(Ctx::t& ctx, const PT::t& t, bool generalize, const std::optional<Type::t>& expected) {
  auto [ty, b] = infer_exn(ctx, t);
  // Comes before finish, so that an expected type can settle open type variables before they are
  // defaulted or generalised.
  Ctx::unify_and_set(ctx, ty, expected ? *expected : Type::TPTP::o());
  detail::finish(ctx, generalize);
  return b(ctx);
}

result<HOTerm::t> convert(Ctx::t& ctx, const PT::t& t, bool generalize, const std::optional<Type::t>& expected) {
  return _err_wrap1([&](const PT::t& x) { return convert_exn(ctx, x, generalize, expected); }, t);
}

std::vector<HOTerm::t> convert_seq_exn(Ctx::t& ctx, const Seq<PT::t>& s, bool generalize) {
  std::vector<TermBuilder> builders;
  s([&](const PT::t& t) {
    auto [ty, b] = infer_exn(ctx, t);
    // Each term is constrained as soon as it is inferred, so the types it fixes are known to the
    // terms that follow.
    Ctx::unify_and_set(ctx, ty, Type::TPTP::o());
    builders.push_back(std::move(b));
  });
  // Runs once for the whole sequence, and no builder may run before it: a late term can still
  // decide the type of a variable in an early one.
  detail::finish(ctx, generalize);
  std::vector<HOTerm::t> out;
  out.reserve(builders.size());
  for (const TermBuilder& b : builders) out.push_back(b(ctx));
  return out;
}

result<std::vector<HOTerm::t>> convert_seq(Ctx::t& ctx, const Seq<PT::t>& s, bool generalize) {
  return _err_wrap1([&](const Seq<PT::t>& x) { return convert_seq_exn(ctx, x, generalize); }, s);
}

}  // namespace tavrin::TypeInference::HO
