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
  kLoadMatchAuxIds = 2,   // by the stored auxiliary ids (see LoadMatchTables)
  kLoadMatchNames = 3,    // the manager variable of the stored name
  kLoadComposeIds = 4,    // the caller's manager index for each stored index
};

// The caller's tables that the matchings by auxiliary ids, names and compose
// ids read; the other matchings need none.
//
// By auxiliary ids, stored entry j goes to the stored index whose manager
// variable carries the auxiliary id that the file gives entry j; an entry
// without one is forced to index j with a warning. By names, entry j goes to
// the manager variable of its name; an unknown name forces index j. Without
// .auxids or .varnames in the file, the ids are matched instead.
struct LoadMatchTables {
  const std::vector<std::string>* varnames = nullptr;  // per manager variable; "" for none
  const std::vector<int>* auxids = nullptr;            // per manager variable
  const std::vector<int>* composeids = nullptr;        // per stored index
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
                                                std::FILE* fp, unsigned unique_slots, unsigned cache_slots,
                                                const LoadMatchTables& tables = {});

// Loads the stored roots into an existing manager; nullopt on failure.
std::optional<std::vector<ddk::Zdd>> load_zdd_array(ddk::Manager& m, LoadRootMatch rootmatch,
                                                    const std::vector<std::string>* rootnames, LoadVarMatch varmatch,
                                                    char mode, const std::string& file, std::FILE* fp = nullptr,
                                                    const LoadMatchTables& tables = {});

// The first stored root (other roots are released with a warning); an empty
// handle on failure or when the first root is missing.
ddk::Zdd load_zdd(ddk::Manager& m, LoadVarMatch varmatch, char mode, const std::string& file,
                  std::FILE* fp = nullptr, const LoadMatchTables& tables = {});

// The stored variable names widened to pairs: a lone literal gets a partner
// named "undefined", after it when it is positive, before it when negative.
// `ids` are the stored indices in increasing order.
std::vector<std::string> widen_varnames(const std::vector<std::string>& varnames, const std::vector<int>& ids);
// The stored indices widened the same way: a lone literal x becomes the pair
// 2(x/2), 2(x/2) + 1.
std::vector<int> widen_ids(const std::vector<int>& ids);

}  // namespace vontra
