#!/usr/bin/env python3
"""Generators of Q-DIMACS benchmark families for vontra -QBF (both false).

  qbf_gen.py kbkf T     Kleine Buening, Karpinski and Floegel's formulas:
                        E d0 d1 e1 A x1 E d2 e2 A x2 ... E dT eT A xT E f1..fT
  qbf_gen.py parity N   E x1..xN A z E t1..tN, t1 = x1, ti = t(i-1) xor xi,
                        (z or tN) and (not z or not tN)

The formula goes to standard output.
"""
import sys


def emit(nvars, prefix, clauses, comment):
    out = sys.stdout
    out.write("c %s\np cnf %d %d\n" % (comment, nvars, len(clauses)))
    for q, block in prefix:
        out.write("%s %s 0\n" % (q, " ".join(map(str, block))))
    out.write("".join(" ".join(map(str, c)) + " 0\n" for c in clauses))


def kbkf(t):
    d = lambda i: 1 if i == 0 else 2 * i
    e = lambda i: 2 * i + 1
    x = lambda i: 2 * t + 1 + i
    f = lambda i: 3 * t + 1 + i
    prefix = [("e", [d(0), d(1), e(1)]), ("a", [x(1)])]
    for i in range(2, t + 1):
        prefix += [("e", [d(i), e(i)]), ("a", [x(i)])]
    prefix.append(("e", [f(i) for i in range(1, t + 1)]))
    clauses = [[-d(0)], [d(0), -d(1), -e(1)]]
    for i in range(1, t):
        clauses.append([d(i), x(i), -d(i + 1), -e(i + 1)])
        clauses.append([e(i), -x(i), -d(i + 1), -e(i + 1)])
    fs = [-f(i) for i in range(1, t + 1)]
    clauses.append([d(t), x(t)] + fs)
    clauses.append([e(t), -x(t)] + fs)
    for i in range(1, t + 1):
        clauses += [[x(i), f(i)], [-x(i), f(i)]]
    emit(4 * t + 1, prefix, clauses, "kbkf %d" % t)


def parity(n):
    x = lambda i: i
    z = n + 1
    tv = lambda i: n + 1 + i
    prefix = [("e", [x(i) for i in range(1, n + 1)]), ("a", [z]), ("e", [tv(i) for i in range(1, n + 1)])]
    clauses = [[-tv(1), x(1)], [tv(1), -x(1)]]
    for i in range(2, n + 1):
        a, b, c = tv(i - 1), x(i), tv(i)
        # c <-> a xor b
        clauses += [[-a, -b, -c], [a, b, -c], [a, -b, c], [-a, b, c]]
    clauses += [[z, tv(n)], [-z, -tv(n)]]
    emit(2 * n + 1, prefix, clauses, "parity %d" % n)


def main(argv):
    if len(argv) != 3 or argv[1] not in ("kbkf", "parity") or not argv[2].isdigit() or int(argv[2]) < 1:
        sys.stderr.write(__doc__)
        return 2
    {"kbkf": kbkf, "parity": parity}[argv[1]](int(argv[2]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
