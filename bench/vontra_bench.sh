#!/usr/bin/env bash
# Runs build/vontra on generated formula families and prints, per instance,
# vontra's exit status, wall and processor seconds, peak memory, peak node
# counts, computed-table hit rate and the seconds spent building the diagram
# from the file; then, when they are installed, cadical's and minisat's
# status, wall seconds and peak memory on the same file in the same run.
#
#   bench/vontra_bench.sh [family ...]
#     families: php xor grid regular shuffled wide (default: php xor grid regular)
#
# Environment: VONTRA (the binary, default build/vontra), SWITCHES (extra
# switches, e.g. "-noreorder -h 7"; "-nbhol N" is added for php instances
# when SWITCHES holds "-h 8"), LIMIT (seconds per instance, default 60),
# PEERS (default "cadical minisat"; empty to run vontra alone), and the size
# lists PHP_SIZES, XOR_SIZES, GRID_SIZES, REGULAR_SIZES, SHUFFLED_SIZES,
# WIDE_SIZES. A family stops growing after its first instance on which
# vontra runs out of time; a peer that ran out of time is not run on the
# family's larger instances.
#
# Columns: st exit status (10 sat, 20 unsat, "time" out of time), wall and
# cpu seconds, mem_MB the peak resident memory, nodes / live the peak nodes
# in the unique tables and the peak live nodes, hit% the computed table's
# hits among its look-ups, init_s the seconds to read and build the set.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
vontra=${VONTRA:-$here/../build/vontra}
limit=${LIMIT:-60}
switches=${SWITCHES:-}
peers=${PEERS-"cadical minisat"}
PHP_SIZES=${PHP_SIZES:-"6 7 8 9 10 11 12 13 14 15 16 17 18 19 20"}
XOR_SIZES=${XOR_SIZES:-"1000 2000 5000 10000 20000 50000 100000 200000 500000"}
GRID_SIZES=${GRID_SIZES:-"5x10 5x20 5x50 5x100 5x200"}
REGULAR_SIZES=${REGULAR_SIZES:-"20 60 100 140 190 260 400 600 1000 2000"}
SHUFFLED_SIZES=${SHUFFLED_SIZES:-"100 1000 10000"}
WIDE_SIZES=${WIDE_SIZES:-"1000 10000 100000"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

available=()
for p in $peers; do
  if command -v "$p" > /dev/null; then available+=("$p"); fi
done
declare -A peer_out  # peers out of time in the current family

header="%-20s | %4s %8s %8s %7s %9s %9s %5s %7s"
printf "$header" instance st wall_s cpu_s mem_MB nodes live hit% init_s
for p in "${available[@]}"; do printf " | %-8s %4s %8s %7s" "$p" st wall_s mem_MB; done
printf "\n"

# Runs "$@" under the limit; sets st (exit status or "time"), wall, cpu, mem.
measure() {
  local out=$1
  shift
  local start end status
  start=$(date +%s.%N)
  /usr/bin/time -o "$work/time" -f "%U %S %M" timeout "$limit" "$@" > "$out" 2> "$work/err"
  status=$?
  end=$(date +%s.%N)
  wall=$(printf "%.2f" "$(echo "$end - $start" | bc)")
  local u s k
  read -r u s k < <(tail -1 "$work/time")
  cpu=$(printf "%.2f" "$(echo "$u + $s" | bc)")
  mem=$((k / 1024))
  st=$status
  [ "$status" = 124 ] && st=time
}

run() {  # name, generator arguments...
  local name=$1
  shift
  python3 "$here/vontra_gen.py" "$@" > "$work/f.cnf"
  local sw=$switches
  if [ "$1" = php ] && [[ " $switches " == *" -h 8 "* ]] && [[ " $switches " != *" -nbhol "* ]]; then
    sw="$sw -nbhol $2"
  fi
  # shellcheck disable=SC2086
  measure "$work/out" "$vontra" "$work/f.cnf" $sw -stats
  local vst=$st
  local nodes=- live=- hit=- init=-
  if [ "$st" != time ]; then
    # SAT NbC NbV MaxNbClauses MaxNbNoeuds PeakNodes PeakLiveNodes Time TimeInit ...
    read -r _ _ _ _ _ nodes live _ init _ < <(tail -1 "$work/out")
    local lookups hits
    lookups=$(sed -n 's/^Cache look-ups: //p' "$work/out" | tail -1)
    hits=$(sed -n 's/^Cache hits: //p' "$work/out" | tail -1)
    if [ -n "$lookups" ] && [ "$lookups" -gt 0 ]; then hit=$(echo "scale=1; 100 * $hits / $lookups" | bc); fi
    printf "$header" "$name" "$st" "$wall" "$cpu" "$mem" "$nodes" "$live" "$hit" "$init"
  else
    printf "$header" "$name" time ">$limit" - - - - - -
  fi
  for p in "${available[@]}"; do
    if [ -n "${peer_out[$p]:-}" ]; then
      printf " | %-8s %4s %8s %7s" "$p" time ">$limit" -
      continue
    fi
    if [ "$p" = minisat ]; then
      measure "$work/peer" minisat "$work/f.cnf"
    else
      measure "$work/peer" "$p" -q "$work/f.cnf"
    fi
    if [ "$st" = time ]; then
      peer_out[$p]=1
      printf " | %-8s %4s %8s %7s" "$p" time ">$limit" -
    else
      printf " | %-8s %4s %8s %7s" "$p" "$st" "$wall" "$mem"
    fi
  done
  printf "\n"
  [ "$vst" != time ]
}

families=${*:-php xor grid regular}
for family in $families; do
  peer_out=()
  case $family in
    php) for n in $PHP_SIZES; do run "php $n" php "$n" || break; done ;;
    xor) for n in $XOR_SIZES; do run "xor $n" xor "$n" || break; done ;;
    grid) for s in $GRID_SIZES; do run "grid $s" grid "${s%x*}" "${s#*x}" || break; done ;;
    regular) for n in $REGULAR_SIZES; do run "regular $n" regular "$n" 1 || break; done ;;
    shuffled) for n in $SHUFFLED_SIZES; do run "shuffled $n" shuffled "$n" 1 || break; done ;;
    wide) for n in $WIDE_SIZES; do run "wide $n" wide "$n" || break; done ;;
    *) echo "unknown family $family" >&2; exit 2 ;;
  esac
done
