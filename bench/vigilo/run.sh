#!/usr/bin/env bash
# Runs the monitor window's benchmark on Qt's offscreen platform (no display needed).
set -euo pipefail
bench=${BUILD_DIR:?BUILD_DIR must name the build folder}/bin/vigilo_bench
if [[ ! -x "$bench" ]]; then
  echo "vigilo_bench not built (TESSORA_BUILD_GUI=OFF?); skipped"
  exit 0
fi
# Qt wants a private runtime folder; give it one for the run.
runtime=$(mktemp -d /tmp/vigilo-bench.XXXXXX)
trap 'rm -rf "$runtime"' EXIT
XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=offscreen "$bench"
