#!/usr/bin/env python3
"""Generated inputs for bench/dorvel_bench.sh.

  dorvel_gen.py arrays N    N ground clauses over select/store and the two
                            read-over-write axioms, over a fixed signature
  dorvel_gen.py fof N       N equational fof formulas without arrays, over a
                            fixed signature (a quarter of them ground)
  dorvel_gen.py sdef FILE   a saturated definitional part for step 2, made from
                            the .def file that step 1 wrote: the axioms, each
                            store definition a = store(m, k, v), and the clauses
                            select(a, k) = v and k = X0 | select(a, X0) = select(m, X0)
                            that saturation derives from it
"""
import random
import re
import sys

ARRAYS = ["m%d" % i for i in range(8)]
INDICES = ["k%d" % i for i in range(8)]
VALUES = ["v%d" % i for i in range(8)]


def array_term(rng, depth):
    if depth == 0 or rng.random() < 0.4:
        return rng.choice(ARRAYS)
    return "store(%s, %s, %s)" % (array_term(rng, depth - 1), rng.choice(INDICES), rng.choice(VALUES))


def arrays(n):
    rng = random.Random(n)
    print("cnf(row1, axiom, select(store(A, I, E), I) = E).")
    print("cnf(row2, axiom, I = J | select(store(A, I, E), J) = select(A, J)).")
    for c in range(n):
        lits = []
        for _ in range(rng.randint(1, 3)):
            read = "select(%s, %s)" % (array_term(rng, 2), rng.choice(INDICES))
            other = read
            while other == read:  # t = t would simplify to true
                other = rng.choice(VALUES) if rng.random() < 0.6 else "select(%s, %s)" % (rng.choice(ARRAYS), rng.choice(INDICES))
            lits.append("%s %s %s" % (read, rng.choice(["=", "!="]), other))
        print("cnf(c%d, axiom, %s)." % (c, " | ".join(lits)))


def fo_term(rng, depth, vars_):
    if depth == 0 or rng.random() < 0.3:
        return rng.choice(vars_ + ["a", "b", "c"]) if vars_ else rng.choice(["a", "b", "c"])
    f = rng.choice(["f", "g", "h"])
    if f == "f":
        return "f(%s, %s)" % (fo_term(rng, depth - 1, vars_), fo_term(rng, depth - 1, vars_))
    return "%s(%s)" % (f, fo_term(rng, depth - 1, vars_))


def fof(n):
    rng = random.Random(n)
    for i in range(n):
        vars_ = [] if i % 4 == 0 else ["X", "Y", "Z"]
        lits = []
        for _ in range(rng.randint(1, 3)):
            left, right = fo_term(rng, 3, vars_), fo_term(rng, 2, vars_)
            while right == left:  # t = t would simplify to true
                right = fo_term(rng, 2, vars_)
            lits.append("%s %s %s" % (left, rng.choice(["=", "!="]), right))
        body = " | ".join(lits) if rng.random() < 0.7 else " & ".join(lits)
        quant = "![X, Y, Z]: " if vars_ else ""
        print("fof(f%d, axiom, %s(%s))." % (i, quant, body))


def sdef(path):
    store_def = re.compile(r"^cnf\(pi\d+,plain,store\(([^,]+), ([^,]+), ([^)]+)\)=(\w+)\)\.$")
    n = 0
    for line in open(path):
        line = line.strip()
        if not line.startswith("cnf("):
            continue
        print(line)
        m = store_def.match(line)
        if m:
            arr, idx, val, name = m.groups()
            print("cnf(s%d,plain,select(%s,%s)=%s)." % (n, name, idx, val))
            print("cnf(t%d,plain,%s=X0|select(%s,X0)=select(%s,X0))." % (n, idx, name, arr))
            n += 1


if __name__ == "__main__":
    kind, arg = sys.argv[1], sys.argv[2]
    {"arrays": lambda: arrays(int(arg)), "fof": lambda: fof(int(arg)), "sdef": lambda: sdef(arg)}[kind]()
