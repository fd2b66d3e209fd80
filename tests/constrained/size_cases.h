// The size comparisons of both constrained-clause modules as cases over part sizes,
// and a model that computes each from the sizes alone.
#pragma once

#include <string>
#include <vector>

namespace size_cases {

enum class Op {
  length_sum,
  length_sum_nocs_first,
  length_sum_nocl_first,
  cons_length,
  cl_length,
  only_cl_length,
  lex_cl_cs_length,
  lex_cs_cl_length,
};

// The sizes of a constrained clause's parts.
struct Sizes {
  int cl;
  int cs;
};

struct Case {
  Op op;
  Sizes a, b;
  int expected;
};

// One row or more per comparison; ties and the second key both show up.
inline const std::vector<Case>& cases() {
  static const std::vector<Case> rows = {
      {Op::length_sum, {2, 1}, {0, 0}, 3},
      {Op::length_sum, {0, 1}, {4, 2}, -5},
      {Op::length_sum, {2, 1}, {1, 2}, 0},
      {Op::length_sum_nocs_first, {2, 1}, {1, 2}, -1},
      {Op::length_sum_nocs_first, {4, 0}, {1, 0}, 3},
      {Op::length_sum_nocs_first, {1, 1}, {1, 1}, 0},
      {Op::length_sum_nocl_first, {2, 1}, {1, 2}, 1},
      {Op::length_sum_nocl_first, {0, 0}, {2, 3}, -5},
      {Op::cons_length, {5, 1}, {0, 4}, -3},
      {Op::cons_length, {0, 2}, {3, 2}, 0},
      {Op::cl_length, {5, 1}, {0, 4}, 5},
      {Op::cl_length, {2, 0}, {2, 5}, 0},
      {Op::only_cl_length, {5, 1}, {0, 4}, 5},
      {Op::only_cl_length, {2, 0}, {2, 5}, 0},
      {Op::lex_cl_cs_length, {3, 0}, {1, 5}, 2},
      {Op::lex_cl_cs_length, {1, 0}, {1, 5}, -5},
      {Op::lex_cl_cs_length, {2, 2}, {2, 2}, 0},
      {Op::lex_cs_cl_length, {3, 0}, {1, 5}, -5},
      {Op::lex_cs_cl_length, {4, 2}, {1, 2}, 3},
      {Op::lex_cs_cl_length, {0, 3}, {0, 3}, 0},
  };
  return rows;
}

inline std::string name(Op op) {
  switch (op) {
    case Op::length_sum: return "compare_length_sum";
    case Op::length_sum_nocs_first: return "compare_length_sum_nocs_first";
    case Op::length_sum_nocl_first: return "compare_length_sum_nocl_first";
    case Op::cons_length: return "compare_cons_length";
    case Op::cl_length: return "compare_cl_length";
    case Op::only_cl_length: return "compare_only_cl_length";
    case Op::lex_cl_cs_length: return "compare_lex_cl_cs_length";
    case Op::lex_cs_cl_length: return "compare_lex_cs_cl_length";
  }
  return "?";
}

// The comparison computed from the sizes.
inline int model(Op op, Sizes a, Sizes b) {
  const int total = (a.cl + a.cs) - (b.cl + b.cs);
  const int dcl = a.cl - b.cl, dcs = a.cs - b.cs;
  switch (op) {
    case Op::length_sum: return total;
    case Op::length_sum_nocs_first: return total != 0 ? total : dcs;
    case Op::length_sum_nocl_first: return total != 0 ? total : dcl;
    case Op::cons_length: return dcs;
    case Op::cl_length:
    case Op::only_cl_length: return dcl;
    case Op::lex_cl_cs_length: return dcl != 0 ? dcl : dcs;
    case Op::lex_cs_cl_length: return dcs != 0 ? dcs : dcl;
  }
  return 0;
}

}  // namespace size_cases
