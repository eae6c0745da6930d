#!/usr/bin/env bash
# Times libSheetra reading a 65536-row data worksheet against a plain read of the same file.
set -euo pipefail
"${BUILD_DIR:?BUILD_DIR must name the build folder}/bin/sheetra_bench" "$@"
