#!/usr/bin/env bash
# Times seqdata and seqseries against what they stand in for, both measured in this run:
# - seqdata reading a data set of 262,144 points (cpmg, 4,096 echoes of 64 points, simulated by
#   seqsim) through the data link, the reference run of the program for its echo tops included,
#   against matexport reading and exporting the same data set;
# - seqseries running a 16-value invrec series (compile, simulate, read, for each value) against
#   the same steps run by hand from a shell script (sed, invrec, seqsim, seqdata for each value).
# The commands take turns (bench/process/process_timer); each ratio is the median of the rounds'
# ratios, with their quartiles. Prints details and BENCH lines. Needs BUILD_DIR;
# SEQDATA_BENCH_REPEATS sets the rounds (default 11).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
bin=${BUILD_DIR:?set BUILD_DIR to the build folder}/bin
repeats=${SEQDATA_BENCH_REPEATS:-11}
work=$(mktemp -d /tmp/seqdata-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp -r "$repo/share/tessora" "$work/root"
cp "$repo/share/examples/"*.par "$work/"
export TESSORA_ROOT=$work/root
cd "$work"

report() {  # report CASE BASELINE-NAME: the process_timer lines on standard input
  awk -v n="$repeats" -v what="$1" -v base="$2" '
    $1 == "TIME" { wall[$2] = $3; cpu[$2] = $4 }
    $1 == "RATIO" && $3 == "wall" { med = $4; q1 = $5; q3 = $6; lo = $7; hi = $8 }
    END {
      if (!(0 in wall) || med == "") { print "timing " what " failed" > "/dev/stderr"; exit 1 }
      printf "%s, %d rounds; wall-clock ms (CPU ms), mean of the middle half\n", what, n
      printf "  measured   %8.2f (%7.2f)\n  %-10s %8.2f (%7.2f)   ratio %.2f, quartiles %.2f-%.2f, range %.2f-%.2f\n", wall[0], cpu[0], "baseline", wall[1], cpu[1], med, q1, q3, lo, hi
      printf "BENCH\tseqdata\t%s\t%.3f\t%.3f\tms\t%.2f (IQR %.2f-%.2f, %d runs)\t%s\n", what, wall[0], wall[1], med, q1, q3, n, base
    }'
}

# 262,144 points: cpmg with 4,096 echoes of 64 points (dwell 2 us, TAU 250 us).
sed -e 's/^SI .*/SI 64/' -e 's/^Echoes .*/Echoes 4096/' -e 's/^NS .*/NS 4/' -e 's/^DS .*/DS 0/' cpmg.par >big.par
"$bin/cpmg" big.par >/dev/null
"$bin/seqsim" big.bin two_component >/dev/null
points=$(grep -vc '^#' "$TESSORA_ROOT/!!data/current.dat")
((points == 262144)) || { echo "the data set holds $points points" >&2; exit 1; }
"$bin/process_timer" "$repeats" "$bin/seqdata" big.bin :: "$bin/matexport" big |
  report "seqdata, 262144 points through the data link" "matexport, the same data set"

# A 16-value series and its steps by hand.
values=(2000 5000 10000 20000 35000 50000 75000 100000 150000 200000 300000 400000 550000 700000 850000 1000000)
list=$(IFS=,; echo "${values[*]}")
cat >by_hand.sh <<SH
#!/usr/bin/env bash
set -euo pipefail
seed=1
for d1 in ${values[*]}; do
  sed "s/^D1 .*/D1 \$d1/" invrec.par >hand.par
  "$bin/invrec" hand.par >/dev/null
  "$bin/seqsim" hand.bin doped_water --seed \$seed >/dev/null
  "$bin/seqdata" hand.bin >>hand.txt 2>/dev/null
  seed=\$((seed + 1))
done
SH
chmod +x by_hand.sh
"$bin/process_timer" "$repeats" "$bin/seqseries" invrec invrec.par --vary "D1=$list" --sample doped_water --x ti \
  :: "$work/by_hand.sh" | report "seqseries, 16-value invrec series" "the same steps by hand (shell script)"
