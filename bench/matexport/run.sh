#!/usr/bin/env bash
# Times the MAT-file writer on the largest data set, and a whole matexport run of it, against a
# plain fwrite of the same number of bytes measured in the same run.
set -euo pipefail
bin=${BUILD_DIR:?set BUILD_DIR to the build folder}/bin
work=$(mktemp -d /tmp/matexport-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

"$bin/matexport_bench" "$work" 20

# The whole program, including the data link's reading of 262,144 points of text.
mkdir -p "$work/root/!!data" "$work/root/filters"
printf 'SW 200000\n' > "$work/root/filters/200kHz"
printf 'sf 20.00135\nfilter 200kHz\n' > "$work/root/!!data/current.par"
awk 'BEGIN { for (k = 0; k < 262144; k++) printf "%.17g %.17g\n", 8000*exp(-k/800)*cos(0.04*k), 8000*exp(-k/800)*sin(0.04*k) }' \
  > "$work/root/!!data/current.dat"
start=$(date +%s.%N)
for _ in 1 2 3 4 5; do TESSORA_ROOT="$work/root" "$bin/matexport" whole; done
end=$(date +%s.%N)
start_raw=$(date +%s.%N)
for _ in 1 2 3 4 5; do dd if="$work/root/!!data/whole.mat" of="$work/raw" bs=8M status=none; done
end_raw=$(date +%s.%N)
awk -v a="$start" -v b="$end" -v c="$start_raw" -v d="$end_raw" \
  'BEGIN { printf "whole matexport run %.1f ms, copying its bytes %.1f ms, ratio %.1f\n", (b-a)*200, (d-c)*200, (b-a)/(d-c) }'
