#!/usr/bin/env bash
# Times seqsim against the experiments it simulates: the computing time of a simulation against
# the time the same experiment lasts on the instrument (every pass of the scan loop, dummy scans
# included), both from this run. The main case is a CPMG train of 1,000 echoes of 64 points,
# 16 scans after 4 dummy, on the two-component sample: the simulation alone in process, and the
# whole seqsim run (start to exit, the data set written) of it, of 10,000 echoes and of the rock
# core's 4,096. Then how the cost grows: with the echoes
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

# The whole program, start to exit with the data set written (beside, fsync, rename), taking turns
# with the process floor writing a file of the data set's size the same way (bench/process/), so
# that the start-up of a process on this machine shows beside it: the main case, 10,000 echoes
# (16 points each, since the data link takes at most 262,144 points) and the rock core's 4,096.
# SEQSIM_WHOLE_ROUNDS sets the rounds (default 21); the figure is how many times faster than the
# experiment lasts, the median of the rounds with its quartiles.
whole_rounds=${SEQSIM_WHOLE_ROUNDS:-21}
compile cpmg cpmg10000 Echoes=10000 SI=16 NS=16 DS=4
whole() {  # whole LABEL PROGRAM.bin SAMPLE
  local label=$1 program=$2 sample=$3
  "$bin/seqsim" "$program" "$sample" --json >"$work/whole.json"
  local experiment_s dat_bytes timings
  experiment_s=$(sed -n 's/^  "simulated_s": \(.*\),$/\1/p' "$work/whole.json")
  dat_bytes=$(stat -c %s "$work/root/!!data/current.dat")
  timings=$("$bin/process_timer" "$whole_rounds" "$bin/seqsim" "$program" "$sample" :: \
    "$bin/process_floor" --safe "$work/floor.dat" "$dat_bytes")
  awk -v e="$experiment_s" -v label="$label" -v n="$whole_rounds" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" '
    $1 == "SPREAD" && $2 == 0 { med[$3] = $4; q1[$3] = $5; q3[$3] = $6 }
    $1 == "TIME" && $2 == 1 { floor = $3 }
    END {
      if (med["wall"] == "") { print "timing the whole run failed" > "/dev/stderr"; exit 1 }
      ms = e * 1000
      printf "\n== the whole seqsim run, %s: %d rounds (load average %s)\n", label, n, load
      printf "   wall %.2f ms (quartiles %.2f-%.2f): %.0f times faster than the %.1f s experiment (quartiles %.0f-%.0f)\n",
        med["wall"], q1["wall"], q3["wall"], ms / med["wall"], e, ms / q3["wall"], ms / q1["wall"]
      printf "   CPU  %.2f ms (quartiles %.2f-%.2f): %.0f times (quartiles %.0f-%.0f); the process floor writing the data set safely %.2f ms wall\n",
        med["cpu"], q1["cpu"], q3["cpu"], ms / med["cpu"], ms / q3["cpu"], ms / q1["cpu"], floor
      printf "BENCH\tseqsim\t%s, whole run\t%.2f\t%.1f\tms\t%.6f (%.0f times faster; quartiles %.0f-%.0f, %d rounds)\tthe experiment'"'"'s own duration\n",
        label, med["wall"], ms, med["wall"] / ms, ms / med["wall"], ms / q3["wall"], ms / q1["wall"], n
    }' <<<"$timings"
}
whole "cpmg 1000 echoes x 64 points" "$work/cpmg1000.bin" "$samples/two_component.ini"
whole "cpmg 10000 echoes x 16 points" "$work/cpmg10000.bin" "$samples/two_component.ini"
whole "cpmg 4096 echoes x 64 points, rock core (bimodal T2)" "$work/cpmg4096.bin" "$samples/rock_core.ini"
