#!/usr/bin/env python3
"""Generators of DIMACS benchmark families for vontra.

  vontra_gen.py php N            N+1 pigeons in N holes (unsatisfiable)
  vontra_gen.py xor N            a cycle of 2N three-variable XOR constraints over
                                 3N variables, each variable in two of them, one
                                 of odd parity (8N clauses, unsatisfiable)
  vontra_gen.py grid W H         Tseitin parity formula of the W x H grid graph,
                                 one vertex of odd charge (unsatisfiable)
  vontra_gen.py regular V SEED   Tseitin parity formula of a random 3-regular
                                 graph on V vertices (V even), odd total charge
  vontra_gen.py random3 N SEED   random 3-SAT over N variables at clause ratio
                                 4.26, three distinct variables a clause
  vontra_gen.py shuffled N SEED  the xor chain of N blocks with its variables
                                 renamed and its clauses shuffled
  vontra_gen.py wide N           N variables declared, one clause "1 0"

The formula goes to standard output.
"""
import itertools
import random
import sys


def emit(nvars, clauses, comment):
    out = sys.stdout
    out.write("c %s\np cnf %d %d\n" % (comment, nvars, len(clauses)))
    out.write("".join(" ".join(map(str, c)) + " 0\n" for c in clauses))


def xor_clauses(variables, parity):
    """Clauses saying that the XOR of the variables equals parity."""
    clauses = []
    for signs in itertools.product((1, -1), repeat=len(variables)):
        # A clause excludes the assignment that falsifies it: all its literals false.
        falsified_true = sum(1 for s in signs if s < 0)
        if falsified_true % 2 != parity:
            clauses.append([s * v for s, v in zip(signs, variables)])
    return clauses


def php(n):
    var = lambda p, h: p * n + h + 1
    clauses = [[var(p, h) for h in range(n)] for p in range(n + 1)]
    for h in range(n):
        for a in range(n + 1):
            for b in range(a + 1, n + 1):
                clauses.append([-var(a, h), -var(b, h)])
    emit((n + 1) * n, clauses, "pigeon hole: %d pigeons, %d holes" % (n + 1, n))


def xor_chain_clauses(n):
    m = 3 * n
    clauses = []
    for i in range(n):
        a, b, c, d = 3 * i, 3 * i + 1, 3 * i + 2, (3 * i + 3) % m
        clauses += xor_clauses([a + 1, b + 1, c + 1], 1 if i == 0 else 0)
        clauses += xor_clauses([b + 1, c + 1, d + 1], 0)
    return m, clauses


def xor_chain(n):
    m, clauses = xor_chain_clauses(n)
    emit(m, clauses, "xor chain of %d blocks" % n)


def shuffled_chain(n, seed):
    rng = random.Random(seed)
    m, clauses = xor_chain_clauses(n)
    name = list(range(1, m + 1))
    rng.shuffle(name)
    clauses = [[name[abs(l) - 1] * (1 if l > 0 else -1) for l in c] for c in clauses]
    rng.shuffle(clauses)
    emit(m, clauses, "xor chain of %d blocks, renamed and shuffled, seed %d" % (n, seed))


def wide(n):
    emit(n, [[1]], "%d variables, one unit clause" % n)


def tseitin(nvertices, edges, comment):
    incident = [[] for _ in range(nvertices)]
    for k, (u, v) in enumerate(edges):
        incident[u].append(k + 1)
        incident[v].append(k + 1)
    clauses = []
    for u in range(nvertices):
        clauses += xor_clauses(incident[u], 1 if u == 0 else 0)
    emit(len(edges), clauses, comment)


def grid(w, h):
    vid = lambda x, y: y * w + x
    edges = []
    for y in range(h):
        for x in range(w):
            if x + 1 < w:
                edges.append((vid(x, y), vid(x + 1, y)))
            if y + 1 < h:
                edges.append((vid(x, y), vid(x, y + 1)))
    tseitin(w * h, edges, "tseitin grid %dx%d" % (w, h))


def regular(nv, seed):
    rng = random.Random(seed)
    while True:
        points = [v for v in range(nv) for _ in range(3)]
        rng.shuffle(points)
        edges = [(points[2 * i], points[2 * i + 1]) for i in range(len(points) // 2)]
        simple = all(u != v for u, v in edges) and len({tuple(sorted(e)) for e in edges}) == len(edges)
        if simple:
            break
    tseitin(nv, edges, "tseitin random 3-regular graph, %d vertices, seed %d" % (nv, seed))


def random3(n, seed):
    rng = random.Random(seed)
    clauses = []
    for _ in range(round(4.26 * n)):
        clauses.append([v if rng.random() < 0.5 else -v for v in rng.sample(range(1, n + 1), 3)])
    emit(n, clauses, "random 3-SAT, %d variables, ratio 4.26, seed %d" % (n, seed))


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    kind, args = argv[1], [int(a) for a in argv[2:]]
    if kind == "php":
        php(*args)
    elif kind == "xor":
        xor_chain(*args)
    elif kind == "shuffled":
        shuffled_chain(*args)
    elif kind == "wide":
        wide(*args)
    elif kind == "grid":
        grid(*args)
    elif kind == "regular":
        if args[0] % 2:
            sys.exit("regular: the vertex count must be even")
        regular(*args)
    elif kind == "random3":
        random3(*args)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
