#!/usr/bin/env bash
# Times the MAT-file writer on the largest data set the data link delivers (262,144 points)
# against a plain fwrite of the same number of bytes, and a whole matexport run of it (the data
# link reading 262,144 points of text, the export, the file written beside, flushed to disk and
# renamed) against the process floor writing a file of the same size: plainly, and safely as
# matexport writes it (beside, fsync, rename); and against the parse floor (parse_floor: the same
# text read in 1 MiB blocks with from_chars, a file of the same size written beside, fsync,
# rename), the least a safe export of text can do. All measured in this run, the commands taking
# turns; each ratio is the median of the rounds' ratios, with their quartiles and the number of
# runs. Prints details and BENCH lines. Needs BUILD_DIR; MATEXPORT_BENCH_REPEATS sets the rounds
# of the whole program (default 31).
set -euo pipefail
bin=${BUILD_DIR:?set BUILD_DIR to the build folder}/bin
repeats=${MATEXPORT_BENCH_REPEATS:-31}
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
text_bytes=$(stat -c %s "$work/root/!!data/current.dat")
timings=$(TESSORA_ROOT="$work/root" "$bin/process_timer" "$repeats" \
  "$bin/matexport" whole :: \
  "$bin/process_floor" "$work/root/!!data/floor.mat" "$mat_bytes" :: \
  "$bin/process_floor" --safe "$work/root/!!data/floor-safe.mat" "$mat_bytes" :: \
  "$bin/parse_floor" "$work/root/!!data/current.dat" "$work/root/!!data/floor-parse.mat" "$mat_bytes")
awk -v n="$repeats" -v b="$mat_bytes" -v t="$text_bytes" '
  $1 == "TIME" { wall[$2] = $3; cpu[$2] = $4 }
  $1 == "RATIO" && $3 == "wall" { med[$2] = $4; q1[$2] = $5; q3[$2] = $6; lo[$2] = $7; hi[$2] = $8 }
  $1 == "RATIO" && $3 == "cpu" { cmed[$2] = $4; cq1[$2] = $5; cq3[$2] = $6 }
  END {
    if (!(0 in wall) || !(3 in med)) { print "timing matexport failed" > "/dev/stderr"; exit 1 }
    printf "whole matexport run, 262144 points (%d bytes of text in, %d bytes out), %d rounds; wall-clock ms (CPU ms), mean of the middle half\n", t, b, n
    printf "  matexport                       %7.2f (%6.2f)\n", wall[0], cpu[0]
    printf "  process floor, plain write      %7.2f (%6.2f)   ratio %.2f, quartiles %.2f-%.2f, range %.2f-%.2f\n", wall[1], cpu[1], med[1], q1[1], q3[1], lo[1], hi[1]
    printf "  process floor, beside + fsync   %7.2f (%6.2f)   ratio %.2f, quartiles %.2f-%.2f, range %.2f-%.2f\n", wall[2], cpu[2], med[2], q1[2], q3[2], lo[2], hi[2]
    printf "  parse floor, beside + fsync     %7.2f (%6.2f)   ratio %.2f, quartiles %.2f-%.2f, range %.2f-%.2f; CPU ratio %.2f, quartiles %.2f-%.2f\n", wall[3], cpu[3], med[3], q1[3], q3[3], lo[3], hi[3], cmed[3], cq1[3], cq3[3]
    printf "BENCH\tmatexport\twhole run, 262144 points (data link reads text)\t%.3f\t%.3f\tms\t%.2f (IQR %.2f-%.2f, %d runs)\tprocess floor, same bytes\n", wall[0], wall[1], med[1], q1[1], q3[1], n
    printf "BENCH\tmatexport\twhole run, 262144 points (data link reads text)\t%.3f\t%.3f\tms\t%.2f (IQR %.2f-%.2f, %d runs)\tprocess floor, same bytes beside + fsync + rename\n", wall[0], wall[2], med[2], q1[2], q3[2], n
    printf "BENCH\tmatexport\twhole run, 262144 points (data link reads text)\t%.3f\t%.3f\tms\t%.2f (IQR %.2f-%.2f, %d runs)\tparse floor: same text in 1 MiB blocks, from_chars, same bytes beside + fsync + rename\n", wall[0], wall[3], med[3], q1[3], q3[3], n
    printf "BENCH\tmatexport\twhole run, CPU, 262144 points\t%.3f\t%.3f\tms\t%.2f (IQR %.2f-%.2f, %d runs)\tparse floor, CPU time\n", cpu[0], cpu[3], cmed[3], cq1[3], cq3[3], n
  }' <<<"$timings"
