// First-order inference of formulas, clauses and formula sequences.
#include "src/logic/TypeInferenceFO.h"
#include "src/terms/UtilResource.h"

namespace tavrin::TypeInference::FO {

namespace PT = PrologTerm;
namespace F = Formula::FO;

namespace {

using TermBuilder = Builder::t<FOTerm::t>;

// Reports f through ctx and does not return, so callers may end a branch with it and need no
// result after it.
[[noreturn]] void not_a_formula(Ctx::t& ctx, const PT::t& f) {
  Ctx::_error(ctx, "expected formula, got %a", pp_arg(PT::pp, f));
}

// An atom is inferred as a term first, then its type is unified with ctx.base.o. The returned
// builder only captures the term's builder: it runs later, when types fixed by the rest of the
// input are known.
[[gnu::noinline]] form_builder infer_atom(Ctx::t& ctx, const PT::t& f) {
  auto [ty, b] = infer_exn(ctx, f);
  Ctx::unify_and_set(ctx, ty, ctx.base.o);
  return [b = std::move(b)](Ctx::t& c) { return F::Base::atom(b(c)); };
}

// Works left to right on one ctx, so a later element sees the types that earlier ones have set. An
// exception from one element ends the list, and nothing after it is inferred.
std::vector<form_builder> infer_forms(Ctx::t& ctx, const std::vector<PT::t>& l) {
  std::vector<form_builder> out;
  out.reserve(l.size());
  for (const PT::t& x : l) out.push_back(infer_form_rec(ctx, x));
  return out;
}

// The second phase: runs builders in the order they were inferred. Call it once inference is
// finished, since builders read ctx as it stands at that moment.
std::vector<F::t> run_all(Ctx::t& c, const std::vector<form_builder>& builders) {
  std::vector<F::t> out;
  out.reserve(builders.size());
  for (const form_builder& b : builders) out.push_back(b(c));
  return out;
}

[[gnu::noinline]] form_builder infer_equation(Ctx::t& ctx, const PT::t& f, bool positive,
                                                const std::vector<PT::t>& args) {
  PT::t x;
  PT::t y;
  // With three arguments the sides are the last two, and args[0] is not read.
  if (args.size() == 3) {
    x = args[1];
    y = args[2];
  } else if (args.size() == 2) {
    // A two-element list in second place holds both sides: for [t, [a, b]] the sides are a and b,
    // and t is dropped. For [a, [b]] the list has one element, so the sides are a and [b] itself.
    const auto* l = std::get_if<PT::List>(&PT::view(args[1]));
    if (l != nullptr && l->elems.size() == 2) {
      x = l->elems[0];
      y = l->elems[1];
    } else {
      x = args[0];
      y = args[1];
    }
  } else {
    // Does not return, so x and y are set whenever inference goes on below.
    not_a_formula(ctx, f);
  }
  auto [tx, bx] = infer_exn(ctx, x);
  auto [ty, by] = infer_exn(ctx, y);
  // Both sides are inferred on their own before their types are made equal, so either side can fix
  // the type of the other.
  Ctx::unify_and_set(ctx, tx, ty);
  return [positive, bx = std::move(bx), by = std::move(by)](Ctx::t& c) {
    // Named locals make the left side build before the right. C++ leaves the order of evaluation
    // of call arguments open, so nesting both calls in eq() would lose that.
    FOTerm::t left = bx(c);
    FOTerm::t right = by(c);
    return positive ? F::Base::eq(left, right) : F::Base::neq(left, right);
  };
}

// A quantifier and the quantifiers of the same kind directly under it are inferred as
// one block, in the order and under the locations that inferring them one by one
// follows, and built by one quantification over all their variables: the same
// formula, without walking the body once per quantifier.
[[gnu::noinline]] form_builder infer_quantifier(Ctx::t& ctx, bool universal, const std::vector<PT::t>& vars,
                                                  const PT::t& body) {
  const Symbol::t binder = universal ? Symbol::Base::forall : Symbol::Base::exists;
  struct Level {
    const std::vector<PT::t>* vars;
    // leave() cuts ctx.locs back to this length before it exits the level's variables.
    std::size_t locs;  // ctx.locs with the level's own location
  };
  // The first level takes ctx.locs as it is, because infer_form_rec has already dealt with this
  // quantifier's own location.
  std::vector<Level> levels{{&vars, ctx.locs.size()}};
  const std::size_t outer_locs = ctx.locs.size();
  // One flat list for the variables of all levels, outermost level first. The levels are told
  // apart again by firsts.
  std::vector<TermBuilder> var_builders;
  form_builder b_body;
  // The scopes of the levels entered, innermost last, are left in reverse order,
  // each under the locations it was entered under.
  std::size_t entered = 0;
  auto leave = [&] {
    // Counts down from the last level entered. For two levels, levels[1] is left, then levels[0],
    // and within each the variables go from last to first, so scopes close inside out.
    while (entered > 0) {
      const Level& l = levels[--entered];
      ctx.locs.resize(l.locs);
      for (auto it = l.vars->rbegin(); it != l.vars->rend(); ++it) exit_var_scope(ctx, *it);
    }
    // Also reached when no level was completed. It drops the locations pushed by the loop below,
    // which no with_loc call would remove.
    ctx.locs.resize(outer_locs);
  };
  try {
    const PT::t* inner = &body;
    for (;;) {
      // This reference must not be used after the push_back below, which may move the elements of
      // levels.
      const Level& l = levels.back();
      for (const PT::t& x : *l.vars) var_builders.push_back(infer_var_scope(ctx, x));
      ++entered;
      const auto* q = std::get_if<PT::Bind>(&PT::view(*inner));
      // A different binder ends the block: in forall X. forall Y. exists Z. p the block is X and
      // Y, and the exists part becomes the body, inferred by its own call.
      if (q == nullptr || q->binder != binder) break;
      // Inner quantifiers are stepped into here without infer_form_rec, so their location has to
      // be pushed by hand, before the level records the length.
      if ((*inner)->loc) ctx.locs.push_back(*(*inner)->loc);
      levels.push_back({&q->vars, ctx.locs.size()});
      inner = &q->body;
    }
    // The body is inferred while the scopes of all levels are open, so it sees each variable of
    // the block.
    b_body = infer_form_rec(ctx, *inner);
  } catch (...) {
    // The context outlives a failed inference, so scopes and locations are unwound before the
    // exception goes on.
    leave();
    throw;
  }
  leave();
  // The variables of the innermost level are built first, as one by one.
  std::vector<std::size_t> firsts;
  std::size_t at = 0;
  for (const Level& l : levels) {
    // The index in var_builders of the level's first variable. Levels of 2, 1 and 3 variables give
    // firsts 0, 2, 3.
    firsts.push_back(at);
    at += l.vars->size();
  }
  return [universal, b_body = std::move(b_body), var_builders = std::move(var_builders),
          firsts = std::move(firsts)](Ctx::t& c) {
    // The body is built before the variables, as it would be with nested quantifiers.
    F::t built_body = b_body(c);
    std::vector<FOTerm::t> built_vars(var_builders.size());
    std::size_t end = var_builders.size();
    // Walks the levels from the innermost, each covering firsts[k] up to end. With firsts 0, 2, 3
    // and six variables it builds indices 3 to 5, then 2, then 0 and 1. A level without variables
    // gives an empty range.
    for (std::size_t k = firsts.size(); k-- > 0;) {
      for (std::size_t i = firsts[k]; i < end; ++i) built_vars[i] = var_builders[i](c);
      end = firsts[k];
    }
    // Although built inside out, built_vars is in source order, so the outermost variable comes
    // first.
    return universal ? F::Base::forall(built_vars, built_body) : F::Base::exists(built_vars, built_body);
  };
}

[[gnu::noinline]] form_builder infer_type_quantifier(Ctx::t& ctx, const std::vector<PT::t>& vars, const PT::t& body) {
  std::vector<std::optional<Type::t>> converted;
  converted.reserve(vars.size());
  // All variables are converted before one is checked, so a conversion error in a later variable
  // is raised ahead of the error below.
  for (const PT::t& x : vars) converted.push_back(Ctx::ty_of_prolog(ctx, x));
  std::vector<Type::t> ty_vars;
  ty_vars.reserve(vars.size());
  for (const std::optional<Type::t>& ty : converted) {
    // Covers both a term with no conversion to a type and one that converts to something other
    // than a variable, such as a constant type.
    if (!ty || !Type::is_var(*ty)) Ctx::_error(ctx, "expected type variables");
    ty_vars.push_back(*ty);
  }
  form_builder b_body = infer_form_rec(ctx, body);
  return [ty_vars = std::move(ty_vars), b_body = std::move(b_body)](Ctx::t& c) {
    return F::Base::forall_ty(ty_vars, b_body(c));
  };
}

// The cases of a connective are kept out of line, as are atoms and quantifiers: a
// formula nested n deep holds n frames of the walk, which stay small without the
// locals of the cases not taken.
[[gnu::noinline]] form_builder infer_negation(Ctx::t& ctx, const PT::t& arg) {
  form_builder a = infer_form_rec(ctx, arg);
  return [a = std::move(a)](Ctx::t& c) { return F::Base::not_(a(c)); };
}

// Takes a list of whatever length, including an empty one, and leaves its meaning to and_ or or_.
[[gnu::noinline]] form_builder infer_junction(Ctx::t& ctx, bool conj, const std::vector<PT::t>& args) {
  std::vector<form_builder> l = infer_forms(ctx, args);
  return [conj, l = std::move(l)](Ctx::t& c) {
    std::vector<F::t> built = run_all(c, l);
    return conj ? F::Base::and_(built) : F::Base::or_(built);
  };
}

// k has to be Imply, Equiv or Xor, as infer_connective ensures: a different value would be built
// as an xor.
[[gnu::noinline]] form_builder infer_binary(Ctx::t& ctx, Symbol::Connective k, const PT::t& x, const PT::t& y) {
  using Symbol::Connective;
  form_builder a = infer_form_rec(ctx, x);
  form_builder b = infer_form_rec(ctx, y);
  return [k, a = std::move(a), b = std::move(b)](Ctx::t& c) {
    F::t left = a(c);
    F::t right = b(c);
    if (k == Connective::Imply) return F::Base::imply(left, right);
    if (k == Connective::Equiv) return F::Base::equiv(left, right);
    return F::Base::xor_(left, right);
  };
}

form_builder infer_connective(Ctx::t& ctx, const PT::t& f, Symbol::t s, const std::vector<PT::t>& args) {
  // Needed before connective(s) is asked for below. A syntactic node with another symbol is
  // rejected as a whole.
  if (!Symbol::is_conn(s)) not_a_formula(ctx, f);
  using Symbol::Connective;
  const Connective k = Symbol::connective(s);
  switch (k) {
    case Connective::Not:
      // A wrong number of arguments leaves the switch and ends in the error at the bottom, for
      // this case and for the binary ones.
      if (args.size() != 1) break;
      return infer_negation(ctx, args[0]);
    case Connective::And:
    case Connective::Or:
      return infer_junction(ctx, k == Connective::And, args);
    case Connective::Imply:
    case Connective::Equiv:
    case Connective::Xor:
      if (args.size() != 2) break;
      return infer_binary(ctx, k, args[0], args[1]);
    case Connective::Eq:
    case Connective::Neq:
      // The equation checks its own argument count, and gets f so that it can name the whole
      // formula in the error.
      return infer_equation(ctx, f, k == Connective::Eq, args);
    default:
      break;
  }
  not_a_formula(ctx, f);
}

}  // namespace

form_builder infer_form_rec(Ctx::t& ctx, const PT::t& f) {
  // Keeps the node's location in ctx while the node is inferred, so errors raised inside can point
  // to it. Recursion on subformulas should come through here and not go straight to the view
  // function.
  if (f->loc) return Ctx::with_loc(ctx, *f->loc, [&] { return infer_form_rec_view(ctx, f); });
  return infer_form_rec_view(ctx, f);
}

form_builder infer_form_rec_view(Ctx::t& ctx, const PT::t& f) {
  const PT::view_t& v = PT::view(f);
  if (const auto* x = std::get_if<PT::Const>(&v)) {
    // The two truth constants need no inference, so their builder just returns a ready formula.
    // Other constants are atoms.
    if (x->sym == Symbol::Base::true_) return Builder::return_(F::Base::true_());
    if (x->sym == Symbol::Base::false_) return Builder::return_(F::Base::false_());
    return infer_atom(ctx, f);
  }
  if (std::holds_alternative<PT::App>(v)) return infer_atom(ctx, f);
  if (const auto* x = std::get_if<PT::Syntactic>(&v)) return infer_connective(ctx, f, x->sym, x->args);
  if (const auto* x = std::get_if<PT::Bind>(&v)) {
    // A binder other than these three, a lambda for instance, drops out of the block and is
    // reported as not a formula. So is a bare variable, which has no case here.
    if (x->binder == Symbol::Base::forall_ty) return infer_type_quantifier(ctx, x->vars, x->body);
    if (x->binder == Symbol::Base::forall) return infer_quantifier(ctx, true, x->vars, x->body);
    if (x->binder == Symbol::Base::exists) return infer_quantifier(ctx, false, x->vars, x->body);
  }
  not_a_formula(ctx, f);
}

form_builder infer_form_exn(Ctx::t& ctx, const PT::t& f) {
  Ctx::Outer call(ctx);
  Util::debug(section(), 5, "infer_form %a", pp_arg(PT::pp, f));
  form_builder b = infer_form_rec(ctx, f);
  // Reached only when inference succeeded. If it throws, call is destroyed without done().
  call.done();
  return b;
}

result<form_builder> infer_form(Ctx::t& ctx, const PT::t& f) {
  return _err_wrap2([](Ctx::t& c, const PT::t& x) { return infer_form_exn(c, x); }, ctx, f);
}

// Drops the builder: what remains is the effect of inference on ctx.
void constrain_form_exn(Ctx::t& ctx, const PT::t& f) { infer_form_exn(ctx, f); }

result<unit> constrain_form(Ctx::t& ctx, const PT::t& f) {
  return _err_wrap2([](Ctx::t& c, const PT::t& x) { constrain_form_exn(c, x); }, ctx, f);
}

Signature::t signature_forms_exn(const Signature::t& sig, const Seq<PT::t>& s) {
  Ctx::t ctx = Ctx::create(sig);
  // One context serves the whole sequence, so symbols typed by an early formula constrain the
  // later ones. No formula is built, and detail::finish is not run before the signature is read.
  s([&](const PT::t& f) { constrain_form_exn(ctx, f); });
  return Ctx::to_signature(ctx);
}

result<Signature::t> signature_forms(const Signature::t& sig, const Seq<PT::t>& s) {
  return _err_wrap2(signature_forms_exn, sig, s);
}

F::t convert_form_exn(Ctx::t& ctx, const PT::t& f, bool generalize) {
  form_builder b = infer_form_exn(ctx, f);
  // Has to stand between inference and building: b reads the types from ctx, and finish settles
  // those that inference left open.
  detail::finish(ctx, generalize);
  return b(ctx);
}

result<F::t> convert_form(Ctx::t& ctx, const PT::t& f, bool generalize) {
  return _err_wrap1([&](const PT::t& x) { return convert_form_exn(ctx, x, generalize); }, f);
}

std::vector<F::t> convert_clause_exn(Ctx::t& ctx, const std::vector<PT::t>& lits, bool generalize) {
  std::vector<form_builder> builders;
  builders.reserve(lits.size());
  for (const PT::t& l : lits) builders.push_back(infer_form_exn(ctx, l));
  // Left once, after the last literal, so that the literals of the clause are inferred in the same
  // scope.
  Ctx::exit_scope(ctx);
  detail::finish(ctx, generalize);
  return run_all(ctx, builders);
}

result<std::vector<F::t>> convert_clause(Ctx::t& ctx, const std::vector<PT::t>& lits, bool generalize) {
  return _err_wrap1([&](const std::vector<PT::t>& l) { return convert_clause_exn(ctx, l, generalize); }, lits);
}

namespace {
std::vector<F::t> convert_seq_in(Ctx::t& ctx, const Seq<PT::t>& s, bool generalize) {
  std::vector<form_builder> builders;
  s([&](const PT::t& f) { builders.push_back(infer_form_exn(ctx, f)); });
  // Waits for the whole sequence, since a later formula may still fix a type that an earlier one
  // uses. Building each formula at once would miss that.
  detail::finish(ctx, generalize);
  return run_all(ctx, builders);
}
}  // namespace

std::vector<F::t> convert_seq_exn(const seq_init& init, const Seq<PT::t>& s, bool generalize) {
  // With a caller's context the inferred types stay in it after the call. With a signature a local
  // context is used and dropped on return. The variant holds a pointer, hence the double
  // dereference.
  if (Ctx::t* const* c = std::get_if<Ctx::t*>(&init.value())) return convert_seq_in(**c, s, generalize);
  Ctx::t ctx = Ctx::create(std::get<Signature::t>(init.value()));
  return convert_seq_in(ctx, s, generalize);
}

result<std::vector<F::t>> convert_seq(const seq_init& init, const Seq<PT::t>& s, bool generalize) {
  return _err_wrap2([&](const seq_init& i, const Seq<PT::t>& x) { return convert_seq_exn(i, x, generalize); }, init, s);
}

}  // namespace tavrin::TypeInference::FO
