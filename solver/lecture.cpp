#include "solver/lecture.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "solver/comptage.h"
#include "solver/divers.h"
#include "solver/global.h"
#include "solver/orders.h"
#include "solver/progress.h"
#include "solver/qbf.h"
#include "solver/state.h"
#include "solver/union_clauses.h"

namespace vontra {

DimacsError::DimacsError(const std::string& path, int line, const std::string& what)
    : std::runtime_error("Error in " + path + ", line " + std::to_string(line) + ": " + what + ".") {}

namespace {

bool is_line_end(int c) { return c == '\n' || c == '\r'; }
bool is_blank(int c) { return c == ' ' || c == '\t'; }

// A word for a message: printable bytes as they are, a backslash doubled,
// any other byte as \xHH, so that a NUL or a control byte shows.
std::string escaped(std::string_view word) {
  static const char hex[] = "0123456789abcdef";
  std::string r;
  for (unsigned char c : word) {
    if (c == '\\') {
      r += "\\\\";
    } else if (c >= 0x20 && c < 0x7f) {
      r += static_cast<char>(c);
    } else {
      r += "\\x";
      r += hex[c >> 4];
      r += hex[c & 15];
    }
  }
  return r;
}

// Character input over the whole file, in the manner of fgetc and fscanf("%d").
// A line ends at LF, CR or the pair CR LF.
class Reader {
 public:
  Reader(std::string path, std::string text) : path_(std::move(path)), text_(std::move(text)) {}

  int get() {
    if (pos_ >= text_.size()) return EOF;
    int c = static_cast<unsigned char>(text_[pos_++]);
    if (c == '\r' || (c == '\n' && !(pos_ >= 2 && text_[pos_ - 2] == '\r'))) line_++;
    return c;
  }
  // Steps back over a character that get() returned, other than a line end.
  void unget() { pos_--; }
  int line() const { return line_; }
  // A position to come back to with seek, on the same line.
  std::size_t pos() const { return pos_; }
  void seek(std::size_t p) { pos_ = p; }

  [[noreturn]] void fail(const std::string& what, int line) const { throw DimacsError(path_, line, what); }
  [[noreturn]] void fail(const std::string& what) const { fail(what, line_); }

  enum Got { kValue, kEof, kNotInt };

  // Skips white space and, with `comments`, the lines that start with "c".
  // Returns false at the end of the file.
  bool skip_space(bool comments) {
    bool line_start = pos_ == 0 || is_line_end(text_[pos_ - 1]);
    for (;;) {
      if (pos_ >= text_.size()) return false;
      char c = text_[pos_];
      if (comments && line_start && c == 'c') {
        while (pos_ < text_.size() && !is_line_end(text_[pos_])) pos_++;
        continue;
      }
      if (!std::isspace(static_cast<unsigned char>(c))) return true;
      line_start = is_line_end(c);
      get();
    }
  }

  // Skips white space (and comment lines, with `comments`), then reads a
  // decimal integer with an optional sign.
  Got read_int(int* value, bool comments = false) {
    if (!skip_space(comments)) return kEof;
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

  // The bytes up to the next blank, line end or end of file, after the
  // blanks that come first; empty at a line end.
  std::string_view line_word() {
    while (pos_ < text_.size() && is_blank(text_[pos_])) pos_++;
    size_t start = pos_;
    while (pos_ < text_.size() && !is_blank(text_[pos_]) && !is_line_end(text_[pos_])) pos_++;
    return std::string_view(text_).substr(start, pos_ - start);
  }

  // The word that starts at a position, quoted and escaped, for messages.
  std::string word_at(size_t start) const {
    size_t end = start;
    while (end < text_.size() && end - start < 24 && !std::isspace(static_cast<unsigned char>(text_[end]))) end++;
    return "'" + escaped(std::string_view(text_).substr(start, end - start)) + "'";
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

// A count of the header: decimal digits only, within an int.
bool header_count(std::string_view word, int* value) {
  if (word.empty() || word.size() > 10) return false;
  long long v = 0;
  for (char c : word) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + (c - '0');
  }
  if (v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

// After the last declared clause only white space, comment lines and the end
// marker of the benchmark collections (a line "%", then a line "0") may come.
void read_trailer(Reader& in, int declared) {
  bool marker = false;
  while (in.skip_space(true)) {
    const std::size_t at = in.pos();
    const int line = in.line();
    if (!marker && in.line_word() == "%" && in.line_word().empty()) {
      marker = true;
      int v = -1;
      if (in.read_int(&v) != Reader::kValue || v != 0 || !in.line_word().empty())
        in.fail("the end marker '%' is not followed by a line \"0\"", line);
      continue;
    }
    in.seek(at);
    int v = 0;
    if (in.read_int(&v) == Reader::kValue) in.fail("more clauses than the " + std::to_string(declared) + " declared");
    in.fail(in.word() + " after the " + std::to_string(declared) + " declared clauses");
  }
}

struct Directive {
  int var;
  int line;
};

// One "cb" block: integers up to a 0.
void lit_lliste(Reader& in, lliste& blockliste, std::vector<Directive>& seen) {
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

// The Q-DIMACS prefix after the header: lines "e", "a" or "r", each with
// variables up to a 0, outermost first. Variables are renumbered in prefix
// order; the others follow in file order.
void read_qbf_part(Reader& in, Run& run, int nbv) {
  run.qbfpermut.assign(nbv + 1, 0);
  run.qbfvartype.assign(nbv + 1, 0);
  run.qbfvarlevel.assign(nbv + 1, 0);
  run.qbfliste.clear();
  std::printf("Attempts to read a QBF file...\n");
  std::fflush(stdout);
  int next = 1;
  for (int index = 0;; index++) {
    if (!in.skip_space(true)) break;
    const std::size_t at = in.pos();
    const int c = in.get();
    const int quant = c == 'a' ? 1 : c == 'e' ? 2 : c == 'r' ? 3 : 0;
    if (quant == 0) {
      in.seek(at);
      break;
    }
    const int line = in.line();
    QbfBlock block;
    block.quant = quant;
    for (;;) {
      int v = 0;
      switch (in.read_int(&v)) {
        case Reader::kEof:
          in.fail("end of file inside the quantifier line", line);
        case Reader::kNotInt:
          in.fail(in.word() + " is not an integer");
        case Reader::kValue:
          break;
      }
      if (v == 0) break;
      if (v < 0 || v > nbv)
        in.fail("quantified variable " + std::to_string(v) + " outside 1.." + std::to_string(nbv));
      if (run.qbfpermut[v] != 0) in.fail("variable " + std::to_string(v) + " is quantified twice");
      run.qbfpermut[v] = next;
      run.qbfvarlevel[next] = index;
      run.qbfvartype[next] = quant;
      block.val.push_back(next++);
    }
    // The rest of the line is passed over.
    for (int ch = in.get(); ch != EOF && !is_line_end(ch); ch = in.get()) {
    }
    run.qbfliste.insert(run.qbfliste.begin(), std::move(block));
  }
  for (int v = 1; v <= nbv; v++)
    if (run.qbfpermut[v] == 0) run.qbfpermut[v] = next++;
  std::printf("Ok (Using internal permutation for zdd ordering.)\n");
  std::fflush(stdout);
}

}  // namespace

std::vector<liste> lit_cnf_liste(Run& run, const std::string& path, int* nbv, int* nbc, bool prints) {
  run.blockliste.clear();
  if (prints) std::printf("Reading %s...", path.c_str());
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
  int first_directive = 0;  // the line of the first "cd" or "cb", for a message

  // Comment lines, with the "cd" and "cb" directives; blank lines are passed over.
  int c = in.get();
  for (;;) {
    while (c != EOF && std::isspace(c)) c = in.get();
    if (c != 'c') break;
    int line = in.line();
    c = in.get();
    if ((c == 'd' || c == 'b') && first_directive == 0) first_directive = line;
    if (c == 'd') {
      int v = in.expect_int("a \"cd\" line");
      directives.push_back({v, line});
      run.pvarelimine.push_back(v);
      c = in.get();
    } else if (c == 'b') {
      lit_lliste(in, run.blockliste, directives);
    }
    while (!is_line_end(c) && c != EOF) c = in.get();
    if (c == EOF) in.fail("end of file inside a comment", line);
    c = in.get();
  }

  // Header: the words "p" and "cnf" and the two counts, alone on their line.
  if (c != 'p') in.fail("no \"p cnf\" line");
  in.unget();
  int line = in.line();
  int v = 0, n = 0;
  if (in.line_word() != "p" || in.line_word() != "cnf" || !header_count(in.line_word(), &v) ||
      !header_count(in.line_word(), &n) || !in.line_word().empty())
    in.fail("the \"p\" line is not \"p cnf <variables> <clauses>\"", line);
  *nbv = v;
  *nbc = n;
  if (prints) std::printf("(CNF : %d var. %d clauses)...", v, n);
  std::fflush(stdout);

  // The prefix renumbers the variables and decides the elimination order.
  if (special_qbf && first_directive != 0)
    in.fail("\"cd\" and \"cb\" lines cannot be used with -QBF", first_directive);
  if (special_qbf) read_qbf_part(in, run, v);

  for (const Directive& d : directives)
    if (d.var < 1 || d.var > v)
      in.fail("variable " + std::to_string(d.var) + " outside 1.." + std::to_string(v), d.line);

  // Clauses: integers up to a 0, for each declared clause. The list grows
  // with what the file holds, whatever the header declares.
  std::vector<liste> clauses;
  for (int i = 0; i < n; i++) {
    liste& cl = clauses.emplace_back();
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
      cl.push_back(special_qbf ? (lit > 0 ? run.qbfpermut[lit] : -run.qbfpermut[-lit]) : lit);
    }
  }
  read_trailer(in, n);
  if (prints) std::printf("Done.\n");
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


void init_clause_vide(Run& run) { run.zbdd_clause_vide = Zdd(run.m(), run.m().base()); }

void init_vars(Run& run) {
  const int nbv = run.nbv;
  std::vector<int>& tabvars = run.tabvars;
  run.tabheuri.assign(nbv + 1, 0.0);
  tabvars.assign(nbv + 1, 1);
  if (special_qbf) init_groups_qbf(run);
  for (int i = 0; i < nbv; i++) run.m().makeGroup(2 * i, 2, ddk::GroupKind::Fixed);
  if (special_holes && !Reorder_ForHole(run)) internal_error(&run.m());
  if (!run.pvarelimine.empty()) {
    for (int i = 0; i < nbv; i++) tabvars[i] = 2;
    for (int v : run.pvarelimine) tabvars[v - 1] = 1;
  }
  tabvars[nbv] = 1;
  run.nomNoeudZ.clear();
  for (int i = 0; i < nbv; i++) {
    run.nomNoeudZ.push_back("+" + run.nomvars[i]);
    run.nomNoeudZ.push_back("-" + run.nomvars[i]);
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
// Unreferenced; kNull on memory out. `above` is scratch.
NodeId with_literal(ddk::Manager& m, NodeId c, std::uint32_t v, std::vector<NodeId>& above) {
  const std::uint32_t lv = m.levelOf(v);
  above.clear();  // the member's nodes above v, top first
  NodeId n = c;
  for (; m.level(n) < lv; n = m.hi(n)) {
    if (m.lo(n) != ddk::kZero) return m.change(c, v);
    above.push_back(n);
  }
  if (m.level(n) == lv) return m.change(c, v);
  NodeId r = m.getNode(v, n, ddk::kZero);
  for (std::size_t k = above.size(); k-- > 0 && r != ddk::kNull;) {
    ddk::Hold below(m);  // held while the node above it is made
    below.set(r);
    NodeId up = m.getNode(m.var(above[k]), r, ddk::kZero);
    if (up == ddk::kNull) return ddk::kNull;
    below.dropNoFree();
    r = up;
  }
  return r;
}

// The one-clause family of the literals, printing each step when `trace`.
Zdd clause_of(Run& run, const liste& literals, bool trace) {
  ddk::Manager& m = run.m();
  Zdd c = run.zbdd_clause_vide;
  for (int lit : distinct_literals(literals)) {
    int i = std::abs(lit) - 1;
    c = run.own(with_literal(m, c.id(), lit > 0 ? 2 * i : 2 * i + 1, run.above));
    if (trace) {
      // "Changing value for index %d to %d [%d,%d] : "
      std::string& line = run.line;
      line = "Changing value for index ";
      append_int(line, i);
      line += lit > 0 ? " to 1 [" : " to -1 [";
      append_int(line, 2 * i);
      line += ',';
      append_int(line, 2 * i + 1);
      line += "] : ";
      std::fputs(line.c_str(), stdout);
      zddPrintMetaSomme(run, c.id());
    }
  }
  return c;
}

}  // namespace

Zdd zdd_fromclause(Run& run, const liste& literals) {
  ddk::Manager& m = run.m();
  std::printf("Zero :\n");
  zddPrintMetaSomme(run, run.zbdd_clause_vide.id());
  std::printf("Printed Zero\n");
  flush_progress();
  m.printMembers(run.zbdd_clause_vide.id(), stdout);
  Zdd c = clause_of(run, literals, true);
  flush_progress();
  m.printMembers(c.id(), stdout);
  return c;
}

Zdd zdd_fromclause_good(Run& run, const liste& literals) { return clause_of(run, literals, false); }

Zdd zdd_fromstring(Run& run, const std::string& text) {
  liste literals;
  for (int i = 0; i < run.nbv && i < static_cast<int>(text.size()); i++)
    if (text[i] != 'o') literals.push_back(text[i] == 'p' ? i + 1 : -(i + 1));
  return zdd_fromclause(run, literals);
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

void create_manager_for(Run& run) {
  const int nbv = run.nbv;
  ddk::Config cfg;
  cfg.bddVars = 0;
  cfg.zddVars = 2 * static_cast<unsigned>(nbv);
  cfg.uniqueSlots = 256;
  cfg.cacheSlots = 262144;
  cfg.maxMemory = 524288000;
  run.zbdd_clause_vide = Zdd();  // it belongs to the manager being replaced
  run.manager = ddk::Manager::create(cfg);
  oublie_comptes(run);
  if (!run.manager) {
    std::fprintf(stderr, "\nThe decision-diagram manager cannot be created for %d variables.\n", nbv);
    terminate_run(1);
  }
  init_clause_vide(run);
  run.nomvars.clear();
  for (int i = 0; i < nbv; i++) run.nomvars.push_back("v" + std::to_string(i + 1));
  init_vars(run);
}

Zdd lectureCNF(Run& run, const std::string& path) {
  std::vector<liste> clauses;
  const int& nbv = run.nbv;
  try {
    clauses = lit_cnf_liste(run, path, &run.nbv, &run.nbc);
  } catch (const DimacsError& e) {
    std::printf("\n");
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.what());
    terminate_run(1);
  }
  std::vector<int> order;
  if (special_holes) {
    std::printf("Hole special order is selected.\n");
  } else if (reord_debut == 0 || reord_debut == 2) {
    std::printf("Order suggested by topological sort on clauses...");
    Matrix mat = rempli_matrice_adj(clauses, nbv);
    std::vector<int> deg = compte_degres(mat, nbv);
    order = reord_debut == 0 ? pluspetit(mat, deg, nbv) : plusgrand(mat, deg, nbv);
    std::printf("Done.\n");
  }
  std::printf("CUDD manager initialization...");
  std::fflush(stdout);
  create_manager_for(run);
  if (!order.empty()) Reorder_ForCNF(run.m(), order, nbv);
  std::printf("Done.\nConstruction of ZBDD...");
  // Each clause is made and printed in file order, then released; the set is
  // built as one union over all of them.
  for (const liste& cl : clauses) zdd_fromclause(run, cl);
  Zdd s = union_of_clauses(run.m(), std::move(clauses));
  if (!s) internal_error(&run.m());
  std::printf("Done.\n");
  std::fflush(stdout);
  return s;
}

}  // namespace vontra
