#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/FOTerm.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/Signature.h"
#include "src/terms/Type.h"
#include "src/logic/TypeInferenceFO.h"
#include "src/terms/UtilProfile.h"
#include "support/small_stack.h"
#include "support/thrown.h"
#include "support/typing_trees.h"

namespace {

namespace TI = tavrin::TypeInference;
namespace FO = tavrin::TypeInference::FO;
namespace C = tavrin::TypeInference::Ctx;
namespace T = tavrin::Type;
namespace Sg = tavrin::Signature;
namespace Sym = tavrin::Symbol;
namespace PT = tavrin::PrologTerm;
namespace FT = tavrin::FOTerm;

using test_support::thrown;

T::t i() { return test_support::ty_i(); }
T::t o() { return test_support::ty_o(); }
T::t int_() { return test_support::ty_int(); }
using test_support::sym;

using test_support::ap;
using test_support::c;
using test_support::v;

tavrin::ParseLocation::t loc(long line) { return tavrin::ParseLocation::mk(tavrin::FileName("in.p"), line, 0, line, 9); }

T::t list(T::t a) { return T::app(sym("list"), {a}); }

// nil : ∀A. list(A) and cons : ∀A. A → list(A) → list(A).
Sg::t list_sig() {
  T::t a = T::var(0);
  Sg::t s = Sg::declare(Sg::empty(), sym("nil"), T::forall({a}, list(a)));
  return Sg::declare(s, sym("cons"), T::forall({a}, T::arrow_list({a, list(a)}, list(a))));
}

}  // namespace

TEST(TypeInferenceFO, UndeclaredSymbolsDefaultToIndividuals) {
  C::t ctx = C::create(Sg::empty());
  FT::t t = FO::convert_exn(ctx, ap("f", {c("a"), ap("g", {v("X")}), v("X")}));
  EXPECT_EQ(FT::ty(t), i());
  Sg::t sig = C::to_signature(ctx);
  EXPECT_EQ(Sg::find(sig, sym("f")), T::arrow_list({i(), i(), i()}, i()));
  EXPECT_EQ(Sg::find(sig, sym("g")), T::arrow(i(), i()));
  EXPECT_EQ(Sg::find(sig, sym("a")), i());
  auto open = FT::open_app(t);
  ASSERT_EQ(open.args.size(), 3u);
  EXPECT_EQ(open.args[2], FT::var(i(), 0));

  // Numbers force their own types on the arguments they fill.
  FT::t h = FO::convert_exn(ctx, ap("h", {PT::of_int(1), PT::rat(tavrin::Q(1, 2))}));
  EXPECT_EQ(FT::ty(h), i());
  EXPECT_EQ(Sg::find(C::to_signature(ctx), sym("h")), T::arrow_list({int_(), T::TPTP::rat()}, i()));
}

TEST(TypeInferenceFO, VariablesKeepOneTypeAcrossConversionsOfOneContext) {
  C::t ctx = C::create(Sg::empty());
  FT::t x = FO::convert_exn(ctx, PT::var("X", std::nullopt, PT::const_(Sym::TPTP::int_())));
  EXPECT_EQ(x, FT::var(int_(), 0));
  EXPECT_EQ(FO::convert_exn(ctx, v("X")), x);
  EXPECT_EQ(FO::convert_exn(ctx, v("Y")), FT::var(i(), 1));
  // An annotation that contradicts the first type is no type error: it passes the twin.
  EXPECT_THROW(FO::convert(ctx, PT::var("X", std::nullopt, PT::const_(Sym::TPTP::o()))), tavrin::Failure);
  EXPECT_EQ(FO::convert(ctx, PT::var("Z", std::nullopt, PT::of_int(3))).error(), "expected type, got 3");
  C::exit_scope(ctx);
  EXPECT_EQ(FO::convert_exn(ctx, v("Y")), FT::var(i(), 0));
}

TEST(TypeInferenceFO, PolymorphicSymbolsTakeImplicitOrExplicitTypeArguments) {
  C::t ctx = C::create(list_sig());
  // As many arguments as the type has: the type argument is implicit.
  PT::t nil_int = ap("nil", {PT::const_(Sym::TPTP::int_())});
  FT::t l = FO::convert_exn(ctx, ap("cons", {PT::of_int(1), nil_int}));
  EXPECT_EQ(FT::ty(l), list(int_()));
  // One more: the first one is the type.
  FT::t m = FO::convert_exn(ctx, ap("cons", {PT::const_(Sym::TPTP::int_()), PT::of_int(2), nil_int}));
  EXPECT_EQ(FT::ty(m), list(int_()));
  EXPECT_EQ(FT::open_app(m).tyargs, std::vector<T::t>{int_()});
  EXPECT_EQ(FO::convert(ctx, ap("cons", {PT::of_int(1), PT::of_int(2), nil_int})).error(), "term 1 is not a type");
  EXPECT_EQ(FO::convert(ctx, ap("cons", {c("$o"), PT::of_int(2), nil_int})).error().rfind(
                "could not unify types $o → list($o) → list($o) and $int → list($int) → A-", 0),
            0u);
  // A bare polymorphic constant is not instantiated.
  EXPECT_FALSE(FO::convert(ctx, ap("cons", {PT::of_int(1), c("nil")})).ok());
}

TEST(TypeInferenceFO, ErrorsAndTheirLocations) {
  struct Case {
    PT::t term;
    std::string message;
  };
  PT::t lam = PT::TPTP::lambda({v("X")}, v("X"));
  const std::vector<Case> cases = {
      {lam, "expected first-order term"},
      {ap("f", {PT::list_({c("a")})}), "expected first-order term"},
      {PT::app(v("F"), {c("a")}), "expected first-order term"},
      {PT::column(c("a"), c("$i")), "expected first-order term"},
      {ap("f", {PT::at_loc(loc(3), lam)}), "at file 'in.p': line 3, col 0 to 9: expected first-order term"},
  };
  for (const Case& k : cases) {
    C::t ctx = C::create(Sg::empty());
    auto r = FO::convert(ctx, k.term);
    ASSERT_FALSE(r.ok()) << k.message;
    EXPECT_EQ(r.error(), k.message);
    EXPECT_TRUE(ctx.locs.empty());
  }

  // Arity clash of an undeclared symbol, reported at the innermost located node; the
  // constraints gathered before the error stay.
  C::t ctx = C::create(Sg::singleton(sym("p"), T::arrow(i(), o())));
  FO::constrain_term_type_exn(ctx, ap("q", {c("a")}), o());
  PT::t inner = PT::at_loc(loc(2), ap("q", {c("a"), c("b")}));
  PT::t outer = PT::at_loc(loc(1), ap("p", {inner}));
  auto r = FO::constrain_term_type(ctx, outer, o());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().rfind("at file 'in.p': line 2, col 0 to 9: could not unify types ", 0), 0u) << r.error();
  C::bind_to_default(ctx);
  EXPECT_EQ(Sg::find(C::to_signature(ctx), sym("q")), T::arrow(i(), o()));
}

TEST(TypeInferenceFO, ConstrainingOperations) {
  C::t ctx = C::create(Sg::empty());
  FO::constrain_term_term_exn(ctx, v("X"), PT::of_int(4));
  EXPECT_EQ(FO::convert_exn(ctx, v("X")), FT::var(int_(), 0));
  EXPECT_TRUE(FO::constrain_term_term(ctx, c("b"), v("X")).ok());
  EXPECT_EQ(Sg::find(C::to_signature(ctx), sym("b")), int_());
  EXPECT_EQ(FO::constrain_term_term(ctx, c("b"), PT::rat(tavrin::Q(1, 3))).error(), "could not unify types $int and $rat");
  EXPECT_EQ(FO::constrain_term_type(ctx, c("b"), o()).error(), "could not unify types $int and $o");
  auto inferred = FO::infer(ctx, c("b"));
  ASSERT_TRUE(inferred.ok());
  EXPECT_EQ(C::eval_ty(ctx, inferred.value().first), int_());
  EXPECT_FALSE(FO::infer(ctx, PT::list_({})).ok());
}

TEST(TypeInferenceFO, WildcardsAreDistinctAndNeverDefaulted) {
  C::t ctx = C::create(Sg::empty());
  auto [t1, b1] = FO::infer_exn(ctx, PT::wildcard());
  auto [t2, b2] = FO::infer_exn(ctx, PT::wildcard());
  EXPECT_NE(t1, t2);
  C::bind_to_default(ctx);
  EXPECT_TRUE(T::is_var(C::eval_ty(ctx, t1)));
  // Of an open type, a wildcard is built as a variable; two are two variables.
  FT::t w1 = b1(ctx);
  FT::t w2 = b2(ctx);
  EXPECT_TRUE(FT::is_var(w1));
  EXPECT_NE(w1, w2);
  // Of a fixed type it stays a constant of its own.
  FO::constrain_term_type_exn(ctx, PT::wildcard(), i());
  auto [t3, b3] = FO::infer_exn(ctx, PT::wildcard());
  C::unify_and_set(ctx, t3, i());
  FT::t w3 = b3(ctx);
  EXPECT_TRUE(FT::is_const(w3));
  EXPECT_EQ(FT::ty(w3), i());
}

TEST(TypeInferenceFO, GeneralizeKeepsFreeVariablesPolymorphic) {
  C::t ctx = C::create(Sg::empty());
  EXPECT_EQ(FO::convert_exn(ctx, v("X"), true), FT::var(T::var(0), 0));
  C::t other = C::create(Sg::empty());
  EXPECT_EQ(FO::convert_exn(other, v("X")), FT::var(i(), 0));
}

TEST(TypeInferenceFO, LeftoverTypeVariablesStayInstancesInBuiltTerms) {
  // The argument type of f stays a variable (wildcards and generalised variables are
  // never defaulted); the built application is still of the result type.
  C::t ctx = C::create(Sg::empty());
  FT::t t = FO::convert_exn(ctx, ap("f", {PT::wildcard()}));
  EXPECT_EQ(FT::ty(t), i());
  EXPECT_TRUE(T::is_forall(*Sg::find(C::to_signature(ctx), sym("f"))));
  C::t gen = C::create(Sg::empty());
  FT::t u = FO::convert_exn(gen, ap("g", {v("X")}), true);
  EXPECT_EQ(FT::ty(u), i());
  EXPECT_EQ(FT::open_app(u).args[0], FT::var(T::var(0), 0));
}

TEST(TypeInferenceFO, EveryInferenceIsTimed) {
  tavrin::Util::enable_profiling = true;
  C::t ctx = C::create(Sg::empty());
  std::int64_t before = TI::profiler().calls;
  FO::constrain_term_term_exn(ctx, ap("f", {c("a")}), c("b"));
  EXPECT_FALSE(FO::infer(ctx, PT::list_({})).ok());
  EXPECT_EQ(TI::profiler().calls, before + 3);
  tavrin::Util::enable_profiling = false;
}

TEST(TypeInferenceFO, DebugLinesAtLevelFive) {
  namespace Sec = tavrin::Util::Section;
  C::t ctx = C::create(Sg::TPTP::base());
  PT::t atom = ap("p", {v("X")});
  testing::internal::CaptureStdout();
  FO::convert_form_exn(ctx, atom);
  Sec::set_debug(TI::section(), 4);
  FO::convert_form_exn(ctx, atom);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  Sec::set_debug(TI::section(), 5);
  testing::internal::CaptureStdout();
  FO::convert_form_exn(ctx, atom);
  std::string out = testing::internal::GetCapturedStdout();
  Sec::clear_debug(TI::section());
  for (const char* line : {"tavrin.ty_infer] infer_form p(X)\n", "tavrin.ty_infer] infer_term p(X)\n",
                           "tavrin.ty_infer] type of symbol p: ", "tavrin.ty_infer] type of var X: ",
                           "tavrin.ty_infer] unify types "})
    EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
}

// Applications whose result type is known make no fresh result variable, yet later
// fresh variables are numbered as if they did: at debug level 5 every application
// makes its variable, and both runs give the same formulas, messages and counter.
TEST(TypeInferenceFO, FreshVariablesAreNumberedAsIfEveryApplicationMadeOne) {
  namespace Sec = tavrin::Util::Section;
  namespace TP = PT::TPTP;
  using L = std::vector<PT::t>;
  PT::t fa = ap("f", {c("a")});
  PT::t pfa = ap("p", {fa, c("a")});
  const std::vector<L> cases = {
      {pfa, pfa, TP::and_({pfa, ap("p", {c("a"), fa})})},
      {pfa, ap("p", {c("a"), c("b"), c("c")})},
      {TP::and_({ap("q", {ap("f", {ap("g", {c("a")})}), ap("h", {c("b")})}), ap("r", {fa}), ap("r", {fa, ap("g", {c("b")})})})},
      {TP::forall({v("X")}, ap("q", {ap("f", {ap("g", {v("X")})}), v("X")})),
       TP::forall({v("Y")}, TP::and_({ap("q", {v("Y"), v("Y")}), ap("s", {v("Y"), c("s")})}))},
      {TP::and_({ap("p", {ap("k", {c("a")})}), ap("q", {ap("k", {c("a"), c("b")})})}), pfa},
      {TP::eq(ap("cons", {c("a"), c("nil")}), ap("cons", {c("b"), c("nil")})), TP::eq(c("nil"), ap("cons", {c("a")}))},
  };
  const std::int64_t start = T::fresh_var().index();
  auto run = [&](const L& forms) {
    tavrin::ScopedTerm::detail::set_fresh_counter(start);
    C::t ctx = C::create(Sg::merge(Sg::TPTP::base(), list_sig()));
    std::string out;
    for (const PT::t& f : forms) {
      auto r = FO::convert_form(ctx, f);
      out += r.ok() ? tavrin::Formula::FO::to_string(r.value()) : "error: " + r.error();
      out += "\n";
    }
    return out + std::to_string(T::fresh_var().index());
  };
  for (const L& forms : cases) {
    const std::string fast = run(forms);
    Sec::set_debug(TI::section(), 5);
    testing::internal::CaptureStdout();
    const std::string traced = run(forms);
    testing::internal::GetCapturedStdout();
    Sec::clear_debug(TI::section());
    EXPECT_EQ(fast, traced);
  }
}

// A term's depth costs the inference no machine stack: terms 200,000 deep are typed
// and built on a stack of 256 KB, to the terms made directly, and an error deep
// inside is reported at the innermost located node.
TEST(TypeInferenceFO, DeepTermsNeedNoStackOfTheirDepth) {
  constexpr int k = 200000;
  PT::t chain = c("a");
  PT::t mixed = v("X");
  PT::t bad = ap("p", {c("a")});
  for (int n = 0; n < k; ++n) {
    chain = ap("f", {chain});
    mixed = n % 2 == 0 ? ap("h", {v("X"), mixed, c("b")}) : ap("g", {mixed});
    bad = ap("f", {bad});
    if (n % 3 == 2) bad = PT::at_loc(loc(n % 7 + 1), bad);
  }
  FT::t got_chain, got_mixed;
  std::string error;
  suite_test::on_small_stack([&] {
    C::t ctx = C::create(Sg::empty());
    got_chain = FO::convert_exn(ctx, chain);
    got_mixed = FO::convert_exn(ctx, mixed);
    Sg::t sig = Sg::declare(Sg::singleton(sym("p"), T::arrow(i(), o())), sym("f"), T::arrow(i(), i()));
    C::t ctx2 = C::create(sig);
    auto r = FO::convert(ctx2, bad);
    error = r.ok() ? "no error" : r.error();
  });
  const FT::t a = FT::const_(i(), sym("a"));
  const FT::t b = FT::const_(i(), sym("b"));
  const FT::t x = FT::var(i(), 0);
  const FT::t f = FT::const_(T::arrow(i(), i()), sym("f"));
  const FT::t g = FT::const_(T::arrow(i(), i()), sym("g"));
  const FT::t h = FT::const_(T::arrow_list({i(), i(), i()}, i()), sym("h"));
  FT::t want_chain = a;
  FT::t want_mixed = x;
  for (int n = 0; n < k; ++n) {
    want_chain = FT::app(f, {want_chain});
    want_mixed = n % 2 == 0 ? FT::app(h, {x, want_mixed, b}) : FT::app(g, {want_mixed});
  }
  EXPECT_EQ(got_chain, want_chain);
  EXPECT_EQ(got_mixed, want_mixed);
  // The innermost f is applied to a proposition; the nearest located node above it
  // is the third f from the bottom (n = 2), of line 3.
  EXPECT_EQ(error.rfind("at file 'in.p': line 3, col 0 to 9: could not unify types ", 0), 0u) << error.substr(0, 200);
}

// Subterms are inferred in pre-order, arguments left to right, each variable and
// symbol met once at its place.
TEST(TypeInferenceFO, SubtermsAreInferredInPreOrder) {
  namespace Sec = tavrin::Util::Section;
  C::t ctx = C::create(Sg::empty());
  PT::t t = ap("f", {ap("g", {v("X"), c("a"), ap("k", {c("b")})}), v("Y"), ap("h", {c("c")}), c("d")});
  Sec::set_debug(TI::section(), 5);
  testing::internal::CaptureStdout();
  FO::convert_exn(ctx, t);
  const std::string out = testing::internal::GetCapturedStdout();
  Sec::clear_debug(TI::section());
  std::vector<std::string> met;
  for (std::size_t at = out.find("] type of "); at != std::string::npos; at = out.find("] type of ", at + 1)) {
    const std::size_t name = out.find(' ', at + 10) + 1;
    met.push_back(out.substr(name, out.find(':', name) - name));
  }
  EXPECT_EQ(met, (std::vector<std::string>{"f", "g", "X", "a", "k", "b", "Y", "h", "c", "d"})) << out;
}
