/*
 * Measures a ZDD node by node, condenses each measure into five statistics per level, and writes
 * the result as plot files or prints it. analyseZdd works in passes that must keep their order: a
 * walk from the root collects nodes and fathers, the deepest node sizes the level table, set
 * counts are filled from the bottom up, and only then come the node measures and level statistics.
 * go_analyse runs the analysis and hands it to the plot writer, while afficheZddAnalyse prints one
 * already made.
 */
#include "solver/analyse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace vontra {

namespace {

using ddk::NodeId;

// Takes its own copy of the values because it sorts them. An empty list gives all zeros, as for a
// level without nodes. For 2, 4, 4, 6 the mean is 4, the squared differences add up to 8, and the
// deviation is the root of 8 / 3, about 1.63.
template <class Real, class Value>
Statistique<Real, Value> compute(std::vector<Value> v) {
  Statistique<Real, Value> s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  s.min = v.front();
  s.max = v.back();
  // An even count takes the mean of the two middle values, so 1, 2, 4, 8 gives 3. They are added
  // as doubles so that two large unsigned values cannot wrap.
  s.mediane = n % 2 ? static_cast<Real>(v[n / 2])
                    : static_cast<Real>((static_cast<double>(v[n / 2 - 1]) + static_cast<double>(v[n / 2])) / 2.0);
  Real sum = 0;
  for (Value x : v) sum += static_cast<Real>(x);
  s.moyenne = sum / static_cast<Real>(n);
  Real squares = 0;
  for (Value x : v) {
    const Real d = static_cast<Real>(static_cast<Real>(x) - s.moyenne);
    squares += d * d;
  }
  if (n > 1) squares /= static_cast<Real>(n - 1);
  s.ecartType = static_cast<Real>(std::sqrt(static_cast<double>(squares)));
  return s;
}

}  // namespace

// The nodes of s in the order of a depth-first walk, then-child first, each
// recorded at its first visit; every later visit through an arc is one more
// father (an arc pair with T = E counts once).
std::optional<ZddAnalyse> analyseZdd(ddk::Manager& m, NodeId s) {
  std::fflush(stdout);
  if (s == ddk::kNull) {
    std::fprintf(stderr, "\nErreur : le parametre src est NULL (analyseZdd).\n");
    return std::nullopt;
  }
  if (m.isConstant(s)) {
    std::fprintf(stderr, "\nErreur : le zbdd n'est qu'un noeud terminal(analyseZdd).\n");
    return std::nullopt;
  }
  std::vector<NodeId> nodes;
  std::vector<char> seen(m.nodeCapacity(), 0);
  std::vector<unsigned> fathers(m.nodeCapacity(), 0);
  std::vector<NodeId> stack{s};
  while (!stack.empty()) {
    const NodeId n = stack.back();
    stack.pop_back();
    if (m.isConstant(n)) continue;
    // Counted before the seen test, so each arc that leads here adds one even when the node is
    // already recorded. The root also gets one for its first push, which is replaced by 0 when
    // nombrePeres is filled.
    fathers[n]++;
    if (seen[n]) continue;
    seen[n] = 1;
    nodes.push_back(n);
    const NodeId t = m.hi(n), e = m.lo(n);
    // The else-child goes on the stack first so that the then-child is popped first. Equal
    // children are pushed only once.
    if (e != t) stack.push_back(e);
    stack.push_back(t);
  }
  ZddAnalyse za;
  for (NodeId n : nodes) za.nombreNiveaux = std::max<unsigned>(za.nombreNiveaux, m.levelOf(m.var(n)));
  // The extra entry makes the deepest level itself a valid index. Levels that hold no node keep an
  // empty list.
  za.niveaux.resize(za.nombreNiveaux + 1);

  za.nombreLitteraux = za.nombreNiveaux / 2 + 1;
  za.nombreNoeuds = static_cast<unsigned>(nodes.size());

  // Set counts bottom-up (children lie on deeper levels).
  std::vector<NodeId> bottom_up = nodes;
  // Deepest level first, so both children have their counts before a node adds them. The order
  // within one level does not matter, since no arc joins two of its nodes.
  std::sort(bottom_up.begin(), bottom_up.end(),
            [&](NodeId a, NodeId b) { return m.levelOf(m.var(a)) > m.levelOf(m.var(b)); });
  std::vector<double> sets(m.nodeCapacity(), 0);
  auto count = [&](NodeId c) { return c == ddk::kZero ? 0.0 : c == ddk::kBase ? 1.0 : sets[c]; };
  // Sets with the variable and sets without it are disjoint, so the two counts add. A node with
  // both arcs to kBase gives 1 + 1 = 2; a parent with that node and kZero as children also gives
  // 2.
  for (NodeId n : bottom_up) sets[n] = count(m.hi(n)) + count(m.lo(n));

  const unsigned deepest = za.nombreNiveaux;
  for (NodeId n : nodes) {
    const unsigned k = m.levelOf(m.var(n));
    const NodeId t = m.hi(n), e = m.lo(n);
    // Number of levels an arc spans. An arc to a terminal is measured down to the deepest level,
    // or counts 1 when the node already lies there. With a deepest level of 7, a node on level 3
    // gives 2 for a child on level 5 and 4 for a terminal.
    auto arc = [&](NodeId c) {
      if (!m.isConstant(c)) return m.levelOf(m.var(c)) - k;
      return k == deepest ? 1u : deepest - k;
    };
    DdNodeAnalyse d;
    d.noeud = n;
    d.nombrePeres = n == s ? 0 : fathers[n];
    d.longueurArcAlors = arc(t);
    d.longueurArcSinon = arc(e);
    d.nombreMinterms = sets[n];
    d.nombreNoeudsAlors = static_cast<unsigned>(m.dagSize(t));
    unsigned divisor;
    if (t == e) {
      d.nombreNoeudsSinon = d.nombreNoeudsAlors;
      d.nombreNoeudsPartages = d.nombreNoeudsAlors;
      divisor = d.nombreNoeudsAlors;
    } else {
      d.nombreNoeudsSinon = static_cast<unsigned>(m.dagSize(e));
      const NodeId pair[2] = {t, e};
      // What the two subdiagrams have in common: their separate sizes less their joint size, plus
      // a constant 2. Sizes 5 and 4 with a joint size of 8 give 5 + 4 + 2 - 8 = 3.
      d.nombreNoeudsPartages =
          static_cast<unsigned>(d.nombreNoeudsAlors + d.nombreNoeudsSinon + 2 - m.sharingSize(pair));
      divisor = d.nombreNoeudsAlors + d.nombreNoeudsSinon;
    }
    // Sets represented per node below: 12 sets over child sizes 3 and 3 give 2. A zero divisor
    // yields 0 instead of a division by zero.
    d.compression = divisor == 0 ? 0 : d.nombreMinterms / divisor;
    za.niveaux[k].noeuds.push_back(d);
  }

  // Levels with no node are included; their statistics come out as zeros. The member pointer
  // passed to the helper picks the measure.
  for (NiveauAnalyseZdd& l : za.niveaux) {
    auto single = [&](unsigned DdNodeAnalyse::*f) {
      std::vector<unsigned> v;
      for (const DdNodeAnalyse& d : l.noeuds) v.push_back(d.*f);
      return statistique(std::move(v));
    };
    auto twice = [&](double DdNodeAnalyse::*f) {
      std::vector<double> v;
      for (const DdNodeAnalyse& d : l.noeuds) v.push_back(d.*f);
      return statistique(std::move(v));
    };
    l.stat_peres = single(&DdNodeAnalyse::nombrePeres);
    l.stat_lg_Alors = single(&DdNodeAnalyse::longueurArcAlors);
    l.stat_lg_Sinon = single(&DdNodeAnalyse::longueurArcSinon);
    l.stat_nn_Alors = single(&DdNodeAnalyse::nombreNoeudsAlors);
    l.stat_nn_Sinon = single(&DdNodeAnalyse::nombreNoeudsSinon);
    l.stat_nn_Partages = single(&DdNodeAnalyse::nombreNoeudsPartages);
    l.stat_nombreMinterms = twice(&DdNodeAnalyse::nombreMinterms);
    l.stat_compression = twice(&DdNodeAnalyse::compression);
  }
  return za;
}

namespace {

// Writes one plot file, a row per level but the deepest; false (reported)
// when it cannot be opened, written or closed.
bool plot(const std::string& name, const ZddAnalyse& za, const std::function<int(std::FILE*, int)>& row) {
  std::FILE* f = std::fopen(name.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "\nErreur : impossible d'ouvrir le fichier %s.", name.c_str());
    return false;
  }
  bool ok = true;
  for (unsigned level = 0; level < za.nombreNiveaux; level++)
    if (row(f, static_cast<int>(level)) < 0) ok = false;
  // Output is buffered, so a full disk may show only at the flush or the close; both are checked
  // besides the result of each row.
  if (std::fflush(f) != 0 || std::ferror(f)) ok = false;
  if (std::fclose(f) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "\nErreur : impossible d'\351crire le fichier %s.", name.c_str());
  return ok;
}

// Writes 1 + 6 * 5 + 2 * 5 = 41 files: the node counts, then five statistics for each of six
// integer and two double measures. With the prefix out, the mean of peres goes to
// out.peres.moyenne.gp. Results are joined with &=, which does not short-circuit, so a failed file
// does not stop the next ones.
bool sauveResultatsAnalyseGnuPlot(const std::string& prefix, const ZddAnalyse& za) {
  bool ok = plot(prefix + ".NombreNoeuds.gp", za, [&](std::FILE* f, int l) {
    return std::fprintf(f, "%d %d\n", l, static_cast<int>(za.niveaux[l].noeuds.size()));
  });
  using Single = StatistiqueAnalyseZdd NiveauAnalyseZdd::*;
  using Double = StatistiqueAnalyseZddDouble NiveauAnalyseZdd::*;
  const std::pair<const char*, Single> singles[] = {
      {"peres", &NiveauAnalyseZdd::stat_peres},
      {"lgArcAlors", &NiveauAnalyseZdd::stat_lg_Alors},
      {"lgArcSinon", &NiveauAnalyseZdd::stat_lg_Sinon},
      {"nombreNoeudsAlors", &NiveauAnalyseZdd::stat_nn_Alors},
      {"nombreNoeudsSinon", &NiveauAnalyseZdd::stat_nn_Sinon},
      {"nombreNoeudsPartages", &NiveauAnalyseZdd::stat_nn_Partages},
  };
  for (const auto& [word, field] : singles) {
    const std::string base = prefix + "." + word + ".";
    // The init-capture copies the member pointer, since before C++20 a lambda cannot capture a
    // structured binding directly.
    auto st = [&, f = field](int l) -> const StatistiqueAnalyseZdd& { return za.niveaux[l].*f; };
    ok &= plot(base + "moyenne.gp", za,
               [&](std::FILE* f, int l) { return std::fprintf(f, "%d %f\n", l, st(l).moyenne); });
    ok &= plot(base + "ecarttype.gp", za,
               [&](std::FILE* f, int l) { return std::fprintf(f, "%d %f\n", l, st(l).ecartType); });
    ok &= plot(base + "min.gp", za,
               [&](std::FILE* f, int l) { return std::fprintf(f, "%d %d\n", l, static_cast<int>(st(l).min)); });
    ok &= plot(base + "max.gp", za,
               [&](std::FILE* f, int l) { return std::fprintf(f, "%d %d\n", l, static_cast<int>(st(l).max)); });
    ok &= plot(base + "mediane.gp", za,
               [&](std::FILE* f, int l) { return std::fprintf(f, "%d %f\n", l, st(l).mediane); });
  }
  const std::pair<const char*, Double> doubles[] = {
      {"NombreMinterms", &NiveauAnalyseZdd::stat_nombreMinterms},
      {"compression", &NiveauAnalyseZdd::stat_compression},
  };
  for (const auto& [word, field] : doubles) {
    const std::string base = prefix + "." + word + ".";
    auto st = [&, f = field](int l) -> const StatistiqueAnalyseZddDouble& { return za.niveaux[l].*f; };
    // %g keeps large set counts short: 1234567 is written as 1.23457e+06.
    ok &= plot(base + "moyenne.gp", za,
               [&](std::FILE* f, int l) { return std::fprintf(f, "%d %g\n", l, st(l).moyenne); });
    ok &= plot(base + "ecarttype.gp", za,
               [&](std::FILE* f, int l) { return std::fprintf(f, "%d %g\n", l, st(l).ecartType); });
    ok &= plot(base + "min.gp", za, [&](std::FILE* f, int l) { return std::fprintf(f, "%d %g\n", l, st(l).min); });
    ok &= plot(base + "max.gp", za, [&](std::FILE* f, int l) { return std::fprintf(f, "%d %g\n", l, st(l).max); });
    ok &= plot(base + "mediane.gp", za,
               [&](std::FILE* f, int l) { return std::fprintf(f, "%d %g\n", l, st(l).mediane); });
  }
  return ok;
}

}  // namespace

StatistiqueAnalyseZdd statistique(std::vector<unsigned> values) { return compute<float, unsigned>(std::move(values)); }
StatistiqueAnalyseZddDouble statistique(std::vector<double> values) {
  return compute<double, double>(std::move(values));
}

// Returns before any file is opened when there is no analysis, so existing plot files under the
// prefix stay as they are.
int go_analyse(ddk::Manager& m, NodeId s, const std::string& prefix) {
  std::optional<ZddAnalyse> za = analyseZdd(m, s);
  if (!za) return 1;
  return sauveResultatsAnalyseGnuPlot(prefix, *za) ? 0 : 1;
}

namespace {

void afficheStatistiqueAnalyseZdd(const StatistiqueAnalyseZdd& st) {
  std::printf("\tmoyenne : %f    ecartType : %f", st.moyenne, st.ecartType);
  std::printf("   min : %d max : %d mediane : %f", static_cast<int>(st.min), static_cast<int>(st.max), st.mediane);
}

void afficheStatistiqueAnalyseZddDouble(const StatistiqueAnalyseZddDouble& st) {
  std::printf("\tmoyenne : %f    ecartType : %f", st.moyenne, st.ecartType);
  std::printf("   min : %f max : %f mediane : %f", st.min, st.max, st.mediane);
}

}  // namespace

// Goes through the levels up to and including the deepest, whereas the plot files stop one level
// before it. Levels without nodes are skipped here but get a row there.
void afficheZddAnalyse(const ZddAnalyse* za) {
  if (!za) {
    std::fflush(stdout);
    std::fprintf(stderr, "\nErreur : parametre NULL (afficheZddAnalyse)\n");
    return;
  }
  std::printf("\nANALYSE\n");
  std::printf("\nNombre de niveaux     : %d", static_cast<int>(za->nombreNiveaux));
  std::printf("\nNombre de litteraux : %d", static_cast<int>(za->nombreLitteraux));
  std::printf("\nNombre de noeuds    : %d", static_cast<int>(za->nombreNoeuds));
  for (std::size_t level = 0; level < za->niveaux.size(); level++) {
    const NiveauAnalyseZdd& l = za->niveaux[level];
    if (l.noeuds.empty()) continue;
    std::printf("\nniveau : %d \n\tNombre de noeuds : %d", static_cast<int>(level), static_cast<int>(l.noeuds.size()));
    std::printf("\n\t=> Statistiques sur le nombre de peres : \n");
    afficheStatistiqueAnalyseZdd(l.stat_peres);
    std::printf("\n\t=> Statistiques sur les longueurs des arcs ALORS : \n");
    afficheStatistiqueAnalyseZdd(l.stat_lg_Alors);
    std::printf("\n\t=> Statistiques sur les longueurs des arcs SINON : \n");
    afficheStatistiqueAnalyseZdd(l.stat_lg_Sinon);
    std::printf("\n\t=> Statistiques sur le nombre de Minterms : \n");
    afficheStatistiqueAnalyseZddDouble(l.stat_nombreMinterms);
    std::printf("\n\t=> Statistiques sur la compression : \n");
    afficheStatistiqueAnalyseZddDouble(l.stat_compression);
    std::printf("\n\t=> Statistiques sur le nombre de noeuds Alors : \n");
    afficheStatistiqueAnalyseZdd(l.stat_nn_Alors);
    std::printf("\n\t=> Statistiques sur le nombre de noeuds Sinon : \n");
    afficheStatistiqueAnalyseZdd(l.stat_nn_Sinon);
    std::printf("\n\t=> Statistiques sur le nombre de noeuds partages : \n");
    afficheStatistiqueAnalyseZdd(l.stat_nn_Partages);
    for (const DdNodeAnalyse& d : l.noeuds) {
      std::printf("\n\tnoeuds : 0x%x  ", static_cast<unsigned>(d.noeud));
      std::printf("nb peres : %2d  ", static_cast<int>(d.nombrePeres));
      std::printf("longueur arc Alors : %3d  ", static_cast<int>(d.longueurArcAlors));
      std::printf("longueur arc Sinon : %3d", static_cast<int>(d.longueurArcSinon));
      std::printf("\n\t  nombre de Minterms : %f  ", d.nombreMinterms);
      std::printf("  compression : %f  ", d.compression);
      std::printf("\n\t   nombre de noeuds Alors : %d  ", static_cast<int>(d.nombreNoeudsAlors));
      std::printf("nombre de noeuds Sinon : %d", static_cast<int>(d.nombreNoeudsSinon));
      std::printf("nombre de noeuds partages : %d  ", static_cast<int>(d.nombreNoeudsPartages));
    }
  }
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace vontra
