// First-order inference of terms.
#include "src/logic/TypeInferenceFO.h"

#include "src/terms/UtilList.h"

#include <cstdint>
#include <memory>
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

// A term's builder as a program of steps in post-order: every step makes one
// subterm from the values its arguments' steps left last, so that running it makes
// the subterms in the order nested builders would, without a call per level.
struct Step {
  enum class Kind : std::uint8_t { Var, Const, App, Other };
  Kind kind;
  std::uint32_t n = 0;      // App: the number of arguments
  std::uint32_t first = 0;  // App: its first type argument in tyargs; Other: its builder
  std::int64_t i = 0;       // Var: the index; App: the number of type arguments
  Symbol::t s;              // Const, App
  Type::t ty;               // Var: its type; Const, App: the symbol's type as looked up
};

struct Program {
  std::vector<Step> steps;
  std::vector<Type::t> tyargs;
  std::vector<TermBuilder> others;

  FOTerm::t run(Ctx::t& c) const {
    std::vector<FOTerm::t> values;
    std::vector<Type::t> tys;
    for (const Step& st : steps) {
      switch (st.kind) {
        case Step::Kind::Var: values.push_back(FOTerm::var(Ctx::apply_ty(c, st.ty), st.i)); break;
        case Step::Kind::Const: {
          const Type::t solved = Ctx::apply_ty(c, st.ty);
          Ctx::settle_symbol(c, st.s, st.ty, solved);
          values.push_back(FOTerm::const_(solved, st.s));
          break;
        }
        case Step::Kind::Other: values.push_back(others[st.first](c)); break;
        case Step::Kind::App: {
          tys.clear();
          for (std::int64_t k = 0; k < st.i; ++k) tys.push_back(Ctx::apply_ty(c, tyargs[st.first + k]));
          // The head keeps its solved type: closing it over leftover type variables
          // would make it polymorphic without type arguments to instantiate it.
          const Type::t solved = Ctx::apply_ty(c, st.ty);
          Ctx::settle_symbol(c, st.s, st.ty, solved);
          FOTerm::t head = FOTerm::const_(solved, st.s);
          for (Type::t ty : tys) head = FOTerm::tyapp(head, ty);
          const std::size_t from = values.size() - st.n;
          FOTerm::t made = FOTerm::app(head, std::span<const FOTerm::t>(values.data() + from, st.n));
          values.resize(from);
          values.push_back(made);
          break;
        }
      }
    }
    return values.back();
  }
};

// An application whose arguments are being inferred.
struct OpenApp {
  const PT::t* args;        // its term arguments
  std::uint32_t n;          // their number
  std::uint32_t next;       // the argument being inferred
  std::uint32_t tyargs;     // its first type argument in the program
  std::uint32_t tys_first;  // its first argument type in the pending types
  std::int64_t q;           // the number of its type arguments
  Symbol::t s;
  Type::t ty_s;
  Type::t ty_inst;
  bool own_loc;             // its location is the innermost one
};

std::uint32_t narrow(std::size_t n) {
  if (n > UINT32_MAX) throw Failure("type inference: term too large");
  return static_cast<std::uint32_t>(n);
}

// The head and arguments of an application, or null for any other tree.
const std::vector<PT::t>* app_args(const PT::view_t& v, Symbol::t& s) {
  if (const auto* x = std::get_if<PT::Syntactic>(&v)) {
    s = x->sym;
    return &x->args;
  }
  if (const auto* x = std::get_if<PT::App>(&v)) {
    if (const auto* h = std::get_if<PT::Const>(&PT::view(x->head))) {
      s = h->sym;
      return &x->args;
    }
  }
  return nullptr;
}

// A tree that is no application: its type and its step; an Other step's builder
// is `other`.
struct Leaf {
  Type::t ty;
  Step step;
  TermBuilder other;
};

Leaf infer_leaf(Ctx::t& ctx, const PT::view_t& v) {
  auto other = [](typed_term r) { return Leaf{r.first, Step{Step::Kind::Other, 0, 0, 0, {}, {}}, std::move(r.second)}; };
  if (const auto* x = std::get_if<PT::Var>(&v)) {
    auto [i, ty] = Ctx::_get_var(std::nullopt, ctx, x->name);
    debug_var(x->name, ty);
    return Leaf{ty, Step{Step::Kind::Var, 0, 0, i, {}, ty}, nullptr};
  }
  if (const auto* x = std::get_if<PT::Int>(&v)) return other(detail::infer_number(ctx, Symbol::mk_int(x->value), FOTerm::const_));
  if (const auto* x = std::get_if<PT::Rat>(&v)) return other(detail::infer_number(ctx, Symbol::mk_rat(x->value), FOTerm::const_));
  if (const auto* x = std::get_if<PT::Const>(&v)) {
    // Every wildcard is a constant of its own; its type variable is never defaulted.
    if (x->sym == Symbol::Base::wildcard) return other(detail::infer_wildcard(ctx, FOTerm::const_, FOTerm::of_term_exn));
    Symbol::t s = x->sym;
    Type::t ty = Ctx::type_of_fun(0, ctx, s);
    debug_symbol(s, ty);
    return Leaf{ty, Step{Step::Kind::Const, 0, 0, 0, s, ty}, nullptr};
  }
  if (const auto* x = std::get_if<PT::Column>(&v)) {
    if (const auto* name = std::get_if<PT::Var>(&PT::view(x->x))) return other(infer_annotated_var(ctx, name->name, x->ty));
  }
  Ctx::_error(ctx, "expected first-order term");
}

// A lone leaf's builder, which needs no program.
TermBuilder leaf_builder(Leaf l) {
  switch (l.step.kind) {
    case Step::Kind::Var: return var_builder(l.step.i, l.step.ty);
    case Step::Kind::Const:
      return [ty = l.step.ty, s = l.step.s](Ctx::t& c) {
        const Type::t solved = Ctx::apply_ty(c, ty);
        Ctx::settle_symbol(c, s, ty, solved);
        return FOTerm::const_(solved, s);
      };
    default: return std::move(l.other);
  }
}

void add_leaf(Program& p, Leaf l) {
  if (l.step.kind == Step::Kind::Other) {
    l.step.first = narrow(p.others.size());
    p.others.push_back(std::move(l.other));
  }
  p.steps.push_back(l.step);
}

// Infers t, with its own location as the innermost one when own_loc, by an
// explicit stack of the applications open: the same steps, in the same order and
// under the same locations, as a call per subterm, whose builders the program
// replaces.
typed_term infer_tree(Ctx::t& ctx, const PT::t& root, bool own_loc) {
  struct Restore {
    Ctx::t& ctx;
    std::size_t depth;
    ~Restore() { ctx.locs.resize(depth); }
  } restore{ctx, ctx.locs.size()};
  std::shared_ptr<Program> prog;  // made at the first application
  std::vector<OpenApp> open;
  std::vector<Type::t> arg_tys;  // the types of the arguments inferred so far of every open application
  const PT::t* cur = &root;
  for (;;) {
    const PT::t& t = *cur;
    const bool pushed = own_loc && t->loc.has_value();
    own_loc = true;
    if (pushed) ctx.locs.push_back(*t->loc);
    const PT::view_t& v = PT::view(t);
    Symbol::t s;
    Type::t ty;
    if (const std::vector<PT::t>* args = app_args(v, s)) {
      const auto n = static_cast<std::int64_t>(args->size());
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
      std::size_t skip = 0;  // the type arguments among args
      if (n == k) {
        tyargs = Ctx::_new_ty_vars(ctx, q);
      } else {
        auto [ty_part, after] = Util::list_split_at(q, *args);
        tyargs = _convert_type_args(ctx, ty_part);
        skip = ty_part.size();
      }
      const Type::t ty_inst = Type::apply_list(ty_s, tyargs);
      if (!prog) prog = std::make_shared<Program>();
      Program& p = *prog;
      const std::uint32_t first_tyarg = narrow(p.tyargs.size());
      p.tyargs.insert(p.tyargs.end(), tyargs.begin(), tyargs.end());
      open.push_back(OpenApp{args->data() + skip, narrow(args->size() - skip), 0, first_tyarg,
                             narrow(arg_tys.size()), static_cast<std::int64_t>(tyargs.size()), s, ty_s, ty_inst,
                             pushed});
      if (open.back().n > 0) {
        cur = open.back().args;
        continue;
      }
    } else {
      Leaf l = infer_leaf(ctx, v);
      if (pushed) ctx.locs.pop_back();
      if (open.empty()) return {l.ty, leaf_builder(std::move(l))};
      ty = l.ty;
      add_leaf(*prog, std::move(l));
    }
    // ty completes the newest open application's current argument, unless that
    // application has just been opened without arguments: close what is complete.
    bool complete = open.empty() || open.back().n > 0;
    for (;;) {
      if (complete) {
        if (open.empty()) return {ty, [prog](Ctx::t& c) { return prog->run(c); }};
        OpenApp& a = open.back();
        arg_tys.push_back(ty);
        if (++a.next < a.n) {
          cur = a.args + a.next;
          break;
        }
      }
      complete = true;
      const OpenApp a = open.back();
      open.pop_back();
      ty = Ctx::unify_app(ctx, a.ty_inst, std::span<const Type::t>(arg_tys.data() + a.tys_first, a.n));
      arg_tys.resize(a.tys_first);
      prog->steps.push_back(Step{Step::Kind::App, a.n, a.tyargs, a.q, a.s, a.ty_s});
      if (a.own_loc) ctx.locs.pop_back();
    }
  }
}

}  // namespace

std::vector<Type::t> _convert_type_args(Ctx::t& ctx, const std::vector<PT::t>& l) {
  return detail::convert_type_args(ctx, l);
}

typed_term infer_rec(Ctx::t& ctx, const PT::t& t) { return infer_tree(ctx, t, true); }

typed_term infer_rec_view(Ctx::t& ctx, const PT::t& t) { return infer_tree(ctx, t, false); }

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
