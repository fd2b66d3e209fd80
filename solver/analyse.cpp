#include "solver/analyse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace vontra {

namespace {

using ddk::NodeId;

// The measures of one node.
struct DdNodeAnalyse {
  unsigned nombrePeres = 0;
  unsigned longueurArcAlors = 0;
  unsigned longueurArcSinon = 0;
  double compression = 0;
  double nombreMinterms = 0;
  unsigned nombreNoeudsAlors = 0;
  unsigned nombreNoeudsSinon = 0;
  unsigned nombreNoeudsPartages = 0;
};

struct NiveauAnalyseZdd {
  std::vector<DdNodeAnalyse> noeuds;
  StatistiqueAnalyseZdd stat_peres, stat_lg_Alors, stat_lg_Sinon;
  StatistiqueAnalyseZddDouble stat_compression, stat_nombreMinterms;
  StatistiqueAnalyseZdd stat_nn_Alors, stat_nn_Sinon, stat_nn_Partages;
};

struct ZddAnalyse {
  unsigned nombreNiveaux = 0;  // the deepest level holding a node
  std::vector<NiveauAnalyseZdd> niveaux;
};

template <class Real, class Value>
Statistique<Real, Value> compute(std::vector<Value> v) {
  Statistique<Real, Value> s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  s.min = v.front();
  s.max = v.back();
  s.mediane = n % 2 ? static_cast<Real>(v[n / 2]) : static_cast<Real>((static_cast<double>(v[n / 2 - 1]) + static_cast<double>(v[n / 2])) / 2.0);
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

// The nodes of s, each once, with their fathers counted (T = E once).
ZddAnalyse analyseZdd(ddk::Manager& m, NodeId s) {
  std::vector<NodeId> nodes;
  std::vector<char> seen(m.nodeCapacity(), 0);
  std::vector<unsigned> fathers(m.nodeCapacity(), 0);
  std::vector<NodeId> stack{s};
  seen[s] = 1;
  while (!stack.empty()) {
    NodeId n = stack.back();
    stack.pop_back();
    nodes.push_back(n);
    const NodeId t = m.hi(n), e = m.lo(n);
    auto visit = [&](NodeId c) {
      if (m.isConstant(c)) return;
      fathers[c]++;
      if (!seen[c]) {
        seen[c] = 1;
        stack.push_back(c);
      }
    };
    visit(t);
    if (e != t) visit(e);
  }
  ZddAnalyse za;
  for (NodeId n : nodes) za.nombreNiveaux = std::max<unsigned>(za.nombreNiveaux, m.levelOf(m.var(n)));
  za.niveaux.resize(za.nombreNiveaux + 1);

  // Set counts bottom-up (children lie on deeper levels).
  std::sort(nodes.begin(), nodes.end(),
            [&](NodeId a, NodeId b) { return m.levelOf(m.var(a)) > m.levelOf(m.var(b)); });
  std::vector<double> sets(m.nodeCapacity(), 0);
  auto count = [&](NodeId c) { return c == ddk::kZero ? 0.0 : c == ddk::kBase ? 1.0 : sets[c]; };
  for (NodeId n : nodes) sets[n] = count(m.hi(n)) + count(m.lo(n));

  const unsigned deepest = za.nombreNiveaux;
  for (NodeId n : nodes) {
    const unsigned k = m.levelOf(m.var(n));
    const NodeId t = m.hi(n), e = m.lo(n);
    auto arc = [&](NodeId c) {
      if (!m.isConstant(c)) return m.levelOf(m.var(c)) - k;
      return k == deepest ? 1u : deepest - k;
    };
    DdNodeAnalyse d;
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
      d.nombreNoeudsPartages =
          static_cast<unsigned>(d.nombreNoeudsAlors + d.nombreNoeudsSinon + 2 - m.sharingSize(pair));
      divisor = d.nombreNoeudsAlors + d.nombreNoeudsSinon;
    }
    d.compression = divisor == 0 ? 0 : d.nombreMinterms / divisor;
    za.niveaux[k].noeuds.push_back(d);
  }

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
  if (std::fflush(f) != 0 || std::ferror(f)) ok = false;
  if (std::fclose(f) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "\nErreur : impossible d'\351crire le fichier %s.", name.c_str());
  return ok;
}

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
    auto st = [&, f = field](int l) -> const StatistiqueAnalyseZdd& { return za.niveaux[l].*f; };
    ok &= plot(base + "moyenne.gp", za, [&](std::FILE* f, int l) { return std::fprintf(f, "%d %f\n", l, st(l).moyenne); });
    ok &= plot(base + "ecarttype.gp", za, [&](std::FILE* f, int l) { return std::fprintf(f, "%d %f\n", l, st(l).ecartType); });
    ok &= plot(base + "min.gp", za, [&](std::FILE* f, int l) { return std::fprintf(f, "%d %d\n", l, static_cast<int>(st(l).min)); });
    ok &= plot(base + "max.gp", za, [&](std::FILE* f, int l) { return std::fprintf(f, "%d %d\n", l, static_cast<int>(st(l).max)); });
    ok &= plot(base + "mediane.gp", za, [&](std::FILE* f, int l) { return std::fprintf(f, "%d %f\n", l, st(l).mediane); });
  }
  const std::pair<const char*, Double> doubles[] = {
      {"NombreMinterms", &NiveauAnalyseZdd::stat_nombreMinterms},
      {"compression", &NiveauAnalyseZdd::stat_compression},
  };
  for (const auto& [word, field] : doubles) {
    const std::string base = prefix + "." + word + ".";
    auto st = [&, f = field](int l) -> const StatistiqueAnalyseZddDouble& { return za.niveaux[l].*f; };
    ok &= plot(base + "moyenne.gp", za, [&](std::FILE* f, int l) { return std::fprintf(f, "%d %g\n", l, st(l).moyenne); });
    ok &= plot(base + "ecarttype.gp", za, [&](std::FILE* f, int l) { return std::fprintf(f, "%d %g\n", l, st(l).ecartType); });
    ok &= plot(base + "min.gp", za, [&](std::FILE* f, int l) { return std::fprintf(f, "%d %g\n", l, st(l).min); });
    ok &= plot(base + "max.gp", za, [&](std::FILE* f, int l) { return std::fprintf(f, "%d %g\n", l, st(l).max); });
    ok &= plot(base + "mediane.gp", za, [&](std::FILE* f, int l) { return std::fprintf(f, "%d %g\n", l, st(l).mediane); });
  }
  return ok;
}

}  // namespace

StatistiqueAnalyseZdd statistique(std::vector<unsigned> values) { return compute<float, unsigned>(std::move(values)); }
StatistiqueAnalyseZddDouble statistique(std::vector<double> values) {
  return compute<double, double>(std::move(values));
}

int go_analyse(ddk::Manager& m, NodeId s, const std::string& prefix) {
  std::fflush(stdout);
  if (m.isConstant(s)) {
    std::fprintf(stderr, "\nErreur : le zbdd n'est qu'un noeud terminal(analyseZdd).\n");
    return 1;
  }
  ZddAnalyse za = analyseZdd(m, s);
  return sauveResultatsAnalyseGnuPlot(prefix, za) ? 0 : 1;
}

}  // namespace vontra
