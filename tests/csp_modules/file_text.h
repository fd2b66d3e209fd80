// Reading files and masking what changes from run to run in dorvel's output.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The whole text of a file ("" when it cannot be read).
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The elapsed-time prefix of debug lines masked: "% [", anything up to the
// next "]", then "] " at the start of a line becomes "% [t] ".
inline std::string masked(const std::string& s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    const bool line_start = i == 0 || s[i - 1] == '\n' || s[i - 1] == '\r';
    if (line_start && s.compare(i, 3, "% [") == 0) {
      const size_t close = s.find(']', i + 3);
      if (close != std::string::npos && close + 1 < s.size() && s[close + 1] == ' ') {
        out += "% [t] ";
        i = close + 2;
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}
