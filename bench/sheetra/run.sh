#!/usr/bin/env bash
# Times libSheetra reading a 65536-row data worksheet against a plain read of the same file, the
# two taking turns in one process; the one argument, if given, is the number of turns (default
# 201).
set -euo pipefail
"${BUILD_DIR:?BUILD_DIR must name the build folder}/bin/sheetra_bench" "$@"
