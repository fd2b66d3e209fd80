#!/usr/bin/env bash
# Runs build/vontra on generated formula families and prints, per instance,
# the exit status, wall and processor seconds and the peak node counts.
#
#   bench/vontra_bench.sh [family ...]     families: php xor grid regular (default: all)
#
# Environment: VONTRA (the binary, default build/vontra), SWITCHES (extra
# switches, e.g. "-h 7 -noreorder"), LIMIT (seconds per instance, default 60),
# and the size lists PHP_SIZES, XOR_SIZES, GRID_SIZES, REGULAR_SIZES.
# A family stops growing after its first instance that runs out of time.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
vontra=${VONTRA:-$here/../build/vontra}
limit=${LIMIT:-60}
switches=${SWITCHES:-}
PHP_SIZES=${PHP_SIZES:-"6 7 8 9 10 11 12 13 14 15 16 17 18 19 20"}
XOR_SIZES=${XOR_SIZES:-"1000 2000 5000 10000 20000 50000 100000 200000 500000"}
GRID_SIZES=${GRID_SIZES:-"5x10 5x20 5x50 5x100 5x200"}
REGULAR_SIZES=${REGULAR_SIZES:-"20 60 100 140 190 260 400 600 1000 2000"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf "%-22s %6s %9s %9s %11s %11s\n" instance status wall_s cpu_s peak_nodes peak_live
run() {  # name, generator arguments...
  local name=$1
  shift
  python3 "$here/vontra_gen.py" "$@" > "$work/f.cnf"
  local start end status
  start=$(date +%s.%N)
  timeout "$limit" "$vontra" "$work/f.cnf" $switches > "$work/out" 2> "$work/err"
  status=$?
  end=$(date +%s.%N)
  local stats
  stats=$(tail -1 "$work/out")
  if [ "$status" = 124 ]; then
    printf "%-22s %6s %9s\n" "$name" timeout ">$limit"
    return 1
  fi
  # SAT NbC NbV MaxNbClauses MaxNbNoeuds PeakNodes PeakLiveNodes Time ...
  read -r _ _ _ _ _ peak live cpu _ <<< "$stats"
  printf "%-22s %6s %9.2f %9s %11s %11s\n" "$name" "$status" "$(echo "$end - $start" | bc)" "$cpu" "$peak" "$live"
}

families=${*:-php xor grid regular}
for family in $families; do
  case $family in
    php) for n in $PHP_SIZES; do run "php $n" php "$n" || break; done ;;
    xor) for n in $XOR_SIZES; do run "xor $n" xor "$n" || break; done ;;
    grid) for s in $GRID_SIZES; do run "grid $s" grid "${s%x*}" "${s#*x}" || break; done ;;
    regular) for n in $REGULAR_SIZES; do run "regular $n" regular "$n" 1 || break; done ;;
    *) echo "unknown family $family" >&2; exit 2 ;;
  esac
done
