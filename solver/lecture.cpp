#include "solver/lecture.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "solver/comptage.h"
#include "solver/divers.h"
#include "solver/global.h"
#include "solver/progress.h"
#include "solver/state.h"
#include "solver/union_clauses.h"

namespace vontra {

liste pvarelimine;
lliste blockliste;

DimacsError::DimacsError(const std::string& path, int line, const std::string& what)
    : std::runtime_error("Error in " + path + ", line " + std::to_string(line) + ": " + what + ".") {}

namespace {

// Character input over the whole file, in the manner of fgetc and fscanf("%d").
class Reader {
 public:
  Reader(std::string path, std::string text) : path_(std::move(path)), text_(std::move(text)) {}

  int get() {
    if (pos_ >= text_.size()) return EOF;
    int c = static_cast<unsigned char>(text_[pos_++]);
    if (c == '\n') line_++;
    return c;
  }
  int line() const { return line_; }

  [[noreturn]] void fail(const std::string& what, int line) const { throw DimacsError(path_, line, what); }
  [[noreturn]] void fail(const std::string& what) const { fail(what, line_); }

  enum Got { kValue, kEof, kNotInt };

  // Skips white space, then reads a decimal integer with an optional sign.
  // With `comments`, a line that starts with "c" is skipped as a comment.
  Got read_int(int* value, bool comments = false) {
    bool line_start = pos_ == 0 || text_[pos_ - 1] == '\n';
    for (;;) {
      if (pos_ >= text_.size()) return kEof;
      char c = text_[pos_];
      if (comments && line_start && c == 'c') {
        while (pos_ < text_.size() && text_[pos_] != '\n') pos_++;
        continue;
      }
      if (!std::isspace(static_cast<unsigned char>(c))) break;
      line_start = c == '\n';
      get();
    }
    size_t start = pos_;
    bool neg = false;
    if (text_[pos_] == '+' || text_[pos_] == '-') neg = text_[pos_++] == '-';
    long long v = 0;
    size_t digits = pos_;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      v = v * 10 + (text_[pos_++] - '0');
      if (v > INT_MAX) fail("the number " + word_at(start) + " is too large");
    }
    if (pos_ == digits) {
      pos_ = start;
      return kNotInt;
    }
    *value = static_cast<int>(neg ? -v : v);
    return kValue;
  }

  // The word that starts at the current position, for messages.
  std::string word_at(size_t start) const {
    size_t end = start;
    while (end < text_.size() && end - start < 24 && !std::isspace(static_cast<unsigned char>(text_[end]))) end++;
    return "'" + text_.substr(start, end - start) + "'";
  }
  std::string word() const { return word_at(pos_); }

  // Reads an integer or fails naming what was being read.
  int expect_int(const char* inside) {
    int v = 0;
    switch (read_int(&v)) {
      case kValue:
        return v;
      case kEof:
        fail(std::string("end of file inside ") + inside);
      case kNotInt:
        break;
    }
    fail(word() + " is not an integer");
  }

 private:
  std::string path_;
  std::string text_;
  size_t pos_ = 0;
  int line_ = 1;
};

struct Directive {
  int var;
  int line;
};

// One "cb" block: integers up to a 0.
void lit_lliste(Reader& in, std::vector<Directive>& seen) {
  liste block;
  for (;;) {
    int line = in.line();
    int v = in.expect_int("a \"cb\" block");
    if (v == 0) break;
    seen.push_back({v, line});
    block.push_back(v);
  }
  blockliste.push_back(block);
}

}  // namespace

std::vector<liste> lit_cnf_liste(const std::string& path, int* nbv, int* nbc) {
  blockliste.clear();
  std::printf("Reading %s...", path.c_str());
  std::fflush(stdout);
  // A file that opens but cannot be read (a directory) fails like one that
  // does not open.
  std::string text;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  bool ok = file != nullptr;
  if (file) {
    char buf[1 << 16];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, file)) > 0) text.append(buf, got);
    ok = !std::ferror(file);
    std::fclose(file);
  }
  if (!ok) {
    std::fflush(stdout);
    std::fprintf(stderr, "Erreur d'ouverture de %s\nAborting...\n", path.c_str());
    terminate_run(1);
  }
  Reader in(path, std::move(text));
  std::vector<Directive> directives;

  // Comment lines, with the "cd" and "cb" directives; blank lines are passed over.
  int c = in.get();
  for (;;) {
    while (c != EOF && std::isspace(c)) c = in.get();
    if (c != 'c') break;
    int line = in.line();
    c = in.get();
    if (c == 'd') {
      int v = in.expect_int("a \"cd\" line");
      directives.push_back({v, line});
      pvarelimine.push_back(v);
      c = in.get();
    } else if (c == 'b') {
      lit_lliste(in, directives);
    }
    while (c != '\n' && c != EOF) c = in.get();
    if (c == EOF) in.fail("end of file inside a comment", line);
    c = in.get();
  }

  // Header: "p", up to the "f" of "cnf", then the two counts.
  if (c != 'p') in.fail("no \"p cnf\" line");
  int line = in.line();
  while (c != 'f') {
    c = in.get();
    if (c == '\n' || c == EOF) in.fail("the \"p\" line is not \"p cnf <variables> <clauses>\"", line);
  }
  int v = 0, n = 0;
  if (in.read_int(&v) != Reader::kValue || in.read_int(&n) != Reader::kValue || v < 0 || n < 0)
    in.fail("the \"p\" line is not \"p cnf <variables> <clauses>\"", line);
  *nbv = v;
  *nbc = n;
  std::printf("(CNF : %d var. %d clauses)...", v, n);
  std::fflush(stdout);
  do c = in.get();
  while (c != '\n' && c != EOF);

  for (const Directive& d : directives)
    if (d.var < 1 || d.var > v)
      in.fail("variable " + std::to_string(d.var) + " outside 1.." + std::to_string(v), d.line);

  // Clauses: integers up to a 0, for each declared clause.
  std::vector<liste> clauses(n);
  for (int i = 0; i < n; i++) {
    liste& cl = clauses[i];
    bool started = false;
    for (;;) {
      int lit = 0;
      Reader::Got got = in.read_int(&lit, true);
      if (got == Reader::kEof) {
        if (!started)
          in.fail("the file ends after " + std::to_string(i) + " of the " + std::to_string(n) + " declared clauses");
        in.fail("end of file inside a clause");
      }
      if (got == Reader::kNotInt) in.fail(in.word() + " is not an integer");
      started = true;
      if (lit == 0) break;
      if (lit < -v || lit > v)
        in.fail("literal " + std::to_string(lit) + " outside 1.." + std::to_string(v));
      cl.push_back(lit);
    }
  }
  std::printf("Done.\n");
  std::fflush(stdout);
  return clauses;
}

void affiche_clauses_liste(const std::vector<liste>& clauses) {
  for (const liste& cl : clauses) {
    for (int v : cl) std::printf("%d ", v);
    std::printf("\n");
  }
}

Matrix rempli_matrice_adj(const std::vector<liste>& clauses, int nbv) {
  Matrix m(nbv);
  for (int i = 0; i < nbv; i++) m[i].assign((i + 1) / 8 + 1, 0);
  for (const liste& cl : clauses)
    for (size_t a = 0; a < cl.size(); a++)
      for (size_t b = a + 1; b < cl.size(); b++) {
        int x = std::abs(cl[a]) - 1, y = std::abs(cl[b]) - 1;
        int hi = std::max(x, y), lo = std::min(x, y);
        m[hi][lo / 8] |= static_cast<unsigned char>(1u << (lo % 8));
      }
  return m;
}

int read_mat(const Matrix& m, int i, int j) {
  int hi = std::max(i, j), lo = std::min(i, j);
  return (m[hi][lo / 8] >> (lo % 8)) & 1;
}

void affiche_matrice_adj(const Matrix& m, int rows) {
  for (int i = 0; i < rows; i++) {
    for (int j = 0; j < rows; j++) std::printf("%d", read_mat(m, i, j));
    std::printf("\n");
  }
}

std::vector<int> compte_degres(const Matrix& m, int nbv) {
  std::vector<int> deg(nbv, 0);
  for (int i = 0; i < nbv; i++)
    for (int j = 0; j < i; j++)
      if (read_mat(m, i, j)) {
        deg[i]++;
        deg[j]++;
      }
  return deg;
}

namespace {

// Places the variables one by one: best degree first, then most placed
// neighbours, then the lowest number.
std::vector<int> greedy_order(const Matrix& m, const std::vector<int>& deg, int nbv, bool greatest) {
  std::vector<int> order;
  std::vector<char> placed(nbv, 0);
  std::vector<int> placed_neighbours(nbv, 0);
  for (int k = 0; k < nbv; k++) {
    int best_deg = greatest ? -1 : INT_MAX;
    for (int i = 0; i < nbv; i++)
      if (!placed[i] && (greatest ? deg[i] > best_deg : deg[i] < best_deg)) best_deg = deg[i];
    int choice = -1;
    for (int i = 0; i < nbv; i++)
      if (!placed[i] && deg[i] == best_deg && (choice < 0 || placed_neighbours[i] > placed_neighbours[choice]))
        choice = i;
    placed[choice] = 1;
    order.push_back(choice);
    for (int i = 0; i < nbv; i++)
      if (i != choice && read_mat(m, i, choice)) placed_neighbours[i]++;
  }
  return order;
}

}  // namespace

std::vector<int> pluspetit(const Matrix& m, const std::vector<int>& degres, int nbv) {
  return greedy_order(m, degres, nbv, true);
}

std::vector<int> plusgrand(const Matrix& m, const std::vector<int>& degres, int nbv) {
  return greedy_order(m, degres, nbv, false);
}


void init_clause_vide() {
  zbdd_clause_vide = manager->base();
  manager->ref(zbdd_clause_vide);
}

void init_vars() {
  tabheuri.assign(nbv + 1, 0.0);
  tabvars.assign(nbv + 1, 1);
  for (int i = 0; i < nbv; i++) manager->makeGroup(2 * i, 2, ddk::GroupKind::Fixed);
  if (!pvarelimine.empty()) {
    for (int i = 0; i < nbv; i++) tabvars[i] = 2;
    for (int v : pvarelimine) tabvars[v - 1] = 1;
  }
  tabvars[nbv] = 1;
  nomNoeudZ.clear();
  for (int i = 0; i < nbv; i++) {
    nomNoeudZ.push_back("+" + nomvars[i]);
    nomNoeudZ.push_back("-" + nomvars[i]);
  }
}

namespace {

// Distinct literals by variable, the positive one first: a variable written
// with both signs contributes both of its diagram variables.
liste distinct_literals(const liste& literals) {
  liste lits = literals;
  std::sort(lits.begin(), lits.end(), [](int a, int b) {
    return std::abs(a) != std::abs(b) ? std::abs(a) < std::abs(b) : a > b;
  });
  lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
  return lits;
}

// change(c, v) for a family c of one member without v: the same nodes, made
// in the same order and with the same references, without the computed
// table (whose entries for one-member families are rarely met again).
// Unreferenced; kNull on memory out.
NodeId with_literal(ddk::Manager& m, NodeId c, std::uint32_t v) {
  const std::uint32_t lv = m.levelOf(v);
  static std::vector<NodeId> above;  // the member's nodes above v, top first
  above.clear();
  NodeId n = c;
  for (; m.level(n) < lv; n = m.hi(n)) {
    if (m.lo(n) != ddk::kZero) return m.change(c, v);
    above.push_back(n);
  }
  if (m.level(n) == lv) return m.change(c, v);
  NodeId r = m.getNode(v, n, ddk::kZero);
  for (std::size_t k = above.size(); k-- > 0 && r != ddk::kNull;) {
    m.ref(r);
    NodeId up = m.getNode(m.var(above[k]), r, ddk::kZero);
    if (up == ddk::kNull) {
      m.release(r);
      return ddk::kNull;
    }
    m.derefNoFree(r);
    r = up;
  }
  return r;
}

// The one-clause family of the literals, printing each step when `trace`.
NodeId clause_of(const liste& literals, bool trace) {
  ddk::Manager& m = *manager;
  NodeId c = zbdd_clause_vide;
  m.ref(c);
  for (int lit : distinct_literals(literals)) {
    int i = std::abs(lit) - 1;
    NodeId next = held(with_literal(m, c, lit > 0 ? 2 * i : 2 * i + 1));
    m.release(c);
    c = next;
    if (trace) {
      // "Changing value for index %d to %d [%d,%d] : "
      static std::string line;
      line = "Changing value for index ";
      append_int(line, i);
      line += lit > 0 ? " to 1 [" : " to -1 [";
      append_int(line, 2 * i);
      line += ',';
      append_int(line, 2 * i + 1);
      line += "] : ";
      std::fputs(line.c_str(), stdout);
      zddPrintMetaSomme(m, c);
    }
  }
  return c;
}

}  // namespace

NodeId zdd_fromclause(const liste& literals) {
  ddk::Manager& m = *manager;
  std::printf("Zero :\n");
  zddPrintMetaSomme(m, zbdd_clause_vide);
  std::printf("Printed Zero\n");
  flush_progress();
  m.printMembers(zbdd_clause_vide, stdout);
  NodeId c = clause_of(literals, true);
  flush_progress();
  m.printMembers(c, stdout);
  return c;
}

NodeId zdd_fromclause_good(const liste& literals) { return clause_of(literals, false); }

NodeId zdd_fromstring(const std::string& text) {
  liste literals;
  for (int i = 0; i < nbv && i < static_cast<int>(text.size()); i++)
    if (text[i] != 'o') literals.push_back(text[i] == 'p' ? i + 1 : -(i + 1));
  return zdd_fromclause(literals);
}

int Reorder_ForCNF(ddk::Manager& m, const std::vector<int>& order, int nbv) {
  std::vector<unsigned> perm(2 * nbv);
  for (int k = 0; k < nbv; k++) {
    perm[2 * k] = 2 * order[k];
    perm[2 * k + 1] = 2 * order[k] + 1;
  }
  m.shuffle(perm);
  zddFixTree(m, m.groupRoot());
  return 1;
}

void zddFixTree(ddk::Manager& m, ddk::Group* g) {
  for (; g; g = g->younger) {
    if (g->firstVar < m.zddVarCount()) g->low = m.levelOf(g->firstVar);
    zddFixTree(m, g->child);
    if (g->parent && g->parent->low > g->low) {
      g->parent->low = g->low;
      g->parent->firstVar = g->firstVar;
    }
  }
}

NodeId lectureCNF(const std::string& path) {
  std::vector<liste> clauses;
  try {
    clauses = lit_cnf_liste(path, &nbv, &nbc);
  } catch (const DimacsError& e) {
    std::printf("\n");
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.what());
    terminate_run(1);
  }
  std::vector<int> order;
  if (reord_debut == 0 || reord_debut == 2) {
    std::printf("Order suggested by topological sort on clauses...");
    Matrix mat = rempli_matrice_adj(clauses, nbv);
    std::vector<int> deg = compte_degres(mat, nbv);
    order = reord_debut == 0 ? pluspetit(mat, deg, nbv) : plusgrand(mat, deg, nbv);
    std::printf("Done.\n");
  }
  std::printf("CUDD manager initialization...");
  std::fflush(stdout);
  ddk::Config cfg;
  cfg.bddVars = 0;
  cfg.zddVars = 2 * static_cast<unsigned>(nbv);
  cfg.uniqueSlots = 256;
  cfg.cacheSlots = 262144;
  cfg.maxMemory = 524288000;
  manager = ddk::Manager::create(cfg);
  oublie_comptes();
  if (!manager) {
    std::fprintf(stderr, "\nThe decision-diagram manager cannot be created for %d variables.\n", nbv);
    terminate_run(1);
  }
  init_clause_vide();
  nomvars.clear();
  for (int i = 0; i < nbv; i++) nomvars.push_back("v" + std::to_string(i + 1));
  init_vars();
  if (!order.empty()) Reorder_ForCNF(*manager, order, nbv);
  std::printf("Done.\nConstruction of ZBDD...");
  for (const liste& cl : clauses) manager->release(zdd_fromclause(cl));
  NodeId s = checked(union_of_clauses(*manager, std::move(clauses)));
  std::printf("Done.\n");
  std::fflush(stdout);
  return s;
}

}  // namespace vontra
