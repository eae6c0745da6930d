#!/usr/bin/env bash
# Times seqsim against the experiments it simulates: the computing time of a simulation against
# the time the same experiment lasts on the instrument (every pass of the scan loop, dummy scans
# included), both from this run. The main case is a CPMG train of 1,000 echoes of 64 points,
# 16 scans after 4 dummy, on the two-component sample: the whole seqsim run (start to exit, the
# data set written) and the simulation alone in process. Then how the cost grows: with the echoes
# (125 to 4,000) with exact refocusing pulses and with 170-degree ones (which breed a coherence
# per echo), with the nodes of a distribution (4,096 echoes on the rock core's bimodal T2
# distribution), and with the gradient pulses of pgste (4 per cycle, 0 to 128 pre-cycles). Prints a
# table and BENCH lines (ratio = computing time / experiment time). Then the main case with the
# line acting during the pulses (one run), and with SEQSIM_BENCH_LINE_TABLE=1 the cost and error of
# the line's groups on the cases of seqsim's README (some minutes). Needs BUILD_DIR;
# SEQSIM_BENCH_REPEATS sets the runs per case (default 7).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
: "${BUILD_DIR:?BUILD_DIR must name the build folder}"
bin=$BUILD_DIR/bin
repeats=${SEQSIM_BENCH_REPEATS:-7}

work=$(mktemp -d /tmp/seqsim-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp -r "$repo/share/tessora" "$work/root"
export TESSORA_ROOT=$work/root
samples=$work/root/samples
# The same sample with its probe's 90-degree pulse at 9 us: the programs' 8.5 us pulses turn 85
# and 170 degrees.
sed 's/^p90_us = 8.5/p90_us = 9.0/' "$samples/two_component.ini" >"$work/imperfect.ini"

# compile PROGRAM NAME KEY=VALUE...: the program's sample parameter file with changes, compiled.
compile() {
  local program=$1 name=$2
  shift 2
  cp "$repo/share/examples/$program.par" "$work/$name.par"
  for change in "$@"; do
    sed -i "s/^${change%%=*} .*/${change%%=*} ${change#*=}/" "$work/$name.par"
  done
  "$bin/$program" "$work/$name.par" >/dev/null
}

cases=()
for echoes in 125 250 500 1000 2000 4000; do
  compile cpmg "cpmg$echoes" Echoes=$echoes SI=64 NS=16 DS=4
  cases+=("cpmg $echoes echoes x 64 points" "$work/cpmg$echoes.bin" "$samples/two_component.ini")
done
for echoes in 125 250 500 1000; do
  cases+=("cpmg $echoes echoes x 64 points, 170-degree pulses" "$work/cpmg$echoes.bin" "$work/imperfect.ini")
done
# A sample with distributions: the rock core's bimodal T2 distribution (40 phase graphs), under a
# train of 4,096 echoes.
compile cpmg cpmg4096 Echoes=4096 SI=64 NS=16 DS=4
cases+=("cpmg 4096 echoes x 64 points, rock core (bimodal T2)" "$work/cpmg4096.bin" "$samples/rock_core.ini")
for cycles in 0 8 32 128; do
  compile pgste "pgste$cycles" C1=$cycles
  cases+=("pgste, $((4 * (cycles + 1))) gradient pulses a scan" "$work/pgste$cycles.bin" "$samples/doped_water.ini")
done

printf '== the simulation in process, median of %d runs\n' "$repeats"
"$bin/seqsim_bench" "$repeats" "${cases[@]}" | tee "$work/inprocess"

# The line acting during the pulses (offset groups, line_quadrature.h): the main case with the
# groups 500 Hz apart at the line's centre (59 groups), which holds CPMG within 1e-3 of M0 of the
# exact ensemble on the sample's 200 Hz line. Its cost is minutes, so one run.
sed "s/^line_width_hz = 200 .*/line_width_hz = 200\nline_group_spacing_hz = 500/" \
  "$samples/two_component.ini" >"$work/groups.ini"
grep -q "^line_group_spacing_hz = 500" "$work/groups.ini"
printf '\n== the line in the pulses, one run\n'
"$bin/seqsim_bench" 1 "cpmg 1000 echoes x 64 points, line in the pulses (500 Hz)" "$work/cpmg1000.bin" \
  "$work/groups.ini" | tee "$work/groups"

# What the groups cost on the short trains, FIDs and echoes of seqsim's README table, and how near
# they come to the exact ensemble.
if [ "${SEQSIM_BENCH_LINE_TABLE:-0}" = 1 ]; then
  printf '\n== the line in the pulses against the exact ensemble\n'
  "$bin/seqsim_line_groups_bench" 1
fi

# The whole program on the main case, taking turns with the process floor (start, write the same
# bytes safely, exit; bench/process/) so that the start-up of a process on this machine shows
# beside it.
"$bin/seqsim" "$work/cpmg1000.bin" "$samples/two_component.ini" >/dev/null
dat_bytes=$(stat -c %s "$work/root/!!data/current.dat")
timings=$("$bin/process_timer" "$repeats" \
  "$bin/seqsim" "$work/cpmg1000.bin" "$samples/two_component.ini" :: \
  "$bin/process_floor" --safe "$work/floor.dat" "$dat_bytes")
experiment_ms=$(awk -F'\t' '$1 == "BENCH" && $3 == "cpmg 1000 echoes x 64 points" { print $5 }' "$work/inprocess")
awk -v e="$experiment_ms" '
  $1 == "TIME" && $2 == 0 { wall = $3; cpu = $4 }
  $1 == "TIME" && $2 == 1 { floor = $3 }
  END {
    if (wall == "") { print "timing the whole run failed" > "/dev/stderr"; exit 1 }
    printf "\n== the whole seqsim run, cpmg 1000 echoes: %.2f ms wall (%.2f ms CPU); process floor writing the data set safely %.2f ms; the experiment lasts %.1f s\n",
      wall, cpu, floor, e / 1000
    printf "BENCH\tseqsim\tcpmg 1000 echoes x 64 points, whole run\t%.2f\t%.1f\tms\t%.6f\tthe experiment'"'"'s own duration\n", wall, e, wall / e
  }' <<<"$timings"
