#!/usr/bin/env bash
# Builds the corpus of the output-identity test: problems (shipped examples, test
# fixtures, generated ones) with a saturated definitional part each, and the files
# and standard output of both steps as written by the dorvel given as $1.
#   record.sh build/dorvel
# Each problem NAME gives NAME.tptp and NAME.sdef (inputs), and NAME.def, NAME.op,
# NAME_inst.tptp, NAME.out1 and NAME.out2 (the recorded outputs). The saturated
# parts of ex_* and sat_* come from E, those of gen_sat* from bench/dorvel_gen.py
# satsdef, the others from bench/dorvel_gen.py sdef.
set -euo pipefail
dorvel=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../../.." && pwd)
gen="$root/bench/dorvel_gen.py"
cd "$here"
mask() { sed -E 's/^% \[[^]]*\] /% [t] /'; }

for f in "$root"/examples/*.tptp; do cp "$f" "ex_$(basename "$f")"; done
for f in p q quoted; do cp "../$f.tptp" "fx_$f.tptp"; done
python3 "$gen" arrays 60 >gen_arrays.tptp
python3 "$gen" fof 300 >gen_fof.tptp
python3 "$gen" symbols 60 >gen_symbols.tptp
python3 "$gen" wide 40 >gen_wide.tptp
python3 "$gen" fofsig 400 >gen_fofsig.tptp
python3 "$gen" chain 30 >gen_chain.tptp
python3 "$gen" chain 12 >sat_chain.tptp
python3 "$gen" chain 40 >gen_chain40.tptp
python3 "$gen" symbols 300 >gen_symbols300.tptp
python3 "$gen" chain 30 >gen_satchain30.tptp

for p in *.tptp; do
  case $p in *_inst.tptp) continue ;; esac
  n=${p%.tptp}
  "$dorvel" -arr1 "$p" | mask >"$n.out1"
  case $n in
    ex_* | sat_*)  # E's saturated definitional part, when E saturates it
      eprover --cpu-limit=60 --print-saturated --tstp-out -s -- "$n.def" >"$n.eout" || true
      if grep -q '^# SZS status Satisfiable' "$n.eout"; then
        grep -v '^#' "$n.eout" >"$n.sdef"
      else
        rm -f "$n.def" "$n.op" "$n.out1"
      fi
      rm -f "$n.eout"
      ;;
    gen_sat*) python3 "$gen" satsdef "$n.def" >"$n.sdef" ;;
    *) python3 "$gen" sdef "$n.def" >"$n.sdef" ;;
  esac
  [ -f "$n.sdef" ] || { rm -f "$p"; continue; }
  "$dorvel" -arr2 "$n.sdef" "$n.op" | mask >"$n.out2"
done
