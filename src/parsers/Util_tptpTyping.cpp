// Typing statements, extracting their formulas and putting them into clauses.
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/ParseLocation.h"
#include "src/terms/Overloaded.h"
#include "src/terms/ScopedTerm.h"
#include "src/logic/Skolem.h"
#include "src/logic/Substs.h"
#include "src/terms/Symbol.h"
#include "src/logic/TypeInferenceHO.h"
#include "src/terms/UtilDebug.h"
#include "src/parsers/Util_tptp.h"

namespace tavrin::Util_tptp {

namespace {

namespace U = Ast_tptp::Untyped;
namespace T = Ast_tptp::Typed;
namespace Ctx = TypeInference::Ctx;

// The context the call works in: the given one, or a new one it owns.
class Context {
 public:
  explicit Context(const init& i) {
    if (const auto* c = std::get_if<Ctx::t*>(&i.value())) {
      ctx_ = *c;
    } else {
      own_.emplace(Ctx::create(std::get<Signature::t>(i.value())));
      ctx_ = &*own_;
    }
  }
  Ctx::t& get() { return *ctx_; }

 private:
  std::optional<Ctx::t> own_;
  Ctx::t* ctx_ = nullptr;
};

Type::t declared_type(Ctx::t& ctx, const PrologTerm::t& ty) {
  std::optional<Type::t> t = Ctx::ty_of_prolog(ctx, ty);
  if (!t) throw Type::Error("expected type, got " + PrologTerm::to_string(ty));
  return *t;
}

// Declares sym of the declared type ty; a type error names the declaration's place.
Type::t declare(Ctx::t& ctx, const std::string& sym, const PrologTerm::t& ty) {
  try {
    const Type::t t = declared_type(ctx, ty);
    Ctx::declare(ctx, Symbol::of_string(sym), t);
    return t;
  } catch (const Type::Error& e) {
    if (!ty->loc) throw;
    throw Type::Error(e.text() + " at " + ParseLocation::to_string(*ty->loc));
  }
}

T::declaration infer_decl(Ctx::t& ctx, const U::declaration& d) {
  Util::debug(3, "infer type for %a", pp_arg(U::pp, d));
  return std::visit(
      Overloaded{
          [&](const U::CNF& x) -> T::declaration {
            return T::CNF{x.n, x.r, TypeInference::FO::convert_clause_exn(ctx, x.clause), x.annot};
          },
          [&](const U::FOF& x) -> T::declaration {
            return T::FOF{x.n, x.r, TypeInference::FO::convert_form_exn(ctx, x.form), x.annot};
          },
          [&](const U::TFF& x) -> T::declaration {
            return T::TFF{x.n, x.r, TypeInference::FO::convert_form_exn(ctx, x.form), x.annot};
          },
          [&](const U::THF& x) -> T::declaration {
            return T::THF{x.n, x.r, TypeInference::HO::convert_exn(ctx, x.term, false, Type::TPTP::o()), x.annot};
          },
          [&](const U::TypeDecl& x) -> T::declaration {
            const Type::t ty = declare(ctx, x.sym, x.ty);
            return T::TypeDecl{x.n, x.sym, ty, x.annot};
          },
          [&](const U::NewType& x) -> T::declaration {
            return T::NewType{x.n, x.sym, declared_type(ctx, x.ty), x.annot};
          },
          [&](const Ast_tptp::Include& x) -> T::declaration { return x; },
          [&](const Ast_tptp::IncludeOnly& x) -> T::declaration { return x; },
      },
      d);
}

// The statements of one typing run share the substitution, which would otherwise keep
// the bindings of every fresh type variable ever solved, making each unification
// dearer. Between statements only the variables that the context still refers to
// matter: those in the types of undeclared symbols and term variables, named type
// variables (a later statement may name them again), and whatever their bindings lead
// to. Fresh variables are never made again, so their other bindings can go; the kept
// bindings are the same, so every later result is too.
class SubstTrimmer {
 public:
  // Trims when the substitution has grown by what was kept and the symbols still to
  // walk since the last trim, so the walks add up to a linear cost.
  void after_statement(Ctx::t& ctx) {
    const std::optional<Substs::detail::Map>& m = ctx.subst.map();
    if (!m || m->size() < 2 * kept_ + open_.size() + 1024) return;
    ctx.subst = live_part(ctx);
    kept_ = ctx.subst.map()->size();
  }

 private:
  // Brings open_ up to date: the indices, in table order, of the symbols whose types
  // still have variables. A symbol's type, once ground, stays so (it is only ever
  // replaced by a ground one), and a ground type leads nowhere, so the symbols left
  // out are exactly those the walk would find nothing in.
  void update_open(const Ctx::t& ctx) {
    const auto& syms = ctx.symbols.bindings();
    if (syms.size() < seen_) {  // the table was emptied
      open_.clear();
      seen_ = 0;
    }
    std::size_t n = 0;
    for (const std::size_t i : open_)
      if (!ScopedTerm::ground(syms[i].second)) open_[n++] = i;
    open_.resize(n);
    for (; seen_ < syms.size(); ++seen_)
      if (!ScopedTerm::ground(syms[seen_].second)) open_.push_back(seen_);
  }

  Substs::t live_part(const Ctx::t& ctx) {
    const Substs::detail::Map& all = *ctx.subst.map();
    Substs::detail::Map live;
    std::vector<Substs::scoped> todo;
    auto reach = [&todo](const ScopedTerm::t& u, Substs::scope sc) {
      ScopedTerm::Seq::vars(u)([&](const ScopedTerm::t& v) { todo.emplace_back(v, sc); });
    };
    all.iter([&](const Substs::scoped& k, const Substs::scoped&) {
      const bool fresh = k.first.node() == ScopedTerm::Node::Var && k.first.index() < 0 && k.second == 0;
      if (!fresh) todo.push_back(k);
    });
    update_open(ctx);
    for (const std::size_t i : open_) reach(ctx.symbols.bindings()[i].second, 0);
    for (const auto& [name, l] : ctx.vars.names)
      for (const auto& [i, ty] : l) reach(ty, 0);
    while (!todo.empty()) {
      const Substs::scoped k = todo.back();
      todo.pop_back();
      if (live.mem(k)) continue;
      const Substs::scoped* img = all.find(k);
      if (img == nullptr) continue;
      live = std::move(live).add(k, *img);
      reach(img->first, img->second);
    }
    return Substs::t(std::move(live));
  }

  std::size_t kept_ = 0;
  std::vector<std::size_t> open_;
  std::size_t seen_ = 0;  // symbols examined for open_
};

// Collects the signature; a type error in a formula ends only that formula's
// inference.
class SignatureCollector : public U::visitor<TypeInference::unit> {
 public:
  explicit SignatureCollector(Ctx::t& ctx) : ctx_(ctx) {}
  TypeInference::unit clause(TypeInference::unit a, const Ast_tptp::role&, const std::vector<U::term>& lits) override {
    for (const U::term& l : lits) TypeInference::FO::infer_form(ctx_, l);
    return a;
  }
  TypeInference::unit any_form(TypeInference::unit a, const Ast_tptp::role&, const U::term& f) override {
    TypeInference::FO::infer_form(ctx_, f);
    return a;
  }
  TypeInference::unit tydecl(TypeInference::unit a, const std::string& sym, const U::term& ty) override {
    declare(ctx_, sym, ty);
    return a;
  }

 private:
  Ctx::t& ctx_;
};

// The formula of a clause or formula statement, negated when t holds of its role,
// with that role.
template <class F, class H, class Ty, class Or, class Not>
std::optional<std::pair<F, Ast_tptp::role>> formula_of(const Ast_tptp::declaration<F, H, Ty>& d,
                                                       const negate_test& t, Or or_, Not not_) {
  auto with_role = [&](const Ast_tptp::role& r, F f) { return std::pair{t(r) ? not_(f) : f, r}; };
  if (const auto* x = std::get_if<Ast_tptp::CNF<F, H, Ty>>(&d)) return with_role(x->r, or_(x->clause));
  if (const auto* x = std::get_if<Ast_tptp::FOF<F, H, Ty>>(&d)) return with_role(x->r, x->form);
  if (const auto* x = std::get_if<Ast_tptp::TFF<F, H, Ty>>(&d)) return with_role(x->r, x->form);
  return std::nullopt;
}

template <class F, class H, class Ty, class Or, class Not>
tavrin::Seq<F> formulas_of(const tavrin::Seq<Ast_tptp::declaration<F, H, Ty>>& s, const negate_test& t, Or or_,
                           Not not_) {
  return [s, t, or_, not_](const std::function<void(const F&)>& k) {
    s([&](const Ast_tptp::declaration<F, H, Ty>& d) {
      if (auto f = formula_of(d, t, or_, not_)) k(f->first);
    });
  };
}

template <class F, class H, class Ty, class Or, class Not>
tavrin::Seq<Sourced::t<F>> sourced_of(const tavrin::Seq<Ast_tptp::declaration<F, H, Ty>>& s, const negate_test& t,
                                      const std::string& file, Or or_, Not not_) {
  return [s, t, file, or_, not_](const std::function<void(const Sourced::t<F>&)>& k) {
    s([&](const Ast_tptp::declaration<F, H, Ty>& d) {
      auto f = formula_of(d, t, or_, not_);
      if (!f) return;
      k(Sourced::make(Ast_tptp::string_of_name(Ast_tptp::get_name(d)), file, f->first, is_conjecture(f->second)));
    });
  };
}

PrologTerm::t untyped_or(const std::vector<PrologTerm::t>& lits) { return PrologTerm::syntactic(Symbol::Base::or_, lits); }
PrologTerm::t untyped_not(const PrologTerm::t& f) { return PrologTerm::TPTP::not_(f); }
Formula::FO::t typed_or(const std::vector<Formula::FO::t>& lits) { return Formula::FO::Base::or_(lits); }
Formula::FO::t typed_not(const Formula::FO::t& f) { return Formula::FO::Base::not_(f); }

}  // namespace

bool is_conjecture(const Ast_tptp::role& r) { return r.kind == Ast_tptp::RoleKind::conjecture; }

result<std::pair<Signature::t, typed_seq>> infer_types(const init& i, const untyped_seq& s) {
  using R = result<std::pair<Signature::t, typed_seq>>;
  Context c(i);
  Ctx::t& ctx = c.get();
  try {
    std::vector<T::declaration> typed;
    // A caller's context keeps its substitution as it grows.
    std::optional<SubstTrimmer> trim;
    if (std::holds_alternative<Signature::t>(i.value())) trim.emplace();
    s([&](const U::declaration& d) {
      typed.push_back(infer_decl(ctx, d));
      if (trim) trim->after_statement(ctx);
    });
    Ctx::bind_to_default(ctx);
    Signature::t sig = Ctx::to_signature(ctx);
    return R::Ok({std::move(sig), seq_of_vector(std::move(typed))});
  } catch (const Type::Error& e) {
    return R::Error(e.text());
  }
}

result<Signature::t> infer_signature(const init& i, const untyped_seq& s) {
  Context c(i);
  Ctx::t& ctx = c.get();
  try {
    SignatureCollector v(ctx);
    s([&](const U::declaration& d) { v.visit(TypeInference::unit{}, d); });
    return result<Signature::t>::Ok(Ctx::to_signature(ctx));
  } catch (const Type::Error& e) {
    return result<Signature::t>::Error(e.text());
  }
}

untyped_seq erase_types(const typed_seq& s) {
  return [s](const std::function<void(const U::declaration&)>& k) {
    s([&](const T::declaration& d) {
      k(Ast_tptp::map_to<PrologTerm::t, PrologTerm::t, PrologTerm::t>(
          d, [](const Formula::FO::t& f) { return Formula::FO::to_prolog(f); },
          [](const HOTerm::t&) -> PrologTerm::t { throw Failure("type conversion for HO Term: not implemented"); },
          [](const Type::t& ty) { return Type::Conv::to_prolog(ty); }));
    });
  };
}

result<untyped_seq> annotate_types(const init& i, const untyped_seq& s) {
  auto r = infer_types(i, s);
  if (!r.ok()) return result<untyped_seq>::Error(r.error());
  return result<untyped_seq>::Ok(erase_types(r.value().second));
}

std::pair<Signature::t, typed_seq> to_cnf(const std::vector<Cnf::option>& opts, const Signature::t& sig,
                                          const typed_seq& s) {
  Skolem::ctx c = Skolem::create(sig);
  std::vector<T::declaration> out;
  auto clauses = [&](const auto& x) {
    const bool conj = is_conjecture(x.r);
    const Formula::FO::t f = conj ? Formula::FO::Base::not_(x.form) : x.form;
    const Ast_tptp::role r = conj ? Ast_tptp::role{Ast_tptp::RoleKind::negated_conjecture, {}} : x.r;
    for (Cnf::clause& cl : Cnf::cnf_of_list({f}, opts, &c)) out.push_back(T::CNF{x.n, r, std::move(cl), x.annot});
  };
  s([&](const T::declaration& d) {
    if (const auto* fof = std::get_if<T::FOF>(&d)) {
      clauses(*fof);
    } else if (const auto* tff = std::get_if<T::TFF>(&d)) {
      clauses(*tff);
    } else if (std::holds_alternative<T::THF>(d)) {
      throw Failure("cnf_of_tptp cannot deal with HO terms right now.");
    } else {
      out.push_back(d);
    }
  });
  return {Skolem::to_signature(c), seq_of_vector(std::move(out))};
}

namespace Untyped {
tavrin::Seq<PrologTerm::t> formulas(const seq& s, const negate_test& t) {
  return formulas_of(s, t, untyped_or, untyped_not);
}
tavrin::Seq<Sourced::t<PrologTerm::t>> sourced_formulas(const seq& s, const negate_test& t, const std::string& file) {
  return sourced_of(s, t, file, untyped_or, untyped_not);
}
}  // namespace Untyped

namespace Typed {
tavrin::Seq<Formula::FO::t> formulas(const seq& s, const negate_test& t) {
  return formulas_of(s, t, typed_or, typed_not);
}
tavrin::Seq<Sourced::t<Formula::FO::t>> sourced_formulas(const seq& s, const negate_test& t, const std::string& file) {
  return sourced_of(s, t, file, typed_or, typed_not);
}
}  // namespace Typed

}  // namespace tavrin::Util_tptp
