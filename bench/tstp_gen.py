#!/usr/bin/env python3
"""Generators for bench/prover_bench.sh.

  tstp_gen.py derivation N   a TSTP derivation of N steps in E's style (the text
                             that bench/trace_tstp_bench.cpp reads)
  tstp_gen.py theorem        a small first-order theorem
"""
import sys


def derivation(n, out):
    for i in range(n):
        lits = "(p%d(X1,f(a%d))|~q(X1,b)|r(X2))" % (i % 7, i)
        refs = "" if i == 0 else "c_%d, " % (i - 1)
        if i % 10 == 0:
            out.write("cnf(a_%d, axiom, %s, file('gen.p', a_%d)).\n" % (i, lits, i))
            refs += "a_%d" % i
        else:
            refs += "c_%d" % (i // 2)
        concl = "($false)" if i + 1 == n else lits
        out.write("cnf(c_%d, plain, %s, inference(spm,[status(thm)],[%s])).\n" % (i, concl, refs))


def theorem(out):
    out.write("fof(ax1, axiom, p(a)).\n"
              "fof(ax2, axiom, ![X]: (p(X) => q(X))).\n"
              "fof(goal, conjecture, q(a)).\n")


if __name__ == "__main__":
    if sys.argv[1] == "derivation":
        derivation(int(sys.argv[2]), sys.stdout)
    elif sys.argv[1] == "theorem":
        theorem(sys.stdout)
    else:
        sys.exit("usage: tstp_gen.py derivation N | theorem")
