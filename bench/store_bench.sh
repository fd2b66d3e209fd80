#!/usr/bin/env bash
# Store round trip of large clause sets (build/bench/store_bench), then
# build/vontra -Zfile on a stored parity chain where the loading manager's
# memory bound allows (ZFILE_SIZES: generator sizes; LIMIT: seconds a run).
#
#   bench/store_bench.sh [nodes ...]      (default: 100000 1000000 10000000)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD:-$here/../build}
"$build/bench/store_bench" "$@" 2>&1 > /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for n in ${ZFILE_SIZES:-"500 1000 2000"}; do
  python3 "$here/vontra_gen.py" xor "$n" > "$work/x.cnf"
  "$build/vontra" "$work/x.cnf" -saveat 1 > /dev/null || { echo "xor $n: store failed"; continue; }
  start=$(date +%s.%N)
  timeout "${LIMIT:-120}" "$build/vontra" "$work/x.cnf.1-cuts.zbdd" -Zfile > "$work/out"
  status=$?
  end=$(date +%s.%N)
  printf "vontra -Zfile xor %-8s status %3d  %6.2fs  %s bytes\n" "$n" "$status" "$(echo "$end - $start" | bc)" \
    "$(stat -c %s "$work/x.cnf.1-cuts.zbdd")"
done
