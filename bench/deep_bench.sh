#!/usr/bin/env bash
# Runs the first dorvel step on deeply nested problems over a ladder of depths and
# prints, per run, the exit status, wall seconds, peak resident memory and the
# growth of the time over the previous size of the same shape:
#   term     a ground term f(f(...f(c)...)) = c
#   forall   a formula under nested universal quantifiers
#   imply    nested implications a1 = b => (a2 = b => ...)
#   not      nested negations
#   args     a ground term of a symbol of three arguments nested in the middle one
#
#   bench/deep_bench.sh
#
# Environment: DORVEL (the binary, default build/dorvel), LIMIT (seconds per run,
# default 120; a run stopped by it shows status 124), SIZES (default
# "12500 25000 50000 100000").
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dorvel=${DORVEL:-$here/../build/dorvel}
SIZES=${SIZES-"12500 25000 50000 100000"}
limit=${LIMIT:-120}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

printf "%-8s %8s %6s %8s %10s %7s\n" shape depth status wall_s peak_MB growth
for shape in term forall imply not args; do
  prev=""
  for n in $SIZES; do
    python3 "$here/deep_gen.py" "$shape" "$n" >"$shape$n.tptp"
    /usr/bin/time -f "%e %M" -o time.txt timeout "$limit" "$dorvel" -arr1 "$shape$n.tptp" >out.txt 2>err.txt
    status=$?
    read -r wall kb < <(tail -n 1 time.txt)
    growth=-
    if [ -n "$prev" ]; then growth=$(echo "$wall / ($prev + 0.005)" | bc -l | xargs printf "%.1f"); fi
    printf "%-8s %8s %6s %8s %10.1f %7s\n" "$shape" "$n" "$status" "$wall" "$(echo "$kb / 1024" | bc -l)" "$growth"
    [ "$status" = 0 ] || sed 's/^/    /' err.txt | head -3
    prev=$wall
  done
done
