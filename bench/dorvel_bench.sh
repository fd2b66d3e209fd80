#!/usr/bin/env bash
# Runs build/dorvel on generated problems and prints, per run, the exit status,
# wall seconds and peak resident memory:
#   - step 1 on array problems of growing size (ground clauses over select/store);
#   - step 2 on the matching saturated definitional parts and operational parts;
#   - step 1 on large equational fof problems without arrays (fixed signature).
#
#   bench/dorvel_bench.sh
#
# Environment: DORVEL (the binary, default build/dorvel), LIMIT (seconds per run,
# default 120; a run stopped by it shows status 124), ARRAY_SIZES, FOF_SIZES.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dorvel=${DORVEL:-$here/../build/dorvel}
ARRAY_SIZES=${ARRAY_SIZES-"100 1000 10000"}
FOF_SIZES=${FOF_SIZES-"2000 20000 200000"}
limit=${LIMIT:-120}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

printf "%-22s %6s %8s %10s\n" run status wall_s peak_MB
measure() {  # name, dorvel arguments...
  local name=$1
  shift
  /usr/bin/time -f "%e %M" -o time.txt timeout "$limit" "$dorvel" "$@" >out.txt 2>err.txt
  local status=$?
  read -r wall kb < <(tail -n 1 time.txt)
  printf "%-22s %6s %8s %10.1f\n" "$name" "$status" "$wall" "$(echo "$kb / 1024" | bc -l)"
  [ "$status" = 0 ] || sed 's/^/    /' err.txt
}

for n in $ARRAY_SIZES; do
  python3 "$here/dorvel_gen.py" arrays "$n" >"arr$n.tptp"
  measure "step1 arrays $n" -arr1 "arr$n.tptp"
  python3 "$here/dorvel_gen.py" sdef "arr$n.def" >"arr$n.sdef"
  measure "step2 arrays $n" -arr2 "arr$n.sdef" "arr$n.op"
done
for n in $FOF_SIZES; do
  python3 "$here/dorvel_gen.py" fof "$n" >"fof$n.tptp"
  measure "step1 fof $n" -arr1 "fof$n.tptp"
done
