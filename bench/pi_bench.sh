#!/usr/bin/env bash
# Runs build/vontra's prime-implicate modes on generated families and prints,
# per instance and mode, the exit status, the wall seconds, the processor
# seconds of vontra alone (the pipe that keeps the end of a long output is not
# counted: -mass prints the whole set at every step), the processor seconds of
# a second run whose output goes to /dev/null (null_cpu_s: no pipe writes, the
# measure the modes are compared by), the peak node count and whether the
# count of the result equals the family's closed form.
#
#   bench/pi_bench.sh [family ...]     families: chain cycle exactly amo php pairs
#
# Modes: -tison, -ipia, -mass and -negate (double negation). The pairs family
# runs -negate -nessai 30, its one negation of 2^N clauses: the run is cut once
# the count line is out (the printing of the clauses would never end), and
# the seconds are the processor time that the line reports. Environment: VONTRA
# (the binary, default build/vontra), LIMIT (seconds per run, default 60),
# MODES (default "-tison -ipia -mass -negate") and the size lists CHAIN_SIZES,
# CYCLE_SIZES, EXACTLY_SIZES, AMO_SIZES, PHP_SIZES, PAIRS_SIZES. A mode stops
# growing on a family after its first run out of time.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
vontra=${VONTRA:-$here/../build/vontra}
limit=${LIMIT:-60}
modes=${MODES:-"-tison -ipia -mass -negate"}
CHAIN_SIZES=${CHAIN_SIZES:-"25 50 100 200 400"}
CYCLE_SIZES=${CYCLE_SIZES:-"25 50 100 200 400"}
EXACTLY_SIZES=${EXACTLY_SIZES:-"25 50 100 200 400"}
AMO_SIZES=${AMO_SIZES:-"25 50 100 200 400"}
PHP_SIZES=${PHP_SIZES:-"3 4 5 6 7 8"}
PAIRS_SIZES=${PAIRS_SIZES:-"10 20 40 80 160"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf "%-14s %-20s %6s %9s %9s %10s %11s %s\n" instance mode status wall_s cpu_s null_cpu_s peak_nodes count
run() {  # family, size, mode
  local family=$1 n=$2 mode=$3
  python3 "$here/pi_gen.py" "$family" "$n" > "$work/f.cnf"
  local want
  want=$(python3 "$here/pi_gen.py" count "$family" "$n")
  local start end status
  start=$(date +%s.%N)
  # Only the report matters: the progress goes through a pipe that keeps the end.
  /usr/bin/time -f "%U %S" -o "$work/cpu" timeout "$limit" "$vontra" "$work/f.cnf" $mode | tail -n 12 > "$work/out"
  status=${PIPESTATUS[0]}
  end=$(date +%s.%N)
  if [ "$status" = 124 ]; then
    printf "%-14s %-20s %6s %9s\n" "$family $n" "$mode" timeout ">$limit"
    return 1
  fi
  local got peak cpu null_cpu
  cpu=$(awk 'END { printf "%.2f", $1 + $2 }' "$work/cpu")
  /usr/bin/time -f "%U %S" -o "$work/cpu" timeout "$limit" "$vontra" "$work/f.cnf" $mode > /dev/null
  null_cpu=$(awk 'END { printf "%.2f", $1 + $2 }' "$work/cpu")
  got=$(sed -n 's/^Number of clauses in resolvent: \([0-9]*\) in.*/\1/p' "$work/out")
  case $mode in *"-nessai 30"*) got=$(sed -n 's/^   \([0-9]*\) dans.*/\1/p' "$work/out" | tail -1) ;; esac
  # SAT NbC NbV MaxNbClauses MaxNbNoeuds PeakNodes ... (no statistics line after -mass)
  peak=$(tail -1 "$work/out" | awk 'NF == 12 { print $6 }')
  local verdict="ok"
  [ "$got" = "$want" ] || verdict="WRONG (want $want)"
  printf "%-14s %-20s %6s %9.2f %9s %10s %11s %s %s\n" "$family $n" "$mode" "$status" "$(echo "$end - $start" | bc)" \
    "$cpu" "$null_cpu" "${peak:--}" "$got" "$verdict"
}

negation() {  # size
  local n=$1
  python3 "$here/pi_gen.py" pairs "$n" > "$work/f.cnf"
  local want line
  want=$(python3 "$here/pi_gen.py" count pairs "$n")
  line=$(timeout "$limit" "$vontra" "$work/f.cnf" -negate -nessai 30 | sed -n '/(cpu=/{p;q}')
  if [ -z "$line" ]; then
    printf "%-14s %-20s %6s %9s\n" "pairs $n" "-negate -nessai 30" timeout ">$limit"
    return 1
  fi
  # "   %0.f dans %d noeuds (cpu=%.2f)."
  read -r got _ nodes _ _ cpu _ <<< "${line//[(=)]/ }"
  local verdict="ok"
  [ "$got" = "$want" ] || verdict="WRONG (want $want)"
  printf "%-14s %-20s %6s %9s %9s %10s %11s %s %s\n" "pairs $n" "-negate -nessai 30" cut - "$cpu" - "$nodes n" "$got" \
    "$verdict"
}

families=${*:-chain cycle exactly amo php pairs}
for family in $families; do
  case $family in
    chain) sizes=$CHAIN_SIZES ;;
    cycle) sizes=$CYCLE_SIZES ;;
    exactly) sizes=$EXACTLY_SIZES ;;
    amo) sizes=$AMO_SIZES ;;
    php) sizes=$PHP_SIZES ;;
    pairs) sizes=$PAIRS_SIZES ;;
    *) echo "unknown family $family" >&2; exit 2 ;;
  esac
  if [ "$family" = pairs ]; then
    for n in $sizes; do negation "$n" || break; done
    continue
  fi
  for mode in $modes; do
    for n in $sizes; do run "$family" "$n" "$mode" || break; done
  done
done
