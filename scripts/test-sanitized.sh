#!/usr/bin/env bash
# Builds the whole suite with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ (or
# $ASAN_BUILD_DIR) and runs every test in it. Any memory fault, undefined behaviour or leak
# stops the program that has it, and so fails its test. Leaks that outside libraries leave by
# design at exit are named in scripts/sanitizer/lsan.supp.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build_dir=${ASAN_BUILD_DIR:-build-asan}
werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON

cmake --preset sanitize -B "$build_dir" -DTESSORA_WERROR=$werror >/dev/null
cmake --build "$build_dir" -j "$(nproc)"

# abort_on_error=0: a finding ends the program with a failing exit status, not a core dump.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:print_stacktrace=1:strict_string_checks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:report_error_type=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/sanitizer/lsan.supp:print_suppressions=0
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
