#!/usr/bin/env bash
# Fits the same relaxation data sets (24 to 262145 points, the most curvan takes; 1 to 3
# exponentials) with curvan and with scipy.optimize.curve_fit, and prints, each against scipy in
# this run, the fit alone, the whole process and curvan's start-up against an empty program: a
# table and BENCH lines. Needs BUILD_DIR (the absolute build folder); runs in a few minutes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec /usr/bin/python3 "$here/compare_scipy.py" "${BUILD_DIR:?BUILD_DIR must name the build folder}/bin"
