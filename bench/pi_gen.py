#!/usr/bin/env python3
"""Generators of prime-implicate benchmark families for vontra, with the
number of prime implicates that each one has.

  pi_gen.py chain N      x1 -> x2 -> ... -> xN            N(N-1)/2 prime implicates
  pi_gen.py cycle N      the chain closed by xN -> x1     N(N-1)
  pi_gen.py exactly N    exactly one of x1..xN            1 + N(N-1)/2
  pi_gen.py amo M        at most one of M pigeons in a hole  M(M-1)/2
  pi_gen.py php N        N+1 pigeons in N holes           1 (the empty clause)
  pi_gen.py pairs N      (x1 or y1) and ... and (xN or yN); its negation has 2^N clauses

The formula goes to standard output; `pi_gen.py count FAMILY N` prints the count.
"""
import sys


def emit(nvars, clauses, comment):
    out = sys.stdout
    out.write("c %s\np cnf %d %d\n" % (comment, nvars, len(clauses)))
    out.write("".join(" ".join(map(str, c)) + " 0\n" for c in clauses))


def at_most_one(vs):
    return [[-vs[i], -vs[j]] for i in range(len(vs)) for j in range(i + 1, len(vs))]


def family(name, n):
    if name == "chain":
        return n, [[-i, i + 1] for i in range(1, n)], n * (n - 1) // 2
    if name == "cycle":
        return n, [[-i, i + 1] for i in range(1, n)] + [[-n, 1]], n * (n - 1)
    if name == "exactly":
        vs = list(range(1, n + 1))
        return n, [vs] + at_most_one(vs), 1 + n * (n - 1) // 2
    if name == "amo":
        return n, at_most_one(list(range(1, n + 1))), n * (n - 1) // 2
    if name == "php":
        var = lambda p, h: p * n + h + 1
        clauses = [[var(p, h) for h in range(n)] for p in range(n + 1)]
        for h in range(n):
            clauses += at_most_one([var(p, h) for p in range(n + 1)])
        return (n + 1) * n, clauses, 1
    if name == "pairs":
        return 2 * n, [[2 * i + 1, 2 * i + 2] for i in range(n)], 2 ** n
    sys.exit("unknown family %s" % name)


if __name__ == "__main__":
    if sys.argv[1] == "count":
        print(family(sys.argv[2], int(sys.argv[3]))[2])
    else:
        nvars, clauses, count = family(sys.argv[1], int(sys.argv[2]))
        emit(nvars, clauses, "%s %s: %d prime implicates" % (sys.argv[1], sys.argv[2], count))
