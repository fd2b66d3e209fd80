#!/usr/bin/env bash
# The prover runner and TSTP derivations against their aims:
#   - E (50 runs) and SPASS (20 runs) on a small theorem, started from a shell loop,
#     then through CallProver::call (build/bench/call_prover_bench): the difference
#     per run should stay under 2 ms;
#   - 200 MB of output: a shell pipe into cat, then drained by the runner (< 0.5 s);
#   - generated derivations: E reading, clausifying and printing the file
#     (--cnf --no-preprocessing), then build/bench/trace_tstp_bench reading,
#     typing, building, measuring and printing the same text (linear; 100,000
#     steps within 3.5 s).
#
#   bench/prover_bench.sh
#
# Environment: BENCH (the benchmark directory, default build/bench), SIZES
# (derivation steps for E, default "10000 100000"), TRACE_FILTER (the
# trace_tstp_bench filter, default the 10^4 and 10^5 rows; "." adds 10^6).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${BENCH:-$here/../build/bench}
SIZES=${SIZES-"10000 100000"}
TRACE_FILTER=${TRACE_FILTER-"/(10000|100000)/"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

now() { date +%s.%N; }
per_run_ms() {  # runs, command...
  local runs=$1
  shift
  local t0 t1
  t0=$(now)
  for ((i = 0; i < runs; i++)); do "$@" <thm.p >/dev/null 2>&1; done
  t1=$(now)
  echo "($t1 - $t0) * 1000 / $runs" | bc -l
}

python3 "$here/tstp_gen.py" theorem >thm.p
echo "== shell loop, ms per run"
if command -v eprover >/dev/null; then
  printf "E      %8.2f\n" "$(per_run_ms 50 eprover --cpu-limit=30 --auto -l0 --tstp-in --tstp-out)"
fi
if command -v SPASS >/dev/null; then
  printf "SPASS  %8.2f\n" "$(per_run_ms 20 SPASS -TPTP -TimeLimit=30 -Stdin)"
fi
t0=$(now)
head -c 209715200 /dev/zero | cat >/dev/null
t1=$(now)
printf "cat of 200 MB: %.3f s\n" "$(echo "$t1 - $t0" | bc -l)"

echo "== through the runner"
"$bench/call_prover_bench"

echo "== derivations: E reading, clausifying and printing"
for n in $SIZES; do
  python3 "$here/tstp_gen.py" derivation "$n" >"d$n.p"
  t0=$(now)
  eprover --cnf --no-preprocessing "d$n.p" >/dev/null 2>&1
  status=$?
  t1=$(now)
  printf "%8d steps %6.1f MB  E status %d  %.2f s\n" "$n" "$(echo "$(stat -c %s "d$n.p") / 1048576" | bc -l)" \
    "$status" "$(echo "$t1 - $t0" | bc -l)"
done
echo "== derivations: reading, typing, building, measuring and printing"
"$bench/trace_tstp_bench" --benchmark_filter="$TRACE_FILTER"
