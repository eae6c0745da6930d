#!/usr/bin/env bash
# Configures and builds the suite into build/ (or $BUILD_DIR): preset "default", or with CI=true
# preset "ci" (warnings are errors, -Wshadow and -Wconversion included).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
if [[ "${CI:-}" == "true" ]]; then
  cmake --preset ci -B "$build_dir"
else
  cmake --preset default -B "$build_dir" -DTESSORA_WERROR=OFF -DTESSORA_STRICT_WARNINGS=OFF
fi
cmake --build "$build_dir" -j "$(nproc)"
