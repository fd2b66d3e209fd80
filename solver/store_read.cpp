/*
 * Loads diagrams from a stored text or compact file, either into a given manager or into one
 * created from the file's header. A Loader reads the header, matches stored variables to the
 * manager's, then rebuilds the node records, children before parents, and checks the closing mark;
 * creating a manager adds a renumbering step between header and matching. The steps share one
 * buffered Scanner and the Header, and must run in that order. RecordNodes keeps the built nodes
 * referenced until the roots have handles. A failed check prints a message and gives an empty
 * result.
 */
#include "solver/store_read.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "solver/store_write.h"
#include "zdd/StoreCodes.h"

namespace vontra {

using ddk::kNull;
using ddk::kZero;
using ddk::NodeId;
using ddk::Zdd;

namespace {

void say(const char* text) { std::fputs(text, stdout); }

constexpr std::size_t kMaxWord = 499;
// Support positions then stay below 65534, which lets positions_ hold them in 16 bits.
constexpr int kMaxSupport = 65534;

// Reads a stream through a large buffer, one character at a time.
class Scanner {
 public:
  explicit Scanner(std::FILE* fp) : fp_(fp), buf_(1 << 20) {}
  int peek() {
    if (pos_ == len_ && !fill()) return EOF;
    // Bytes from 0x80 up stay non-negative, so they never compare equal to EOF and are valid
    // arguments for isspace.
    return static_cast<unsigned char>(buf_[pos_]);
  }
  int get() {
    const int c = peek();
    if (c != EOF) pos_++;
    return c;
  }
  // Skips white space; false at the end of the input.
  bool skip_space() {
    int c;
    while ((c = peek()) != EOF && std::isspace(c)) pos_++;
    return c != EOF;
  }
  void skip_line() {
    int c;
    while ((c = get()) != EOF && c != '\n') {
    }
  }

 private:
  bool fill() {
    // Once a read gives nothing the end is final: eof_ stops further reads and peek keeps
    // returning EOF. A read error counts as the end too.
    if (eof_) return false;
    len_ = std::fread(buf_.data(), 1, buf_.size(), fp_);
    pos_ = 0;
    if (len_ == 0) eof_ = true;
    return len_ != 0;
  }
  std::FILE* fp_;
  std::vector<char> buf_;
  std::size_t pos_ = 0, len_ = 0;
  bool eof_ = false;
};

// The reference of every node record, released when the load ends.
class RecordNodes {
 public:
  explicit RecordNodes(ddk::Manager& m) : m_(m) {}
  ~RecordNodes() {
    for (NodeId n : ids_) m_.release(n);
  }
  RecordNodes(const RecordNodes&) = delete;
  RecordNodes& operator=(const RecordNodes&) = delete;
  void reserve(std::size_t n) { ids_.reserve(n); }
  // Node k (from 1) becomes n, referenced.
  void push(NodeId n) {
    m_.ref(n);
    ids_.push_back(n);
  }
  // Records count from 1, so k = 0 must be ruled out by the caller; make_node checks its children
  // and load_roots skips root id 0.
  NodeId operator[](std::size_t k) const { return ids_[k - 1]; }

 private:
  ddk::Manager& m_;
  std::vector<NodeId> ids_;
};

enum Key : int {
  kVer,
  kMode,
  kVarinfo,
  kDd,
  kNnodes,
  kNvars,
  kNsuppvars,
  kVarnames,
  kIds,
  kPermids,
  kMetanames,
  kAuxids,
  kNroots,
  kRootids,
  kRootnames,
  kNodes,
  kKeyCount
};
// No word here begins another one, so the order of the prefix tests does not matter. A longer word
// such as ".version" is taken as ".ver".
const char* const kKeyWords[kKeyCount] = {".ver",      ".mode",   ".varinfo", ".dd",       ".nnodes", ".nvars",
                                          ".nsuppvars", ".varnames", ".ids",   ".permids", ".metanames", ".auxids",
                                          ".nroots",   ".rootids", ".rootnames", ".nodes"};

// The arrays ids, permids and auxids run in parallel over the nsuppvars entries, entry j
// describing one stored variable. holes counts entries whose partner index (index ^ 1) is not
// stored; it is set only when a manager is created.
struct Header {
  bool seen[kKeyCount] = {};
  char mode = 0;
  int varinfo = -1;
  int nnodes = 0, nvars = 0, nsuppvars = 0, nroots = 0;
  std::vector<std::string> varnames, metanames, rootnames;
  std::vector<int> ids, permids, auxids, rootids;
  int holes = 0;
};

// Variables come in three numberings: an entry j of the header arrays, a support position (the
// rank of the entry's level, which node records use) and a variable index of the manager at hand.
// permsupport leads from entry to position, convertids_ from position to manager variable.
class Loader {
 public:
  Loader(std::FILE* fp, bool manager_loader, char mode) : in_(fp), manager_loader_(manager_loader), expected_(mode) {}

  // The manager loader creates its manager at ".ids".
  std::unique_ptr<ddk::Manager> created;
  // To be set before read_header, which creates the manager as soon as it meets ".ids".
  unsigned unique_slots = 256, cache_slots = 262144;
  Header h;

  bool read_header();
  // The matching targets by support position, for the manager at hand.
  bool match(ddk::Manager& m, LoadVarMatch varmatch, const LoadMatchTables& tables);
  bool read_nodes(ddk::Manager& m, RecordNodes& nodes);
  bool read_end();
  // The compacted index of each support entry and the pair names.
  bool compact(std::vector<std::string>& names);

  std::vector<int> permsupport;  // support position of entry j
  std::vector<int> compacted;    // manager-loader index of entry j

 private:
  bool word(std::string& w, const char* eofmsg);
  bool integer(int& x, const char* eofmsg, bool count);
  bool words(std::vector<std::string>& v, int n, const char* eofmsg);
  bool integers(std::vector<int>& v, int n, const char* eofmsg);
  bool keyword(Key k);
  bool create_manager();
  bool text_record(ddk::Manager& m, RecordNodes& nodes, int k);
  bool compact_record(ddk::Manager& m, RecordNodes& nodes, int k);
  bool compact_int(std::uint32_t& x);
  bool make_node(ddk::Manager& m, RecordNodes& nodes, int k, int pos, int t, int e);
  // The targets of the matchings by auxiliary ids and by names, per entry.
  void match_auxids(ddk::Manager& m, const std::vector<int>* auxids, std::vector<long>& target);
  void match_names(ddk::Manager& m, const std::vector<std::string>* names, std::vector<long>& target);

  Scanner in_;
  bool manager_loader_;
  char expected_;
  std::vector<std::uint32_t> convertids_;  // by support position
  std::vector<std::uint16_t> positions_;   // support position of record k (internal)
  std::string line_;
};

// On success w holds at least one character, because skip_space stopped on one; callers rely on
// this when they look at w[0].
bool Loader::word(std::string& w, const char* eofmsg) {
  if (!in_.skip_space()) {
    say(eofmsg);
    return false;
  }
  w.clear();
  int c;
  while ((c = in_.peek()) != EOF && !std::isspace(c)) {
    if (w.size() == kMaxWord) {
      std::printf("DdLoad Error: a word of more than %zu characters\n", kMaxWord);
      return false;
    }
    w.push_back(static_cast<char>(in_.get()));
  }
  return true;
}

// Takes the whole word or nothing: "12a", "+3" and a value outside int all fail.
bool parse_int(std::string_view s, int& x) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), x);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool Loader::integer(int& x, const char* eofmsg, bool count) {
  std::string w;
  if (!word(w, eofmsg)) return false;
  if (!parse_int(w, x)) {
    std::printf("DdLoad Error: '%s' is not an integer that fits\n", w.c_str());
    return false;
  }
  if (count && x < 0) {
    std::printf("DdLoad Error: negative count %d\n", x);
    return false;
  }
  return true;
}

bool Loader::words(std::vector<std::string>& v, int n, const char* eofmsg) {
  v.assign(n, std::string());
  for (std::string& w : v)
    if (!word(w, eofmsg)) return false;
  return true;
}

bool Loader::integers(std::vector<int>& v, int n, const char* eofmsg) {
  v.assign(n, 0);
  for (int& x : v)
    if (!integer(x, eofmsg, false)) return false;
  return true;
}

const char* const kEof = "DdLoad: Error reading file - EOF found\n";
const char* const kReadError = "DdLoad: Error reading file\n";

// Reads the arguments of keyword k and checks them. need() makes keywords depend on earlier ones,
// as list lengths come from counts already read; it looks at seen, which read_header sets only
// after a keyword succeeded.
bool Loader::keyword(Key k) {
  auto need = [&](Key before) {
    if (h.seen[before]) return true;
    std::printf("DdLoad Error: %s before %s\n", kKeyWords[k], kKeyWords[before]);
    return false;
  };
  std::string w;
  switch (k) {
    case kVer:
      if (!word(w, kEof)) return false;
      if (w != kStoreVersion) {
        std::printf("DdLoad Error: version %s is not %s\n", w.c_str(), kStoreVersion);
        return false;
      }
      return true;
    case kMode:
      if (!word(w, kEof)) return false;
      if (w.size() > 2) {
        std::printf("DdLoad Error: mode word %s longer than 2 characters\n", w.c_str());
        return false;
      }
      if (expected_ != 'D' && w[0] != expected_) {
        say("DdLoad Error: mode mismatch\n");
        return false;
      }
      if (w[0] != 'A' && w[0] != 'B') {
        std::printf("DdLoad Error: unknown mode %s\n", w.c_str());
        return false;
      }
      h.mode = w[0];
      return true;
    case kVarinfo:
      if (!integer(h.varinfo, kEof, false)) return false;
      if (h.varinfo < 0 || h.varinfo > 4) {
        std::printf("DdLoad Error: .varinfo %d outside 0..4\n", h.varinfo);
        return false;
      }
      return true;
    case kDd:
      return word(w, kEof);
    case kNnodes:
      return integer(h.nnodes, kEof, true);
    case kNvars:
      return integer(h.nvars, kEof, true);
    case kNsuppvars:
      if (!integer(h.nsuppvars, kEof, true)) return false;
      if (!need(kNvars)) return false;
      if (h.nsuppvars > h.nvars) {
        std::printf("DdLoad Error: .nsuppvars %d above .nvars %d\n", h.nsuppvars, h.nvars);
        return false;
      }
      if (h.nsuppvars > kMaxSupport) {
        std::printf("DdLoad Error: more than %d variables. Not supported.\n", kMaxSupport + 1);
        return false;
      }
      return true;
    case kVarnames:
      return need(kNsuppvars) && words(h.varnames, h.nsuppvars, kEof);
    case kIds:
      if (!need(kNsuppvars) || !integers(h.ids, h.nsuppvars, kReadError)) return false;
      // Strict increase rules out duplicates and puts the two indices of a pair, such as 4 and 5,
      // in neighbouring entries, which create_manager and widen_varnames rely on.
      for (int j = 0; j < h.nsuppvars; j++)
        if (h.ids[j] < 0 || h.ids[j] >= h.nvars || (j > 0 && h.ids[j] <= h.ids[j - 1])) {
          std::printf("DdLoad Error: .ids not increasing in 0..%d\n", h.nvars - 1);
          return false;
        }
      return !manager_loader_ || create_manager();
    case kPermids: {
      if (!need(kNsuppvars) || !integers(h.permids, h.nsuppvars, kReadError)) return false;
      std::vector<int> sorted = h.permids;
      std::sort(sorted.begin(), sorted.end());
      for (int j = 0; j < h.nsuppvars; j++)
        if (sorted[j] < 0 || sorted[j] >= h.nvars || (j > 0 && sorted[j] == sorted[j - 1])) {
          std::printf("DdLoad Error: .permids not distinct levels in 0..%d\n", h.nvars - 1);
          return false;
        }
      return true;
    }
    case kMetanames:
      // There is one name per variable with at least one stored literal. Ids 0, 1, 5 leave one
      // hole, hence (3 + 1) / 2 = 2 names; holes is known only after .ids.
      return need(kIds) && words(h.metanames, (h.nsuppvars + h.holes) / 2, kEof);
    case kAuxids:
      return need(kNsuppvars) && integers(h.auxids, h.nsuppvars, kReadError);
    case kNroots:
      return integer(h.nroots, kReadError, true);
    case kRootids:
      if (!need(kNroots) || !integers(h.rootids, h.nroots, kReadError)) return false;
      // Id 0 stands for a null root. While .nnodes has not been read nnodes is 0, so a non-zero id
      // is then refused.
      for (int id : h.rootids)
        if (id < 0 || id > h.nnodes) {
          std::printf("DdLoad Error: root id %d outside 0..%d\n", id, h.nnodes);
          return false;
        }
      return true;
    case kRootnames:
      return need(kNroots) && words(h.rootnames, h.nroots, kReadError);
    case kNodes: {
      // The rest of the line, which must exist.
      int c;
      // In compact mode the bytes right after this newline are records, and a byte that looks like
      // white space is data, so exactly one line end is consumed.
      while ((c = in_.get()) != EOF && c != '\n') {
      }
      if (c == EOF) {
        say(kReadError);
        return false;
      }
      return true;
    }
    case kKeyCount:
      break;
  }
  return false;
}

bool Loader::create_manager() {
  int holes = 0;
  // Counts the entries without a partner: 0 and 1 are consumed together, a lone 5 is a hole. Each
  // hole gets a variable as well, so the manager has whole pairs, here 3 + 1 = 4 variables.
  for (int j = 0; j < h.nsuppvars; j++) {
    if (j + 1 < h.nsuppvars && h.ids[j] / 2 == h.ids[j + 1] / 2) {
      j++;
    } else {
      holes++;
    }
  }
  h.holes = holes;
  ddk::Config cfg;
  cfg.bddVars = 0;
  cfg.zddVars = static_cast<unsigned>(h.nsuppvars + holes);
  cfg.uniqueSlots = unique_slots;
  cfg.cacheSlots = cache_slots;
  cfg.maxMemory = 524288000;
  created = ddk::Manager::create(cfg);
  if (!created) {
    say("DdLoad: Error allocating memory\n");
    return false;
  }
  std::printf("DdLoad : Creating dd with %d vars (%d + %d trous).\n", h.nsuppvars + holes, h.nsuppvars, holes);
  return true;
}

bool Loader::read_header() {
  std::string w;
  while (true) {
    if (!in_.skip_space()) break;
    if (!word(w, kEof)) return false;
    if (w[0] == '#') {
      in_.skip_line();
      continue;
    }
    if (w[0] != '.') {
      std::printf("DdLoad Error at\n%s\n", w.c_str());
      say("line must begin with '.' or '#'\n");
      return false;
    }
    // Keywords match by prefix; only the manager loader knows ".metanames".
    auto matches = [&](int key) {
      return (key != kMetanames || manager_loader_) && w.compare(0, std::strlen(kKeyWords[key]), kKeyWords[key]) == 0;
    };
    int k = 0;
    while (k < kKeyCount && !matches(k)) k++;
    if (k == kKeyCount) continue;  // an unknown keyword is skipped alone
    if (h.seen[k]) {
      std::printf("DdLoad Error: %s given twice\n", kKeyWords[k]);
      return false;
    }
    if (!keyword(static_cast<Key>(k))) return false;
    h.seen[k] = true;
    if (k == kNodes) break;
  }
  std::vector<Key> required = {kVer, kMode, kNnodes, kNvars, kNsuppvars, kIds, kPermids, kNroots, kRootids, kNodes};
  // Compact records do not use varinfo, while a text record's number of fields depends on it.
  if (h.mode == 'A') required.push_back(kVarinfo);
  if (manager_loader_) required.push_back(kMetanames);
  for (Key k : required)
    if (!h.seen[k]) {
      std::printf("DdLoad Error: %s missing in the header\n", kKeyWords[k]);
      return false;
    }
  // Support positions: the rank of each entry's level.
  std::vector<int> byLevel(h.nsuppvars);
  // Levels 4, 1, 7 give byLevel 1, 0, 2 and so permsupport 1, 0, 2: entry 1 is topmost, at
  // position 0. Levels being distinct, the ranks are unique.
  for (int j = 0; j < h.nsuppvars; j++) byLevel[j] = j;
  std::sort(byLevel.begin(), byLevel.end(), [&](int a, int b) { return h.permids[a] < h.permids[b]; });
  permsupport.assign(h.nsuppvars, 0);
  for (int p = 0; p < h.nsuppvars; p++) permsupport[byLevel[p]] = p;
  return true;
}

// Renumbers the stored variables in level order, keeping the positive literal of each pair on an
// even index and the negative one right after it, and moves the names along. Needs the finished
// header, and must run before match, which reads compacted.
bool Loader::compact(std::vector<std::string>& names) {
  // Entries in level order; a variable's two literals must be adjacent there,
  // the positive one first, or renumbering would split the variable.
  std::vector<int> order(h.nsuppvars);
  for (int j = 0; j < h.nsuppvars; j++) order[permsupport[j]] = j;
  std::vector<int> entryOf(h.nvars, -1);
  for (int j = 0; j < h.nsuppvars; j++) entryOf[h.ids[j]] = j;
  for (int p = 0; p < h.nsuppvars; p++) {
    const int idx = h.ids[order[p]];
    const int partner = idx ^ 1;
    // The bound comes first: with an odd nvars of 5, index 4 has partner 5, outside entryOf. A
    // literal stored alone can sit at any level.
    if (partner >= h.nvars || entryOf[partner] < 0) continue;
    const int q = permsupport[entryOf[partner]];
    if ((idx % 2 == 0 && q != p + 1) || (idx % 2 == 1 && q != p - 1)) {
      std::printf("DdLoad Error: the two literals of variable %d are not next to each other in the order\n",
                  idx / 2 + 1);
      return false;
    }
  }
  compacted.assign(h.nsuppvars, 0);
  int holes = 0;
  // Walks the positions with holes counting the indices left free so far. With ids 0, 1, 5 in
  // level order, the pair gets 0 and 1; 5 is odd and alone, so index 2 is left free and it gets 2
  // + 1 = 3.
  for (int i = 0; i < h.nsuppvars; i++) {
    const int idx = h.ids[order[i]];
    if (idx % 2 == 1) {
      holes++;
      compacted[order[i]] = i + holes;
    } else if (i + 1 < h.nsuppvars && h.ids[order[i + 1]] == idx + 1) {
      compacted[order[i]] = i + holes;
      compacted[order[i + 1]] = i + 1 + holes;
      i++;
    } else {
      // A lone positive literal keeps an even index and leaves the next one free: in place of the
      // 5, a 4 would get 2, with 3 as the hole.
      compacted[order[i]] = i + holes;
      holes++;
    }
  }
  // Meta names list the stored variables in increasing index order.
  std::vector<int> metaOf(h.nvars / 2 + 1, -1);
  int count = 0;
  // ids increase, so the first entry of each pair takes the next name: ids 0, 1, 5 give pair 0
  // name 0 and pair 2 name 1.
  for (int j = 0; j < h.nsuppvars; j++)
    if (metaOf[h.ids[j] / 2] < 0) metaOf[h.ids[j] / 2] = count++;
  names.assign((h.nsuppvars + h.holes) / 2, std::string());
  for (int j = 0; j < h.nsuppvars; j++) names[compacted[j] / 2] = h.metanames[metaOf[h.ids[j] / 2]];
  if (h.holes > 0) {
    std::printf("Nombre de variables suppl\351mentaires : %d\n", h.holes);
    if (h.seen[kVarnames]) h.varnames = widen_varnames(h.varnames, h.ids);
  }
  return true;
}

void Loader::match_auxids(ddk::Manager& m, const std::vector<int>* auxids, std::vector<long>& target) {
  const std::vector<int> none;
  const std::vector<int>& aux = auxids ? *auxids : none;
  const std::size_t vars = std::min<std::size_t>(aux.size(), m.zddVarCount());
  int maxaux = -1;
  for (std::size_t i = 0; i < vars; i++) maxaux = std::max(maxaux, aux[i]);
  // Manager auxiliary id -> stored index, over the stored indices.
  std::unordered_map<int, int> byAux;
  for (int j = 0; j < h.nsuppvars; j++) {
    const std::size_t idx = static_cast<std::size_t>(h.ids[j]);
    // Negative ids are never entered, so a negative .auxids entry finds nothing; of two stored
    // indices with one auxiliary id the later wins.
    if (idx < vars && aux[idx] >= 0) byAux[aux[idx]] = h.ids[j];
  }
  for (int j = 0; j < h.nsuppvars; j++) {
    const int a = h.auxids[j];
    const auto found = a > maxaux ? byAux.end() : byAux.find(a);
    if (found == byAux.end()) {
      std::printf("DdLoad Error: auxid %d not found in DD manager. ID matching forced (%d)\n", a, j);
      say("Beware of possible overlappings with other variables\n");
      target[j] = j;
    } else {
      target[j] = found->second;
    }
  }
}

void Loader::match_names(ddk::Manager& m, const std::vector<std::string>* names, std::vector<long>& target) {
  std::vector<std::string> sorted(h.varnames.begin(), h.varnames.begin() + h.nsuppvars);
  std::sort(sorted.begin(), sorted.end());
  // The position of an equal name in the sorted table, by halving; -1.
  const auto find = [&](const std::string& name) {
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), name);
    return at != sorted.end() && *at == name ? static_cast<int>(at - sorted.begin()) : -1;
  };
  // varAt[p] is the manager variable carrying the name at place p of the sorted table. lower_bound
  // lands on the first of equal names, so duplicates in the file share one slot, and a later
  // manager variable of that name replaces an earlier one.
  std::vector<long> varAt(sorted.size(), -1);
  for (unsigned i = 0; i < m.zddVarCount(); i++) {
    if (!names || i >= names->size() || (*names)[i].empty()) {
      std::printf("DdLoad Warning: NULL match variable name (id: %u). Ignored.\n", i);
      continue;
    }
    const int at = find((*names)[i]);
    if (at >= 0) varAt[at] = i;
  }
  for (int j = 0; j < h.nsuppvars; j++) {
    const int at = find(h.varnames[j]);
    if (at < 0 || varAt[at] < 0) {
      std::printf("DdLoad Error: varname %s not found in DD manager. ID matching forced (%d)\n", h.varnames[j].c_str(),
                  j);
      target[j] = j;
    } else {
      target[j] = varAt[at];
    }
  }
}

bool Loader::match(ddk::Manager& m, LoadVarMatch varmatch, const LoadMatchTables& tables) {
  // Without the list h.auxids is empty, and match_auxids would read past it; the same holds for
  // the names below.
  if (varmatch == kLoadMatchAuxIds && !h.seen[kAuxids]) {
    say("DdLoad Error: variable auxids matching requested\n");
    say("but .auxids not found in BDD file\n");
    say("Matching IDs forced.\n");
    varmatch = kLoadMatchIds;
  }
  if (varmatch == kLoadMatchNames && !h.seen[kVarnames]) {
    say("DdLoad Error: variable names matching requested\n");
    say("but .varnames not found in BDD file\n");
    say("Matching IDs forced.\n");
    varmatch = kLoadMatchIds;
  }
  std::vector<long> target(h.nsuppvars, 0);
  switch (varmatch) {
    case kLoadMatchIds:
      for (int j = 0; j < h.nsuppvars; j++) target[j] = manager_loader_ ? compacted[j] : h.ids[j];
      break;
    case kLoadMatchPermIds:
      for (int j = 0; j < h.nsuppvars; j++) {
        if (static_cast<unsigned>(h.permids[j]) >= m.zddVarCount()) {
          std::printf("DdLoad Error: level %d outside the manager's %u variables\n", h.permids[j], m.zddVarCount());
          return false;
        }
        // Takes the variable now at the stored level, whatever its index; a stored level 3 goes to
        // the manager's variable at level 3.
        target[j] = m.varAt(static_cast<std::uint32_t>(h.permids[j]));
      }
      break;
    case kLoadMatchAuxIds:
      match_auxids(m, tables.auxids, target);
      break;
    case kLoadMatchNames:
      match_names(m, tables.varnames, target);
      break;
    case kLoadComposeIds:
      for (int j = 0; j < h.nsuppvars; j++) {
        const std::size_t idx = static_cast<std::size_t>(h.ids[j]);
        if (!tables.composeids || idx >= tables.composeids->size()) {
          std::printf("DdLoad Error: no compose id for the stored variable %d\n", h.ids[j]);
          return false;
        }
        target[j] = (*tables.composeids)[idx];
      }
      break;
    default:
      std::printf("DdLoad Error: unknown variable matching mode %d\n", static_cast<int>(varmatch));
      return false;
  }
  convertids_.assign(h.nsuppvars, 0);
  for (int j = 0; j < h.nsuppvars; j++) {
    if (target[j] < 0 || target[j] >= static_cast<long>(m.zddVarCount())) {
      std::printf("DdLoad Error: variable %ld outside the manager's %u variables\n", target[j], m.zddVarCount());
      return false;
    }
    // Records name positions, not entries: if entry 0 has position 1, its target goes to
    // convertids_[1].
    convertids_[permsupport[j]] = static_cast<std::uint32_t>(target[j]);
  }
  return true;
}

// Builds record k above two earlier records. Requiring 1 <= t, e < k keeps the graph acyclic and
// ensures that both children exist in nodes.
bool Loader::make_node(ddk::Manager& m, RecordNodes& nodes, int k, int pos, int t, int e) {
  if (pos < 0 || pos >= h.nsuppvars || t < 1 || t >= k || e < 1 || e >= k) {
    std::printf("DdLoad Error: node %d: position or child out of range\n", k);
    return false;
  }
  const NodeId tn = nodes[t], en = nodes[e];
  // A zero-suppressed diagram has no node with a zero then-child, so the record could not stand
  // for a node of its own.
  if (tn == kZero) {
    std::printf("DdLoad Error: node %d: then-child is the zero terminal\n", k);
    return false;
  }
  const std::uint32_t v = convertids_[pos];
  // Levels are those of the manager at hand, whose order may differ from the writer's; a record
  // that was well ordered when stored can fail here.
  if (m.levelOf(v) >= m.level(tn) || m.levelOf(v) >= m.level(en)) {
    std::printf("DdLoad Error: node %d: variable not above its children\n", k);
    return false;
  }
  const NodeId n = m.getNode(v, tn, en);
  if (n == kNull) {
    say("DdLoad: Error allocating memory\n");
    return false;
  }
  // Referenced before the next getNode call, so that the node stays alive while nothing else
  // points to it.
  nodes.push(n);
  positions_[k] = static_cast<std::uint16_t>(pos);
  return true;
}

bool Loader::text_record(ddk::Manager& m, RecordNodes& nodes, int k) {
  // One line of exactly the announced fields.
  line_.clear();
  int c;
  while ((c = in_.get()) != EOF && c != '\n') line_.push_back(static_cast<char>(c));
  std::string_view fields[6];
  int nf = 0;
  for (std::size_t i = 0; i < line_.size();) {
    while (i < line_.size() && std::isspace(static_cast<unsigned char>(line_[i]))) i++;
    if (i == line_.size()) break;
    std::size_t j = i;
    while (j < line_.size() && !std::isspace(static_cast<unsigned char>(line_[j]))) j++;
    if (nf == 6) {
      nf++;
      break;
    }
    fields[nf++] = std::string_view(line_).substr(i, j - i);
    i = j;
  }
  // Any varinfo but the default adds a field after the record number, which is skipped: position,
  // then and else move from fields 1, 2, 3 to 2, 3, 4.
  const int want = h.varinfo == kStoreVarDefault ? 4 : 5;
  const int off = want - 4;
  int num, pos, t, e;
  if (nf != want || !parse_int(fields[0], num) || !parse_int(fields[off + 1], pos) ||
      !parse_int(fields[off + 2], t) || !parse_int(fields[off + 3], e)) {
    say("DdLoad: Error reading nodes in text mode\n");
    return false;
  }
  if (num != k) {
    std::printf("DdLoad Error: node record %d where %d was due\n", num, k);
    return false;
  }
  // Children 0 0 mark a terminal, whose position field is its value, 1 for base and 0 for zero.
  // With another position make_node refuses the record, as child 0 is out of range.
  if (t == 0 && e == 0 && (pos == 0 || pos == 1)) {
    nodes.push(pos == 1 ? m.base() : m.zero());
    return true;
  }
  return make_node(m, nodes, k, pos, t, e);
}

// Each byte gives 7 bits, lowest first, and a set high bit announces another byte: 0xAC 0x02 is 44
// + (2 << 7) = 300. At most five bytes are read, and a value above 0x7FFFFFFF is refused so that
// the result fits an int.
bool Loader::compact_int(std::uint32_t& x) {
  std::uint64_t v = 0;
  for (unsigned shift = 0; shift < 35; shift += 7) {
    const int b = in_.get();
    if (b == EOF) break;
    v |= std::uint64_t(b & 0x7F) << shift;
    if (!(b & 0x80)) {
      if (v > 0x7FFFFFFF) break;
      x = static_cast<std::uint32_t>(v);
      return true;
    }
  }
  say("DdLoad Error: integer of a compact node unreadable\n");
  return false;
}

bool Loader::compact_record(ddk::Manager& m, RecordNodes& nodes, int k) {
  const int byte = in_.get();
  const ddk::BinaryCode code = ddk::unpackCode(static_cast<std::uint8_t>(byte));
  if (code.unused != 0 || code.ecompl != 0 || (code.v == 0 && byte != 0)) {
    std::printf("DdLoad Error: node %d: bad compact code %d\n", k, byte);
    return false;
  }
  if (code.v == 0) {
    nodes.push(m.base());
    return true;
  }
  std::uint32_t vv = 0, tv = 0, ev = 0;
  // Codes 1 and 2 are followed by an integer, codes 0 and 3 by none. The integers come in the
  // order variable, then, else, so these lines cannot be swapped.
  if ((code.v == 1 || code.v == 2) && !compact_int(vv)) return false;
  if ((code.t == 1 || code.t == 2) && !compact_int(tv)) return false;
  if ((code.e == 1 || code.e == 2) && !compact_int(ev)) return false;
  // For record 9, field 0 gives child 1, field 1 the number itself, field 2 a distance back (value
  // 3 gives 6) and field 3 the record just before, 8.
  auto child = [k](std::uint8_t field, std::uint32_t value) -> long {
    switch (field) {
      case 0:
        return 1;
      case 1:
        return value;
      case 2:
        return static_cast<long>(k) - value;
      default:
        return k - 1;
    }
  };
  const long t = child(code.t, tv), e = child(code.e, ev);
  // Checked before position() uses the numbers as indices; make_node's own check would come too
  // late. The first record has no possible child, so it must be the terminal.
  if (t < 1 || t >= k || e < 1 || e >= k) {
    std::printf("DdLoad Error: node %d: position or child out of range\n", k);
    return false;
  }
  // A terminal counts as lying below all support positions, so it never hides the other child in
  // the minimum.
  auto position = [&](long c) -> long {
    return m.isConstant(nodes[c]) ? h.nsuppvars : positions_[c];
  };
  const long low = std::min(position(t), position(e));
  // Children at positions 5 and 3 give low = 3; code 1 takes vv as it is, code 2 with vv = 2 gives
  // 1, code 3 gives 2.
  const long pos = code.v == 1 ? static_cast<long>(vv) : code.v == 2 ? low - static_cast<long>(vv) : low - 1;
  // Clamping keeps the conversion to int in range and turns a wild position into -1 or nsuppvars,
  // which make_node refuses.
  return make_node(m, nodes, k, static_cast<int>(std::clamp(pos, -1L, static_cast<long>(h.nsuppvars))),
                   static_cast<int>(t), static_cast<int>(e));
}

bool Loader::read_nodes(ddk::Manager& m, RecordNodes& nodes) {
  nodes.reserve(h.nnodes);
  // One slot more than records, since they are numbered from 1. Terminals keep 0 there, which is
  // never read.
  positions_.assign(static_cast<std::size_t>(h.nnodes) + 1, 0);
  for (int k = 1; k <= h.nnodes; k++) {
    if (in_.peek() == EOF) {
      say("DdLoad Error: unexpected EOF while reading DD nodes\n");
      return false;
    }
    if (!(h.mode == 'A' ? text_record(m, nodes, k) : compact_record(m, nodes, k))) return false;
  }
  return true;
}

bool Loader::read_end() {
  in_.skip_space();
  for (const char* p = ".end"; *p; p++)
    if (in_.get() != *p) {
      say("DdLoad Error: .end not found\n");
      return false;
    }
  if (in_.skip_space()) {
    say("DdLoad Error: more than white space after .end\n");
    return false;
  }
  return true;
}

// Opens the file unless a stream is given; closes what it opened.
class Input {
 public:
  // A stream passed in wins over the file name and stays open afterwards; when fopen fails, get()
  // gives null.
  Input(const std::string& file, std::FILE* fp) : fp_(fp) {
    if (!fp_) {
      fp_ = std::fopen(file.c_str(), "r");
      owned_ = fp_ != nullptr;
    }
  }
  ~Input() {
    if (owned_) std::fclose(fp_);
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  std::FILE* get() const { return fp_; }

 private:
  std::FILE* fp_;
  bool owned_ = false;
};

// The node section, the end and the roots, into m; nullopt on failure.
std::optional<std::vector<Zdd>> load_roots(Loader& ld, ddk::Manager& m, LoadRootMatch rootmatch,
                                           const std::vector<std::string>* rootnames, LoadVarMatch varmatch,
                                           const LoadMatchTables& tables) {
  const Header& h = ld.h;
  if (!ld.match(m, varmatch, tables)) return std::nullopt;
  RecordNodes nodes(m);
  if (!ld.read_nodes(m, nodes) || !ld.read_end()) return std::nullopt;
  // Stored roots, then every record must be reached from them.
  std::vector<NodeId> stored(h.nroots, kNull);
  for (int i = 0; i < h.nroots; i++)
    if (h.rootids[i] != 0) stored[i] = nodes[h.rootids[i]];
  std::vector<NodeId> present;
  for (NodeId n : stored)
    if (n != kNull) present.push_back(n);
  // The count falls short when a record is unreachable or when two records build the same node: 6
  // records of which two are equal give at most 5.
  const std::size_t reached = m.sharingSize(present);
  if (reached != static_cast<std::size_t>(h.nnodes)) {
    std::printf("DdLoad Error: %zu distinct nodes reached from the roots, %d records\n", reached, h.nnodes);
    return std::nullopt;
  }
  std::vector<Zdd> roots;
  if (rootmatch == kLoadRootsByList) {
    for (int i = 0; i < h.nroots; i++) {
      if (h.rootids[i] == 0) say("DdLoad Warning: NULL root found in file\n");
      roots.emplace_back(m, stored[i]);
    }
  } else {
    const std::vector<std::string> none;
    // The result follows the order of the names asked for, one handle each; the first stored root
    // of that name is taken, and an unknown name gives a null handle. Without a list the result is
    // empty.
    for (const std::string& name : rootnames ? *rootnames : none) {
      int found = -1;
      for (int i = 0; i < static_cast<int>(h.rootnames.size()) && found < 0; i++)
        if (h.rootnames[i] == name) found = i;
      if (found < 0) std::printf("Warning: unable to match root name <%s>\n", name.c_str());
      else if (h.rootids[found] == 0) say("DdLoad Warning: NULL root found in file\n");
      roots.emplace_back(m, found < 0 ? kNull : stored[found]);
    }
  }
  return roots;
}

}  // namespace

// Gives both places of each pair touched by ids, filling the absent literal with "undefined": ids
// 0, 1, 5 with names a, b, c become a, b, undefined, c. ids must be increasing, or partners may
// not be found side by side.
std::vector<std::string> widen_varnames(const std::vector<std::string>& varnames, const std::vector<int>& ids) {
  std::vector<std::string> r;
  const std::size_t n = std::min(varnames.size(), ids.size());
  for (std::size_t j = 0; j < n; j++) {
    if (j + 1 < n && ids[j] / 2 == ids[j + 1] / 2) {
      r.push_back(varnames[j]);
      r.push_back(varnames[j + 1]);
      j++;
    } else if (ids[j] % 2 == 0) {
      r.push_back(varnames[j]);
      r.push_back("undefined");
    } else {
      r.push_back("undefined");
      r.push_back(varnames[j]);
    }
  }
  return r;
}

// The index counterpart of widen_varnames, entry for entry: ids 0, 1, 5 become 0, 1, 4, 5.
std::vector<int> widen_ids(const std::vector<int>& ids) {
  std::vector<int> r;
  for (std::size_t j = 0; j < ids.size(); j++) {
    const int pair = ids[j] / 2 * 2;
    r.push_back(pair);
    r.push_back(pair + 1);
    if (j + 1 < ids.size() && ids[j] / 2 == ids[j + 1] / 2) j++;
  }
  return r;
}

std::optional<LoadedManager> load_store_manager(LoadRootMatch rootmatch, const std::vector<std::string>* rootnames,
                                                LoadVarMatch varmatch, char mode, const std::string& file,
                                                std::FILE* fp, unsigned unique_slots, unsigned cache_slots,
                                                const LoadMatchTables& tables) {
  Input in(file, fp);
  if (!in.get()) {
    std::printf("DdLoad: Error opening %s\n", file.c_str());
    return std::nullopt;
  }
  Loader ld(in.get(), true, mode);
  ld.unique_slots = unique_slots;
  ld.cache_slots = cache_slots;
  LoadedManager r;
  if (!ld.read_header() || !ld.compact(r.names)) return std::nullopt;
  // created is set by now: .ids is a required keyword, and reading it fails unless the manager was
  // made.
  std::optional<std::vector<Zdd>> roots = load_roots(ld, *ld.created, rootmatch, rootnames, varmatch, tables);
  if (!roots) return std::nullopt;
  // Moving the pointer does not move the manager, so the handles in roots go on referring to it.
  r.manager = std::move(ld.created);
  r.roots = std::move(*roots);
  return r;
}

std::optional<std::vector<Zdd>> load_zdd_array(ddk::Manager& m, LoadRootMatch rootmatch,
                                               const std::vector<std::string>* rootnames, LoadVarMatch varmatch,
                                               char mode, const std::string& file, std::FILE* fp,
                                               const LoadMatchTables& tables) {
  Input in(file, fp);
  if (!in.get()) {
    std::printf("DdLoad: Error opening %s\n", file.c_str());
    return std::nullopt;
  }
  Loader ld(in.get(), false, mode);
  if (!ld.read_header()) return std::nullopt;
  // Only a warning: the load goes on, and match refuses a target that lies outside the manager.
  if (static_cast<unsigned>(ld.h.nvars) != m.zddVarCount()) {
    say("Warning: total number of dd manager vars doesn't match with writing manager\n");
    std::printf("DDM: %u / ZBDD: %d\n", m.zddVarCount(), ld.h.nvars);
  }
  return load_roots(ld, m, rootmatch, rootnames, varmatch, tables);
}

Zdd load_zdd(ddk::Manager& m, LoadVarMatch varmatch, char mode, const std::string& file, std::FILE* fp,
             const LoadMatchTables& tables) {
  std::optional<std::vector<Zdd>> roots =
      load_zdd_array(m, kLoadRootsByList, nullptr, varmatch, mode, file, fp, tables);
  // A null handle thus stands for a failed load, for a file without roots and, through the first
  // root, for a stored null root.
  if (!roots || roots->empty()) return Zdd();
  if (roots->size() > 1) std::printf("Warning: %d BDD roots found in file. Only first retrieved.\n",
                                     static_cast<int>(roots->size()));
  return std::move(roots->front());
}

}  // namespace vontra
