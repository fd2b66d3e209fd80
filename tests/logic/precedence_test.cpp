/*
 * Builds precedences from a list of constraints and a list of symbols, and checks the resulting
 * snapshot, which lists symbols from greatest to least. Constraints are applied in turn, each
 * deciding pairs the earlier ones left open, and creation fails if some pair ends up unordered or
 * equal. Further tests cover adding symbols, statuses and weights, where operations return new
 * values and leave their argument unchanged. The last two tests repeat the construction with
 * reference::Order, run over the same symbols sorted and without duplicates, and expect the same
 * result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "src/terms/Comparison.h"
#include "src/terms/Exn.h"
#include "src/logic/Precedence.h"
#include "src/terms/Symbol.h"
#include "src/terms/UtilDebug.h"
#include "tests/logic/partial_order_reference.h"

namespace {

namespace C = tavrin::Comparison;
namespace P = tavrin::Precedence;
namespace S = tavrin::Symbol;
using Syms = std::vector<S::t>;

const S::t tru = S::Base::true_, fls = S::Base::false_;

// Named constants made in the order given.
Syms consts(std::vector<std::string> names) {
  // The order of the names matters: symbol order, and with it alpha, follows creation and not
  // spelling. After consts({"tb", "tc", "ta"}) with names not made before, ta is the greatest of
  // the three.
  Syms out;
  for (const auto& n : names) out.push_back(S::of_string(n));
  return out;
}

// Turns a Failure into its text so that it can be compared as a string. Other exception types pass
// through to the caller.
std::string failure_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const tavrin::Failure& e) {
    return e.text();
  }
  return "no failure";
}

TEST(Precedence, DefaultPutsTruthValuesLowest) {
  Syms s = consts({"pa", "pb"});
  P::t p = P::default_({s[0], s[1], tru, fls});
  // The constraints behind default_ put false above true and both below the named symbols, which
  // then follow symbol order with the later pb on top.
  EXPECT_EQ(P::to_string(p), "pb > pa > false > true");
  EXPECT_EQ(P::weight(p, s[0]), 4);
}

TEST(Precedence, DriverConstraintList) {
  Syms s = consts({"pf", "pg", "ph"});
  S::t f = s[0], g = s[1], h = s[2];
  // g is counted three times and f once, so the rarer f ranks above g. h is not counted and stays
  // open until alpha puts it above f, and by closure above g.
  std::vector<P::constr> cs{P::Constr::invfreq(tavrin::seq_of_vector(Syms{g, f, g, g})), P::Constr::min({fls, tru}),
                            P::Constr::alpha};
  // g is listed twice but appears once in the snapshot.
  P::t p = P::create(std::nullopt, cs, {f, g, h, tru, fls, g});
  EXPECT_EQ(P::snapshot(p), (Syms{h, f, g, fls, tru}));
  EXPECT_EQ(P::constr_list(p).size(), 3u);
}

// invfreq sets f > g and leaves h open; of_list (g > h > f) then disagrees with the
// closure. Pairs are visited in ascending symbol order, whatever the order of the
// list: (f, h) first gives h > f, which closes (g, h).
TEST(Precedence, OpenPairsAreVisitedInSymbolOrder) {
  Syms s = consts({"vf", "vg", "vh"});
  S::t f = s[0], g = s[1], h = s[2];
  std::vector<P::constr> cs{P::Constr::invfreq(tavrin::seq_of_vector(Syms{f, g, g, g})),
                            P::Constr::of_list({g, h, f})};
  // The result depends on the visiting order: had (g, h) been asked first, g > h together with f >
  // g would give vf > vg > vh. The three list orders show that the argument order has no
  // influence.
  for (const Syms& l : {Syms{f, g, h}, Syms{h, g, f}, Syms{g, h, f}})
    EXPECT_EQ(P::to_string(P::create(std::nullopt, cs, l)), "vh > vf > vg");
}

TEST(Precedence, CompareByPositionThenSymbolOrder) {
  Syms s = consts({"qa", "qb", "qc", "qx", "qy"});
  P::t p = P::create(std::nullopt, {P::Constr::of_list({s[0], s[1], s[2]})}, {s[2], s[1], s[0]});
  // The result is the position of the second symbol minus that of the first, so a greater symbol
  // gives a positive number: qa at 0 against qc at 2 gives 2.
  EXPECT_EQ(P::compare(p, s[0], s[2]), 2);  // raw difference of positions
  EXPECT_EQ(P::compare(p, s[2], s[1]), -1);
  EXPECT_EQ(P::compare(p, s[1], s[1]), 0);
  // A symbol outside counts as position -1, so qx against qa gives 0 - (-1) = 1.
  EXPECT_GT(P::compare(p, s[3], s[0]), 0);  // outside ranks above inside
  EXPECT_LT(P::compare(p, s[2], s[3]), 0);
  EXPECT_LT(P::compare(p, s[3], s[4]), 0);  // both outside: symbol order
  EXPECT_TRUE(P::mem(p, s[0]));
  EXPECT_FALSE(P::mem(p, s[3]));

  P::t empty = P::create(std::nullopt, {}, {});
  EXPECT_TRUE(P::snapshot(empty).empty());
  EXPECT_EQ(P::compare(empty, s[4], s[3]), S::cmp(s[4], s[3]));
  // With a single symbol there is no pair to leave open, so an empty constraint list is enough.
  EXPECT_EQ(P::snapshot(P::create(std::nullopt, {}, {s[0]})), Syms{s[0]});
}

// compare is the raw difference of snapshot positions (-1 outside) whatever the
// symbols' kinds and identity numbers: over a few symbols far apart in number,
// over thousands made in a row, and with connectives and numbers among them.
TEST(Precedence, CompareByPositionOverSparseAndDenseSymbolNumbers) {
  Syms block;
  for (int k = 0; k < 3000; ++k) block.push_back(S::of_string("dn" + std::to_string(k)));
  const Syms others{tru, fls, S::Base::and_, S::of_int(7), S::of_int(-2)};
  // Takes three symbols from the ends and the middle of the block, so their numbers lie far apart.
  Syms sparse{block.front(), block[1500], block.back()};
  sparse.insert(sparse.end(), others.begin(), others.end());
  Syms dense = block;
  dense.insert(dense.end(), others.begin(), others.end());
  // dn1 and dn42 are inside the dense precedence but outside the sparse one, while or_ and
  // dn_outside belong to neither. Both lists therefore meet inside, outside and mixed pairs.
  Syms probe{block[0], block[1], block[1500], block[2999], block[42]};
  probe.insert(probe.end(), others.begin(), others.end());
  probe.push_back(S::Base::or_);
  probe.push_back(S::of_string("dn_outside"));
  for (const Syms& l : {sparse, dense}) {
    P::t p = P::create(std::nullopt, {P::Constr::alpha}, l);
    const Syms& snap = P::snapshot(p);
    // Finds the position by plain search, independent of whatever lookup compare uses.
    auto place = [&snap](S::t x) {
      auto it = std::find(snap.begin(), snap.end(), x);
      return it == snap.end() ? -1 : static_cast<int>(it - snap.begin());
    };
    for (S::t x : probe)
      for (S::t y : probe) {
        // A difference of 0 means either the same symbol or two symbols outside, and in both cases
        // symbol order gives the expected value.
        const int d = place(y) - place(x);
        EXPECT_EQ(P::compare(p, x, y), d != 0 ? d : S::cmp(x, y)) << S::to_string(x) << " " << S::to_string(y);
      }
  }
}

TEST(Precedence, ConstraintsThatLeaveTheOrderPartialFail) {
  Syms s = consts({"ra", "rb", "rc"});
  S::t a = s[0], b = s[1], c = s[2];
  // The same arity for each symbol makes this constraint answer Eq for whatever pair it is asked.
  auto arity = P::Constr::arity([](const S::t&) { return 2; });
  // The message names the first offending pair in symbol order, so listing {b, a} still reports ra
  // before rb. In the second row a > b is settled and c is not in the list, which makes (ra, rc)
  // the first open pair. In the last row of_list({c}) says nothing about a and b, so the arity
  // constraint gets to make them equal.
  struct Case {
    std::vector<P::constr> cs;
    Syms syms;
    std::string want;
  } cases[] = {
      {{}, {a, b}, "TavrinPrecedence: symbols ra and rb not ordered by constraints"},
      {{P::Constr::of_list({a, b})}, {a, b, c}, "TavrinPrecedence: symbols ra and rc not ordered by constraints"},
      {{P::Constr::cluster({{a, b}})}, {a, b}, "TavrinPrecedence: symbols ra and rb made equal"},
      {{arity}, {b, a}, "TavrinPrecedence: symbols ra and rb made equal"},
      {{P::Constr::of_list({c}), arity}, {a, b}, "TavrinPrecedence: symbols ra and rb made equal"},
  };
  for (const auto& k : cases) EXPECT_EQ(failure_of([&] { P::create(std::nullopt, k.cs, k.syms); }), k.want);

  // The body has no return statement, so the return type must be written out for the lambda to
  // convert to a constraint.
  auto raises = [](const S::t&, const S::t&) -> C::t { throw tavrin::InvalidArgument("from constraint"); };
  EXPECT_THROW(P::create(std::nullopt, {raises}, {a, b}), tavrin::InvalidArgument);
}

TEST(Precedence, ConstraintBuilders) {
  Syms s = consts({"sa", "sb", "sc", "sd"});
  S::t a = s[0], b = s[1], c = s[2], d = s[3];
  // Counts are a 2, b 1, c 1 and d none. The rarer symbol is greater, while equal counts or a
  // missing count leave the pair open.
  auto invfreq = P::Constr::invfreq(tavrin::seq_of_vector(Syms{a, b, a, c}));
  // Earlier clusters are greater. b is in the first and the last, and the last one counts, which
  // puts it below c.
  auto cluster = P::Constr::cluster({{a, b}, {c}, {b}});
  auto of_list = P::Constr::of_list({a, b, a});
  // Unlike invfreq, a tie here answers Eq, which settles the pair as equal instead of passing it
  // on to the next constraint.
  auto arity = P::Constr::arity([&](const S::t& x) { return S::eq(x, a) ? 3 : 1; });
  // Listed symbols rank above the others, and in list order among themselves, so c > d. min keeps
  // the same inner order but places the listed symbols below the others.
  auto max = P::Constr::max({c, d});
  auto min = P::Constr::min({c, d});
  struct Case {
    const P::constr* f;
    S::t x, y;
    C::t want;
  } cases[] = {
      {&invfreq, b, a, C::Gt}, {&invfreq, a, b, C::Lt}, {&invfreq, b, c, C::Incomparable},
      {&invfreq, d, d, C::Eq}, {&invfreq, a, d, C::Incomparable},
      {&cluster, a, c, C::Gt}, {&cluster, c, b, C::Gt},  // b's last cluster counts
      {&cluster, a, d, C::Incomparable},
      {&of_list, b, a, C::Gt},  // a's later place counts
      {&of_list, a, c, C::Incomparable},
      {&arity, a, b, C::Gt}, {&arity, b, c, C::Eq},
      {&max, c, d, C::Gt}, {&max, c, a, C::Gt}, {&max, a, d, C::Lt}, {&max, a, b, C::Incomparable},
      {&min, c, d, C::Gt}, {&min, c, a, C::Lt}, {&min, a, d, C::Gt}, {&min, a, b, C::Incomparable},
  };
  for (const auto& k : cases) EXPECT_EQ((*k.f)(k.x, k.y), k.want) << S::to_string(k.x) << " " << S::to_string(k.y);
  EXPECT_EQ(P::Constr::alpha(a, b), C::Lt);

  // Equal counts leave the pair to the next constraint.
  P::t p = P::create(std::nullopt, {invfreq, P::Constr::alpha}, {a, b, c});
  // b and c, counted once each, beat a, counted twice. Their own tie goes to alpha, which puts the
  // later c first.
  EXPECT_EQ(P::snapshot(p), (Syms{c, b, a}));

  // create_sort keeps the list order among equal keys.
  P::t q = P::create_sort(std::nullopt, {{2, P::Constr::alpha}, {1, min}, {1, max}}, {a, c, d});
  // Smaller keys come first, so the sequence is min, max, alpha. min already settles a > c > d;
  // with max ahead of it the result would be c, d, a.
  EXPECT_EQ(P::snapshot(q), (Syms{a, c, d}));
}

TEST(Precedence, AddListKeepsOldOrder) {
  Syms s = consts({"tb", "tc", "ta"});
  S::t b = s[0], c = s[1], a = s[2];
  P::t p = P::default_({a, b});
  // ta leads because it was made last, not because of its spelling.
  ASSERT_EQ(P::snapshot(p), (Syms{a, b}));

  // At this level add_list reports its work on standard output, which the captures below read.
  tavrin::Util::Section::set_debug(P::section(), 3);
  testing::internal::CaptureStdout();
  // Both symbols are already known, so nothing is printed and the snapshot stays as it is.
  P::t same = P::add_list(p, {b, a});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(same.snapshot, p.snapshot);

  testing::internal::CaptureStdout();
  P::t more = P::add_list(p, {c});
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("add tc to the precedence\n"), std::string::npos) << out;
  EXPECT_NE(out.find("--> snapshot ta > tc > tb\n"), std::string::npos) << out;
  // tc was made between the other two, so alpha inserts it between them.
  EXPECT_EQ(P::snapshot(more), (Syms{a, c, b}));
  EXPECT_EQ(P::constr_list(more).size(), 2u);

  // Old pairs stay as they were even where the stored constraints disagree.
  P::t rev = P::create(std::nullopt, {P::Constr::of_list({b, a}), P::Constr::alpha}, {a, b});
  // tc meets tb first in symbol order and alpha gives tc > tb. The kept tb > ta then closes tc >
  // ta, although alpha on its own would put ta above tc.
  EXPECT_EQ(P::snapshot(P::add_seq(rev, tavrin::seq_of_vector(Syms{c, tru}))), (Syms{c, b, a, tru}));
}

TEST(Precedence, StatusesWeightsAndPrinting) {
  Syms s = consts({"ua", "ub"});
  S::t a = s[0], b = s[1];
  P::t p = P::default_({a, b});
  P::t m = P::declare_status(p, b, P::status::Multiset);
  EXPECT_EQ(P::status(m, b), P::status::Multiset);
  EXPECT_EQ(P::status(m, a), P::status::Lexicographic);
  EXPECT_EQ(P::to_string(m), "ub[M] > ua");
  tavrin::Buffer dbg;
  P::pp_debug(dbg, m);
  EXPECT_EQ(dbg, "ub[M] > ua");
  // Declaring the status a symbol already has leaves the status map as it is.
  EXPECT_EQ(P::declare_status(m, b, P::status::Multiset).status, m.status);
  // Lexicographic is what an undeclared symbol reports, so declaring it removes the entry instead
  // of storing one. That is why the result equals the original p.
  P::t back = P::declare_status(m, b, P::status::Lexicographic);
  EXPECT_TRUE(back.status->empty());
  EXPECT_TRUE(P::eq(back, p));

  // Replacing the constraints drops declared statuses and rebuilds the order from the new list, so
  // ub > ua can become ua > ub. Weights behave differently and are carried over, as checked
  // further down.
  EXPECT_EQ(P::status(P::with_constr_list(m, {P::Constr::alpha}), b), P::status::Lexicographic);
  EXPECT_EQ(P::to_string(P::with_constr_list(m, {P::Constr::of_list({a, b})})), "ua > ub");

  auto arity = [&](const S::t& x) { return S::eq(x, a) ? 2 : 0; };
  // weight_modarity adds the arity to the base weight of 4: arity 2 gives 6 and arity 0 gives 4.
  P::t w = P::set_weight(p, [&](const S::t& x) { return P::weight_modarity(arity, x); });
  EXPECT_EQ(P::weight(w, a), 6);
  EXPECT_EQ(P::weight(w, b), 4);
  EXPECT_EQ(P::weight(p, a), 4);
  EXPECT_EQ(P::weight(P::with_constr_list(w, {P::Constr::alpha}), a), 6);
  EXPECT_EQ(P::weight(P::with_constr_list(p, {P::Constr::alpha}), a), 4);
  EXPECT_EQ(tavrin::seq_to_vector(P::Seq::symbols(p)), (Syms{b, a}));
}

// Random symbol sets and constraint lists give the snapshot, or the failure, of
// the plain step-by-step model over the symbols in ascending order.
TEST(Precedence, MatchesPlainModelOnRandomConstraintLists) {
  std::vector<std::string> names;
  for (int k = 0; k < 150; ++k) names.push_back("rnd" + std::to_string(k));
  Syms pool = consts(names);
  pool.push_back(tru);
  pool.push_back(fls);
  std::mt19937 rng(777);
  // Draws between 0 and `most` symbols with replacement, so empty lists and repeated symbols both
  // occur.
  auto some = [&](int most) {
    Syms out;
    int n = static_cast<int>(rng() % static_cast<unsigned>(most + 1));
    for (int k = 0; k < n; ++k) out.push_back(pool[rng() % pool.size()]);
    return out;
  };
  for (int round = 0; round < 300; ++round) {
    Syms l = some(rng() % 2 ? 20 : 140);
    std::vector<P::constr> cs;
    int count = static_cast<int>(rng() % 5);
    for (int k = 0; k < count; ++k) {
      switch (rng() % 6) {
        case 0: cs.push_back(P::Constr::invfreq(tavrin::seq_of_vector(some(200)))); break;
        case 1: cs.push_back(P::Constr::min(some(3))); break;
        case 2: cs.push_back(P::Constr::max(some(3))); break;
        case 3: cs.push_back(P::Constr::of_list(some(30))); break;
        case 4: cs.push_back(P::Constr::cluster({some(3), some(3)})); break;
        default: cs.push_back(P::Constr::alpha);
      }
    }
    // About half the rounds end with alpha, which settles whatever is still open. The others often
    // stay partial and exercise the failure text.
    if (rng() % 2) cs.push_back(P::Constr::alpha);

    Syms syms = l;
    // The model works on indices, so index order has to be symbol order for pairs to be visited in
    // the same sequence. Sorting also brings duplicates together, which unique needs in order to
    // drop them.
    std::sort(syms.begin(), syms.end(), [](S::t a, S::t b) { return S::cmp(a, b) < 0; });
    syms.erase(std::unique(syms.begin(), syms.end(), [](S::t a, S::t b) { return S::eq(a, b); }), syms.end());
    reference::Order ref(static_cast<int>(syms.size()));
    for (const auto& c : cs)
      ref.enrich([&](int a, int b) { return c(syms[static_cast<size_t>(a)], syms[static_cast<size_t>(b)]); });
    std::string want;
    // A pair related both ways was made equal; one related neither way was never ordered. The
    // expected text follows the same distinction.
    if (auto bad = ref.offending()) {
      auto [a, b] = bad->first;
      want = "TavrinPrecedence: symbols " + S::to_string(syms[static_cast<size_t>(a)]) + " and " +
             S::to_string(syms[static_cast<size_t>(b)]) + (bad->second ? " made equal" : " not ordered by constraints");
    } else {
      for (int k : ref.elements()) want += (want.empty() ? "" : " > ") + S::to_string(syms[static_cast<size_t>(k)]);
    }
    // A successful result is thrown as a Failure too, so one string holds either the printed
    // precedence or the error from create.
    std::string got = failure_of([&] { throw tavrin::Failure(P::to_string(P::create(std::nullopt, cs, l))); });
    ASSERT_EQ(got, want) << "round " << round;
  }
}

// The lists the preprocessor builds (invfreq, then min, then alpha, each of the
// first two optional) are ordered by sorting; the order must be the one of the
// plain step-by-step model, with ties in the counts, uncounted symbols, and min
// symbols that are counted too.
TEST(Precedence, RankedListsMatchPlainModel) {
  std::vector<std::string> names;
  for (int k = 0; k < 120; ++k) names.push_back("rk" + std::to_string(k));
  Syms pool = consts(names);
  pool.push_back(tru);
  pool.push_back(fls);
  std::mt19937 rng(4242);
  auto some = [&](int most) {
    Syms out;
    int n = static_cast<int>(rng() % static_cast<unsigned>(most + 1));
    for (int k = 0; k < n; ++k) out.push_back(pool[rng() % pool.size()]);
    return out;
  };
  for (int round = 0; round < 400; ++round) {
    Syms l = some(rng() % 2 ? 15 : 120);
    // Bit 0 adds invfreq and bit 1 adds min: 0 means alpha alone, 3 means both, with invfreq
    // applied first.
    const int shape = static_cast<int>(rng() % 4);
    std::vector<P::constr> cs;
    // A short draw leaves many symbols uncounted, while up to 300 draws from 122 symbols produce
    // more repeated counts.
    if (shape & 1) cs.push_back(P::Constr::invfreq(tavrin::seq_of_vector(some(rng() % 2 ? 40 : 300))));
    // The random lists can name symbols that invfreq has counted. Pairs already decided by the
    // counts then stand against min.
    if (shape & 2) cs.push_back(P::Constr::min(rng() % 3 ? Syms{fls, tru} : some(4)));
    cs.push_back(P::Constr::alpha);

    Syms syms = l;
    std::sort(syms.begin(), syms.end(), [](S::t a, S::t b) { return S::cmp(a, b) < 0; });
    syms.erase(std::unique(syms.begin(), syms.end(), [](S::t a, S::t b) { return S::eq(a, b); }), syms.end());
    reference::Order ref(static_cast<int>(syms.size()));
    for (const auto& c : cs)
      ref.enrich([&](int a, int b) { return c(syms[static_cast<size_t>(a)], syms[static_cast<size_t>(b)]); });
    // alpha comes last and orders the pairs still open, so the model must be total here and no
    // failure text is needed.
    ASSERT_FALSE(ref.offending());
    Syms want;
    for (int k : ref.elements()) want.push_back(syms[static_cast<size_t>(k)]);
    ASSERT_EQ(P::snapshot(P::create(std::nullopt, cs, l)), want) << "round " << round;
  }
}

}  // namespace
