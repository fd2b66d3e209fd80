#!/usr/bin/env bash
# Runs build/vontra -MC on generated families with known model counts and
# prints, per instance, the exit status, wall and processor seconds, the peak
# resident memory, and whether the printed count is the known one.
#
#   bench/modelcount_bench.sh [family ...]   families: amo tseitin perm (default: all)
#
# Environment: VONTRA (the binary, default build/vontra), LIMIT (seconds per
# instance, default 60), and the size lists AMO_SIZES, TSEITIN_SIZES, PERM_SIZES.
# A family stops growing after its first instance that runs out of time.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
vontra=${VONTRA:-$here/../build/vontra}
limit=${LIMIT:-60}
AMO_SIZES=${AMO_SIZES:-"200 400 800 1600"}
TSEITIN_SIZES=${TSEITIN_SIZES:-"5x20 5x50 5x100 5x200 5x400"}
PERM_SIZES=${PERM_SIZES:-"6 8 10 11 12 13 14"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf "%-16s %6s %9s %9s %10s %6s\n" instance status wall_s cpu_s peak_MB count
run() {  # name, generator arguments...
  local name=$1
  shift
  python3 "$here/modelcount_gen.py" "$@" > "$work/f.cnf"
  local expected
  expected=$(sed -n '1s/^c models //p' "$work/f.cnf")
  local start end status
  start=$(date +%s.%N)
  timeout "$limit" /usr/bin/time -f "%U %M" -o "$work/time" "$vontra" -MC "$work/f.cnf" > "$work/out" 2> "$work/err"
  status=$?
  end=$(date +%s.%N)
  if [ "$status" = 124 ]; then
    printf "%-16s %6s %9s\n" "$name" timeout ">$limit"
    return 1
  fi
  local cpu rss printed verdict
  read -r cpu rss < "$work/time"
  printed=$(sed -n 's/^Nombre de MinTerms: //p' "$work/out")
  # The count is printed as the nearest double ("inf" beyond): compare it with the known count rounded once.
  verdict=$(python3 -c "
import sys
try:
    want = '%.0f' % float(int(sys.argv[1]))
except OverflowError:
    want = 'inf'
print('ok' if want == sys.argv[2] else 'WRONG')" "$expected" "$printed")
  printf "%-16s %6s %9.2f %9s %10.1f %6s\n" "$name" "$status" "$(echo "$end - $start" | bc)" "$cpu" \
    "$(echo "$rss / 1024" | bc -l)" "$verdict"
}

families=${*:-amo tseitin perm}
for family in $families; do
  case $family in
    amo) for n in $AMO_SIZES; do run "amo $n" amo "$n" || break; done ;;
    tseitin) for s in $TSEITIN_SIZES; do run "tseitin $s" tseitin "${s%x*}" "${s#*x}" || break; done ;;
    perm) for n in $PERM_SIZES; do run "perm $n" perm "$n" || break; done ;;
    *) echo "unknown family $family" >&2; exit 2 ;;
  esac
done
