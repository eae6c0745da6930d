#!/usr/bin/env bash
# Times every sequence program against the process floor (bench/sequences/process_floor.cpp, a
# minimal C++ program that only writes files of the same sizes), all measured in this run, the
# commands taking turns: run mode on the program's sample parameter file (writing the .bin)
# against the floor writing one file of the .bin's size, and listing mode ("get") against the
# floor writing two files of the listing's and the units file's sizes. Run mode is also set
# against the floor writing its file safely (beside, fsync, rename), as the programs write the
# .bin. Times are wall-clock (start to exit) and CPU (user + system), in ms, each the mean of
# the middle half of the rounds; each ratio is the median of the rounds' ratios, with their
# quartiles. Prints a table and BENCH lines per program: run mode's wall clock against the plain
# floor and its CPU time against the safe floor, listing mode's wall clock against its floor.
# Needs BUILD_DIR; SEQUENCES_BENCH_REPEATS sets the rounds (default 61).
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

printf 'wall-clock ms (CPU ms), mean of the middle half of %d rounds, the commands taking turns; ratios: median of the rounds (quartiles)\n' "$repeats"
printf '%-10s %6s %15s %15s %15s %22s %22s %9s %15s %15s %22s\n' program '.bin B' run floor 'safe floor' \
  'wall / floor' 'CPU / safe floor' 'listing B' listing floor 'wall / floor'
for program in "${programs[@]}"; do
  counts=$(sizes "$program")
  read -r bin_bytes list_bytes units_bytes <<<"$counts"
  run=$("$bin/process_timer" "$repeats" \
    "$bin/$program" "$work/$program.par" :: \
    "$bin/process_floor" "$work/floor.bin" "$bin_bytes" :: \
    "$bin/process_floor" --safe "$work/floor-safe.bin" "$bin_bytes")
  listing=$("$bin/process_timer" "$repeats" \
    "$bin/$program" "$work/$program-list.par" get :: \
    "$bin/process_floor" "$work/floor.lst" "$list_bytes" "$work/floor.units" "$units_bytes")
  awk -v p="$program" -v b="$bin_bytes" -v l="$list_bytes+$units_bytes" -v n="$repeats" '
    FNR == 1 { part++ }
    $1 == "TIME" { wall[part, $2] = $3; cpu[part, $2] = $4 }
    $1 == "RATIO" { med[part, $2, $3] = $4; q1[part, $2, $3] = $5; q3[part, $2, $3] = $6 }
    END {
      if (!((1, 2, "cpu") in med) || !((2, 1, "wall") in med)) { print "timing " p " failed" > "/dev/stderr"; exit 1 }
      printf "%-10s %6d %6.2f (%5.2f) %6.2f (%5.2f) %6.2f (%5.2f) %5.2f (%4.2f-%4.2f) %5.2f (%4.2f-%4.2f) %9s %6.2f (%5.2f) %6.2f (%5.2f) %5.2f (%4.2f-%4.2f)\n",
        p, b, wall[1, 0], cpu[1, 0], wall[1, 1], cpu[1, 1], wall[1, 2], cpu[1, 2],
        med[1, 1, "wall"], q1[1, 1, "wall"], q3[1, 1, "wall"], med[1, 2, "cpu"], q1[1, 2, "cpu"], q3[1, 2, "cpu"],
        l, wall[2, 0], cpu[2, 0], wall[2, 1], cpu[2, 1], med[2, 1, "wall"], q1[2, 1, "wall"], q3[2, 1, "wall"]
      printf "BENCH\tsequences\t%s run, wall clock (.bin %d B)\t%.2f\t%.2f\tms\t%.2f (IQR %.2f-%.2f, %d runs)\tprocess floor, same bytes\n",
        p, b, wall[1, 0], wall[1, 1], med[1, 1, "wall"], q1[1, 1, "wall"], q3[1, 1, "wall"], n
      printf "BENCH\tsequences\t%s run, CPU time (.bin %d B)\t%.2f\t%.2f\tms\t%.2f (IQR %.2f-%.2f, %d runs)\tprocess floor, same bytes beside + fsync + rename\n",
        p, b, cpu[1, 0], cpu[1, 2], med[1, 2, "cpu"], q1[1, 2, "cpu"], q3[1, 2, "cpu"], n
      printf "BENCH\tsequences\t%s listing, wall clock (%s B)\t%.2f\t%.2f\tms\t%.2f (IQR %.2f-%.2f, %d runs)\tprocess floor, same bytes\n",
        p, l, wall[2, 0], wall[2, 1], med[2, 1, "wall"], q1[2, 1, "wall"], q3[2, 1, "wall"], n
    }' <(echo "$run") <(echo "$listing")
done
