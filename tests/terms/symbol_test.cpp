/*
 * Checks that symbols with equal content share one handle, and that ordering, hashing, parsing,
 * printing and the collections keyed by symbols agree with that. Symbols are built from text or
 * numbers, then read back through the debug or the TPTP printer, often from a table of cases. Ids,
 * gensym names and fresh connectives draw on process-wide counters. The tests that expect exact
 * counts therefore hold only while nothing has advanced those counters beforehand, so their place
 * in the run matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "src/terms/HashState.h"
#include "src/terms/Symbol.h"

namespace {

namespace S = tavrin::Symbol;
using S::Connective;

std::string dbg(S::t s) { return S::to_string(s); }
std::string tptp(S::t s) { return S::TPTP::to_string(s); }

// Ids are handed out in the order names are first interned, so this pins the start-up order
// itself. A name added at start-up, or a new one interned before "later", shifts the numbers
// expected here.
TEST(SymbolStartUp, BuiltinNamesHoldIdsZeroToTwentyNine) {
  std::vector<S::t> names = {S::TPTP::i(), S::TPTP::o(), S::TPTP::int_(), S::TPTP::rat(), S::TPTP::real()};
  std::vector<std::string> texts = {"$i", "$o", "$int", "$rat", "$real"};
  for (size_t k = 0; k < names.size(); ++k) {
    EXPECT_EQ(S::name(names[k]), texts[k]);
    EXPECT_EQ(S::id(names[k]), static_cast<int64_t>(k));
  }
  EXPECT_EQ(S::id(S::TPTP::Arith::floor()), 5);
  EXPECT_EQ(S::id(S::TPTP::Arith::sum()), 11);
  EXPECT_EQ(S::id(S::TPTP::Arith::greatereq()), 29);
  EXPECT_EQ(S::of_string("$floor"), S::TPTP::Arith::floor());
  S::t later = S::of_string("later");
  // The formula module's start-up interns "prop" as 30.
  EXPECT_EQ(S::id(later), 31);
  // Constants compare by id and not by spelling: $i (0) comes before $floor (5), though
  // alphabetically $floor would be first.
  EXPECT_LT(S::cmp(S::TPTP::i(), S::TPTP::Arith::floor()), 0);
  EXPECT_LT(S::cmp(S::TPTP::Arith::floor(), S::TPTP::Arith::greatereq()), 0);
  EXPECT_LT(S::cmp(S::TPTP::Arith::greatereq(), later), 0);
}

// The prefix does not select a counter. Two calls with the default prefix use up 0 and 1, so "e"
// yields e2 and "x" yields x3.
TEST(SymbolStartUp, GensymSharesOneCounter) {
  EXPECT_EQ(S::name(S::gensym()), "_tavrin0");
  EXPECT_EQ(S::name(S::gensym()), "_tavrin1");
  EXPECT_EQ(S::name(S::gensym("e")), "e2");
  S::t existing = S::of_string("x3");
  // gensym interns the name it composes, so a name already in use gives back the existing symbol.
  EXPECT_EQ(S::gensym("x"), existing);
}

// Fresh connectives carry a number instead of a name and compare by it, after tType. Indices 0 and
// 1 require that none was made earlier in the process.
TEST(SymbolStartUp, FreshConnectivesCountFromZero) {
  S::t f0 = S::Base::fresh_symbol();
  S::t f1 = S::Base::fresh_symbol();
  EXPECT_EQ(S::fresh_index(f0), 0);
  EXPECT_EQ(S::fresh_index(f1), 1);
  EXPECT_NE(f0, f1);
  EXPECT_LT(S::cmp(S::Base::tType, f0), 0);
  EXPECT_LT(S::cmp(f0, f1), 0);
  EXPECT_EQ(dbg(f1), "ν1");
}

TEST(Symbol, NamedConstantsAreInterned) {
  S::t a = S::of_string("abc"), b = S::of_string(std::string("ab") + "c");
  EXPECT_EQ(a, b);
  EXPECT_TRUE(S::eq(a, b));
  EXPECT_EQ(S::cmp(a, b), 0);
  EXPECT_EQ(S::of_string(""), S::of_string(""));
  EXPECT_TRUE(S::is_const(S::of_string("12")));
  EXPECT_EQ(S::of_int(7), S::int_of_string("7"));
  EXPECT_EQ(S::rat_of_string("4/6"), S::of_rat(2, 3));
}

// Short names are found by their bytes and length, longer ones by hash and text:
// names on both sides of that line, differing in one byte, in length only (a NUL
// byte added), or in bytes above 127, stay apart through the table's growth.
TEST(Symbol, NamesOfEveryLengthAreInternedApart) {
  // Names holding a NUL byte are built with an explicit length, since a plain literal would end
  // there and turn the two-byte name into "a".
  std::vector<std::string> names = {"", std::string(1, '\0'), "a", std::string("a\0", 2), std::string("\0a", 2),
                                    "abcdefg", "abcdefh", "bbcdefg", "abcdefgh", "abcdefgi", "abcdefg\x80",
                                    std::string(7, '\xff'), std::string(8, '\xff'), "\x80", "\xff"};
  for (int n = 0; n < 5000; ++n) {
    const std::string k = std::to_string(n);
    names.push_back("t" + k);
    // Pads the name to 8 bytes and adds an x, so each number gives a short name and one of 9
    // bytes: 42 gives t42 and t42_____x. The min keeps the unsigned subtraction from wrapping if a
    // number ever had more than 7 digits.
    names.push_back("t" + k + std::string(8 - std::min<size_t>(8, k.size() + 1), '_') + "x");
  }
  std::vector<S::t> made;
  for (const std::string& n : names) made.push_back(S::of_string(n));
  for (size_t k = 0; k < names.size(); ++k) {
    ASSERT_EQ(S::name(made[k]), names[k]) << k;
    ASSERT_EQ(S::of_string(names[k]), made[k]) << k;
    if (k > 0) {
      // Ids rise along the list only if no name was interned earlier out of this order. The empty
      // name may come from a previous test because it stands first; an earlier intern of "abcdefg"
      // alone would break the check.
      ASSERT_LT(S::id(made[k - 1]), S::id(made[k])) << k;
    }
  }
}

TEST(Symbol, HashOfConstantIsMixedIdentityNumber) {
  namespace HS = tavrin::HashState;
  // A constant's hash depends on its id, 29 for $greatereq. hash starts from init and finishes,
  // while hash_fun folds the id into the caller's running state, 7 here, and leaves it unfinished.
  EXPECT_EQ(S::hash(S::TPTP::Arith::greatereq()), HS::finish(HS::mix_int(HS::init, 29)));
  EXPECT_EQ(S::hash_fun(S::TPTP::Arith::greatereq(), 7), HS::mix_int(7, 29));
  // Fixed values for ids 0, 1 and 2 catch a change in the mixing that the comparison with
  // HashState above would follow unnoticed.
  EXPECT_EQ(S::hash(S::TPTP::i()), 1740067258255157625);
  EXPECT_EQ(S::hash(S::TPTP::o()), 4278139003525548931);
  EXPECT_EQ(S::hash(S::TPTP::int_()), 3376615508734673376);
  EXPECT_EQ(S::hash(S::int_of_string("123456789012345678901234567890")),
            S::hash(S::int_of_string("123456789012345678901234567890")));
  EXPECT_NE(S::hash(S::of_int(1)), S::hash(S::of_int(-1)));
  EXPECT_NE(S::hash(S::of_int(1)), S::hash(S::of_rat(1, 1)));
}

// The kind decides first: connectives, integers, rationals, constants. Values count only within a
// kind, so the integer 100 comes before the rational 4/2. Each pair is also compared the other way
// round, where the sign must flip.
TEST(Symbol, OrderAcrossCases) {
  struct Case {
    S::t a, b;
    int sign;
  } cases[] = {
      {S::of_int(1), S::of_rat(1, 2), -1},                  // integers before rationals
      {S::Base::and_, S::of_int(-100), -1},                 // connectives first
      {S::of_string("0"), S::of_int(0), 1},                 // constants last
      {S::of_rat(1, 2), S::of_string("a"), -1},
      {S::Base::true_, S::Base::false_, -1},
      {S::Base::not_, S::Base::and_, -1},
      {S::conn(Connective::HasType), S::Base::true_, -1},
      {S::of_int(-3), S::of_int(2), -1},
      {S::of_rat(1, 3), S::of_rat(1, 2), -1},
      {S::rat_of_string("4/2"), S::of_int(100), 1},         // 4/2 stays a rational
      {S::of_rat(5, 1), S::of_rat(5, 1), 0},
  };
  for (const auto& c : cases) {
    int got = S::cmp(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << dbg(c.a) << " vs " << dbg(c.b);
    int back = S::cmp(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << dbg(c.b) << " vs " << dbg(c.a);
  }
}

TEST(Symbol, ConnectivePrinters) {
  struct Case {
    Connective c;
    const char* debug;
    const char* tptp;
  } cases[] = {
      {Connective::Not, "¬", "~"},     {Connective::And, "∧", "&"},
      {Connective::Or, "∨", "|"},      {Connective::Imply, "→", "=>"},
      {Connective::Equiv, "<=>", "<=>"}, {Connective::Xor, "<~>", "<~>"},
      {Connective::Eq, "=", "="},      {Connective::Neq, "≠", "!="},
      {Connective::HasType, ":", ":"}, {Connective::True, "true", "$true"},
      {Connective::False, "false", "$false"}, {Connective::Exists, "∃", "?"},
      {Connective::Forall, "∀", "!"},  {Connective::ForallTy, "Λ", "!>"},
      {Connective::Lambda, "λ", "^"},  {Connective::Arrow, "->", ">"},
      {Connective::Wildcard, "_", "$_"}, {Connective::Multiset, "Ms", nullptr},
      {Connective::TType, "TType", "$tType"},
  };
  for (const auto& c : cases) {
    S::t s = S::conn(c.c);
    EXPECT_EQ(dbg(s), c.debug);
    if (c.tptp != nullptr) {
      EXPECT_EQ(tptp(s), c.tptp);
    } else {
      EXPECT_THROW(tptp(s), tavrin::Failure);
    }
  }
}

// The refusal must come before the first byte is written, so that the caller's buffer is unchanged
// after the exception.
TEST(Symbol, TPTPRefusesUnprintableWithoutWriting) {
  S::t fresh = S::Base::fresh_symbol();
  for (S::t s : {S::Base::multiset, fresh}) {
    tavrin::Buffer b = "keep";
    try {
      S::TPTP::pp(b, s);
      FAIL() << dbg(s);
    } catch (const tavrin::Failure& e) {
      EXPECT_EQ(e.text(), "cannot print this symbol in TPTP");
    }
    EXPECT_EQ(b, "keep");
  }
}

// A name prints bare if it is a lower-case word, such a word after $ or $$, or already in quotes;
// the others here gain single quotes. The constant 12 becomes '12', which keeps it apart from the
// integer. A backslash already in the name is not doubled: a\'b gains just the outer quotes.
TEST(Symbol, TPTPQuotesNamesThatWouldNotReadBack) {
  struct Case {
    const char* name;
    const char* printed;
  } cases[] = {
      {"abc", "abc"},
      {"a_B9", "a_B9"},
      {"Hello world", "'Hello world'"},
      {"X1", "'X1'"},
      {"12", "'12'"},
      {"-3", "'-3'"},
      {"1/2", "'1/2'"},
      {"_x", "'_x'"},
      {"$int", "$int"},
      {"$$skolem", "$$skolem"},
      {"$", "'$'"},
      {"$X", "'$X'"},
      {"$$$a", "'$$$a'"},
      {"\"distinct obj\"", "\"distinct obj\""},
      {"'already quoted'", "'already quoted'"},
      {"a\\'b", "'a\\'b'"},
      {"f-g", "'f-g'"},
      {"\"", "'\"'"},
  };
  for (const auto& c : cases) EXPECT_EQ(tptp(S::of_string(c.name)), c.printed) << c.name;
  // The debug printer never quotes.
  EXPECT_EQ(dbg(S::of_string("Hello world")), "Hello world");
}

// Rationals are reduced with the sign on the numerator, so 2/-4 gives -1/2, and 4/2 prints as 2
// while staying a rational. Over zero the numerator's sign decides: 3/0 is +inf, -3/0 is -inf, 0/0
// is undef. An integer's sign comes before its base prefix: -0x1F is -(16 + 15) = -31. Empty text,
// a lone minus and a bare 0x read as 0.
TEST(Symbol, NumbersPrintInBothForms) {
  struct Case {
    S::t s;
    const char* text;
  } cases[] = {
      {S::rat_of_string("4/6"), "2/3"},   {S::rat_of_string("-2/-3"), "2/3"},
      {S::rat_of_string("2/-4"), "-1/2"}, {S::rat_of_string("4/2"), "2"},
      {S::rat_of_string("7"), "7"},       {S::rat_of_string("inf"), "+inf"},
      {S::rat_of_string("+inf"), "+inf"}, {S::rat_of_string("-inf"), "-inf"},
      {S::rat_of_string("undef"), "undef"}, {S::rat_of_string("3/0"), "+inf"},
      {S::rat_of_string("-3/0"), "-inf"}, {S::rat_of_string("0/0"), "undef"},
      {S::of_rat(-6, 4), "-3/2"},         {S::of_rat(1, 0), "+inf"},
      {S::int_of_string("-0x1F"), "-31"}, {S::int_of_string(""), "0"},
      {S::int_of_string("+12"), "12"},    {S::int_of_string("0o17"), "15"},
      {S::int_of_string("0B101"), "5"},   {S::int_of_string("007"), "7"},
      {S::int_of_string("0xff"), "255"},  {S::int_of_string("-"), "0"},
      {S::int_of_string("0x"), "0"},
      {S::int_of_string("123456789012345678901234567890"), "123456789012345678901234567890"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dbg(c.s), c.text);
    EXPECT_EQ(tptp(c.s), c.text);
  }
  EXPECT_TRUE(S::is_rat(S::rat_of_string("4/2")));
  EXPECT_EQ(S::rat_of_string("2/4"), S::rat_of_string("1/2"));
  EXPECT_EQ(S::rat_of_string("inf"), S::of_rat(5, 0));
}

TEST(Symbol, BadNumbersRaiseInvalidArgument) {
  // One sign is allowed, ahead of any prefix, so 0x-1 fails where -0x1F parses. Digits must fit
  // the base: 0b2 and 0o8 are refused.
  for (const char* text : {"12a", "0x1g", "0b2", "0o8", " 1", "1 ", "+-1", "--1", "1_000", "0x-1", "1.5"}) {
    EXPECT_THROW(S::int_of_string(text), tavrin::InvalidArgument) << text;
  }
  for (const char* text : {"1/2/3", "a/2", "inf/2", "1/x", "Inf"}) {
    EXPECT_THROW(S::rat_of_string(text), tavrin::InvalidArgument) << text;
  }
  // An empty part reads as 0.
  EXPECT_EQ(dbg(S::rat_of_string("1/")), "+inf");
  EXPECT_EQ(dbg(S::rat_of_string("/")), "undef");
}

TEST(Symbol, Tests) {
  S::t n = S::of_int(3), q = S::of_rat(1, 2), c = S::of_string("c");
  EXPECT_TRUE(S::is_int(n));
  EXPECT_TRUE(S::is_rat(q));
  EXPECT_TRUE(S::is_const(c));
  EXPECT_TRUE(S::is_conn(S::Base::eq));
  EXPECT_EQ(S::ty(n), S::Ty::Int);
  EXPECT_EQ(S::ty(q), S::Ty::Rat);
  EXPECT_EQ(S::ty(c), S::Ty::Other);
  // False even for the integer 3, so is_numeric cannot stand in for is_int or is_rat.
  EXPECT_FALSE(S::is_numeric(n));
  struct Case {
    const char* name;
    bool distinct;
  } cases[] = {{"\"abc\"", true}, {"\"", true}, {"abc", false}, {"", false}, {"\"abc", false}};
  // A distinct name begins and ends with a double quote. The one-byte name passes because the same
  // byte is both first and last.
  for (const auto& k : cases) EXPECT_EQ(S::is_distinct(S::of_string(k.name)), k.distinct) << k.name;
  EXPECT_FALSE(S::is_distinct(S::of_int(1)));
  EXPECT_THROW(S::name(n), tavrin::AssertFailure);
  EXPECT_THROW(S::int_value(c), tavrin::AssertFailure);
}

TEST(Symbol, CollectionsFollowCmp) {
  // a is interned before b, which gives it the lower id and the earlier place in the sets and maps
  // below.
  S::t a = S::of_string("first"), b = S::of_string("second");
  S::Set set = S::set_of_seq(tavrin::seq_of_vector<S::t>({b, S::of_int(2), a, S::Base::not_, S::of_int(1), a}));
  std::vector<S::t> order = tavrin::seq_to_vector(S::set_to_seq(set));
  EXPECT_EQ(order, (std::vector<S::t>{S::Base::not_, S::of_int(1), S::of_int(2), a, b}));
  S::Set more = S::Seq::add_set(S::Set{a}, tavrin::seq_of_vector<S::t>({b}));
  EXPECT_EQ(more.size(), 2u);
  // For a repeated key the last pair wins: b starts as 2 and ends as 3.
  S::Map<int> m = S::map_of_seq<int>(tavrin::seq_of_vector<std::pair<S::t, int>>({{b, 2}, {a, 1}, {b, 3}}));
  auto kvs = tavrin::seq_to_vector(S::map_to_seq(m));
  ASSERT_EQ(kvs.size(), 2u);
  EXPECT_EQ(kvs[0], std::make_pair(a, 1));
  EXPECT_EQ(kvs[1], std::make_pair(b, 3));
  S::Tbl<int> tbl;
  tbl[S::of_string("k")] = 1;
  tbl[S::of_string("k")] += 1;
  // This key exceeds 64 bits and is looked up through a second, separately parsed symbol, so the
  // table must match integers by value.
  tbl[S::int_of_string("99999999999999999999")] = 5;
  EXPECT_EQ(tbl.at(S::of_string("k")), 2);
  EXPECT_EQ(tbl.at(S::int_of_string("99999999999999999999")), 5);
}

TEST(Symbol, FmtWritesThePrintedText) {
  tavrin::Buffer out;
  tavrin::Formatter f(out);
  S::fmt(f, S::Base::forall);
  S::TPTP::fmt(f, S::of_string("A b"));
  EXPECT_EQ(out, "∀'A b'");
}

TEST(SymbolTPTP, ConnectivesAndArithOperators) {
  // connectives() holds four binary ones, while is_connective is wider and also accepts not_ and
  // fresh connectives.
  EXPECT_EQ(S::TPTP::connectives(), (S::Set{S::Base::and_, S::Base::or_, S::Base::equiv, S::Base::imply}));
  EXPECT_TRUE(S::TPTP::is_connective(S::Base::not_));
  EXPECT_TRUE(S::TPTP::is_connective(S::Base::fresh_symbol()));
  EXPECT_FALSE(S::TPTP::is_connective(S::of_string("$sum")));
  std::vector<std::string> names;
  S::TPTP::Arith::symbols()([&](const S::t& s) { names.push_back(S::name(s)); });
  EXPECT_EQ(names, (std::vector<std::string>{"$sum", "$difference", "$uminus", "$product", "$quotient",
                                             "$quotient_e", "$quotient_t", "$quotient_f", "$remainder_e",
                                             "$remainder_t", "$remainder_f", "$less", "$lesseq", "$greater",
                                             "$greatereq"}));
  EXPECT_TRUE(S::TPTP::Arith::is_arith(S::TPTP::Arith::sum()));
  // $floor and the is_int test are not in the operator list above, so is_arith rejects them.
  EXPECT_FALSE(S::TPTP::Arith::is_arith(S::TPTP::Arith::floor()));
  EXPECT_FALSE(S::TPTP::Arith::is_arith(S::TPTP::Arith::is_int()));
}

}  // namespace
