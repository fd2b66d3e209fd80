/*
 * Feeds lists of literals to the normal form and compares the text that comes out, reading a list
 * as a disjunction. An expected text depends on the term order installed by order(), which is
 * state shared by the process, as is the debug level. One test calls the inner steps directly to
 * see them refuse a literal of the wrong sign. The last test forks, because only a new process can
 * create the same symbols in a different sequence.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "csp_modules/LitFun.h"
#include "csp_modules/lit_fixture.h"
#include "src/terms/UtilDebug.h"

namespace {

using namespace lit_fixture;

// The normal form's debug text, or the printed exception.
std::string nf(const L::lits& l) {
  // An empty text means a normal form without literals, that is, a false clause. thrown answers
  // "none" when nothing was raised, so an exception can't pass for a result.
  std::string out;
  const std::string e = thrown([&] { out = show(L::normalize_lit_list(l)); });
  return e == "none" ? out : e;
}

const char* const taut = "LitFun.Tautology_detected_in_NF";

// Precedence: g > f > e > d > c > a > b (so a > b as constants, f(a) > c by weight).
TEST(LitFunNormal, CasesOfTheNormalForm) {
  t a = c("a"), b = c("b"), cc = c("c"), d = c("d"), e = c("e");
  auto fa = [](t x) { return f("f", {x}); };
  auto g2 = [](t x, t y) { return f("g", {x, y}); };
  order({"g", "f", "e", "d", "c", "a", "b"});
  struct Case {
    const char* what;
    L::lits in;
    const char* out;
  };
  // A disequation lets the other literals assume its equation. In the subterm case a!=b rewrites
  // the greater a to b, so f a!=c becomes f b!=c, while a!=b itself stays. Among equations the one
  // that implies another is dropped: a=b gives f a=f b by congruence, so only f a=f b remains. A
  // false literal vanishes, and a true one makes the whole list a tautology, which is raised as an
  // exception.
  const std::vector<Case> cases = {
      {"empty", {}, ""},
      {"false only", {ff()}, ""},
      {"true", {E(a, b), tt()}, taut},
      {"a!=a is false", {N(a, a)}, ""},
      {"a=a", {E(a, a)}, taut},
      {"a!=b", {N(a, b)}, "a!=b"},
      {"b!=a: term, then representative", {N(b, a)}, "a!=b"},
      {"b=a: greater side first", {E(b, a)}, "a=b"},
      {"implied equation", {N(a, b), E(a, b)}, taut},
      {"implied by congruence", {N(a, b), E(fa(a), fa(b))}, taut},
      {"subterm rewritten, side kept", {N(fa(a), cc), N(a, b)}, "a!=b, f b!=c"},
      {"rewritten into a contradiction", {N(fa(a), fa(b)), N(a, b)}, "a!=b"},
      {"redundant equation", {E(a, b), E(fa(a), fa(b))}, "f a=f b"},
      {"mutually redundant: the first survives", {E(a, b), E(b, a)}, "a=b"},
      {"repeated literals once", {N(a, b), E(cc, d), N(a, b), E(cc, d)}, "a!=b, d=c"},
      {"false dropped among others", {ff(), E(d, e), ff()}, "e=d"},
      {"invalid position passed over", {N(fa(cc), d), E(g2(fa(cc), fa(cc)), e)}, "f c!=d, g d d=e"},
  };
  for (const Case& k : cases) EXPECT_EQ(nf(k.in), k.out) << k.what;
}

// No order is installed here, so both disequations count as t!=t and are dropped, and the equation
// counts as t=t.
TEST(LitFunNormal, UnderTheInitialOrderingEveryTwoTermsAreEqual) {
  t a = c("a"), b = c("b");
  EXPECT_EQ(nf({N(a, b), N(f("f", {a}), b)}), "");
  EXPECT_EQ(nf({E(a, b)}), taut);
}

TEST(LitFunNormal, DebugLinesAtLevelsThreeAndFour) {
  t cc = c("c"), d = c("d"), e = c("e");
  t fc = f("f", {cc});
  t g = f("g", {fc, fc});
  order({"g", "f", "e", "d", "c"});
  // The level is global. It goes back to 0 below, both for the silent second run and for tests
  // that follow in this process.
  tavrin::Util::set_debug(4);
  testing::internal::CaptureStdout();
  L::normalize_lit_list({N(fc, d), E(g, e)});
  const std::string out = testing::internal::GetCapturedStdout();
  tavrin::Util::set_debug(0);
  // Only fragments are matched, since the text in front of the bracket varies. The literals are
  // those of the table's last case, where f c occurs twice under g.
  for (const char* line : {"] representative term d:\n", "] term f c:\n", "]   subterm f c has rep d\n",
                           "] Invalid_argument exeption raised at 0.0.ε\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(out.rfind("% [", 0), 0u) << out;

  testing::internal::CaptureStdout();
  L::normalize_lit_list({N(fc, d), E(g, e)});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(LitFunNormal, StepsRejectLiteralsOfTheOtherSign) {
  t a = c("a"), b = c("b");
  order({"a", "b"});
  L::detail::closure cc = tavrin::Congruence::FO::create();
  // Each list opens with a literal the step accepts, so the exception must come from the second
  // one.
  EXPECT_EQ(thrown([&] { L::detail::normalize_neg_lit_list(cc, {N(a, b), E(a, b)}); }),
            "LitFun.Pos_lit_in_neg_lit_list");
  EXPECT_EQ(thrown([&] { L::detail::normalize_pos_lit_list(cc, {E(a, b), N(a, b)}); }),
            "LitFun.Neg_lit_in_pos_lit_list");
  EXPECT_EQ(thrown([&] { L::detail::rm_redund_lits(cc, {E(a, b), tt()}, {}); }),
            "Invalid_argument(\"unexpected literal in NF positive literal list\")");
}

// Runs f in a child process and returns what it writes.
std::string in_child(const std::function<std::string()>& f) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t pid = fork();
  // The child leaves through _exit, which skips exit handlers and the flushing of stdio buffers
  // copied from the parent. Returning would run the rest of the tests twice.
  if (pid == 0) {
    close(fds[0]);
    const std::string s = f();
    if (write(fds[1], s.data(), s.size()) < 0) _exit(2);
    _exit(0);
  }
  // The parent must drop its own write end, or read would never see the end of the pipe and the
  // loop below would hang.
  close(fds[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  // Reaps the child. Its status isn't looked at, so a crash shows only as missing text.
  waitpid(pid, &status, 0);
  return out;
}

// The same problem normalised in two processes that make its symbols and terms in
// opposite orders, so every identity number differs.
TEST(LitFunNormal, SameTextWhateverTheOrderOfCreation) {
  const std::vector<std::string> names = {"h", "g", "f", "k1", "k2", "k3", "k4", "k5"};
  auto run = [&names](bool forward) {
    std::vector<std::string> made = names;
    if (!forward) std::reverse(made.begin(), made.end());
    for (const std::string& n : made) c(n);
    std::vector<t> ks;
    // Holds k1 to k5 in this sequence in both runs, so the literals below are the same whatever
    // was created first.
    for (int i = 1; i <= 5; ++i) ks.push_back(c("k" + std::to_string(i)));
    if (!forward) {
      std::vector<t> fs;
      for (int i = 4; i >= 0; --i) fs.push_back(f("f", {ks[static_cast<std::size_t>(i)]}));
    }
    // The precedence comes from names and not from made, so the two runs share one term order.
    order(names);
    auto F1 = [](t x) { return f("f", {x}); };
    L::lits l = {N(F1(ks[0]), ks[2]), N(ks[0], ks[1]), E(f("g", {F1(ks[1]), ks[3]}), ks[4]),
                 N(F1(ks[1]), ks[4]), E(f("h", {ks[2]}), F1(ks[3])), N(ks[3], ks[2])};
    return nf(l);
  };
  const std::string first = in_child([&] { return run(true); });
  const std::string second = in_child([&] { return run(false); });
  // Two children that both died would return equal empty texts, so the comparison alone proves
  // nothing.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

}  // namespace
