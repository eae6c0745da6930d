#!/usr/bin/env bash
# Builds every libFuzzer target (fuzz/<subsystem>/, targets fuzz_*) with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer into build-fuzz/ (or $FUZZ_BUILD_DIR), then runs each for
# FUZZ_SECONDS seconds (default 60). Inputs found are kept in build-fuzz/fuzz-corpus/<target>/,
# crashing inputs in build-fuzz/fuzz-artifacts/<target>/. Fails when any target finds a fault.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON

cmake --preset fuzz -B "$build_dir" -DTESSORA_WERROR=$werror >/dev/null
cmake --build "$build_dir" --target fuzzers -j "$(nproc)"

status=0
while read -r target seeds; do
  [[ -n "$target" ]] || continue
  corpus=$build_dir/fuzz-corpus/$target
  artifacts=$build_dir/fuzz-artifacts/$target/
  mkdir -p "$corpus" "$artifacts"
  printf '\n== %s: %s s\n' "$target" "$seconds"
  # shellcheck disable=SC2086  # an empty seed folder list is fine
  if ! "$build_dir/bin/$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$artifacts" "$corpus" $seeds; then
    echo "$target found a fault; the input is in $artifacts"
    status=1
  fi
done <"$build_dir/fuzz/fuzzers.txt"
exit $status
