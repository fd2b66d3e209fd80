#!/usr/bin/env python3
"""Deeply nested inputs for bench/deep_bench.sh, each with the two read-over-write
axioms so that the first dorvel step has clauses with variables to keep.

  deep_gen.py term N      a ground unit clause f(f(...f(c)...)) = c, N deep
  deep_gen.py forall N    one fof formula under N nested universal quantifiers
  deep_gen.py imply N     one fof formula of N nested implications over ten atoms
  deep_gen.py not N       one fof formula under N nested negations
  deep_gen.py args N      a ground unit clause g(a, g(a, ...g(a, c, b)..., b), b) = c, N deep
"""
import sys

AXIOMS = """cnf(row1, axiom, select(store(A, I, E), I) = E).
cnf(row2, axiom, I = J | select(store(A, I, E), J) = select(A, J)).
"""


def term(n):
    return "cnf(deep, axiom, %sc%s = c)." % ("f(" * n, ")" * n)


def forall(n):
    quants = "".join("![X%d]: " % i for i in range(1, n + 1))
    return "fof(deep, axiom, %s(f(X1) = X1 | f(X%d) = c))." % (quants, n)


def imply(n):
    # Ten distinct atoms, so that the shape measures nesting, not the number of symbols.
    body = "".join("(a%d = b => " % (i % 10) for i in range(1, n)) + "a%d = b" % (n % 10) + ")" * (n - 1)
    return "fof(deep, axiom, %s)." % body


def negation(n):
    return "fof(deep, axiom, %sa = b)." % ("~ " * n)


def args(n):
    return "cnf(deep, axiom, %sc%s = c)." % ("g(a, " * n, ", b)" * n)


SHAPES = {"term": term, "forall": forall, "imply": imply, "not": negation, "args": args}

if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in SHAPES:
        sys.exit(__doc__)
    sys.stdout.write(AXIOMS + SHAPES[sys.argv[1]](int(sys.argv[2])) + "\n")
