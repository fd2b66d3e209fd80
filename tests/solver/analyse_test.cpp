/*
 * Checks the analysis of a decision diagram, which gathers figures per node, sums them up per
 * level and writes them to plot files or to the console. The diagrams are built from small
 * families of signed integers by the solver fixture. In the hand-made ones, literals take levels
 * in order, a positive one just before its negation, so v1 is at level 0, ~v2 at 3 and v3 at 4.
 * Small cases pin exact file contents, console text and error messages, and random diagrams are
 * compared with a plain recursive walk.
 */
#include "solver/analyse.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "model.h"
#include "support.h"

namespace vontra {
namespace {

namespace fs = std::filesystem;
using vontra_test::SolverFixture;

// Measure words in writer order; each has five statistic files.
const char* const kWords[] = {
    "peres",          "lgArcAlors", "lgArcSinon", "nombreNoeudsAlors", "nombreNoeudsSinon", "nombreNoeudsPartages",
    "NombreMinterms", "compression"};
// Eight words with five statistics each make 40 files; with the node count file that is 41.
const char* const kStats[] = {"moyenne", "ecarttype", "min", "max", "mediane"};

// Lists the files in the order they are written. The order matters where the messages for files
// that cannot be opened are compared as one string.
std::vector<std::string> plot_names(const std::string& prefix) {
  std::vector<std::string> r{prefix + ".NombreNoeuds.gp"};
  for (const char* w : kWords)
    for (const char* s : kStats) r.push_back(prefix + "." + w + "." + s + ".gp");
  return r;
}

// The values come unsorted. Sorted they are 1, 2, 3, 7, so the median is (2 + 3) / 2 = 2.5 and the
// mean 13 / 4 = 3.25. The squared deviations add up to 20.75 and are divided by n - 1 = 3, not by
// 4, which gives 2.629956 as the root.
TEST(Analyse, StatisticsOfOneLevel) {
  StatistiqueAnalyseZdd s = statistique(std::vector<unsigned>{7, 1, 3, 2});
  EXPECT_EQ(s.min, 1u);
  EXPECT_EQ(s.max, 7u);
  EXPECT_FLOAT_EQ(s.mediane, 2.5f);
  EXPECT_FLOAT_EQ(s.moyenne, 3.25f);
  char text[32];
  std::snprintf(text, sizeof text, "%f", s.ecartType);
  EXPECT_STREQ(text, "2.629956");
  // One node: deviation 0, the rest its value.
  s = statistique(std::vector<unsigned>{5});
  // With one value n - 1 is 0, so the deviation is 0 by rule and not by the formula.
  EXPECT_EQ(s.ecartType, 0.0f);
  EXPECT_EQ(s.mediane, 5.0f);
  // An odd count takes the middle value. The squared deviations from 2 are 2.25, 0.25 and 4; their
  // sum 6.5 over 2 gives 3.25.
  StatistiqueAnalyseZddDouble d = statistique(std::vector<double>{0.5, 1.5, 4});
  EXPECT_DOUBLE_EQ(d.mediane, 1.5);
  EXPECT_DOUBLE_EQ(d.moyenne, 2.0);
  EXPECT_DOUBLE_EQ(d.ecartType, std::sqrt(3.25));
}

// {v1, ~v2}, {v3} in input order: the root at level 0 over ~v2 (level 3) and
// v3 (level 4); rows cover levels 0-3.
TEST(Analyse, PlotFilesOfASmallSet) {
  SolverFixture fx(3);
  std::string prefix = vontra_test::temp_path("P");
  int status;
  vontra_test::Captured io;
  {
    Zdd s = fx.build({{1, -2}, {3}});
    io = vontra_test::capture([&] { status = go_analyse(fx.m(), s.id(), prefix); });
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(io.err, "");
  std::vector<std::string> names = plot_names(prefix);
  ASSERT_EQ(names.size(), 41u);
  for (const std::string& n : names) EXPECT_TRUE(fs::exists(n)) << n;
  struct Row {
    const char* suffix;
    const char* text;
  };
  // An arc's length is the difference of levels: from the root at 0 it is 3 to the ~v2 node and 4
  // to the v3 node. Arcs from the ~v2 node to a terminal count as 1. Levels without nodes still
  // get a row of zeros, and the deepest level gets none.
  const Row rows[] = {
      {".NombreNoeuds.gp", "0 1\n1 0\n2 0\n3 1\n"},
      {".peres.moyenne.gp", "0 0.000000\n1 0.000000\n2 0.000000\n3 1.000000\n"},
      {".lgArcAlors.min.gp", "0 3\n1 0\n2 0\n3 1\n"},
      {".lgArcSinon.max.gp", "0 4\n1 0\n2 0\n3 1\n"},
      {".nombreNoeudsAlors.max.gp", "0 1\n1 0\n2 0\n3 0\n"},
      {".nombreNoeudsPartages.max.gp", "0 0\n1 0\n2 0\n3 0\n"},
      {".NombreMinterms.moyenne.gp", "0 2\n1 0\n2 0\n3 1\n"},
      {".compression.moyenne.gp", "0 1\n1 0\n2 0\n3 0\n"},
      {".peres.ecarttype.gp", "0 0.000000\n1 0.000000\n2 0.000000\n3 0.000000\n"},
  };
  for (const Row& r : rows) EXPECT_EQ(vontra_test::read_file(prefix + r.suffix), r.text) << r.suffix;
}

// Two fathers reach one node; a father whose two arcs meet counts once.
TEST(Analyse, FathersCountArcsOnce) {
  SolverFixture fx(3);
  std::string prefix = vontra_test::temp_path("F");
  int status;
  {
    // {v1 v3}, {v3}, {v2 v3}: v3 hangs under both arcs of the v2 node and under v1.
    Zdd s = fx.build({{1, 3}, {2, 3}, {3}});
    // The root has one node on its then side and two on its else side, and the v3 node is in both,
    // so one is shared. Both arcs of the v2 node lead to the v3 node, which again makes one
    // shared.
    vontra_test::capture([&] { status = go_analyse(fx.m(), s.id(), prefix); });
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(vontra_test::read_file(prefix + ".NombreNoeuds.gp"), "0 1\n1 0\n2 1\n3 0\n");
  EXPECT_EQ(vontra_test::read_file(prefix + ".peres.max.gp"), "0 0\n1 0\n2 1\n3 0\n");
  // The v3 node (level 4) has the v1 root and the v2 node as fathers: no row.
  EXPECT_EQ(vontra_test::read_file(prefix + ".nombreNoeudsPartages.max.gp"), "0 1\n1 0\n2 1\n3 0\n");
}

// A terminal writes nothing; files that cannot be opened are each reported,
// and the run fails.
TEST(Analyse, FailuresAreReported) {
  SolverFixture fx(2);
  std::string prefix = vontra_test::temp_path("T");
  int status;
  // The zero diagram has no inner node and so no levels to describe. The run fails before it
  // creates a file.
  vontra_test::Captured io = vontra_test::capture([&] { status = go_analyse(fx.m(), fx.m().zero(), prefix); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(io.err, "\nErreur : le zbdd n'est qu'un noeud terminal(analyseZdd).\n");
  EXPECT_FALSE(fs::exists(prefix + ".NombreNoeuds.gp"));

  // The parent directory does not exist, so all 41 openings fail. The run does not stop at the
  // first failure: one message per file is expected, in writing order.
  std::string missing = vontra_test::temp_path("no/such/dir/P");
  {
    Zdd s = fx.build({{1, 2}});
    io = vontra_test::capture([&] { status = go_analyse(fx.m(), s.id(), missing); });
  }
  EXPECT_EQ(status, 1);
  std::string expected;
  for (const std::string& n : plot_names(missing)) expected += "\nErreur : impossible d'ouvrir le fichier " + n + ".";
  EXPECT_EQ(io.err, expected);

  // One file in the way (a directory of its name): the other 40 are written.
  std::string prefix2 = vontra_test::temp_path("Q");
  // A directory cannot be opened for writing, so exactly this one file fails.
  fs::create_directory(prefix2 + ".peres.min.gp");
  {
    Zdd s = fx.build({{1, 2}});
    io = vontra_test::capture([&] { status = go_analyse(fx.m(), s.id(), prefix2); });
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(io.err, "\nErreur : impossible d'ouvrir le fichier " + prefix2 + ".peres.min.gp.");
  // This is the last name in writing order, so its presence shows that the run went on after the
  // failure.
  EXPECT_TRUE(fs::is_regular_file(prefix2 + ".compression.mediane.gp"));

  // A file whose writes fail (the full device) is reported too.
  std::string prefix3 = vontra_test::temp_path("W");
  // Opening /dev/full succeeds and writing to it fails for lack of space, so the error is found
  // only if the writes are checked and not just the opening.
  fs::create_symlink("/dev/full", prefix3 + ".lgArcAlors.max.gp");
  {
    Zdd s = fx.build({{1, 2}, {-1}});
    io = vontra_test::capture([&] { status = go_analyse(fx.m(), s.id(), prefix3); });
  }
  EXPECT_EQ(status, 1);
  // \351 is the Latin-1 byte for an accented e. An octal escape takes at most three digits, so the
  // following "crire" is not drawn into it, as the c would be after a hexadecimal escape.
  EXPECT_EQ(io.err, "\nErreur : impossible d'\351crire le fichier " + prefix3 + ".lgArcAlors.max.gp.");
}

// The console display of the three-node example: R (level 0) over B
// (level 3, ~v2) and C (level 4, v3).
TEST(Analyse, ConsoleDisplay) {
  SolverFixture fx(3);
  Zdd s = fx.build({{1, -2}, {3}});
  ddk::Manager& m = fx.m();
  std::optional<ZddAnalyse> za = analyseZdd(m, s.id());
  ASSERT_TRUE(za.has_value());
  // Counts print their minimum and maximum as integers, whereas set counts and compression are
  // doubles and print six decimals. Hence the two forms of the same line.
  const std::string single0 = "\tmoyenne : 0.000000    ecartType : 0.000000   min : 0 max : 0 mediane : 0.000000";
  const std::string single1 = "\tmoyenne : 1.000000    ecartType : 0.000000   min : 1 max : 1 mediane : 1.000000";
  const std::string double0 =
      "\tmoyenne : 0.000000    ecartType : 0.000000   min : 0.000000 max : 0.000000 mediane : 0.000000";
  const std::string double1 =
      "\tmoyenne : 1.000000    ecartType : 0.000000   min : 1.000000 max : 1.000000 mediane : 1.000000";
  // Builds the expected text of one level. The node count is fixed at 1, because each occupied
  // level of this diagram holds one node. The arguments follow the printing order, with set counts
  // and compression before the node counts.
  auto level = [](int k, const std::string& peres, const std::string& alors, const std::string& sinon,
                  const std::string& minterms, const std::string& compression, const std::string& nn_alors,
                  const std::string& nn_sinon, const std::string& partages) {
    return "\nniveau : " + std::to_string(k) + " \n\tNombre de noeuds : 1" +
           "\n\t=> Statistiques sur le nombre de peres : \n" + peres +
           "\n\t=> Statistiques sur les longueurs des arcs ALORS : \n" + alors +
           "\n\t=> Statistiques sur les longueurs des arcs SINON : \n" + sinon +
           "\n\t=> Statistiques sur le nombre de Minterms : \n" + minterms +
           "\n\t=> Statistiques sur la compression : \n" + compression +
           "\n\t=> Statistiques sur le nombre de noeuds Alors : \n" + nn_alors +
           "\n\t=> Statistiques sur le nombre de noeuds Sinon : \n" + nn_sinon +
           "\n\t=> Statistiques sur le nombre de noeuds partages : \n" + partages;
  };
  const std::string three = "\tmoyenne : 3.000000    ecartType : 0.000000   min : 3 max : 3 mediane : 3.000000";
  const std::string four = "\tmoyenne : 4.000000    ecartType : 0.000000   min : 4 max : 4 mediane : 4.000000";
  const std::string two =
      "\tmoyenne : 2.000000    ecartType : 0.000000   min : 2.000000 max : 2.000000 mediane : 2.000000";
  // Levels 1 and 2 hold no nodes and are left out of the display, while level 4, which has no row
  // in the plot files, is shown here.
  const std::string expected =
      "\nANALYSE\n\nNombre de niveaux     : 4\nNombre de litteraux : 3\nNombre de noeuds    : 3" +
      level(0, single0, three, four, two, double1, single1, single1, single0) +
      "\n\tnoeuds : 0x{R}  nb peres :  0  longueur arc Alors :   3  longueur arc Sinon :   4"
      "\n\t  nombre de Minterms : 2.000000    compression : 1.000000  "
      "\n\t   nombre de noeuds Alors : 1  nombre de noeuds Sinon : 1nombre de noeuds partages : 0  " +
      level(3, single1, single1, single1, double1, double0, single0, single0, single0) +
      "\n\tnoeuds : 0x{B}  nb peres :  1  longueur arc Alors :   1  longueur arc Sinon :   1"
      "\n\t  nombre de Minterms : 1.000000    compression : 0.000000  "
      "\n\t   nombre de noeuds Alors : 0  nombre de noeuds Sinon : 0nombre de noeuds partages : 0  " +
      level(4, single1, single1, single1, double1, double0, single0, single0, single0) +
      "\n\tnoeuds : 0x{C}  nb peres :  1  longueur arc Alors :   1  longueur arc Sinon :   1"
      "\n\t  nombre de Minterms : 1.000000    compression : 0.000000  "
      "\n\t   nombre de noeuds Alors : 0  nombre de noeuds Sinon : 0nombre de noeuds partages : 0  "
      "\n";
  vontra_test::Captured io = vontra_test::capture([&] { afficheZddAnalyse(&*za); });
  // Node ids are not fixed by the test, so the expected text has placeholders that are filled in
  // from the diagram: B is the root's then child and C its else child.
  EXPECT_EQ(io.out, vontra_test::with_ids(expected, {{"R", s.id()}, {"B", m.hi(s.id())}, {"C", m.lo(s.id())}}));
  EXPECT_EQ(io.err, "");

  io = vontra_test::capture([&] { afficheZddAnalyse(nullptr); });
  EXPECT_EQ(io.out, "");
  EXPECT_EQ(io.err, "\nErreur : parametre NULL (afficheZddAnalyse)\n");
  // A null id gives no analysis and a message of its own, different from the one for a terminal.
  io = vontra_test::capture([&] { EXPECT_FALSE(analyseZdd(m, ddk::kNull).has_value()); });
  EXPECT_EQ(io.err, "\nErreur : le parametre src est NULL (analyseZdd).\n");
}

// The recording walk of the analysis, written as a plain recursion: a node
// met again gets one more father; T = E is walked once.
void record_naive(ddk::Manager& m, ddk::NodeId n, std::vector<std::vector<std::pair<ddk::NodeId, unsigned>>>& levels) {
  if (m.isConstant(n)) return;
  auto& list = levels[m.levelOf(m.var(n))];
  for (auto& [node, fathers] : list)
    if (node == n) {
      // The nodes below were recorded at the first visit. Walking them again would add fathers for
      // arcs already counted.
      fathers++;
      return;
    }
  list.emplace_back(n, 1);
  // The then child goes first, which fixes the order of the records within a level; the comparison
  // below relies on it.
  record_naive(m, m.hi(n), levels);
  if (m.lo(n) != m.hi(n)) record_naive(m, m.lo(n), levels);
}

// Random diagrams (subsumed clauses kept, so that T = E occurs): the records
// of each level in the recursion's order with its father counts, and each
// node's set count read from its family.
TEST(Analyse, RecordsFollowTheRecursiveWalk) {
  // The seed is fixed so that a failing round can be repeated.
  std::mt19937 rng(41);
  int same = 0;
  for (int round = 0; round < 200; round++) {
    const int n = 2 + static_cast<int>(rng() % 5);
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    Zdd s = fx.build(vontra_test::random_family(rng, n, 12, 4));
    ddk::Manager& m = fx.m();
    // A terminal has no analysis to compare, so the round is skipped.
    if (m.isConstant(s.id())) continue;
    std::optional<ZddAnalyse> za = analyseZdd(m, s.id());
    ASSERT_TRUE(za.has_value());
    std::vector<std::vector<std::pair<ddk::NodeId, unsigned>>> levels(za->niveaux.size());
    record_naive(m, s.id(), levels);
    // The root is the first record of its level. Its count of 1 comes from the initial call and
    // not from an arc, so it is set to 0.
    levels[m.levelOf(m.var(s.id()))].front().second = 0;
    unsigned total = 0;
    for (std::size_t k = 0; k < levels.size(); k++) {
      const auto& got = za->niveaux[k].noeuds;
      ASSERT_EQ(got.size(), levels[k].size()) << "round " << round << " level " << k;
      total += static_cast<unsigned>(got.size());
      for (std::size_t i = 0; i < got.size(); i++) {
        EXPECT_EQ(got[i].noeud, levels[k][i].first) << "round " << round;
        EXPECT_EQ(got[i].nombrePeres, levels[k][i].second) << "round " << round;
        // The count must equal the number of sets obtained by listing the node's family.
        EXPECT_EQ(got[i].nombreMinterms, static_cast<double>(fx.read(got[i].noeud).size())) << "round " << round;
        same += m.hi(got[i].noeud) == m.lo(got[i].noeud);
      }
    }
    EXPECT_EQ(za->nombreNoeuds, total);
    // Two levels make one variable. In the console example, 4 levels give 4 / 2 + 1 = 3 literals.
    EXPECT_EQ(za->nombreLitteraux, za->nombreNiveaux / 2 + 1);
    // The deepest level must hold a node, so the analysis keeps no empty levels at the end.
    EXPECT_FALSE(levels.back().empty());
  }
  // Guards the test itself: if nodes with equal children hardly occurred, the rule that such a
  // father counts once would go almost unchecked.
  EXPECT_GT(same, 20);
}

}  // namespace
}  // namespace vontra
