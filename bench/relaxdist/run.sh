#!/usr/bin/env bash
# relaxdist against the textbook methods in numpy and scipy on the same data: accuracy on a
# bimodal T2 sample, the spurious long-T2 peak of magnitude data, one decay, a batch of 10,000
# decays and a T1-T2 map (compare_textbook.py); then the coverage of the 95 % intervals over 200
# realisations (coverage.py). Needs BUILD_DIR (the absolute build folder); some ten minutes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build="${BUILD_DIR:?BUILD_DIR must name the build folder}"
python=$(cat "$build/bench/relaxdist/python.txt")
cd "$here"
"$python" compare_textbook.py "$build/bin" 50
"$python" coverage.py "$build/bin/relaxdist" 200 1000 100
