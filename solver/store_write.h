// Writer of the ZBDD store format: a header of keyword lines, then one record
// per node reachable from the stored roots, numbered 1.. in post-order (the
// then-subdiagram first, roots in array order), then ".end".
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "zdd/Manager.h"

namespace vontra {

// What the second field of a text node record carries.
enum StoreVarInfo : int {
  kStoreVarIds = 0,      // the variable's index
  kStoreVarPermIds = 1,  // its level in the writing manager
  kStoreVarAuxIds = 2,   // the caller's auxiliary id of it
  kStoreVarNames = 3,    // its name
  kStoreVarDefault = 4,  // nothing
};

inline constexpr const char* kStoreVersion = "DDDMP-1.0-ZBDD";

// The optional parts of a store. Tables are indexed by ZDD variable index,
// meta names by propositional variable (index / 2).
struct StoreRequest {
  const std::string* ddname = nullptr;
  const std::vector<std::string>* rootnames = nullptr;
  const std::vector<std::string>* varnames = nullptr;
  const std::vector<std::string>* metanames = nullptr;
  const std::vector<int>* auxids = nullptr;
  char mode = 'A';  // 'A' text, 'B' compact, 'D' stored as 'B'
  int varinfo = kStoreVarDefault;
};

// Stores the roots (kNull: a missing root) into the file `fname`, or into
// `fp` when it is given (the stream stays open and is not renamed). A named
// file is written under a fresh temporary name in its own directory and
// renamed onto `fname` only when every write, the flush and the close
// succeeded; on failure the temporary is removed and an earlier file stays.
// Messages go to standard output. Returns 1 on success, 0 on failure. The
// manager is left as it was. A compact store that meets the zero terminal
// ends the run with status 2.
int store_zdd_array(ddk::Manager& m, std::span<const ddk::NodeId> roots, const StoreRequest& req,
                    const std::string& fname, std::FILE* fp = nullptr);
// The same for one root, without root names.
int store_zdd(ddk::Manager& m, ddk::NodeId f, const StoreRequest& req, const std::string& fname,
              std::FILE* fp = nullptr);

}  // namespace vontra
