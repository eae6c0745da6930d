#!/usr/bin/env bash
# Builds the suite and runs every benchmark (bench/*/run.sh), each printing its ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh >/dev/null
export BUILD_DIR=$(realpath "${BUILD_DIR:-build}")
for run in bench/*/run.sh; do
  printf '\n== %s\n' "$(dirname "$run")"
  bash "$run"
done
