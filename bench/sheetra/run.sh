#!/usr/bin/env bash
# Times libSheetra reading a 65536-row data worksheet against reading the same file whole (one
# read into memory already touched) and in 64 KB pieces, the three taking turns in one process;
# the one argument, if given, is the number of turns (default 201).
set -euo pipefail
"${BUILD_DIR:?BUILD_DIR must name the build folder}/bin/sheetra_bench" "$@"
