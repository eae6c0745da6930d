#!/usr/bin/env bash
# Times the MAT-file writer on the largest data set the data link delivers (262,144 points)
# against a plain fwrite of the same number of bytes, and a whole matexport run of it (the data
# link reading 262,144 points of text, the export, the file) against the process floor writing a
# file of the same size; all measured in this run. Prints details and BENCH lines. Needs
# BUILD_DIR; MATEXPORT_BENCH_REPEATS sets the runs of the whole program (default 11).
set -euo pipefail
bin=${BUILD_DIR:?set BUILD_DIR to the build folder}/bin
repeats=${MATEXPORT_BENCH_REPEATS:-11}
work=$(mktemp -d /tmp/matexport-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

"$bin/matexport_bench" "$work" 21

# The whole program on an installation whose current data set has 262,144 points.
mkdir -p "$work/root/!!data" "$work/root/filters"
printf 'SW 200000\n' > "$work/root/filters/200kHz"
printf 'sf 20.00135\nfilter 200kHz\n' > "$work/root/!!data/current.par"
awk 'BEGIN { for (k = 0; k < 262144; k++) printf "%.17g %.17g\n", 8000*exp(-k/800)*cos(0.04*k), 8000*exp(-k/800)*sin(0.04*k) }' \
  > "$work/root/!!data/current.dat"
TESSORA_ROOT="$work/root" "$bin/matexport" whole >/dev/null
mat_bytes=$(stat -c %s "$work/root/!!data/whole.mat")
((mat_bytes == 1864 + 16 * 262144)) || { echo "whole.mat has $mat_bytes bytes" >&2; exit 1; }
mapfile -t ms < <(TESSORA_ROOT="$work/root" "$bin/interleaved_timer" "$repeats" \
  "$bin/matexport" whole :: "$bin/process_floor" "$work/floor.mat" "$mat_bytes")
((${#ms[@]} == 2)) || { echo "timing matexport failed" >&2; exit 1; }
awk -v n="$repeats" -v b="$mat_bytes" -v m="${ms[0]}" -v f="${ms[1]}" 'BEGIN {
  printf "whole matexport run, 262144 points (%d bytes): %.1f ms; process floor writing as many bytes: %.1f ms; ratio %.1f (median of %d)\n", b, m, f, m / f, n
  printf "BENCH\tmatexport\twhole run, 262144 points (data link reads text)\t%.3f\t%.3f\tms\t%.2f\tprocess floor, same bytes\n", m, f, m / f
}'
