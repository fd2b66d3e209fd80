#!/usr/bin/env bash
# The DPL search (vontra -DPLat 1) against minisat on random 3-SAT at clause
# ratio 4.26: per size, the verdicts that disagree with minisat's (and with a
# truth table for n <= 20), the mean and largest processor seconds of vontra
# and minisat, and the mean and largest backtrack counts.
#
#   bench/dpl_bench.sh [n ...]       sizes (default: 20 30 40 50 60 70 80 90 100 125 150)
#
# Environment: VONTRA (the binary, default build/vontra), SEEDS (default 10),
# LIMIT (seconds per vontra run, default 120).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
vontra=${VONTRA:-$here/../build/vontra}
seeds=${SEEDS:-10}
limit=${LIMIT:-120}
sizes=${*:-20 30 40 50 60 70 80 90 100 125 150}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Satisfiability by truth table: one bit per assignment, clause by clause.
brute() {
  python3 - "$1" <<'PY'
import sys
n, clauses = 0, []
for line in open(sys.argv[1]):
    w = line.split()
    if not w or w[0] == "c":
        continue
    if w[0] == "p":
        n = int(w[2])
        continue
    clauses.append([int(x) for x in w[:-1]])
size = 1 << n
full = (1 << size) - 1
true = []
for v in range(n):
    block = ((1 << (1 << v)) - 1) << (1 << v)  # bit v set in the assignment
    period = 1 << (v + 1)
    pattern = 0
    for start in range(0, size, period):
        pattern |= block << start
    true.append(pattern)
alive = full
for c in clauses:
    sat = 0
    for l in c:
        sat |= true[l - 1] if l > 0 else full ^ true[-l - 1]
    alive &= sat
print("SATISFIABLE" if alive else "UNSATISFIABLE")
PY
}

cpu() { /usr/bin/time -f "%U %S" -o "$work/time" "$@" > "$work/out" 2> /dev/null; local s=$?; read -r u k < <(tail -1 "$work/time"); echo "$s $(echo "$u + $k" | bc)"; }

printf "%4s %6s %8s %10s %10s %10s %10s %9s %9s\n" n runs wrong dpl_mean dpl_max ms_mean ms_max bt_mean bt_max
for n in $sizes; do
  wrong=0 runs=0 dsum=0 dmax=0 msum=0 mmax=0 bsum=0 bmax=0
  for seed in $(seq 1 "$seeds"); do
    python3 "$here/vontra_gen.py" random3 "$n" "$seed" > "$work/f.cnf"
    read -r ms mt <<< "$(cpu minisat "$work/f.cnf")"
    expect=$([ "$ms" = 10 ] && echo 10 || echo 20)
    if [ "$n" -le 20 ]; then
      [ "$(brute "$work/f.cnf")" = SATISFIABLE ] && bf=10 || bf=20
      [ "$bf" = "$expect" ] || { echo "minisat and the truth table disagree: n=$n seed=$seed" >&2; }
    fi
    (cd "$work" && cpu timeout "$limit" "$vontra" f.cnf -DPLat 1) > "$work/res"
    read -r vs vt < "$work/res"
    bt=$(grep -o '^[0-9]* backtracks' "$work/out" | cut -d' ' -f1)
    bt=${bt:-0}
    runs=$((runs + 1))
    [ "$vs" = "$expect" ] || wrong=$((wrong + 1))
    dsum=$(echo "$dsum + $vt" | bc); msum=$(echo "$msum + $mt" | bc); bsum=$((bsum + bt))
    [ "$(echo "$vt > $dmax" | bc)" = 1 ] && dmax=$vt
    [ "$(echo "$mt > $mmax" | bc)" = 1 ] && mmax=$mt
    [ "$bt" -gt "$bmax" ] && bmax=$bt
  done
  printf "%4d %6d %8d %10.3f %10.3f %10.3f %10.3f %9d %9d\n" "$n" "$runs" "$wrong" \
    "$(echo "$dsum / $runs" | bc -l)" "$dmax" "$(echo "$msum / $runs" | bc -l)" "$mmax" $((bsum / runs)) "$bmax"
done
