#!/usr/bin/env bash
# Configures (CMakePresets.json, preset "default") and builds the suite into build/ (or $BUILD_DIR);
# warnings are errors when CI=true.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
cmake --preset default -B "$build_dir" -DTESSORA_WERROR=$werror
cmake --build "$build_dir" -j "$(nproc)"
