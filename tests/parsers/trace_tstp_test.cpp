/*
 * Turns TSTP proof texts into a graph of proof steps and checks its order of traversal, its
 * measures, its printed form and the release of its nodes. The helpers take a text through parsing
 * and type inference to T::of_decls, so a test can name a derivation by its statements and compare
 * node names or printed lines. Fixture files, hand-written rows and steps built directly cover the
 * single rules; random graphs are compared with a simple walk over the same data. The debug level
 * and the count of live nodes are shared by the whole process, so tests that use them put the
 * level back or compare with a count taken at the start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/FOTerm.h"
#include "src/logic/Formula.h"
#include "src/terms/Type.h"
#include "src/terms/LexBuf.h"
#include "src/terms/Signature.h"
#include "src/logic/TypeInferenceFO.h"
#include "src/terms/UtilDebug.h"
#include "src/parsers/Trace_tstp.h"
#include "src/parsers/Util_tptp.h"

namespace A = tavrin::Ast_tptp;
namespace T = tavrin::Trace_tstp;
namespace UT = tavrin::Util_tptp;
namespace FO = tavrin::Formula::FO;

namespace {

// The macro has to come from the build. The slash at the end matters, because file names are
// appended directly.
const std::string data_dir = std::string(SUITE_SOURCE_DIR_PATH) + "/tests/parsers/data/tstp/";

// Parsing or typing errors are thrown here, while errors of the proof reader come back as a
// result. A test that expects an error value is therefore looking at the proof reader and not at
// malformed input.
UT::typed_seq typed(const std::string& text) {
  tavrin::LexBuf b = tavrin::LexBuf::of_string(text);
  auto ds = UT::parse_lexbuf(std::nullopt, b);
  if (!ds.ok()) throw std::runtime_error(ds.error());
  // Inference starts from the base TPTP signature and returns a pair, of which just the typed
  // statements are used.
  auto ty = UT::infer_types(tavrin::TypeInference::FO::seq_init::sign(tavrin::Signature::TPTP::base()), ds.value());
  if (!ty.ok()) throw std::runtime_error(ty.error());
  return ty.value().second;
}

tavrin::result<T::t> read(const std::string& text) { return T::of_decls(typed(text)); }

T::t read_ok(const std::string& text) {
  auto r = read(text);
  if (!r.ok()) throw std::runtime_error(r.error());
  return r.value();
}

// The order of the tests matters. A theory leaf has no id and get_id throws on it, so it must be
// handled first. A file leaf does have an id, but it can equal the name of the step that cites it,
// so it is written with its file to keep the two apart.
std::string id_text(const T::t& n) {
  if (T::is_theory(n)) return "theory(" + n.name() + ")";
  if (T::is_axiom(n)) return "axiom(" + n.file() + ", " + n.name() + ")";
  return A::string_of_name(T::get_id(n));
}

// Records the nodes as traverse meets them, which is breadth first from the given node, with a
// node reached by several paths listed once.
std::vector<std::string> order(const T::t& n) {
  std::vector<std::string> ids;
  T::traverse(n, [&](const T::t& x) { ids.push_back(id_text(x)); });
  return ids;
}

std::string tstp(const T::t& n) {
  tavrin::Buffer b;
  T::pp_tstp(b, n);
  return b;
}

// Debug lines without their time prefix.
std::vector<std::string> debug_lines(int level, const std::function<void()>& f) {
  // The level is a global setting: it is raised just around the captured call and put back to 0 so
  // that later tests stay quiet.
  tavrin::Util::set_debug(level);
  testing::internal::CaptureStdout();
  f();
  const std::string out = testing::internal::GetCapturedStdout();
  tavrin::Util::set_debug(0);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < out.size()) {
    size_t nl = out.find('\n', at);
    if (nl == std::string::npos) nl = out.size();
    std::string line = out.substr(at, nl - at);
    at = nl + 1;
    // A message starts with a bracketed time, which changes from run to run, so the text up to the
    // first "] " is cut off: "% [0.012] add step a" becomes "add step a". A line without that
    // start continues the message before it, and output ahead of the first message is dropped.
    if (line.rfind("% [", 0) == 0) {
      lines.push_back(line.substr(line.find("] ") + 2));
    } else if (!lines.empty()) {
      lines.back() += "\n" + line;  // a multi-line message
    }
  }
  return lines;
}

// The expected list goes level by level: the root c3, its four premises in the order they are
// cited, then their premises. The longest way down is c3, c4, c2, d1, ax1 and the file leaf, which
// is five edges and gives the depth. The size counts leaves as well, so it is 12 although eight
// statements are printed; the theory and the three file leaves appear inside the statements that
// cite them.
TEST(TraceTstp, ReadsAFixtureAndPrintsItBack) {
  auto r = T::parse(data_dir + "basic.p");
  ASSERT_TRUE(r.ok()) << r.error();
  const T::t root = r.value();
  EXPECT_EQ(order(root), (std::vector<std::string>{"c3", "c4", "theory(equality)", "c1", "7", "c2",
                                                   "axiom(in.p, ax2)", "d1", "ax1", "ax2", "axiom(in.p, ax1)",
                                                   "axiom(in.p, Ax 2)"}));
  EXPECT_EQ(T::size(root), 12);
  EXPECT_EQ(T::depth(root), 5);
  EXPECT_TRUE(T::is_dag(root));
  EXPECT_EQ(tstp(root),
            "cnf(c3, plain, $false, inference('res', [status(thm)], [c4, theory(equality), c1, 7])).\n"
            "cnf(c4, plain, ~ q(a), inference('trivial', [status(thm)], [c2])).\n"
            "cnf(c1, axiom, (~ p(X0) | q(X0)), file('in.p', ax2)).\n"
            "fof(7, plain, ![Y0]: r(Y0), inference('definition', [status(esa)], [])).\n"
            "cnf(c2, plain, ~ q(a), inference('neg', [status(esa)], [d1])).\n"
            "fof(d1, plain, q(a), inference('mp', [status(thm)], [ax1, ax2])).\n"
            "tff(ax1, axiom, p(a), file('in.p', ax1)).\n"
            "tff(ax2, axiom, ![Y0]: (p(Y0) => q(Y0)), file('in.p', 'Ax 2')).\n");

  // The printed text is a derivation of the same nodes.
  const T::t again = read_ok(tstp(root));
  EXPECT_EQ(order(again), order(root));
  EXPECT_EQ(tstp(again), tstp(root));

  // The theory premise keeps its place among the parents, between c4 and c1, so positions in this
  // list match the text of the inference.
  const auto step = root.get_step();
  EXPECT_EQ(step.rule, "res");
  EXPECT_FALSE(step.esa);
  ASSERT_EQ(step.parents.size(), 4u);
  EXPECT_TRUE(T::is_theory(step.parents[1]));
}

TEST(TraceTstp, DebugLines) {
  const std::string text =
      "cnf(a, axiom, p, file('f', a)).\n"
      "cnf(b, plain, $false, inference(r, [status(thm)], [a])).\n"
      "cnf(c, plain, $false, foo(bar)).\n"
      "cnf(d, plain, $false, inference(r, [status(thm)], [a])).\n";
  // Typing is done before the debug level is raised, so the captured lines come from building the
  // proof and not from parsing or inference.
  const UT::typed_seq decls = typed(text);
  const auto l3 = debug_lines(3, [&] { ASSERT_TRUE(T::of_decls(decls).ok()); });
  EXPECT_EQ(l3, (std::vector<std::string>{
                    "convert step cnf(a, axiom, (p), file(f, a)).",
                    "add step a (root? false)",
                    "convert step cnf(b, plain, ($false), inference(r, [status(thm)], [a])).",
                    "add step b (root? true)",
                    "convert step cnf(c, plain, ($false), foo(bar)).",
                    "not a valid proof step: GNode(foo[GSstr bar])",
                    "convert step cnf(d, plain, ($false), inference(r, [status(thm)], [a])).",
                    "add step d (root? true)",
                }));
  // Both b and d are logged as possible roots, since each is false and has a source that can be
  // read. The statement c is false too, but its source foo(bar) is no proof step, so it is passed
  // over without failing the reading.
  EXPECT_EQ(read(text).value().get_step().rule, "r");
  EXPECT_EQ(A::string_of_name(T::get_id(read(text).value())), "b");  // the first false statement

  // At level 1 the whole list of statements is one message over several lines, which debug_lines
  // folds into a single entry. The cycle between s1 and s2 does not keep the file from being read.
  const auto l1 = debug_lines(1, [&] { ASSERT_TRUE(T::parse(data_dir + "cycle.p").ok()); });
  ASSERT_EQ(l1.size(), 1u);
  EXPECT_EQ(l1[0],
            "decls:\n"
            "  cnf(r, plain, ($false), inference(x, [status(thm)], [s1])).\n"
            "  cnf(s1, plain, (p), inference(y, [status(thm)], [s2, ax])).\n"
            "  cnf(s2, plain, (q), inference(z, [status(thm)], [s1])).\n"
            "  cnf(ax, axiom, (p | q), file('f.p', ax)).");
}

// One row per edge case: the statements and the root's id, or the error.
TEST(TraceTstp, EdgeCases) {
  // This error covers more than a text without $false: a false statement with no source, or with a
  // source that is not understood, cannot be the root either.
  const std::string no_root = "could not find the root of the TSTP proof";
  // The rows show when references are resolved. Names inside an inference record may be declared
  // later in the text, and if a name is declared twice the last one counts; a bare name as source
  // must already be declared. A bad reference is an error just when the walk from the root reaches
  // it, so a broken statement that the proof does not use does no harm. The field root_or_error
  // holds an id when ok is true and a message otherwise.
  struct Case {
    const char* what;
    std::string text;
    std::string root_or_error;
    bool ok;
  } cases[] = {
      {"false only unannotated", "cnf(a, plain, $false).\nfof(b, plain, $false).", no_root, false},
      {"false of no known shape", "cnf(a, plain, $false, foo(bar)).\ncnf(b, plain, $false, f(X, Y)).", no_root, false},
      {"only the first false statement is the root",
       "cnf(x, axiom, p, file('f', x)).\ncnf(a, plain, $false, inference(r, [status(thm)], [x])).\n"
       "cnf(b, plain, $false, x).",
       "a", true},
      {"empty clause", "cnf(a, plain, $false, trivial(x)).", "a", true},
      {"clause of false literals", "cnf(a, plain, $false | $false, trivial(x)).", "a", true},
      {"false formula", "fof(a, plain, $false, trivial(x)).", "a", true},
      {"a formula equivalent to false is no root", "fof(a, plain, p & ~p, trivial(x)).", no_root, false},
      {"inference citing a later statement",
       "cnf(a, plain, $false, inference(r, [status(thm)], [b])).\ncnf(b, plain, p, trivial(x)).", "a", true},
      {"bare name citing a later statement", "cnf(a, plain, $false, b).\ncnf(b, plain, p, trivial(x)).",
       "proof step b not found in derivation", false},
      {"undeclared premise", "cnf(a, plain, $false, inference(r, [status(thm)], [nowhere, 12])).",
       "proof step nowhere not found in derivation", false},
      {"undeclared integer premise", "cnf(a, plain, $false, inference(r, [status(thm)], [12])).",
       "proof step 12 not found in derivation", false},
      {"theory with two arguments",
       "cnf(a, plain, $false, inference(r, [status(thm)], [theory(equality, x)])).",
       "not a valid parent: theory(equality, x)", false},
      {"list premise", "cnf(a, plain, $false, inference(r, [status(thm)], [[b]])).\ncnf(b, plain, p, trivial(x)).",
       "not a valid parent: [b]", false},
      {"nested record of another shape",
       "cnf(a, plain, $false, inference(r, [status(thm)], [inference(s, [status(thm)], [b], x)])).\n"
       "cnf(b, plain, p, trivial(x)).",
       "not a valid parent: inference(s, [status(thm)], [b], x)", false},
      {"inference with a fourth argument", "cnf(a, plain, $false, inference(r, [status(thm)], [], x)).", no_root,
       false},
      {"two status entries", "cnf(a, plain, $false, inference(r, [status(thm), status(thm)], [])).", no_root, false},
      {"status with two arguments", "cnf(a, plain, $false, inference(r, [status(thm, x)], [])).", no_root, false},
      {"a proof list is passed over", "cnf(a, plain, $false, ['proof']).\ncnf(b, plain, $false, [proof]).", no_root,
       false},
      {"a name declared twice resolves to the last",
       "cnf(b, plain, p, trivial(x)).\ncnf(a, plain, $false, inference(r, [status(thm)], [b])).\n"
       "cnf(b, plain, q, trivial(x)).",
       "a", true},
      {"an unreached bad reference never fails",
       "cnf(a, plain, $false, trivial(x)).\ncnf(b, plain, p, inference(r, [status(thm)], [nowhere, [x]])).", "a",
       true},
      {"introduced source", "fof(d, plain, p <=> q, introduced(definition)).\n"
                            "cnf(a, plain, $false, inference(r, [status(thm)], [d])).",
       "a", true},
      {"introduced without a plain word", "cnf(a, plain, $false, introduced(f(x))).", no_root, false},
  };
  for (const auto& c : cases) {
    // The placeholder is needed because r is assigned inside the try block and read after it.
    tavrin::result<T::t> r = tavrin::result<T::t>::Error("not run");
    // Typing errors arrive as exceptions; they are reported under the row's description and the
    // loop moves on to the next row.
    try {
      r = read(c.text);
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.what << ": raised " << e.what();
      continue;
    }
    // The test must stop here on a mismatch, because the next lines ask for the value or the error
    // according to c.ok.
    ASSERT_EQ(r.ok(), c.ok) << c.what << ": " << (r.ok() ? "ok" : r.error());
    if (c.ok)
      EXPECT_EQ(A::string_of_name(T::get_id(r.value())), c.root_or_error) << c.what;
    else
      EXPECT_EQ(r.error(), c.root_or_error) << c.what;
  }

  // Which premises a resolved step has, and its status.
  const T::t last = read_ok("cnf(b, plain, p, trivial(x)).\ncnf(a, plain, $false, inference(r, [status(thm)], [b])).\n"
                            "cnf(b, plain, q, trivial(x)).");
  // The name b was declared with p and then with q, and the printed premise shows q. The second
  // statement also shows how a source such as trivial(x) is read: the word becomes the rule and
  // the step has no parents.
  EXPECT_EQ(tstp(last),
            "cnf(a, plain, $false, inference('r', [status(thm)], [b])).\n"
            "cnf(b, plain, q, inference('trivial', [status(thm)], [])).\n");
  const T::t intro =
      read_ok("fof(d, plain, p <=> q, introduced(definition, [x])).\ncnf(a, plain, $false, inference(r, "
              "[status(thm)], [d])).");
  // An introduced source becomes a step whose rule is the word inside it. It has status esa and no
  // parents, even when a list follows the word as it does here.
  EXPECT_EQ(intro.get_step().parents[0].get_step().rule, "definition");
  EXPECT_TRUE(intro.get_step().parents[0].get_step().esa);
  EXPECT_TRUE(intro.get_step().parents[0].get_step().parents.empty());
}

// The reader keeps one bit of the status: thm, or not. The words cth and sab are thus both read as
// esa, and printing writes esa for them, so the original word does not survive a round trip.
TEST(TraceTstp, StatusWords) {
  struct Case {
    const char* status;
    bool esa;
  } cases[] = {{"thm", false}, {"esa", true}, {"cth", true}, {"sab", true}};
  for (const auto& c : cases) {
    const T::t r = read_ok(std::string("cnf(a, plain, $false, inference(r, [status(") + c.status + ")], [])).");
    EXPECT_EQ(r.get_step().esa, c.esa) << c.status;
    EXPECT_EQ(tstp(r), std::string("cnf(a, plain, $false, inference('r', [status(") + (c.esa ? "esa" : "thm") +
                           ")], [])).\n")
        << c.status;
  }
}

// A derived formula prints as fof unless a term's type holds a type variable;
// a file statement prints as a tff axiom with its formula as read.
TEST(TraceTstp, FofOrTffByTheTermTypes) {
  // The statement a quantifies over a type T and applies p to a term X of that type, so its terms
  // have a type variable and it must print as tff. The statement m has none and prints as fof. The
  // last one, f, comes from a file and prints as tff although it was written as fof.
  const T::t poly = read_ok(
      "tff(t, type, p: !>[A: $tType]: (A > $o)).\n"
      "tff(a, plain, ![T: $tType]: ![X: T]: p(T, X), inference(r, [status(thm)], [])).\n"
      "fof(m, plain, ![X]: q(X), inference(r, [status(thm)], [])).\n"
      "fof(f, conjecture, q(c), file('in.p', f)).\n"
      "cnf(b, plain, $false, inference(r, [status(thm)], [a, m, f])).");
  const std::string text = tstp(poly);
  std::vector<std::string> heads;
  // Each printed statement ends in a newline, so find succeeds in each round; the text up to the
  // first comma of a line gives the language and the name, as in "cnf(b".
  for (size_t at = 0; at < text.size();) {
    const size_t nl = text.find('\n', at);
    heads.push_back(text.substr(at, text.find(',', at) - at));
    at = nl + 1;
  }
  EXPECT_EQ(heads, (std::vector<std::string>{"cnf(b", "tff(a", "fof(m", "tff(f"})) << text;
  // The role conjecture is not kept: a statement taken from a file prints with the role axiom.
  EXPECT_NE(text.find("tff(f, axiom, q(c), file('in.p', f)).\n"), std::string::npos) << text;
}

TEST(TraceTstp, NestedInferenceRecords) {
  auto r = T::parse(data_dir + "nested.p");
  ASSERT_TRUE(r.ok()) << r.error();
  const T::t root = r.value();
  // The root is expected with a single rule and one flat list of parents, c_0_1, h and g, in that
  // order. The size of 6 is made up of the four printed statements and the two file leaves behind
  // h and g.
  const auto step = root.get_step();
  EXPECT_EQ(step.rule, "cn");
  EXPECT_FALSE(step.esa);
  std::vector<std::string> parents;
  for (const T::t& p : step.parents) parents.push_back(id_text(p));
  EXPECT_EQ(parents, (std::vector<std::string>{"c_0_1", "h", "g"}));
  const auto neg = step.parents[0].get_step();
  EXPECT_TRUE(neg.esa);  // assume_negation is cth
  ASSERT_EQ(neg.parents.size(), 1u);
  EXPECT_EQ(id_text(neg.parents[0]), "g");
  EXPECT_EQ(T::size(root), 6);
  EXPECT_EQ(tstp(root),
            "cnf(c_0_2, plain, $false, inference('cn', [status(thm)], [c_0_1, h, g])).\n"
            "fof(c_0_1, plain, ~ q(a), inference('fof_simplification', [status(esa)], [g])).\n"
            "tff(h, axiom, p(a), file('<stdin>', h)).\n"
            "tff(g, axiom, q(a), file('<stdin>', goal)).\n");
}

TEST(TraceTstp, CyclesAreMetOnceAndFreed) {
  // The count covers the whole process, so the test compares it with its own starting value. The
  // inner block makes the handles go away before the count is taken again.
  const std::int64_t before = T::detail::live_nodes();
  {
    auto r = T::parse(data_dir + "cycle.p");
    ASSERT_TRUE(r.ok()) << r.error();
    const T::t root = r.value();
    EXPECT_FALSE(T::is_dag(root));
    // The step s2 cites s1, which has already been met, so the traversal passes over it and ends.
    // The depth is 3 by way of r, s1, ax and the file leaf.
    EXPECT_EQ(order(root), (std::vector<std::string>{"r", "s1", "s2", "ax", "axiom(f.p, ax)"}));
    EXPECT_EQ(T::size(root), 5);
    EXPECT_EQ(T::depth(root), 3);
    EXPECT_EQ(tstp(root),
              "cnf(r, plain, $false, inference('x', [status(thm)], [s1])).\n"
              "cnf(s1, plain, p, inference('y', [status(thm)], [s2, ax])).\n"
              "cnf(s2, plain, q, inference('z', [status(thm)], [s1])).\n"
              "cnf(ax, axiom, (p | q), file('f.p', ax)).\n");
    // A handle to an inner node keeps the whole reading.
    const T::t inner = root.get_step().parents[0];
    EXPECT_GT(T::detail::live_nodes(), before);
    r = tavrin::result<T::t>::Error("dropped");
    // The node inner is s1, which lies on the cycle itself, so a walk that starts from it must
    // find the cycle too.
    EXPECT_FALSE(T::is_dag(inner));
  }
  // The steps s1 and s2 refer to each other, so counting references between nodes would keep both
  // alive for good. Equal counts show that the nodes of a reading are released together once the
  // last handle is gone.
  EXPECT_EQ(T::detail::live_nodes(), before);
}

// With 300000 links, a function that calls itself once for each parent would be likely to exhaust
// an ordinary stack, both in the walks and when the last handle is dropped. The size is steps + 2
// because the axiom step at the end of the chain has a file leaf of its own.
TEST(TraceTstp, LongChainsOfBuiltStepsAreWalkedAndFreedWithoutRecursion) {
  const std::int64_t before = T::detail::live_nodes();
  {
    const FO::t f = FO::Base::false_();
    T::t n = T::mk_c_axiom(A::NameInt{0}, {f}, "f.p", "a");
    constexpr int steps = 300000;
    // The new step takes a handle to the old n before n is overwritten, so the chain grows by one
    // link in each round and the final n owns all of it.
    for (int i = 1; i <= steps; ++i) n = T::mk_c_step(A::NameInt{i}, {f}, "r", {n});
    EXPECT_EQ(T::size(n), steps + 2);
    EXPECT_EQ(T::depth(n), steps + 1);
    EXPECT_TRUE(T::is_dag(n));
  }
  EXPECT_EQ(T::detail::live_nodes(), before);
}

TEST(TraceTstp, ConstructorsTestsAndEquality) {
  // The constant has the type $o because it is used as an atom of a formula.
  const FO::t p = FO::Base::atom(tavrin::FOTerm::const_(tavrin::Type::TPTP::o(), tavrin::Symbol::of_string("p")));
  const FO::t f = FO::Base::false_();
  // Building an axiom makes two nodes, the step and a leaf for its file, which explains a size of
  // 2 and a depth of 1. A leaf on its own has depth 0.
  const T::t ax = T::mk_f_axiom(A::NameString{"a"}, p, "f.p", "a");
  EXPECT_EQ(T::size(ax), 2);
  EXPECT_EQ(T::depth(ax), 1);
  EXPECT_EQ(T::depth(T::t::axiom("f", "n")), 0);
  EXPECT_EQ(T::depth(T::t::theory("equality")), 0);
  EXPECT_TRUE(T::is_step(ax));
  EXPECT_FALSE(T::is_proof_of_false(ax));
  EXPECT_EQ(A::string_of_name(T::get_id(T::t::axiom("f", "n"))), "n");
  try {
    T::get_id(T::t::theory("equality"));
    ADD_FAILURE() << "no failure";
  } catch (const tavrin::InvalidArgument& e) {
    EXPECT_STREQ(e.what(), "Trace_tstp: Theory does not have an ID");
  }
  // The rule name "axiom" is refused when a step is built by hand; steps from a file go through
  // mk_f_axiom or mk_c_axiom. The reader does accept a derivation whose rule is called axiom, as
  // the bare example further down shows.
  EXPECT_THROW(T::mk_f_step(A::NameString{"s"}, p, "axiom", {ax}), tavrin::AssertFailure);

  // Two axiom leaves made apart are one node to a traversal.
  const T::t s = T::mk_c_step(A::NameInt{1}, {}, "r", {ax, T::t::axiom("f.p", "a"), T::t::theory("equality")});
  // A clause proves false when it has no literals or when its literals are all false. A formula
  // has to be false itself, and a leaf is not counted as a proof of false.
  EXPECT_TRUE(T::is_proof_of_false(s));
  EXPECT_TRUE(T::is_proof_of_false(T::mk_c_step(A::NameInt{2}, {f, f}, "r", {})));
  EXPECT_TRUE(T::is_proof_of_false(T::mk_f_step(A::NameInt{3}, f, "r", {})));
  EXPECT_FALSE(T::is_proof_of_false(T::t::axiom("f", "n")));
  EXPECT_TRUE(T::eq(T::t::axiom("f.p", "a"), T::t::axiom("f.p", "a")));
  EXPECT_FALSE(T::eq(T::t::axiom("f.p", "a"), T::t::axiom("g.p", "a")));
  EXPECT_EQ(T::hash(T::t::axiom("f.p", "a")), T::hash(T::t::axiom("f.p", "a")));
  EXPECT_EQ(T::size(s), 4);  // s, ax, its leaf, the theory
  // Two steps with the same name and formula are equal even if their rules and parents differ, so
  // a set or map of steps keeps one of them. Another name makes them differ, and so does a clause
  // in place of the formula.
  EXPECT_TRUE(T::eq(T::mk_f_step(A::NameString{"x"}, p, "r", {}), T::mk_f_step(A::NameString{"x"}, p, "q", {ax})));
  EXPECT_FALSE(T::eq(T::mk_f_step(A::NameString{"x"}, p, "r", {}), T::mk_f_step(A::NameString{"y"}, p, "r", {})));
  EXPECT_FALSE(T::eq(T::mk_f_step(A::NameString{"x"}, p, "r", {}), T::mk_c_step(A::NameString{"x"}, {p}, "r", {})));
  EXPECT_EQ(T::cmp(ax, ax), 0);
  EXPECT_NE(T::cmp(ax, s), 0);
  // Swapping the arguments must turn the sign of the comparison around, which sorting relies on.
  EXPECT_EQ(T::cmp(ax, s), -T::cmp(s, ax));
  for (const T::t& n : {ax, s, T::t::axiom("f", "n"), T::t::theory("t")}) EXPECT_GE(T::hash(n), 0);

  // The theory leaf prints nothing of its own; an axiom step without its file
  // premise prints as an inference.
  EXPECT_EQ(tstp(s),
            "cnf(1, plain, $false, inference('r', [status(thm)], [a, file('f.p', a), theory(equality)])).\n"
            "tff(a, axiom, p, file('f.p', a)).\n");
  const T::t bare = read_ok("cnf(a, plain, $false, inference(axiom, [status(thm)], [])).");
  EXPECT_EQ(tstp(bare), "cnf(a, plain, $false, inference('axiom', [status(thm)], [])).\n");

  // All four outputs go into one buffer with " / " between them and are compared at once. The
  // short form pp0 gives a step's formula and id, and pp1 adds its direct parents in short form;
  // the indent is one space for the single parent of ax and two for the three parents of s.
  tavrin::Buffer b;
  T::pp0(b, ax);
  b += " / ";
  T::pp1(b, ax);
  b += " / ";
  T::pp1(b, s);
  b += " / ";
  T::pp0(b, T::t::theory("equality"));
  EXPECT_EQ(b,
            "proof for p (id a) / proof for p (id a) from\n axiom(f.p, a) / proof for $false (id 1) from\n"
            "  proof for p (id a)\n  axiom(f.p, a)\n  theory(equality) / theory(equality)");
  EXPECT_EQ(T::to_string(T::t::axiom("f", "n")), "axiom(f, n)");
}

// Random derivation graphs written as TSTP: the reading agrees with a plain walk
// over the generated graph.
struct Graph {
  int steps = 0, axioms = 0;
  std::vector<std::vector<int>> premises;  // step i cites steps (>= 0) and axioms (-1 - j)
};

// Axioms are stored as negative numbers so that one int can name either kind: -1 is a0 and -3 is
// a2, since -1 - (-3) = 2.
std::string node_name(int v) { return v >= 0 ? "s" + std::to_string(v) : "a" + std::to_string(-1 - v); }

Graph random_graph(std::mt19937& rng, bool acyclic) {
  Graph g;
  // At least one step and one axiom exist, so s0 can serve as the root and the remainders below do
  // not divide by zero. The same premise may be drawn twice for a step.
  g.steps = 1 + static_cast<int>(rng() % 30);
  g.axioms = 1 + static_cast<int>(rng() % 6);
  g.premises.resize(g.steps);
  for (int i = 0; i < g.steps; ++i) {
    const int k = static_cast<int>(rng() % 4);
    for (int j = 0; j < k; ++j) {
      if (rng() % 3 == 0) {
        g.premises[i].push_back(-1 - static_cast<int>(rng() % g.axioms));
      } else if (acyclic) {
        // Citing just later steps rules out cycles. With 5 steps and i = 2 the choice is 3 or 4;
        // the last step has nothing after it, and the test for that also avoids a remainder by
        // zero.
        if (i + 1 < g.steps) g.premises[i].push_back(i + 1 + static_cast<int>(rng() % (g.steps - i - 1)));
      } else {
        // Here a step may cite an earlier one or itself, so cycles can arise but need not.
        g.premises[i].push_back(static_cast<int>(rng() % g.steps));
      }
    }
  }
  return g;
}

std::string graph_text(const Graph& g, std::mt19937& rng) {
  std::vector<std::string> lines;
  // Each axiom is named after its leaf in g.p, which is why the walks must mark file leaves to
  // tell the two apart.
  for (int j = 0; j < g.axioms; ++j)
    lines.push_back("cnf(a" + std::to_string(j) + ", axiom, q" + std::to_string(j) + ", file('g.p', a" +
                    std::to_string(j) + ")).");
  // Step 0 is the one false statement, so it is the root wherever the shuffle puts it. Steps that
  // it does not reach are written out too, and the reading has to leave them out.
  for (int i = 0; i < g.steps; ++i) {
    std::string refs;
    for (int v : g.premises[i]) refs += (refs.empty() ? "" : ", ") + node_name(v);
    lines.push_back("cnf(s" + std::to_string(i) + ", plain, " + (i == 0 ? "$false" : "p" + std::to_string(i)) +
                    ", inference(r" + std::to_string(i) + ", [status(thm)], [" + refs + "])).");
  }
  std::shuffle(lines.begin(), lines.end(), rng);  // inference premises may come later
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

// The nodes in breadth-first order as the walk names them; file leaves as "file:aJ".
std::vector<std::string> naive_order(const Graph& g, std::int64_t* depth) {
  // Names are checked when they are taken from the queue, so the queue may hold duplicates. The
  // distance stored with the first occurrence is the shortest one, as in any breadth-first walk.
  std::vector<std::string> out;
  std::set<std::string> met;
  std::vector<std::pair<std::string, std::int64_t>> queue{{"s0", 0}};
  *depth = 0;
  // The queue grows while it is read, so the loop goes by index; iterators would become invalid
  // when the vector moves its storage.
  for (size_t h = 0; h < queue.size(); ++h) {
    // The entry is copied, not bound by reference, because the push_back calls below can move it.
    const auto [name, d] = queue[h];
    if (!met.insert(name).second) continue;
    out.push_back(name);
    // Depth is measured at file leaves alone. A step without premises adds nothing to it, however
    // far from the root it lies, and the depth of the proof graph is expected to follow the same
    // rule.
    if (name.rfind("file:", 0) == 0) {
      *depth = std::max(*depth, d);
    } else if (name[0] == 'a') {
      queue.push_back({"file:" + name, d + 1});
    } else {
      // The number after the s is the index of the step, so "s12" leads to the premises of step
      // 12.
      for (int v : g.premises[std::stoi(name.substr(1))]) queue.push_back({node_name(v), d + 1});
    }
  }
  return out;
}

// A depth-first search where meeting a step that is still on the current path means a cycle, while
// meeting a finished one does not, so shared premises are accepted. It starts at step 0, so a
// cycle that the root cannot reach does not count.
bool naive_acyclic(const Graph& g) {
  std::vector<int> state(g.steps, 0);  // 0 new, 1 on the path, 2 done
  std::function<bool(int)> visit = [&](int v) {
    if (state[v] == 2) return true;
    if (state[v] == 1) return false;
    state[v] = 1;
    for (int p : g.premises[v])
      if (p >= 0 && !visit(p)) return false;
    state[v] = 2;
    return true;
  };
  return visit(0);
}

// Gives a file leaf the same "file:" prefix as naive_order, so the two lists can be compared entry
// by entry.
std::vector<std::string> walk_names(const T::t& root) {
  std::vector<std::string> out;
  T::traverse(root, [&](const T::t& n) {
    out.push_back(T::is_axiom(n) ? "file:" + n.name() : A::string_of_name(T::get_id(n)));
  });
  return out;
}

TEST(TraceTstp, RandomDerivationsAgreeWithANaiveWalk) {
  // One generator supplies both the graph and the order of its lines, so a change in how many
  // numbers either draws changes all later rounds.
  std::mt19937 rng(20261226);
  for (int round = 0; round < 300; ++round) {
    // Even rounds are built without cycles. Odd rounds may contain them, and the plain search
    // decides which answer is expected.
    const bool acyclic = round % 2 == 0;
    const Graph g = random_graph(rng, acyclic);
    const std::string text = graph_text(g, rng);
    // Puts the generated text into the message of a failing check, since the round number alone
    // would not show the derivation.
    SCOPED_TRACE(text);
    auto r = read(text);
    ASSERT_TRUE(r.ok()) << r.error();
    std::int64_t want_depth = 0;
    const auto want = naive_order(g, &want_depth);
    EXPECT_EQ(walk_names(r.value()), want);
    // The wanted list holds each node once, leaves included, so its length is the expected size.
    EXPECT_EQ(T::size(r.value()), static_cast<std::int64_t>(want.size()));
    EXPECT_EQ(T::depth(r.value()), want_depth);
    EXPECT_EQ(T::is_dag(r.value()), naive_acyclic(g));
    if (acyclic) {
      EXPECT_TRUE(T::is_dag(r.value()));
    }
    // The printed derivation reads back to the same nodes.
    auto again = read(tstp(r.value()));
    ASSERT_TRUE(again.ok()) << again.error();
    // The printed form leaves out steps the root does not reach and lists the others in walk
    // order, which must not change the names or the order met on the second reading.
    EXPECT_EQ(walk_names(again.value()), want);
  }
}

TEST(TraceTstp, ParseReportsReadingAndTypingErrors) {
  auto missing = T::parse(data_dir + "no-such-file.p");
  // A file that cannot be opened comes back as an error value and not as an exception. The check
  // below asks for the file's name in the message and leaves the system's wording open.
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("no-such-file.p"), std::string::npos) << missing.error();
}

}  // namespace
