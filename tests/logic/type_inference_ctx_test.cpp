#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/ParseLocation.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/Signature.h"
#include "src/logic/Substs.h"
#include "src/terms/Type.h"
#include "src/logic/TypeInference.h"
#include "support/thrown.h"
#include "support/typing_trees.h"

namespace {

namespace TI = tavrin::TypeInference;
namespace C = tavrin::TypeInference::Ctx;
namespace T = tavrin::Type;
namespace Sg = tavrin::Signature;
namespace Sym = tavrin::Symbol;
namespace PT = tavrin::PrologTerm;
namespace ST = tavrin::ScopedTerm;

using test_support::thrown;

T::t i() { return test_support::ty_i(); }
T::t o() { return test_support::ty_o(); }
T::t int_() { return test_support::ty_int(); }
using test_support::sym;

std::int64_t index(T::t v) { return v.index(); }

C::t fresh_ctx() { return C::create(Sg::empty()); }

tavrin::ParseLocation::t loc(long line) { return tavrin::ParseLocation::mk(tavrin::FileName("f.p"), line, 1, line, 4); }

}  // namespace

TEST(TypeInferenceCtx, FreshVariablesAreMadeLastFirst) {
  C::t ctx = fresh_ctx();
  std::vector<T::t> vs = C::_new_ty_vars(ctx, 3);
  ASSERT_EQ(vs.size(), 3u);
  EXPECT_EQ(index(vs[1]), index(vs[2]) - 1);
  EXPECT_EQ(index(vs[0]), index(vs[2]) - 2);

  // The result variable comes first, then the arguments, the last argument first.
  T::t f = C::fresh_fun_ty(2, ctx);
  auto [args, ret] = T::open_fun(f);
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(index(args[1]), index(ret) - 1);
  EXPECT_EQ(index(args[0]), index(ret) - 2);
  EXPECT_EQ(ctx.pending_ret_tys, std::vector<T::t>{ret});
  EXPECT_TRUE(T::is_var(C::fresh_fun_ty(0, ctx)));
}

TEST(TypeInferenceCtx, VariableTablesShadowAndCountEveryBinding) {
  C::t ctx = fresh_ctx();
  auto [ix, tx] = C::_get_var(std::nullopt, ctx, "X");
  EXPECT_EQ(ix, 0);
  EXPECT_EQ(ctx.pending_var_tys, std::vector<T::t>{tx});
  EXPECT_EQ(C::_get_var(std::nullopt, ctx, "X"), std::make_pair(ix, tx));
  EXPECT_EQ(C::_get_var(tx, ctx, "X"), std::make_pair(ix, tx));

  // An inner binding of X shadows the outer one and takes the next index.
  EXPECT_EQ(C::_enter_var_scope(ctx, "X", i()), 1);
  EXPECT_EQ(C::_get_var(std::nullopt, ctx, "X"), std::make_pair(std::int64_t{1}, i()));
  auto [iy, ty] = C::_get_var(int_(), ctx, "Y");
  EXPECT_EQ(iy, 2);
  EXPECT_EQ(ty, int_());
  EXPECT_EQ(ctx.pending_var_tys.size(), 1u);
  C::_exit_var_scope(ctx, "X");
  EXPECT_EQ(C::_get_var(std::nullopt, ctx, "X"), std::make_pair(ix, tx));
  // The freed index goes to the next new name.
  EXPECT_EQ(C::_get_var(std::nullopt, ctx, "Z").first, 2);

  EXPECT_TRUE(C::_is_rigid_var_name("?X"));
  EXPECT_FALSE(C::_is_rigid_var_name("X?"));
  EXPECT_FALSE(C::_is_rigid_var_name(""));
}

TEST(TypeInferenceCtx, AnnotatedVariableMustCarryTheRecordedTypeObject) {
  C::t ctx = fresh_ctx();
  T::t tx = C::_get_var(std::nullopt, ctx, "X").second;
  // Even once the substitution binds X's type to $int, the comparison is by identity.
  C::unify_and_set(ctx, tx, int_());
  std::string expected = "Failure(\"type mismatch for var X: $int and " + T::to_string(tx) + "\")";
  EXPECT_EQ(thrown([&] { C::_get_var(int_(), ctx, "X"); }), expected);
  // It is no type error: the wrappers let it through.
  EXPECT_THROW(TI::_err_wrap1([&](const std::string& n) { return C::_get_var(int_(), ctx, n); }, std::string("X")),
               tavrin::Failure);
}

TEST(TypeInferenceCtx, ErrorsCarryTheInnermostLocation) {
  C::t ctx = fresh_ctx();
  EXPECT_EQ(thrown([&] { C::_error(ctx, "plain"); }), "TavrinType.Error(\"plain\")");
  EXPECT_EQ(thrown([&] {
              C::with_loc(ctx, loc(1), [&] { C::with_loc(ctx, loc(2), [&] { C::_error(ctx, "bad %d", 7); }); });
            }),
            "TavrinType.Error(\"at file 'f.p': line 2, col 1 to 4: bad 7\")");
  EXPECT_TRUE(ctx.locs.empty());
  EXPECT_EQ(C::with_loc(ctx, loc(3), [&] { return ctx.locs.size(); }), 1u);
  EXPECT_TRUE(ctx.locs.empty());
}

TEST(TypeInferenceCtx, UnifyReportsTypesUnderTheOldSubstitution) {
  C::t ctx = fresh_ctx();
  T::t a = C::_new_ty_var(ctx);
  T::t b = C::_new_ty_var(ctx);
  C::unify_and_set(ctx, a, T::arrow(b, o()));
  // unify alone stores nothing.
  const tavrin::Substs::t before = ctx.subst;
  C::unify(ctx, b, i());
  EXPECT_TRUE(ctx.subst.same(before));
  C::unify_and_set(ctx, b, i());
  EXPECT_EQ(C::eval_ty(ctx, a), T::arrow(i(), o()));

  EXPECT_EQ(thrown([&] { C::unify_and_set(ctx, a, T::arrow(int_(), o())); }),
            "TavrinType.Error(\"could not unify types $i → $o and $int → $o\")");
  T::t c = C::_new_ty_var(ctx);
  // Occurs check.
  EXPECT_EQ(thrown([&] { C::unify_and_set(ctx, c, T::arrow(c, i())); }),
            "TavrinType.Error(\"could not unify types " + T::to_string(c) + " and " + T::to_string(c) + " → $i\")");
  EXPECT_EQ(C::eval_ty(ctx, c), c);
}

TEST(TypeInferenceCtx, UnificationOfConstructorsQuantifiersAndRecords) {
  C::t ctx = fresh_ctx();
  T::t a = C::_new_ty_var(ctx);
  T::t r = C::_new_ty_var(ctx);
  T::t list_a = T::app(sym("list"), {a});
  C::unify_and_set(ctx, list_a, T::app(sym("list"), {int_()}));
  EXPECT_EQ(C::eval_ty(ctx, a), int_());
  EXPECT_ANY_THROW(C::unify_and_set(ctx, list_a, T::app(sym("set"), {int_()})));
  EXPECT_ANY_THROW(C::unify_and_set(ctx, list_a, T::app(sym("list"), {int_(), int_()})));

  T::t poly = T::forall({T::var(0)}, T::arrow(T::var(0), T::var(0)));
  C::unify_and_set(ctx, poly, poly);
  EXPECT_ANY_THROW(C::unify_and_set(ctx, poly, T::forall({T::var(0)}, T::arrow(T::var(0), i()))));

  // A row variable takes the fields that the other side has beyond its own.
  T::t open = T::record({{"a", i()}}, r);
  C::unify_and_set(ctx, open, T::record({{"a", i()}, {"b", o()}}, std::nullopt));
  EXPECT_EQ(C::eval_ty(ctx, r), T::record({{"b", o()}}, std::nullopt));
  // A plain type is no record.
  T::t rest = C::_new_ty_var(ctx);
  EXPECT_EQ(thrown([&] { C::unify_and_set(ctx, i(), T::record({}, rest)); }).rfind("TavrinType.Error(\"could not unify types $i and", 0), 0u);
  EXPECT_ANY_THROW(C::unify_and_set(ctx, T::record({{"a", i()}}, std::nullopt), T::record({{"b", i()}}, std::nullopt)));

  // Two open records with fields of their own meet over one new rest.
  T::t r1 = C::_new_ty_var(ctx);
  T::t r2 = C::_new_ty_var(ctx);
  C::unify_and_set(ctx, T::record({{"a", i()}}, r1), T::record({{"b", o()}}, r2));
  EXPECT_EQ(C::eval_ty(ctx, T::record({{"a", i()}}, r1)), C::eval_ty(ctx, T::record({{"b", o()}}, r2)));
}

TEST(TypeInferenceCtx, SymbolTypes) {
  Sym::t p = sym("p");
  Sym::t f = sym("f");
  C::t ctx = C::create(Sg::singleton(p, T::arrow(i(), o())));
  EXPECT_EQ(C::type_of_fun(1, ctx, p), T::arrow(i(), o()));
  EXPECT_EQ(C::type_of_fun(0, ctx, Sym::of_int(3)), int_());
  EXPECT_EQ(C::type_of_fun(0, ctx, Sym::of_rat(1, 2)), T::TPTP::rat());
  // Each wildcard is fresh and recorded nowhere.
  T::t w1 = C::type_of_fun(0, ctx, Sym::Base::wildcard);
  T::t w2 = C::type_of_fun(0, ctx, Sym::Base::wildcard);
  EXPECT_NE(w1, w2);
  EXPECT_TRUE(ctx.pending_ret_tys.empty());
  EXPECT_TRUE(ctx.symbols.bindings().empty());

  // The first use of an undeclared symbol fixes its argument count; later uses read it.
  T::t tf = C::type_of_fun(2, ctx, f);
  EXPECT_EQ(T::open_fun(tf).first.size(), 2u);
  EXPECT_EQ(C::type_of_fun(3, ctx, f), tf);
  EXPECT_EQ(ctx.pending_ret_tys.size(), 1u);
}

// A symbol's type is remembered with the symbol for the table that last found it,
// so each of several tables holding it, copies, a cleared table and a moved-from
// one must still answer from its own bindings.
TEST(TypeInferenceCtx, SymbolTablesAnswerFromTheirOwnBindings) {
  Sym::t c = sym("c"), d = sym("d");
  C::SymbolTable a;
  a.add(c, i());
  C::SymbolTable b = a;
  b.add(c, o());
  b.add(d, int_());
  EXPECT_EQ(a.find(c), i());
  EXPECT_EQ(b.find(c), o());
  EXPECT_EQ(a.find(c), i());
  EXPECT_EQ(a.find(d), std::nullopt);
  C::SymbolTable e;
  e = b;
  EXPECT_EQ(e.find(c), o());
  e.add(c, int_());
  EXPECT_EQ(b.find(c), o());
  EXPECT_EQ(e.find(c), int_());
  C::SymbolTable f = std::move(e);
  EXPECT_EQ(f.find(c), int_());
  EXPECT_EQ(e.find(c), std::nullopt);
  e = std::move(f);
  EXPECT_EQ(e.find(d), int_());
  EXPECT_EQ(f.find(d), std::nullopt);
  b.clear();
  EXPECT_EQ(b.find(c), std::nullopt);
  EXPECT_EQ(a.find(c), i());

  // Two contexts typing the same undeclared symbol each keep the type they made.
  C::t x = fresh_ctx(), y = fresh_ctx();
  Sym::t g = sym("g");
  T::t tx = C::type_of_fun(1, x, g);
  T::t ty = C::type_of_fun(1, y, g);
  EXPECT_NE(tx, ty);
  EXPECT_EQ(C::type_of_fun(1, x, g), tx);
  EXPECT_EQ(C::type_of_fun(1, y, g), ty);
  C::t z = C::copy(x);
  C::settle_symbol(z, g, tx, T::arrow(i(), i()));
  EXPECT_EQ(C::type_of_fun(1, z, g), T::arrow(i(), i()));
  EXPECT_EQ(C::type_of_fun(1, x, g), tx);
}

TEST(TypeInferenceCtx, DefaultingAndGeneralisation) {
  Sym::t f = sym("f");
  C::t ctx = fresh_ctx();
  T::t tf = C::type_of_fun(1, ctx, f);
  T::t tx = C::_get_var(std::nullopt, ctx, "X").second;
  T::t ty = C::_get_var(std::nullopt, ctx, "Y").second;
  C::unify_and_set(ctx, ty, int_());
  C::t other = C::copy(ctx);

  C::bind_to_default(ctx);
  EXPECT_TRUE(ctx.pending_ret_tys.empty());
  EXPECT_TRUE(ctx.pending_var_tys.empty());
  EXPECT_EQ(C::eval_ty(ctx, tx), i());
  // Defaulting a variable already bound to $int fails silently.
  EXPECT_EQ(C::eval_ty(ctx, ty), int_());
  EXPECT_EQ(C::eval_ty(ctx, T::open_fun(tf).second), i());

  // generalize defaults result types only; the copy did not see the defaulting.
  C::generalize(other);
  EXPECT_TRUE(other.pending_var_tys.empty());
  EXPECT_EQ(C::eval_ty(other, T::open_fun(tf).second), i());
  EXPECT_EQ(C::eval_ty(other, tx), tx);
  EXPECT_EQ(C::apply_ty(other, tx), T::var(0));
}

TEST(TypeInferenceCtx, SignatureOfUndeclaredSymbols) {
  Sym::t p = sym("p");
  Sym::t q = sym("q");
  Sym::t g = sym("g");
  Sg::t base = Sg::singleton(p, T::arrow(i(), o()));
  C::t ctx = C::create(base);
  EXPECT_TRUE(C::to_signature(ctx).same(base));

  T::t tq = C::type_of_fun(1, ctx, q);
  T::t tg = C::type_of_fun(1, ctx, g);
  C::unify_and_set(ctx, T::open_fun(tq).second, o());
  C::unify_and_set(ctx, T::open_fun(tq).first[0], int_());
  Sg::t sig = C::to_signature(ctx);
  EXPECT_EQ(Sg::find(sig, q), T::arrow(int_(), o()));
  // Leftover variables are quantified.
  ASSERT_TRUE(Sg::find(sig, g).has_value());
  EXPECT_TRUE(T::is_forall(*Sg::find(sig, g)));
  EXPECT_TRUE(ctx.signature.same(base));
  (void)tg;

  // A symbol declared meanwhile at another type is a type error.
  C::declare(ctx, q, T::arrow(i(), o()));
  EXPECT_EQ(thrown([&] { C::to_signature(ctx); }).rfind("TavrinType.Error(\"type error for q:", 0), 0u);
  EXPECT_ANY_THROW(C::add_signature(ctx, Sg::singleton(p, o())));
  EXPECT_NO_THROW(C::add_signature(ctx, Sg::singleton(g, o())));
}

TEST(TypeInferenceCtx, ClearCopyAndScopes) {
  C::t ctx = C::create(Sg::singleton(sym("p"), o()));
  C::type_of_fun(0, ctx, sym("c"));
  C::_get_var(std::nullopt, ctx, "X");
  C::ty_of_prolog(ctx, PT::var("A"));
  C::apply_ty(ctx, C::_new_ty_var(ctx));
  ctx.locs.push_back(loc(1));

  C::t forked = C::copy(ctx);
  EXPECT_EQ(forked.renaming.table()->size(), 0u);
  C::_get_var(std::nullopt, forked, "Y");
  EXPECT_EQ(ctx.vars.count, 1);

  C::exit_scope(ctx);
  EXPECT_EQ(ctx.vars.count, 0);
  EXPECT_EQ(ctx.ty_vars.size(), 0u);
  EXPECT_EQ(ctx.renaming.table()->size(), 0u);
  EXPECT_EQ(ctx.symbols.bindings().size(), 1u);

  C::apply_ty(ctx, C::_new_ty_var(ctx));
  C::clear(ctx);
  EXPECT_TRUE(Sg::is_empty(ctx.signature));
  EXPECT_TRUE(ctx.symbols.bindings().empty());
  EXPECT_TRUE(ctx.pending_ret_tys.empty());
  EXPECT_TRUE(ctx.locs.empty());
  EXPECT_TRUE(tavrin::Substs::is_empty(ctx.subst));
  // The renaming table survives clear.
  EXPECT_EQ(ctx.renaming.table()->size(), 1u);
  C::reset_renaming(ctx);
  EXPECT_EQ(ctx.renaming.table()->size(), 0u);
}

TEST(TypeInferenceCtx, RenamingNumbersTypeHeadThenArgumentsRightToLeft) {
  C::t ctx = fresh_ctx();
  T::t a = C::_new_ty_var(ctx);
  T::t b = C::_new_ty_var(ctx);
  T::t c = C::_new_ty_var(ctx);
  // The arrow is a symbol application over [argument; result]: the result is met first.
  EXPECT_EQ(C::apply_ty(ctx, T::arrow_list({a, b}, c)), T::arrow_list({T::var(2), T::var(1)}, T::var(0)));
  EXPECT_EQ(C::apply_ty(ctx, a), T::var(2));
  C::unify_and_set(ctx, b, int_());
  EXPECT_EQ(C::apply_ty(ctx, T::arrow(a, b)), T::arrow(T::var(2), int_()));

  // A constant of a fresh connective whose type is open becomes a variable.
  Sym::t w = Sym::Base::fresh_symbol();
  T::t d = C::_new_ty_var(ctx);
  ST::t k = ST::const_(ST::Kind::FOTerm, d, w);
  ST::t kv = C::apply_term(ctx, ST::const_(ST::Kind::FOTerm, C::apply_ty(ctx, d), w));
  EXPECT_TRUE(ST::is_var(kv));
  EXPECT_EQ(C::apply_term(ctx, ST::const_(ST::Kind::FOTerm, C::apply_ty(ctx, d), w)), kv);
  // Ground constants are left alone.
  ST::t g = ST::const_(ST::Kind::FOTerm, i(), w);
  EXPECT_EQ(C::apply_term(ctx, g), g);
  (void)k;
}

TEST(TypeInferenceCtx, WrappersTurnOnlyTypeErrorsIntoResults) {
  auto fails = [](int n) -> int {
    if (n > 1) throw T::Error("too big");
    return n;
  };
  auto r = TI::_err_wrap1(fails, 1);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value(), 1);
  EXPECT_EQ(TI::_err_wrap1(fails, 2).error(), "too big");
  EXPECT_EQ(TI::_err_wrap2([](int a, int b) { if (a == b) throw T::Error("same"); }, 1, 1).error(), "same");
  EXPECT_TRUE((TI::_err_wrap3([](int a, int b, int c) { return a + b + c; }, 1, 2, 3).value() == 6));
  EXPECT_THROW(TI::_err_wrap1([](int) -> int { throw tavrin::Failure("no"); }, 0), tavrin::Failure);

  // map_error_seq stops at the first error and maps nothing after it.
  std::vector<int> seen;
  auto f = [&](const int& x) {
    seen.push_back(x);
    return x == 2 ? tavrin::result<int>::Error("bad 2") : tavrin::result<int>::Ok(x * 10);
  };
  auto bad = TI::map_error_seq<int>(f, tavrin::seq_of_vector(std::vector<int>{1, 2, 3}));
  EXPECT_EQ(bad.error(), "bad 2");
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  seen.clear();
  auto good = TI::map_error_seq<int>(f, tavrin::seq_of_vector(std::vector<int>{1, 3}));
  EXPECT_EQ(tavrin::seq_to_vector(good.value()), (std::vector<int>{10, 30}));
  EXPECT_EQ(tavrin::seq_to_vector(good.value()), (std::vector<int>{10, 30}));
  EXPECT_EQ(seen, (std::vector<int>{1, 3}));
  EXPECT_TRUE(tavrin::seq_to_vector(TI::map_error_seq<int>(f, tavrin::seq_of_vector(std::vector<int>{})).value()).empty());
  EXPECT_EQ(TI::ExitSequence("m").printed(), "TavrinTypeInference.ExitSequence(\"m\")");
}

TEST(TypeInferenceCtx, BuildersRunInOrderOnTheGivenContext) {
  namespace B = TI::Builder;
  std::vector<std::string> log;
  auto step = [&](const std::string& name) -> B::t<std::string> {
    return [&log, name](C::t& c) {
      log.push_back(name + std::to_string(c.vars.count));
      return name;
    };
  };
  B::t<std::vector<std::string>> all = B::seq<std::string>({step("a"), step("b")});
  B::t<std::string> joined = B::fold_l(std::vector<std::string>{"x", "y"}, B::return_(std::string("<")),
                                       [&](std::string acc, const std::string& s) {
                                         return B::map(step(s), [acc](std::string v) { return acc + v; });
                                       });
  B::t<std::size_t> len = B::bind(B::return_(std::string("abc")), [](std::string s) { return B::return_(s.size()); });
  auto mapped = B::map_l(std::vector<std::string>{"p", "q"}, step);
  EXPECT_TRUE(log.empty());

  C::t ctx = fresh_ctx();
  C::_get_var(std::nullopt, ctx, "X");
  EXPECT_EQ(all(ctx), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(joined(ctx), "<xy");
  EXPECT_EQ(len(ctx), 3u);
  EXPECT_EQ(mapped(ctx), (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "x1", "y1", "p1", "q1"}));
}

TEST(TypeInferenceCtx, StartUpMadeTheSectionAndProfiler) {
  EXPECT_EQ(tavrin::Util::Section::full_name(TI::section()), "tavrin.ty_infer");
  EXPECT_EQ(TI::profiler().name, "TavrinTypeInference.infer");
  EXPECT_EQ(TI::default_base().i, i());
  EXPECT_EQ(TI::default_base().o, o());
  EXPECT_EQ(TI::default_base().int_, int_());
  EXPECT_EQ(TI::default_base().rat, T::TPTP::rat());
}

// Unifying and defaulting bind a variable at the start of a long chain straight to the
// chain's end: every variable of the chain means the same as before, and a copy taken
// before sees none of it.
TEST(TypeInferenceCtx, ChainsOfVariablesKeepTheirMeaningWhenShortened) {
  C::t ctx = fresh_ctx();
  std::vector<T::t> chain;
  for (int k = 0; k < 6; ++k) chain.push_back(C::_new_ty_var(ctx));
  for (std::size_t k = 0; k + 1 < chain.size(); ++k) C::unify_and_set(ctx, chain[k], chain[k + 1]);
  const C::t before = C::copy(ctx);
  const T::t end = C::eval_ty(ctx, chain.front());
  C::unify_and_set(ctx, chain.front(), T::arrow(i(), int_()));
  for (const T::t v : chain) EXPECT_EQ(C::eval_ty(ctx, v), C::eval_ty(ctx, chain.back()));
  EXPECT_NE(tavrin::Substs::lookup(ctx.subst, chain.front(), 0).first, chain[1]);
  for (const T::t v : chain) EXPECT_EQ(C::eval_ty(before, v), end);
  // A clash is reported on the types as they were, and leaves the chain's meaning.
  C::t other = C::copy(before);
  C::unify_and_set(other, chain.back(), int_());
  const std::string msg = thrown([&] { C::unify_and_set(other, chain.front(), o()); });
  EXPECT_NE(msg.find("could not unify types $int and $o"), std::string::npos) << msg;
  for (const T::t v : chain) EXPECT_EQ(C::eval_ty(other, v), int_());
  // Defaulting goes through the chain too.
  C::t third = C::copy(before);
  C::_specialize_ty_var(third, chain.front());
  for (const T::t v : chain) EXPECT_EQ(C::eval_ty(third, v), i());
}
