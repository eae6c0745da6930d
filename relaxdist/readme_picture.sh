#!/usr/bin/env bash
# Makes the picture relaxdist/README.md shows, t2dist.svg, as the demo does: cpmg compiled from its
# sample parameter file on a copy of the sample installation, simulated by seqsim on the
# two-component sample, and the echoes inverted by relaxdist with a 33 ms cut-off and 200 noise
# realisations. Prints relaxdist's report.
# usage: BUILD_DIR=build relaxdist/readme_picture.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
bin=$(realpath "${BUILD_DIR:-$repo/build}")/bin
work=$(mktemp -d /tmp/relaxdist-readme.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp -r "$repo/share/tessora" "$work/root"
cp "$repo/share/examples/cpmg.par" "$work/"
export TESSORA_ROOT=$work/root
"$bin/cpmg" "$work/cpmg.par" >/dev/null
"$bin/seqsim" "$work/cpmg.bin" two_component --echoes "$work/echoes.txt" >/dev/null
cd "$work"
"$bin/relaxdist" echoes.txt --cutoff 0.033 --uncertainty 200 --svg "$here/t2dist.svg"
