#!/usr/bin/env bash
# Makes vigilo/screenshot.png: runs Vigilo under a virtual X display on the simulated
# spectrometer, with three channels, the heater and the magnet checked, presses Start, feeds it
# ten minutes of one-second samples at once, lets the timer tick for three more seconds and
# saves a picture of the window. Needs a built tree (BUILD_DIR, default build/) and xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${BUILD_DIR:-build}")
out=$(realpath vigilo)/screenshot.png

# Vigilo keeps its settings beside the program, so it runs from a copy in a scratch folder.
work=$(mktemp -d /tmp/vigilo-screenshot.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$build/bin/Vigilo" "$work/"
cat > "$work/Vigilo.ini" <<'INI'
[Options]
Time=10
ADC1=1
ADC3=1
ADC6=1
Heater=1
Magnet=1
[ADC]
0=Fwd
2=Refl
5=PSU
INI

cd "$work"
xvfb-run -a -s "-screen 0 1024x768x24" \
  ./Vigilo --start --fast-forward 600 --grab "$out" --grab-after 3
echo "wrote $out"
