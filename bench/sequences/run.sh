#!/usr/bin/env bash
# Times every sequence program against the process floor (bench/sequences/process_floor.cpp, a
# minimal C++ program that only writes files of the same sizes), all measured in this run, the
# commands taking turns: run mode on the program's sample parameter file (writing the .bin)
# against the floor writing one file of the .bin's size, and listing mode ("get") against the
# floor writing two files of the listing's and the units file's sizes. Run mode is also set
# against the floor writing its file safely (beside, fsync, rename), as the programs write the
# .bin. Times are wall-clock (start to exit) and CPU (user + system), in ms, each the mean of
# the middle half of the runs. Prints a table and one BENCH line per program and mode (wall
# clock against the plain floor). Needs BUILD_DIR; SEQUENCES_BENCH_REPEATS sets the runs per
# command (default 61).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
: "${BUILD_DIR:?BUILD_DIR must name the build folder}"
bin=$BUILD_DIR/bin
repeats=${SEQUENCES_BENCH_REPEATS:-61}
read -ra programs <"$BUILD_DIR/sequence_programs.txt"  # the build's list of the sequence programs

work=$(mktemp -d /tmp/sequences-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export TESSORA_ROOT=$repo/share/tessora

# One program's output sizes in bytes (.bin, listing, units file): runs it once in each mode and
# checks that it succeeded.
sizes() {
  local program=$1
  cp "$repo/share/examples/$program.par" "$work/$program.par"
  if ! "$bin/$program" "$work/$program.par" >"$work/out" || [[ ! -s "$work/$program.bin" ]]; then
    echo "$program failed on its sample parameter file:" >&2; cat "$work/out" >&2; exit 1
  fi
  if ! "$bin/$program" "$work/$program-list.par" get >"$work/out"; then
    echo "$program failed in listing mode:" >&2; cat "$work/out" >&2; exit 1
  fi
  stat -c %s "$work/$program.bin" "$work/$program-list.par" "$work/$program-list.par.units" | paste -sd' '
}

printf 'wall-clock ms (CPU ms), mean of the middle half of %d runs each, taking turns with the floors\n' "$repeats"
printf '%-10s %6s %13s %13s %6s %13s %6s   %9s %13s %13s %6s\n' program '.bin B' run floor ratio \
  'safe floor' ratio 'listing B' listing floor ratio
for program in "${programs[@]}"; do
  counts=$(sizes "$program")
  read -r bin_bytes list_bytes units_bytes <<<"$counts"
  timings=$("$bin/interleaved_timer" "$repeats" \
    "$bin/$program" "$work/$program.par" :: \
    "$bin/process_floor" "$work/floor.bin" "$bin_bytes" :: \
    "$bin/process_floor" --safe "$work/floor-safe.bin" "$bin_bytes" :: \
    "$bin/$program" "$work/$program-list.par" get :: \
    "$bin/process_floor" "$work/floor.lst" "$list_bytes" "$work/floor.units" "$units_bytes")
  # One line: wall and CPU of the five commands in the order above.
  awk -v p="$program" -v b="$bin_bytes" -v l="$list_bytes+$units_bytes" -v t="$(paste -sd' ' <<<"$timings")" 'BEGIN {
    if (split(t, m, " ") != 10) { print "timing " p " failed" > "/dev/stderr"; exit 1 }
    printf "%-10s %6d %6.2f (%4.2f) %6.2f (%4.2f) %6.2f %6.2f (%4.2f) %6.2f   %9s %6.2f (%4.2f) %6.2f (%4.2f) %6.2f\n",
      p, b, m[1], m[2], m[3], m[4], m[1] / m[3], m[5], m[6], m[1] / m[5], l, m[7], m[8], m[9], m[10], m[7] / m[9]
    printf "BENCH\tsequences\t%s run (.bin %d B)\t%.2f\t%.2f\tms\t%.2f\tprocess floor, same bytes\n", p, b, m[1], m[3], m[1] / m[3]
    printf "BENCH\tsequences\t%s listing (%s B)\t%.2f\t%.2f\tms\t%.2f\tprocess floor, same bytes\n", p, l, m[7], m[9], m[7] / m[9]
  }'
done
