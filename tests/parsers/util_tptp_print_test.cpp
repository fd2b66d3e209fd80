/*
 * Checks printing of TPTP statements and the helpers that inspect or build statement sequences.
 * Problems are parsed, printed to a temporary file and parsed again, and both readings are
 * compared by text and by term. Other tests pin down the exact output, how write errors surface,
 * how includes are detected, and how type declarations turn into a signature and back. Sequences
 * are functions that push each statement into a callback, so some tests count calls to see how far
 * or how often a sequence is walked.
 */
#include "support/suite_paths.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/LexBuf.h"
#include "src/terms/ParseLocation.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/Signature.h"
#include "src/terms/Symbol.h"
#include "src/terms/Type.h"
#include "src/parsers/Ast_tptp.h"
#include "src/parsers/Util_tptp.h"
#include "support/thrown.h"

namespace A = tavrin::Ast_tptp;
namespace PT = tavrin::PrologTerm;
namespace UT = tavrin::Util_tptp;
namespace UU = tavrin::Util_tptp::Untyped;
using test_support::thrown;

namespace {

std::string data(const std::string& f) { return suite_test::source_dir() + "/tests/parsers/data/" + f; }

std::vector<UU::declaration> statements(const std::string& text) {
  auto b = tavrin::LexBuf::of_string(text);
  auto r = UT::parse_lexbuf(std::nullopt, b);
  // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value;
  // after a parse error the test goes on with an empty vector.
  EXPECT_TRUE(r.ok()) << r.error();
  return r.ok() ? tavrin::seq_to_vector(r.value()) : std::vector<UU::declaration>{};
}

UU::seq seq(const std::string& text) { return tavrin::seq_of_vector(statements(text)); }

// A file that cannot be opened yields an empty string, not an error.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh temporary file name, removed at the end.
struct TempFile {
  TempFile() {
    // mkstemp overwrites the X characters in place, so the template has to be a writable array. It
    // also creates the file, and the descriptor is closed at once because only the name is used.
    char tmpl[] = "/tmp/util_tptp_out_XXXXXX";
    const int fd = mkstemp(tmpl);
    close(fd);
    path = tmpl;
  }
  ~TempFile() { std::remove(path.c_str()); }
  std::string path;
};

}  // namespace

TEST(UtilTptpPrint, PrintedProblemsReadBackEqual) {
  // Reading arrays.p recursively replaces its include by the included statements, giving 6;
  // without recursion the include stays as a statement and the count is 4.
  struct Case {
    std::string file;
    bool recursive;
    size_t statements;
    bool includes;
  } cases[] = {
      {"arrays.p", true, 6, false},
      {"arrays.p", false, 4, true},
      {"clauses.p", true, 7, false},
      {"typed.p", true, 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto first = UT::parse_file(c.recursive, data(c.file));
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(UU::has_includes(first.value()), c.includes);
    TempFile out;
    UU::print_into_file(out.path, first.value());
    // Never recursive: an include left in the output has to come back as a statement, not be
    // looked up relative to the temporary file.
    auto second = UT::parse_file(false, out.path);
    ASSERT_TRUE(second.ok()) << second.error() << "\n" << slurp(out.path);
    auto a = tavrin::seq_to_vector(first.value());
    auto b = tavrin::seq_to_vector(second.value());
    // The fixed count keeps the loop below from passing on an empty result, and the equal sizes
    // make indexing b with i valid.
    ASSERT_EQ(a.size(), c.statements);
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(A::Untyped::to_string(a[i]), A::Untyped::to_string(b[i]));
      auto fa = tavrin::seq_to_vector(A::Untyped::Seq::forms(a[i]));
      auto fb = tavrin::seq_to_vector(A::Untyped::Seq::forms(b[i]));
      ASSERT_EQ(fa.size(), fb.size());
      for (size_t j = 0; j < fa.size(); ++j) EXPECT_TRUE(PT::eq(fa[j], fb[j])) << A::Untyped::to_string(a[i]);
    }
  }
}

TEST(UtilTptpPrint, WritesOneLinePerStatementAndReportsWriteErrors) {
  const auto two = seq("fof(a, axiom, p).\ninclude('x.ax').\n");
  // The printer puts parentheses around the formula, so the text differs from the input although
  // it reads back equal.
  const std::string text = "fof(a, axiom, (p)).\ninclude('x.ax').\n";

  // Starting with content shows that printing appends to the buffer.
  tavrin::Buffer b = "kept\n";
  UU::print_into_buf(b, two);
  EXPECT_EQ(b, "kept\n" + text);

  TempFile out;
  std::FILE* f = std::fopen(out.path.c_str(), "w");
  UU::print_into(f, tavrin::seq_of_vector(std::vector<UU::declaration>{}));
  EXPECT_EQ(slurp(out.path), "");
  UU::print_into(f, two);  // flushed: visible before closing
  EXPECT_EQ(slurp(out.path), text);
  std::fclose(f);

  // The temporary stream closes at the end of this statement, so the old text is on disk before
  // the file is rewritten. Being longer than the new text, it would leave a tail if the file were
  // not truncated.
  std::ofstream(out.path) << "older and longer content that must go\n";
  chmod(out.path.c_str(), 0600);
  UU::print_into_file(out.path, two);
  EXPECT_EQ(slurp(out.path), text);
  TempFile created;
  // The name is freed so that print_into_file has to create the file itself; the destructor still
  // removes it.
  std::remove(created.path.c_str());
  // The umask belongs to the whole process and affects the mode of new files, so it is fixed for
  // this one call and then restored.
  const mode_t old = umask(022);
  UU::print_into_file(created.path, two);
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(created.path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  EXPECT_EQ(thrown([&] { UU::print_into_file("/no/such/dir/x.p", two); }),
            "Sys_error(\"/no/such/dir/x.p: No such file or directory\")");
  // /dev/full opens normally and fails on writing, so this error comes from the write and carries
  // no path, unlike the failed open above.
  EXPECT_EQ(thrown([&] { UU::print_into_file("/dev/full", two); }), "Sys_error(\"No space left on device\")");
  std::FILE* full = std::fopen("/dev/full", "w");
  // The error has to surface inside print_into, which flushes, and not at the later fclose.
  EXPECT_EQ(thrown([&] { UU::print_into(full, two); }), "Sys_error(\"No space left on device\")");
  std::fclose(full);
}

TEST(UtilTptpPrint, HasIncludesStopsAtTheFirst) {
  EXPECT_FALSE(UU::has_includes(seq("fof(a, axiom, p).\ncnf(b, axiom, q).\n")));
  EXPECT_FALSE(UU::has_includes(seq("")));
  EXPECT_TRUE(UU::has_includes(seq("fof(a, axiom, p).\ninclude('x.ax').\n")));
  EXPECT_TRUE(UU::has_includes(seq("include('x.ax', [a]).\nfof(a, axiom, p).\n")));

  const auto ds = statements("include('x.ax').\nfof(a, axiom, p).\n");
  int visited = 0;
  // The loop has no way to be told to stop, so has_includes can end it early only by throwing out
  // of k. Otherwise visited would reach 2.
  UU::seq counting = [&](const std::function<void(const UU::declaration&)>& k) {
    for (const auto& d : ds) {
      ++visited;
      k(d);
    }
  };
  EXPECT_TRUE(UU::has_includes(counting));
  EXPECT_EQ(visited, 1);
}

TEST(UtilTptpPrint, DeclaredSignatureHoldsTheTypeDeclarations) {
  namespace Sig = tavrin::Signature;
  namespace Ty = tavrin::Type;
  // Only f and c count: t declares a type constructor through $tType, and the fof and include
  // statements declare nothing. Repeating f with the same type is accepted, while the two types
  // for g below raise an error.
  const auto sig = UU::declared_signature(seq(
      "tff(f_t, type, f: $i > $o).\ntff(t_t, type, t: $tType).\nfof(a, axiom, p).\ninclude('x.ax').\n"
      "tff(c_t, type, c: $i).\ntff(f_again, type, f: $i > $o).\n"));
  EXPECT_EQ(Sig::cardinal(sig), 2);
  EXPECT_EQ(Sig::find(sig, tavrin::Symbol::of_string("f")), Ty::arrow(Ty::TPTP::i(), Ty::TPTP::o()));
  EXPECT_EQ(Sig::find(sig, tavrin::Symbol::of_string("c")), Ty::TPTP::i());
  EXPECT_FALSE(Sig::mem(sig, tavrin::Symbol::of_string("t")));

  EXPECT_EQ(thrown([] { UU::declared_signature(seq("tff(a, type, g: $i).\ntff(b, type, g: $o).\n")); }).rfind(
                "TavrinType.Error(", 0),
            0u);
  // Built by hand to put an empty list term where a type belongs.
  UU::declaration not_a_type = A::Untyped::TypeDecl{A::NameString{"n"}, "h", PT::list_({}), {}};
  EXPECT_EQ(thrown([&] { UU::declared_signature(tavrin::seq_of_vector(std::vector<UU::declaration>{not_a_type})); }),
            "TavrinType.Error(\"expected type, got []\")");
}

TEST(UtilTptpPrint, DeclareSymbolsNamesTheSymbolsOutsideTheBase) {
  namespace Sig = tavrin::Signature;
  namespace Ty = tavrin::Type;
  const auto zf = tavrin::Symbol::of_string("zf");
  const auto ag = tavrin::Symbol::of_string("ag");
  EXPECT_EQ(tavrin::seq_to_vector(UU::declare_symbols(nullptr, Sig::TPTP::base())).size(), 0u);

  Sig::t sig = Sig::declare(Sig::TPTP::base(), ag, Ty::TPTP::i());
  sig = Sig::declare(sig, zf, Ty::arrow(Ty::TPTP::i(), Ty::TPTP::o()));
  tavrin::Buffer b;
  UU::print_into_buf(b, UU::declare_symbols(nullptr, sig));
  // Symbols come out neither in the order of declaration nor alphabetically: zf gets index 0
  // although ag was declared first. With nullptr the names combine ty_decl, the index and the
  // symbol.
  EXPECT_EQ(b, "tff('ty_decl_0_zf', type, (zf : $i > $o)).\ntff('ty_decl_1_ag', type, (ag : $i)).\n");

  int calls = 0;
  auto decls = UU::declare_symbols(
      [&](std::int64_t i, const std::string& s) {
        ++calls;
        return A::name(A::NameString{s + std::to_string(i)});
      },
      sig);
  // Names are made anew on each walk, not stored: two walks over two symbols give four calls. The
  // callback captures calls by reference, so calls must outlive decls.
  for (int walk = 0; walk < 2; ++walk) {
    auto v = tavrin::seq_to_vector(decls);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(A::string_of_name(A::get_name(v[1])), "ag1");
  }
  EXPECT_EQ(calls, 4);
  // This walks decls once more, so it has to come after the check on calls.
  EXPECT_EQ(UU::declared_signature(decls).map().size(), 2u);
}
