// A naive model of clause sets (sets of sets of signed literals) beside the
// diagrams, and a fixture holding the solver's one manager.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "solver/comptage.h"
#include "solver/driver.h"
#include "solver/global.h"
#include "solver/lecture.h"
#include "solver/state.h"
#include "support.h"

namespace vontra_test {

using Clause = std::set<int>;  // signed literals, DIMACS style
using Family = std::set<Clause>;
using ddk::NodeId;

inline unsigned diagram_var(int lit) { return 2 * (std::abs(lit) - 1) + (lit < 0 ? 1 : 0); }

inline bool subsumes(const Clause& a, const Clause& b) {
  return std::includes(b.begin(), b.end(), a.begin(), a.end());
}

inline Family minimal(const Family& f) {
  Family r;
  for (const Clause& c : f) {
    bool sub = false;
    for (const Clause& d : f)
      if (d != c && subsumes(d, c)) sub = true;
    if (!sub) r.insert(c);
  }
  return r;
}

inline bool tautology(const Clause& c) {
  for (int l : c)
    if (c.count(-l)) return true;
  return false;
}

// Every variable assignment over n variables that satisfies f.
// Every union of a clause of p with one of q that holds no complementary
// pair, subsumed ones removed: the clause-set product.
inline Family product(const Family& p, const Family& q) {
  Family all;
  for (const Clause& a : p)
    for (const Clause& b : q) {
      Clause u = a;
      u.insert(b.begin(), b.end());
      if (!tautology(u)) all.insert(u);
    }
  return minimal(all);
}

inline std::vector<unsigned> models(const Family& f, int n) {
  std::vector<unsigned> r;
  for (unsigned a = 0; a < (1u << n); a++) {
    bool ok = true;
    for (const Clause& c : f) {
      bool sat = false;
      for (int l : c)
        if (((a >> (std::abs(l) - 1)) & 1) == (l > 0 ? 1u : 0u)) sat = true;
      if (!sat) ok = false;
    }
    if (ok) r.push_back(a);
  }
  return r;
}

// The family of a diagram, read path by path.
inline void read_paths(ddk::Manager& m, NodeId n, Clause& path, Family& f) {
  if (n == ddk::kZero) return;
  if (n == ddk::kBase) {
    f.insert(path);
    return;
  }
  unsigned v = m.var(n);
  int lit = v % 2 == 0 ? static_cast<int>(v / 2 + 1) : -static_cast<int>(v / 2 + 1);
  path.insert(lit);
  read_paths(m, m.hi(n), path, f);
  path.erase(lit);
  read_paths(m, m.lo(n), path, f);
}

inline Family read_family(ddk::Manager& m, NodeId s) {
  Family f;
  Clause path;
  read_paths(m, s, path, f);
  return f;
}

// A run of the solver for one test. With a variable count it sets up the
// run's manager as the reader does, in a given order of variables (empty: the
// input order); without one, the code under test makes the manager. When the
// fixture ends, the manager must hold no more references from outside than
// when it was set up: every handle of the test and of the solver is gone.
class SolverFixture {
 public:
  SolverFixture() = default;
  explicit SolverFixture(int n, const std::vector<int>& order = {}) : SolverFixture(config(n), n, order) {}
  SolverFixture(const ddk::Config& cfg, int n, const std::vector<int>& order = {}) {
    run.nbv = n;
    run.manager = ddk::Manager::create(cfg);
    if (!run.manager) return;
    vontra::oublie_comptes(run);
    vontra::init_clause_vide(run);
    for (int i = 0; i < n; i++) run.nomvars.push_back("v" + std::to_string(i + 1));
    vontra::init_vars(run);
    if (!order.empty()) vontra::Reorder_ForCNF(*run.manager, order, n);
    baseline_ = run.manager->countReferencedNodes();
  }
  ~SolverFixture() {
    if (run.manager) {
      EXPECT_EQ(run.manager->countReferencedNodes(), baseline_) << "references left at the end";
    }
  }
  SolverFixture(const SolverFixture&) = delete;
  SolverFixture& operator=(const SolverFixture&) = delete;

  static ddk::Config config(int n) {
    ddk::Config cfg;
    cfg.zddVars = 2 * n;
    return cfg;
  }
  // A manager of 1 MiB with a small computed table, for the runs that exhaust it.
  static ddk::Config tight_config(int n) {
    ddk::Config cfg = config(n);
    cfg.cacheSlots = 1024;
    cfg.maxMemory = 1 << 20;
    return cfg;
  }

  ddk::Manager& m() { return *run.manager; }

  // The diagram of f.
  vontra::Zdd build(const Family& f) {
    vontra::Zdd s(m(), m().zero());
    for (const Clause& c : f) {
      vontra::Zdd cl(m(), m().base());
      for (int l : c) cl = vontra::Zdd(m(), m().change(cl.id(), diagram_var(l)));
      s = vontra::Zdd(m(), m().unite(s.id(), cl.id()));
    }
    return s;
  }

  Family read(NodeId s) { return read_family(m(), s); }
  Family read(const vontra::Zdd& s) { return read_family(m(), s.id()); }

  // Holds a fresh result and reads it.
  Family take(NodeId r) {
    EXPECT_NE(r, ddk::kNull);
    vontra::Zdd h(m(), r);
    return read(h);
  }

  vontra::Run run;

 private:
  std::size_t baseline_ = 0;
};

// A random clause set over n variables without tautologies.
inline Family random_family(std::mt19937& rng, int n, int max_clauses, int max_len) {
  Family f;
  int k = std::uniform_int_distribution<int>(0, max_clauses)(rng);
  for (int i = 0; i < k; i++) {
    Clause c;
    int len = std::uniform_int_distribution<int>(0, max_len)(rng);
    for (int j = 0; j < len; j++) {
      int v = std::uniform_int_distribution<int>(1, n)(rng);
      if (c.count(v) || c.count(-v)) continue;
      c.insert(rng() % 2 ? v : -v);
    }
    f.insert(c);
  }
  return f;
}

// 1024 clauses {12, +-1, ..., +-10} and the clause {-12, 11}: the positive
// literal of variable 12 is in 1024 times as many clauses as its negative one.
inline Family imbalanced_family() {
  Family f;
  for (int signs = 0; signs < 1024; signs++) {
    Clause c = {12};
    for (int k = 0; k < 10; k++) c.insert(signs >> k & 1 ? k + 1 : -(k + 1));
    f.insert(c);
  }
  f.insert({-12, 11});
  return f;
}

inline std::vector<int> random_order(std::mt19937& rng, int n) {
  std::vector<int> order(n);
  for (int i = 0; i < n; i++) order[i] = i;
  std::shuffle(order.begin(), order.end(), rng);
  return order;
}

// Runs vontra's main in this process with `args` (without the program name),
// capturing its output, and puts the options back to their defaults after.
inline Outcome run_vontra(std::vector<std::string> args) {
  args.insert(args.begin(), "vontra");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  Outcome o;
  const Captured c = capture([&] { o.status = vontra::vontra_main(static_cast<int>(argv.size()), argv.data()); });
  o.out = c.out;
  o.err = c.err;
  vontra::option_init();
  return o;
}

// 4000 random clauses {+-1, a, b, c, d} over n variables: the resolvents on
// variable 1 outgrow a 1 MiB manager. Ends the run (RunExit) when the set
// itself does not fit.
inline vontra::Zdd resolvents_outgrow_memory(SolverFixture& fx, int n) {
  ddk::Manager& m = fx.m();
  std::mt19937 rng(7);
  vontra::Zdd s(m, m.zero());
  for (int k = 0; k < 4000; k++) {
    vontra::Zdd cl = fx.run.own(m.change(fx.run.zbdd_clause_vide.id(), k % 2));
    for (int j = 0; j < 4; j++) {
      const int v = 1 + static_cast<int>(rng() % (n - 1));
      cl = fx.run.own(m.change(cl.id(), 2 * v + rng() % 2));
    }
    s = fx.run.own(m.unite(s.id(), cl.id()));
  }
  return s;
}

// Replaces each "{name}" of a template by the node's identifier in hexadecimal.
inline std::string with_ids(std::string text, const std::vector<std::pair<std::string, NodeId>>& ids) {
  for (const auto& [name, id] : ids) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", id);
    for (std::size_t at; (at = text.find("{" + name + "}")) != std::string::npos;)
      text.replace(at, name.size() + 2, hex);
  }
  return text;
}

// Runs each test with fresh options in its own temporary directory, where
// the files a mode writes in the current directory land.
class InTempDir : public testing::Test {
 protected:
  void SetUp() override {
    vontra::option_init();
    char buf[PATH_MAX];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    home_ = buf;
    dir_ = temp_path("");
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override { EXPECT_EQ(chdir(home_.c_str()), 0); }
  std::string home_, dir_;
};

}  // namespace vontra_test
