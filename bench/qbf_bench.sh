#!/usr/bin/env bash
# Runs build/vontra -QBF and DepQBF side by side on generated Q-DIMACS
# families and prints, per instance, each one's exit status and seconds, and
# vontra's peak node counts. Both families are false (status 20); a line whose
# two statuses differ while both decided is marked "DISAGREE".
#
#   bench/qbf_bench.sh [family ...]     families: kbkf parity (default: both)
#
# Environment: VONTRA (default build/vontra), DEPQBF (default depqbf), LIMIT
# (seconds per run, default 60), KBKF_SIZES, PARITY_SIZES. A solver that runs
# out of time is not run on the larger sizes of that family.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
vontra=${VONTRA:-$here/../build/vontra}
depqbf=${DEPQBF:-depqbf}
limit=${LIMIT:-60}
KBKF_SIZES=${KBKF_SIZES:-"2 4 8 12 16 18 20 24 28 32 36 40 48 56 64"}
PARITY_SIZES=${PARITY_SIZES:-"2 5 10 15 20 25 30 40 50 60 70 80"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Sets status and secs for one command run under the limit.
timed() {
  local start end
  start=$(date +%s.%N)
  timeout "$limit" "$@" > "$work/out" 2> "$work/err"
  status=$?
  end=$(date +%s.%N)
  secs=$(printf "%.2f" "$(echo "$end - $start" | bc)")
  if [ "$status" = 124 ]; then status=timeout; secs=">$limit"; fi
}

printf "%-12s %8s %9s %11s %11s %8s %9s\n" instance vontra seconds peak_nodes peak_live depqbf seconds
for family in ${*:-kbkf parity}; do
  case $family in
    kbkf) sizes=$KBKF_SIZES ;;
    parity) sizes=$PARITY_SIZES ;;
    *) echo "unknown family $family" >&2; exit 2 ;;
  esac
  v_on=1 d_on=1
  for n in $sizes; do
    [ $v_on = 0 ] && [ $d_on = 0 ] && break
    python3 "$here/qbf_gen.py" "$family" "$n" > "$work/f.qdimacs"
    vs=- vt=- peak=- live=- ds=- dt=-
    if [ $v_on = 1 ]; then
      timed "$vontra" -QBF "$work/f.qdimacs"
      vs=$status vt=$secs
      if [ "$status" = timeout ]; then v_on=0; else
        # SAT NbC NbV MaxNbClauses MaxNbNoeuds PeakNodes PeakLiveNodes Time ...
        read -r _ _ _ _ _ peak live _ <<< "$(tail -1 "$work/out")"
      fi
    fi
    if [ $d_on = 1 ]; then
      timed "$depqbf" "$work/f.qdimacs"
      ds=$status dt=$secs
      [ "$status" = timeout ] && d_on=0
    fi
    mark=
    if [[ $vs =~ ^(10|20)$ && $ds =~ ^(10|20)$ && $vs != "$ds" ]]; then mark=DISAGREE; fi
    printf "%-12s %8s %9s %11s %11s %8s %9s %s\n" "$family $n" "$vs" "$vt" "$peak" "$live" "$ds" "$dt" "$mark"
  done
done
