// Prime implicates by brute force, over the 3^n partial assignments.
#pragma once

#include <cstdint>
#include <vector>

#include "model.h"

namespace vontra_test {

// The prime implicates of the function whose models are `model` (one bit
// per assignment of n variables). A partial assignment is a base-3 number,
// digit i 0 (variable i+1 false), 1 (true) or 2 (free); its clause holds the
// literals that it makes false. The clause is an implicate when no model
// lies in the cube, prime when freeing any one assigned variable reaches one.
inline Family prime_implicates(const std::vector<bool>& model, int n) {
  std::vector<std::uint32_t> pow(n + 1, 1);
  for (int i = 1; i <= n; i++) pow[i] = pow[i - 1] * 3;
  std::vector<bool> has(pow[n]);
  for (std::uint32_t cube = 0; cube < pow[n]; cube++) {
    int free_digit = -1;
    unsigned assignment = 0;
    for (int i = 0; i < n && free_digit < 0; i++) {
      unsigned d = cube / pow[i] % 3;
      if (d == 2) free_digit = i;
      assignment |= d << i;
    }
    has[cube] = free_digit < 0 ? model[assignment]
                               : has[cube - 2 * pow[free_digit]] || has[cube - pow[free_digit]];
  }
  Family pi;
  for (std::uint32_t cube = 0; cube < pow[n]; cube++) {
    if (has[cube]) continue;
    bool prime = true;
    Clause c;
    for (int i = 0; i < n; i++) {
      unsigned d = cube / pow[i] % 3;
      if (d == 2) continue;
      c.insert(d == 0 ? i + 1 : -(i + 1));
      if (!has[cube + (2 - d) * pow[i]]) prime = false;
    }
    if (prime) pi.insert(c);
  }
  return pi;
}

inline std::vector<bool> models_of(const Family& f, int n, bool negated) {
  std::vector<bool> model(std::size_t(1) << n, negated);
  for (unsigned a : vontra_test::models(f, n)) model[a] = !negated;
  return model;
}

inline Family pi_of(const Family& f, int n) { return prime_implicates(models_of(f, n, false), n); }
inline Family pi_of_negation(const Family& f, int n) { return prime_implicates(models_of(f, n, true), n); }

}  // namespace vontra_test
