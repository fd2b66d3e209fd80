// Reader of the ZBDD store format. Nothing in a file is trusted: a header or
// record that is out of shape, out of range or out of order, a reference to a
// later or a complemented node, or a record that no root reaches rejects the
// file with a "DdLoad" message on standard output; every node built so far is
// then released and no root is returned.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zdd/Manager.h"
#include "zdd/Zdd.h"

namespace vontra {

// How stored variables find their manager variables.
enum LoadVarMatch : int {
  kLoadMatchIds = 0,      // by index (the manager loader: the renumbered index)
  kLoadMatchPermIds = 1,  // the manager variable at the stored level
};

// How the returned roots are chosen among the stored ones.
enum LoadRootMatch : int {
  kLoadRootsByNames = 0,  // root i is the stored root named rootnames[i]
  kLoadRootsByList = 1,   // root i is the stored root i
};

struct LoadedManager {
  std::unique_ptr<ddk::Manager> manager;
  std::vector<ddk::Zdd> roots;     // an empty handle for a missing root
  std::vector<std::string> names;  // one name per variable pair, from .metanames
};

// Creates a manager sized to the file, holding only the stored propositional
// variables, renumbered in stored level order with the positive literal of
// variable k at index 2k and the negative one at 2k + 1, and loads the roots
// into it. `mode` is the expected mode ('A', 'B', or 'D' for the file's).
// The file `file` is read unless a stream `fp` is given.
std::optional<LoadedManager> load_store_manager(LoadRootMatch rootmatch, const std::vector<std::string>* rootnames,
                                                LoadVarMatch varmatch, char mode, const std::string& file,
                                                std::FILE* fp, unsigned unique_slots, unsigned cache_slots);

// Loads the stored roots into an existing manager; nullopt on failure.
std::optional<std::vector<ddk::Zdd>> load_zdd_array(ddk::Manager& m, LoadRootMatch rootmatch,
                                                    const std::vector<std::string>* rootnames, LoadVarMatch varmatch,
                                                    char mode, const std::string& file, std::FILE* fp = nullptr);

// The first stored root (other roots are released with a warning); an empty
// handle on failure or when the first root is missing.
ddk::Zdd load_zdd(ddk::Manager& m, LoadVarMatch varmatch, char mode, const std::string& file,
                  std::FILE* fp = nullptr);

// The stored variable names widened to pairs: a lone literal gets a partner
// named "undefined", after it when it is positive, before it when negative.
// `ids` are the stored indices in increasing order.
std::vector<std::string> widen_varnames(const std::vector<std::string>& varnames, const std::vector<int>& ids);

}  // namespace vontra
