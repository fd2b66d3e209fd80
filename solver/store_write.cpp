/*
 * Writes decision diagrams from a ZBDD manager to a store file, as text or as compact binary
 * records. store_zdd_array gathers the variables in use and checks the names before it opens any
 * output, then numbers the reachable nodes children first, writes the header and puts out one
 * record per node in number order. Output passes through Sink, which keeps a temporary file until
 * commit renames it onto the target, so a failed run leaves an existing target as it was. Binary
 * records bypass Sink's buffer, so the buffer must be drained before each one.
 */
#include "solver/store_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "solver/global.h"
#include "zdd/StoreCodes.h"

namespace vontra {

using ddk::kBase;
using ddk::kNull;
using ddk::kZero;
using ddk::NodeId;

namespace {

void say(const char* text) { std::fputs(text, stdout); }

// A name must survive the reader's split into words.
bool printable_name(const std::string& s) {
  // An empty name would vanish between two spaces and shift the names after it by one place.
  if (s.empty()) return false;
  // The unsigned type matters: isspace is undefined for negative values, which plain char can give
  // for bytes above 127.
  for (unsigned char c : s)
    if (std::isspace(c)) return false;
  return true;
}

// The file being written: a temporary beside the target, or the caller's
// stream. Text is gathered in a buffer and handed to stdio in large pieces;
// every hand-over is checked.
class Sink {
 public:
  ~Sink() { discard(); }

  // Opens a fresh temporary in the directory of fname, with the permissions
  // that creating fname itself would give; never follows or clobbers a file.
  bool open_beside(const std::string& fname) {
    const std::size_t slash = fname.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : fname.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? fname : fname.substr(slash + 1);
    if (base.empty()) return false;
    // The process id and the clock make the name unique; a taken name is retried.
    const auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (unsigned attempt = 0; attempt < 100; attempt++) {
      std::string tmp = dir + "." + base + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(stamp + attempt);
      // O_EXCL makes the call fail on a taken name, even a dangling symbolic link, and the umask
      // narrows 0666 as for an ordinary new file. Being in the target's directory keeps the later
      // rename within one directory.
      int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        return false;
      }
      fp_ = ::fdopen(fd, "w");
      if (!fp_) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
      }
      tmp_ = std::move(tmp);
      // Set only for a file opened here. A stream passed to use() leaves it false, so commit and
      // discard neither close nor remove the caller's stream.
      owned_ = true;
      return true;
    }
    return false;
  }
  void use(std::FILE* fp) { fp_ = fp; }

  // The result of drain is not needed here: a failure stays in ok_ and shows at the next checked
  // drain.
  void put(std::string_view s) {
    buf_.append(s);
    if (buf_.size() >= kChunk) drain();
  }
  void put(char c) { buf_.push_back(c); }
  void num(long long x) {
    // The longest value, the minimum long long, takes 20 characters with its sign, so the
    // conversion always fits.
    char tmp[24];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, x);
    buf_.append(tmp, r.ptr);
  }
  // Hands the buffer to stdio; false once anything failed.
  bool drain() {
    // ok_ never returns to true. After a failure the buffer is still cleared but no longer
    // written, so memory stays bounded and no later piece lands after a gap.
    if (!buf_.empty() && ok_ && std::fwrite(buf_.data(), 1, buf_.size(), fp_) != buf_.size()) ok_ = false;
    buf_.clear();
    return ok_ && !std::ferror(fp_);
  }
  std::FILE* stream() { return fp_; }

  // Flushes and, for a temporary, closes it and renames it onto fname.
  // 0 ok, 1 a write, flush or close failed, 2 the rename failed.
  int commit(const std::string& fname) {
    bool good = drain() && std::fflush(fp_) == 0 && !std::ferror(fp_);
    if (!owned_) return good ? 0 : 1;
    // fp_ is emptied before the close because fclose ends the stream even when it fails; discard
    // would otherwise close it a second time.
    std::FILE* f = std::exchange(fp_, nullptr);
    if (std::fclose(f) != 0) good = false;
    // owned_ is still true on this return and on the failed rename, so the destructor removes the
    // temporary.
    if (!good) return 1;
    if (std::rename(tmp_.c_str(), fname.c_str()) != 0) return 2;
    tmp_.clear();
    owned_ = false;
    return 0;
  }
  // Closes and removes a temporary that was not committed.
  void discard() {
    if (!owned_) return;
    if (fp_) std::fclose(std::exchange(fp_, nullptr));
    ::unlink(tmp_.c_str());
    tmp_.clear();
    owned_ = false;
  }

 private:
  static constexpr std::size_t kChunk = 1 << 20;
  std::FILE* fp_ = nullptr;
  std::string tmp_;
  bool owned_ = false;
  bool ok_ = true;
  std::string buf_;
};

// Post-order numbers of the nodes reachable from the roots, then-child first,
// kept beside the manager: `num` by node id (0: not reached), `order` the
// nodes by number (order[0] unused).
struct Numbering {
  std::vector<std::uint32_t> num;
  std::vector<NodeId> order;
};

// Walks with an explicit stack, so deep diagrams do not use up the call stack. Example: for node n
// with then-child a and else-child one, where a has then-child one and else-child zero, the
// numbers are one 1, zero 2, a 3, n 4.
Numbering number_nodes(const ddk::Manager& m, std::span<const NodeId> roots) {
  Numbering nb;
  nb.num.assign(m.nodeCapacity(), 0);
  // The filler at index 0 makes real numbers start at 1, which leaves 0 free to mean not reached.
  nb.order.push_back(kNull);
  std::vector<std::pair<NodeId, bool>> stack;  // (node, children done)
  for (NodeId r : roots) {
    if (r == kNull) continue;
    stack.emplace_back(r, false);
    while (!stack.empty()) {
      auto [n, expanded] = stack.back();
      stack.pop_back();
      // A node shared by several parents can be on the stack more than once; only the first
      // finished visit numbers it.
      if (nb.num[n] != 0) continue;
      if (!expanded && !m.isConstant(n)) {
        // The node goes back under its children, so it is numbered after both. The then-child is
        // pushed last and is therefore popped first.
        stack.emplace_back(n, true);
        stack.emplace_back(m.lo(n), false);
        stack.emplace_back(m.hi(n), false);
        continue;
      }
      nb.num[n] = static_cast<std::uint32_t>(nb.order.size());
      nb.order.push_back(n);
    }
  }
  return nb;
}

// One compact field: 0 the one terminal, 3 a difference of 1, 2 a small
// difference (written), 1 the absolute value (written).
std::uint8_t code_child(std::uint32_t node_num, std::uint32_t child_num, bool one, std::uint32_t& value) {
  if (one) return 0;
  // Post-order numbering makes each child number smaller than its parent's, so the difference is
  // at least 1. For node 10, child 9 gives code 3, child 7 gives code 2 with value 3, and child 3
  // gives code 1 with value 3, since the difference 7 exceeds 3.
  const std::uint32_t e = node_num - child_num;
  if (e <= child_num) {
    value = e;
    return e == 1 ? 3 : 2;
  }
  value = child_num;
  return 1;
}

// Writes one record: the code, then up to three integers for variable, then-child and else-child
// in that order, each present only when its field is 1 or 2.
bool write_compact(Sink& out, const ddk::Manager& m, const Numbering& nb, const std::vector<int>& supportids,
                   std::uint32_t k) {
  const NodeId n = nb.order[k];
  ddk::BinaryCode code;
  std::FILE* fp = out.stream();
  if (n == kBase) return out.drain() && ddk::writeCode(fp, code);
  const std::size_t sizeZ = m.zddVarCount();
  // Terminals take the extra last entry of supportids, one past the deepest variable in use, so
  // the subtraction below works for them too.
  auto position = [&](NodeId c) { return supportids[m.isConstant(c) ? sizeZ : m.var(c)]; };
  const NodeId t = m.hi(n), e = m.lo(n);
  const std::uint32_t vf = static_cast<std::uint32_t>(supportids[m.var(n)]);
  // Children lie at deeper levels than their parent, so d is at least 1. With the node at position
  // 5 and the nearer child at 7, d is 2 and is written with code 2; with the node at 0 and the
  // child at 3, d exceeds 0 and the absolute position 0 is written with code 1.
  const std::uint32_t d = static_cast<std::uint32_t>(std::min(position(t), position(e))) - vf;
  std::uint32_t vv = vf, tv = 0, ev = 0;
  if (d <= vf) {
    code.v = d == 1 ? 3 : 2;
    vv = d;
  } else {
    code.v = 1;
  }
  code.t = code_child(k, nb.num[t], t == kBase, tv);
  code.e = code_child(k, nb.num[e], e == kBase, ev);
  // Draining first keeps buffered text ahead of bytes written straight to the stream.
  if (!out.drain() || !ddk::writeCode(fp, code)) return false;
  if ((code.v == 1 || code.v == 2) && !ddk::writeInt(fp, vv)) return false;
  if ((code.t == 1 || code.t == 2) && !ddk::writeInt(fp, tv)) return false;
  if ((code.e == 1 || code.e == 2) && !ddk::writeInt(fp, ev)) return false;
  return true;
}

}  // namespace

// Returns 1 on success and 0 on failure. Null roots are allowed and keep their place in the list.
// With a caller's stream, whatever was written before a failure stays there.
int store_zdd_array(ddk::Manager& m, std::span<const NodeId> roots, const StoreRequest& req, const std::string& fname,
                    std::FILE* fp) {
  // 'D' has no file to take a mode from when writing, so it selects binary.
  char mode = req.mode == 'D' ? 'B' : req.mode;
  const bool text = mode == 'A';
  const unsigned sizeZ = m.zddVarCount();

  // The support of every present root and the per-variable tables.
  std::vector<int> ids(sizeZ, -1), permids(sizeZ, -1), invpermids(sizeZ, -1), supportids(sizeZ + 1, -1);
  for (std::size_t i = 0; i < roots.size(); i++) {
    // A null root adds no variables and no nodes; it only shows up as 0 in the root ids.
    if (roots[i] == kNull) continue;
    std::optional<std::vector<std::uint32_t>> sup = m.support(roots[i]);
    if (!sup) {
      say("DdStore Error: NULL support returned\n");
      return 0;
    }
    for (std::uint32_t v : *sup) {
      ids[v] = static_cast<int>(v);
      permids[v] = static_cast<int>(m.levelOf(v));
      invpermids[m.levelOf(v)] = static_cast<int>(v);
    }
  }
  // Numbers the variables in use by level without gaps. If variable 4 is at level 1 and variable 2
  // at level 3, they get positions 0 and 1, and terminals get 2.
  int nsuppvars = 0;
  for (unsigned l = 0; l < sizeZ; l++)
    if (invpermids[l] >= 0) supportids[invpermids[l]] = nsuppvars++;
  supportids[sizeZ] = nsuppvars;

  // The second field of node records; a table that is not there means none.
  int varinfo = req.varinfo;
  if (varinfo < 0 || varinfo > 4 || (varinfo == kStoreVarAuxIds && !req.auxids) ||
      (varinfo == kStoreVarNames && !req.varnames))
    varinfo = kStoreVarDefault;

  // Names in writer-local storage: generated ones never reach the caller.
  std::vector<std::string> vnames;
  if (req.varnames) {
    vnames.resize(sizeZ);
    for (unsigned v = 0; v < sizeZ; v++) {
      if (ids[v] < 0) continue;
      if (v < req.varnames->size()) {
        vnames[v] = (*req.varnames)[v];
      } else {
        std::printf("DdStore Warning: null variable name. DUMMY%u generated\n", v);
        vnames[v] = "DUMMY" + std::to_string(v);
      }
    }
  }
  std::vector<std::string> rnames;
  if (req.rootnames) {
    for (std::size_t i = 0; i < roots.size(); i++) {
      if (i < req.rootnames->size()) {
        rnames.push_back((*req.rootnames)[i]);
      } else {
        std::printf("DdStore Warning: null variable name. ROOT%zu generated\n", i);
        rnames.push_back("ROOT" + std::to_string(i));
      }
    }
  }
  std::vector<const std::string*> mnames;
  if (req.metanames) {
    for (unsigned p = 0; p < sizeZ / 2; p++) {
      // Variables 2p and 2p + 1 share one name, written once if either is in use.
      if (ids[2 * p] < 0 && ids[2 * p + 1] < 0) continue;
      if (p >= req.metanames->size()) {
        std::printf("DdStore Error: no meta name for variable %u\n", p);
        return 0;
      }
      mnames.push_back(&(*req.metanames)[p]);
    }
  }
  // Every written name is one word of the file.
  auto refuse = [](const std::string& s) {
    std::printf("DdStore Error: name \"%s\" is empty or holds white space\n", s.c_str());
    return 0;
  };
  // All names are checked before the output is opened, so a refused name creates no temporary and
  // writes nothing to a caller's stream.
  if (req.ddname && !printable_name(*req.ddname)) return refuse(*req.ddname);
  for (unsigned v = 0; v < vnames.size(); v++)
    if (ids[v] >= 0 && !printable_name(vnames[v])) return refuse(vnames[v]);
  for (const std::string* s : mnames)
    if (!printable_name(*s)) return refuse(*s);
  for (const std::string& s : rnames)
    if (!printable_name(s)) return refuse(s);

  Sink out;
  if (fp) {
    out.use(fp);
  } else if (!out.open_beside(fname)) {
    std::printf("DdStore: Error opening %s\n", fname.c_str());
    return 0;
  }

  const Numbering nb = number_nodes(m, roots);
  // The filler at index 0 is not a node. With only null roots the count is 0 and no record
  // follows.
  const std::uint32_t nnodes = static_cast<std::uint32_t>(nb.order.size() - 1);

  // Header.
  out.put(".ver ");
  out.put(kStoreVersion);
  out.put("\n.mode ");
  out.put(mode);
  out.put('\n');
  if (text) {
    out.put(".varinfo ");
    out.num(varinfo);
    out.put('\n');
  }
  if (req.ddname) {
    out.put(".dd ");
    out.put(*req.ddname);
    out.put('\n');
  }
  out.put(".nnodes ");
  out.num(nnodes);
  out.put("\n.nvars ");
  // This is the manager's full variable count; the lists below hold only the variables in use, all
  // in index order so that their entries correspond.
  out.num(sizeZ);
  out.put("\n.nsuppvars ");
  out.num(nsuppvars);
  out.put('\n');
  if (req.varnames) {
    out.put(".varnames");
    for (unsigned v = 0; v < sizeZ; v++)
      if (ids[v] >= 0) {
        out.put(' ');
        out.put(vnames[v]);
      }
    out.put('\n');
  }
  out.put(".ids");
  for (unsigned v = 0; v < sizeZ; v++)
    if (ids[v] >= 0) {
      out.put(' ');
      out.num(ids[v]);
    }
  out.put("\n.permids");
  for (unsigned v = 0; v < sizeZ; v++)
    if (ids[v] >= 0) {
      out.put(' ');
      out.num(permids[v]);
    }
  out.put('\n');
  if (req.metanames) {
    out.put(".metanames");
    for (const std::string* s : mnames) {
      out.put(' ');
      out.put(*s);
    }
    out.put('\n');
  }
  if (req.auxids) {
    out.put(".auxids");
    for (unsigned v = 0; v < sizeZ; v++)
      if (ids[v] >= 0) {
        out.put(' ');
        // A variable beyond the end of the table gets -1, which keeps the entry count equal to
        // that of .ids.
        out.num(v < req.auxids->size() ? (*req.auxids)[v] : -1);
      }
    out.put('\n');
  }
  out.put(".nroots ");
  out.num(static_cast<long long>(roots.size()));
  out.put('\n');
  if (req.rootnames) {
    out.put(".rootnames");
    for (const std::string& s : rnames) {
      out.put(' ');
      out.put(s);
    }
    out.put('\n');
  }
  out.put(".rootids");
  for (std::size_t i = 0; i < roots.size(); i++) {
    if (roots[i] == kNull) std::printf("DdStore Warning: %zu-th root is NULL\n", i);
    out.put(' ');
    // No node has number 0, so it marks a missing root without shifting the later ones.
    out.num(roots[i] == kNull ? 0 : nb.num[roots[i]]);
  }
  out.put("\n.nodes\n");
  if (!out.drain()) {
    say("DdStore: Error writing to file\n");
    return 0;
  }

  // Node records, in number order (the order in which a depth-first writer
  // that skips written nodes puts them out).
  const std::vector<std::string>* outnames = varinfo == kStoreVarNames ? &vnames : nullptr;
  const std::vector<int>* outids = varinfo == kStoreVarIds      ? &ids
                                   : varinfo == kStoreVarPermIds ? &permids
                                   : varinfo == kStoreVarAuxIds  ? req.auxids
                                                                 : nullptr;
  const bool second = outnames || outids;
  // Any other mode letter skips the record loop and ends in the error return below.
  bool ok = mode == 'A' || mode == 'B';
  for (std::uint32_t k = 1; ok && k <= nnodes; k++) {
    const NodeId n = nb.order[k];
    if (!text) {
      // The compact child field has a special code for the one terminal but none for zero, so
      // reaching zero in binary mode ends the run; text mode writes it as an F record. The
      // temporary is discarded first, so its removal does not depend on destructors running.
      if (n == kZero) {
        std::fflush(stdout);
        out.discard();
        say("ddddmp, ligne 3051 \340 finir !\n");
        std::fflush(stdout);
        terminate_run(2);
      }
      ok = write_compact(out, m, nb, supportids, k);
      continue;
    }
    out.num(k);
    if (m.isConstant(n)) {
      const bool one = n == kBase;
      // The extra field appears on terminal records too, so all text records of a file have the
      // same number of fields.
      if (second) out.put(one ? " T" : " F");
      out.put(one ? " 1 0 0\n" : " 0 0 0\n");
    } else {
      const std::uint32_t v = m.var(n);
      out.put(' ');
      if (outnames) {
        out.put((*outnames)[v]);
        out.put(' ');
      } else if (outids) {
        out.num(v < outids->size() ? (*outids)[v] : -1);
        out.put(' ');
      }
      out.num(supportids[v]);
      out.put(' ');
      // Children precede their parents in number order, so both numbers refer to records already
      // written.
      out.num(nb.num[m.hi(n)]);
      out.put(' ');
      out.num(nb.num[m.lo(n)]);
      out.put('\n');
    }
    // A periodic check stops a long store soon after a write fails, for example on a full disk.
    if (k % 4096 == 0) ok = out.drain();
  }
  if (ok) ok = out.drain();
  if (!ok) {
    say("DdStore: Error in recursive node store\n");
    return 0;
  }
  out.put(".end\n");
  switch (out.commit(fname)) {
    case 0:
      return 1;
    case 1:
      say("DdStore: Error writing to file\n");
      return 0;
    default:
      std::printf("DdStore: Error replacing %s\n", fname.c_str());
      return 0;
  }
}

int store_zdd(ddk::Manager& m, NodeId f, const StoreRequest& req, const std::string& fname, std::FILE* fp) {
  // Works on a copy so that the caller's request keeps its root names; a single root is stored
  // without a .rootnames line.
  StoreRequest one = req;
  one.rootnames = nullptr;
  const NodeId roots[1] = {f};
  return store_zdd_array(m, roots, one, fname, fp);
}

}  // namespace vontra
