#include "solver/analyse.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model.h"
#include "support.h"

namespace vontra {
namespace {

namespace fs = std::filesystem;
using vontra_test::SolverFixture;

// Measure words in writer order; each has five statistic files.
const char* const kWords[] = {"peres",          "lgArcAlors",        "lgArcSinon",           "nombreNoeudsAlors",
                              "nombreNoeudsSinon", "nombreNoeudsPartages", "NombreMinterms", "compression"};
const char* const kStats[] = {"moyenne", "ecarttype", "min", "max", "mediane"};

std::vector<std::string> plot_names(const std::string& prefix) {
  std::vector<std::string> r{prefix + ".NombreNoeuds.gp"};
  for (const char* w : kWords)
    for (const char* s : kStats) r.push_back(prefix + "." + w + "." + s + ".gp");
  return r;
}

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
  EXPECT_EQ(s.ecartType, 0.0f);
  EXPECT_EQ(s.mediane, 5.0f);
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
  vontra_test::Captured io = vontra_test::capture([&] { status = go_analyse(fx.m(), fx.m().zero(), prefix); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(io.err, "\nErreur : le zbdd n'est qu'un noeud terminal(analyseZdd).\n");
  EXPECT_FALSE(fs::exists(prefix + ".NombreNoeuds.gp"));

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
  fs::create_directory(prefix2 + ".peres.min.gp");
  {
    Zdd s = fx.build({{1, 2}});
    io = vontra_test::capture([&] { status = go_analyse(fx.m(), s.id(), prefix2); });
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(io.err, "\nErreur : impossible d'ouvrir le fichier " + prefix2 + ".peres.min.gp.");
  EXPECT_TRUE(fs::is_regular_file(prefix2 + ".compression.mediane.gp"));

  // A file whose writes fail (the full device) is reported too.
  std::string prefix3 = vontra_test::temp_path("W");
  fs::create_symlink("/dev/full", prefix3 + ".lgArcAlors.max.gp");
  {
    Zdd s = fx.build({{1, 2}, {-1}});
    io = vontra_test::capture([&] { status = go_analyse(fx.m(), s.id(), prefix3); });
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(io.err, "\nErreur : impossible d'\351crire le fichier " + prefix3 + ".lgArcAlors.max.gp.");
}

}  // namespace
}  // namespace vontra
