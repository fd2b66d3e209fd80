#!/usr/bin/env python3
"""Generators of DIMACS families with known model counts, for vontra -MC.

  modelcount_gen.py amo N        at most one of N variables (N + 1 models)
  modelcount_gen.py tseitin W H  Tseitin parity formula of the W x H grid graph
                                 with every charge even (2^(E - V + 1) models)
  modelcount_gen.py perm N       N pigeons in N holes, each pigeon in some hole,
                                 no hole with two (N! models)
  modelcount_gen.py units N      the N positive unit clauses (1 model)

The formula goes to standard output; a comment line gives the expected count.
"""
import itertools
import math
import sys


def emit(nvars, clauses, comment):
    out = sys.stdout
    out.write("c %s\np cnf %d %d\n" % (comment, nvars, len(clauses)))
    out.write("".join(" ".join(map(str, c)) + " 0\n" for c in clauses))


def amo(n):
    clauses = [[-a, -b] for a in range(1, n + 1) for b in range(a + 1, n + 1)]
    emit(n, clauses, "models %d" % (n + 1))


def tseitin(w, h):
    vid = lambda x, y: y * w + x
    edges = []
    for y in range(h):
        for x in range(w):
            if x + 1 < w:
                edges.append((vid(x, y), vid(x + 1, y)))
            if y + 1 < h:
                edges.append((vid(x, y), vid(x, y + 1)))
    incident = [[] for _ in range(w * h)]
    for k, (u, v) in enumerate(edges):
        incident[u].append(k + 1)
        incident[v].append(k + 1)
    clauses = []
    for vs in incident:
        # Each clause excludes one assignment of odd parity: its false literals.
        for signs in itertools.product((1, -1), repeat=len(vs)):
            if sum(1 for s in signs if s < 0) % 2 == 1:
                clauses.append([s * v for s, v in zip(signs, vs)])
    emit(len(edges), clauses, "models %d" % 2 ** (len(edges) - w * h + 1))


def perm(n):
    var = lambda p, h: p * n + h + 1
    clauses = [[var(p, h) for h in range(n)] for p in range(n)]
    for h in range(n):
        for a in range(n):
            for b in range(a + 1, n):
                clauses.append([-var(a, h), -var(b, h)])
    emit(n * n, clauses, "models %d" % math.factorial(n))


def units(n):
    emit(n, [[v] for v in range(1, n + 1)], "models 1")


def main(argv):
    kinds = {"amo": amo, "tseitin": tseitin, "perm": perm, "units": units}
    if len(argv) < 3 or argv[1] not in kinds:
        sys.exit(__doc__)
    kinds[argv[1]](*[int(a) for a in argv[2:]])


if __name__ == "__main__":
    main(sys.argv)
