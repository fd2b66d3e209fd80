#!/usr/bin/env python3
"""Generated inputs for bench/dorvel_bench.sh.

  dorvel_gen.py arrays N    N ground clauses over select/store and the two
                            read-over-write axioms, over a fixed signature
  dorvel_gen.py fof N       N equational fof formulas without arrays, over a
                            fixed signature (a quarter of them ground)
  dorvel_gen.py symbols N   N distinct index constants, each read from one array
                            and told apart from the next, beside the two axioms
  dorvel_gen.py wide N      the two axioms and four ground formulas of N
                            literals each: one disjunction, or conjunctions of
                            disjunctions of four literals
  dorvel_gen.py fofsig N    N equational fof formulas without arrays over a
                            signature that grows with N (N/10 constants)
  dorvel_gen.py chain N     the two axioms, a chain b1 = store(b0, k1, v1), ...,
                            bN = store(bN-1, kN, vN) and reads of bN at every index
  dorvel_gen.py sdef FILE   a saturated definitional part for step 2, made from
                            the .def file that step 1 wrote: the axioms, each
                            store definition a = store(m, k, v), and the clauses
                            select(a, k) = v and k = X0 | select(a, X0) = select(m, X0)
                            that saturation derives from it
  dorvel_gen.py satsdef FILE the saturated definitional part as E writes it for
                            the .def file of store definitions: besides the
                            clauses of sdef, for every array a and every store
                            m_j = store(m_j+1, k_j, v_j) below it in its chain
                            (a = m_0), the read through the stores in between,
                            select(a, k_j) = v_j | k_j = k_0 | ... | k_j = k_j-1:
                            n(n-1)/2 clauses of up to n literals for a chain
                            of n stores (about 42 MB at 300)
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


AXIOMS = ("fof(row1, axiom, ![A, I, E]: select(store(A, I, E), I) = E).\n"
          "fof(row2, axiom, ![A, I, J, E]: (I = J | select(store(A, I, E), J) = select(A, J))).")


def symbols(n):
    print(AXIOMS)
    for i in range(n):
        print("fof(r%d, axiom, select(m, k%d) = v%d)." % (i, i, i))
        print("fof(d%d, axiom, k%d != k%d)." % (i, i, i + 1))


def wide(n):
    rng = random.Random(n)
    print(AXIOMS)
    for f in range(4):
        lits = ["select(m, k%d) %s v%d" % (rng.randrange(n), rng.choice(["=", "!="]), i) for i in range(n)]
        if f % 2 == 0:  # one clause of n literals
            print("fof(w%d, axiom, %s)." % (f, " | ".join(lits)))
        else:  # n/4 clauses of four literals
            groups = [" | ".join(lits[i:i + 4]) for i in range(0, n, 4)]
            print("fof(w%d, axiom, %s)." % (f, " & ".join("(%s)" % g for g in groups)))


def fofsig(n):
    rng = random.Random(n)
    consts = ["c%d" % i for i in range(max(3, n // 10))]
    funs = ["f%d" % i for i in range(max(3, n // 100))]

    def term(depth, vars_):
        if depth == 0 or rng.random() < 0.3:
            return rng.choice(vars_) if vars_ and rng.random() < 0.5 else rng.choice(consts)
        return "%s(%s)" % (rng.choice(funs), term(depth - 1, vars_))

    for i in range(n):
        vars_ = [] if i % 4 == 0 else ["X", "Y"]
        lits = []
        for _ in range(rng.randint(1, 3)):
            left, right = term(3, vars_), term(2, vars_)
            while right == left:  # t = t would simplify to true
                right = term(2, vars_)
            lits.append("%s %s %s" % (left, rng.choice(["=", "!="]), right))
        body = " | ".join(lits) if rng.random() < 0.7 else " & ".join(lits)
        quant = "![X, Y]: " if vars_ else ""
        print("fof(f%d, axiom, %s(%s))." % (i, quant, body))


def chain(n):
    print(AXIOMS)
    for i in range(1, n + 1):
        print("fof(s%d, axiom, b%d = store(b%d, k%d, v%d))." % (i, i, i - 1, i, i))
    for i in range(1, n + 1):
        print("fof(r%d, axiom, select(b%d, k%d) = w%d)." % (i, n, i, i))


def sdef(path):
    store_def = re.compile(r"^cnf\(pi\d+,plain,store\(([^,]+), ([^,]+), ([^)]+)\)=(\w+)\)\.$")
    named_store = re.compile(r"^cnf\(pi\d+,plain,(\w+)=store\(([^,]+), ([^,]+), ([^)]+)\)\)\.$")
    n = 0
    for line in open(path):
        line = line.strip()
        if not line.startswith("cnf("):
            continue
        print(line)
        m, named = store_def.match(line), named_store.match(line)
        if m or named:
            arr, idx, val, name = m.groups() if m else named.groups()[1:] + named.groups()[:1]
            print("cnf(s%d,plain,select(%s,%s)=%s)." % (n, name, idx, val))
            print("cnf(t%d,plain,%s=X0|select(%s,X0)=select(%s,X0))." % (n, idx, name, arr))
            n += 1


def satsdef(path):
    store_def = re.compile(r"^cnf\(pi\d+,plain,store\(([^,]+), ([^,]+), ([^)]+)\)=(\w+)\)\.$")
    named_store = re.compile(r"^cnf\(pi\d+,plain,(\w+)=store\(([^,]+), ([^,]+), ([^)]+)\)\)\.$")
    n = 0

    def put(body):
        nonlocal n
        print("cnf(i_0_%d, plain, (%s))." % (n, body))
        n += 1

    put("select(store(X1,X2,X3),X2)=X3")
    put("select(store(X1,X2,X3),X4)=select(X1,X4)|X2=X4")
    below = {}  # array -> (array it stores into, index, value)
    for line in open(path):
        m, named = store_def.match(line.strip()), named_store.match(line.strip())
        if m or named:
            arr, idx, val, name = m.groups() if m else named.groups()[1:] + named.groups()[:1]
            below[name] = (arr, idx, val)
    for name, (arr, idx, val) in below.items():
        put("store(%s,%s,%s)=%s" % (arr, idx, val, name))
        put("select(%s,%s)=%s" % (name, idx, val))
        put("select(%s,X1)=select(%s,X1)|%s=X1" % (arr, name, idx))
    for name in below:
        passed = [below[name][1]]  # the indices of the stores between name and m
        m = below[name][0]
        seen = {name}
        while m in below and m not in seen:
            seen.add(m)
            _, idx, val = below[m]
            put("|".join(["select(%s,%s)=%s" % (name, idx, val)] + ["%s=%s" % (idx, k) for k in passed]))
            passed.append(idx)
            m = below[m][0]


if __name__ == "__main__":
    kind, arg = sys.argv[1], sys.argv[2]
    gens = {"arrays": arrays, "fof": fof, "symbols": symbols, "wide": wide, "fofsig": fofsig, "chain": chain}
    if kind == "sdef":
        sdef(arg)
    elif kind == "satsdef":
        satsdef(arg)
    else:
        gens[kind](int(arg))
