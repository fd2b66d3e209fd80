#!/usr/bin/env bash
# Runs build/dorvel on generated problems over ladders of sizes and prints, per run,
# the exit status, wall seconds, peak resident memory and the growth of the time
# over the previous size of the same ladder; for step 1, E's clausal form
# (`eprover --cnf --no-preprocessing`) of the same file beside it, and the ratio.
# Ladders (bench/dorvel_gen.py):
#   symbols  many distinct index constants (step 1)
#   wide     formulas of many literals (step 1)
#   chain    long store chains (step 1, then step 2 on the saturated part)
#   satchain the same chains, step 2 fed the saturated part as E writes it (its
#            reads through every store in between: cubic in the chain's length)
#   arrays   ground clauses over select/store (step 1, then step 2)
#   fof      equational fof without arrays over a fixed signature (step 1)
#   fofsig   the same over a signature that grows with the size (step 1)
#
#   bench/dorvel_bench.sh
#
# Environment: DORVEL (the binary, default build/dorvel); BEFORE (a second dorvel,
# run on the same files for a before/after column, and whether the two wrote the
# same files); EPROVER (default eprover, "" to skip it); LIMIT (seconds per run,
# default 120; a run stopped by it shows status 124); LADDERS (default "symbols
# wide chain satchain arrays fof fofsig"); and per ladder its sizes, e.g.
# SYMBOLS_SIZES="1000 4000 10000". Step 2 rows also give the sizes of its input
# and output files and its peak over their sum.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dorvel=$(realpath "${DORVEL:-$here/../build/dorvel}")
before=${BEFORE:+$(realpath "$BEFORE")}
eprover_bin=${EPROVER-eprover}
[ -n "$eprover_bin" ] && ! command -v "$eprover_bin" >/dev/null 2>&1 && eprover_bin=
limit=${LIMIT:-120}
LADDERS=${LADDERS-"symbols wide chain satchain arrays fof fofsig"}
SYMBOLS_SIZES=${SYMBOLS_SIZES-"1000 4000 10000"}
WIDE_SIZES=${WIDE_SIZES-"1000 4000 16000"}
CHAIN_SIZES=${CHAIN_SIZES-"100 300 1000"}
SATCHAIN_SIZES=${SATCHAIN_SIZES-"100 200 300"}
ARRAYS_SIZES=${ARRAYS_SIZES-"100 1000 10000"}
FOF_SIZES=${FOF_SIZES-"2000 20000 200000"}
FOFSIG_SIZES=${FOFSIG_SIZES-"2000 20000 200000"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Runs a command under the limit; sets wall, mb and status.
timed() {
  /usr/bin/time -f "%e %M" -o time.txt timeout "$limit" "$@" >out.txt 2>err.txt
  status=$?
  read -r wall kb < <(tail -n 1 time.txt)
  mb=$(echo "$kb / 1024" | bc -l)
}

printf "%-8s %-6s %7s %6s %8s %9s %7s" ladder step n status wall_s peak_MB growth
[ -n "$before" ] && printf " %9s %9s %7s" before_s before_MB files
[ -n "$eprover_bin" ] && printf " %8s %8s %7s" E_s E_MB vs_E
printf "\n"

declare -A last
row() {  # ladder, step, n, dorvel arguments...
  local ladder=$1 step=$2 n=$3
  shift 3
  timed "$dorvel" "$@"
  local s=$status w=$wall m=$mb growth="-"
  local key="$ladder $step"
  [ -n "${last[$key]:-}" ] && growth=$(printf "%.1fx" "$(echo "$w / (${last[$key]} + 0.005)" | bc -l)")
  last[$key]=$w
  printf "%-8s %-6s %7s %6s %8s %9.1f %7s" "$ladder" "$step" "$n" "$s" "$w" "$m" "$growth"
  if [ -n "$before" ]; then
    local f outs same=same
    if [ "$step" = step1 ]; then outs="$p.def $p.op"; else outs="${p}_inst.tptp"; fi
    for f in $outs; do cp "$f" "after.$f" 2>/dev/null || : >"after.$f"; done
    timed "$before" "$@"
    for f in $outs; do cmp -s "$f" "after.$f" || same=DIFFERS; rm -f "after.$f"; done
    printf " %9s %9.1f %7s" "$wall$([ "$status" = 0 ] || echo "($status)")" "$mb" "$same"
  fi
  if [ -n "$eprover_bin" ] && [ "$step" = step1 ]; then
    timed "$eprover_bin" --cnf --no-preprocessing -s --cpu-limit="$limit" "${@: -1}"
    printf " %8s %8.1f %7.2f" "$wall" "$mb" "$(echo "$w / ($wall + 0.005)" | bc -l)"
  fi
  if [ "$step" = step2 ]; then
    local in_mb out_mb
    in_mb=$(echo "($(stat -c %s "${@: -2:1}") + $(stat -c %s "${@: -1}")) / 1048576" | bc -l)
    out_mb=$(echo "$(stat -c %s "${p}_inst.tptp" 2>/dev/null || echo 0) / 1048576" | bc -l)
    printf "   in %.1f MB, out %.1f MB, peak/(in+out) %.2f" "$in_mb" "$out_mb" "$(echo "$m / ($in_mb + $out_mb)" | bc -l)"
  fi
  printf "\n"
  [ "$s" = 0 ] || sed 's/^/    /' err.txt | head -n 3
}

for ladder in $LADDERS; do
  case $ladder in
    symbols) sizes=$SYMBOLS_SIZES ;; wide) sizes=$WIDE_SIZES ;; chain) sizes=$CHAIN_SIZES ;; satchain) sizes=$SATCHAIN_SIZES ;;
    arrays) sizes=$ARRAYS_SIZES ;; fof) sizes=$FOF_SIZES ;; fofsig) sizes=$FOFSIG_SIZES ;;
    *) echo "unknown ladder $ladder" >&2; continue ;;
  esac
  for n in $sizes; do
    p="$ladder$n"
    gen=$ladder
    [ "$ladder" = satchain ] && gen=chain
    python3 "$here/dorvel_gen.py" "$gen" "$n" >"$p.tptp"
    row "$ladder" step1 "$n" -arr1 "$p.tptp"
    case $ladder in
      chain | arrays | satchain)
        sdef=sdef
        [ "$ladder" = satchain ] && sdef=satsdef
        python3 "$here/dorvel_gen.py" "$sdef" "$p.def" >"$p.sdef"
        row "$ladder" step2 "$n" -arr2 "$p.sdef" "$p.op"
        ;;
    esac
  done
done
