#!/usr/bin/env bash
# Installs what is missing, builds the suite and walks one experiment's road on the sample
# installation: list a sequence's parameters, compile it, inspect the compiled program, export the
# current data set as a MAT-file, and fit a relaxation curve.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "== Installing what is missing (Debian packages)"
scripts/install-deps.sh
echo "== Building the suite into ${BUILD_DIR:-build}/ (a first build takes about 4 minutes on 2 cores)"
scripts/build.sh
bin=$(realpath "${BUILD_DIR:-build}")/bin

# Work on a copy of the sample installation, so the demo never writes into the source tree.
work=$(mktemp -d /tmp/tessora-demo.XXXXXX)
cp -r share/tessora "$work/root"
cp -r share/examples "$work/experiment"
export TESSORA_ROOT="$work/root"
cd "$work/experiment"

step() { printf '\n== %s\n' "$*"; }

step "1. The host asks fid for its parameters: fid listing.par get"
"$bin/fid" listing.par get
cat listing.par listing.par.units

step "2. The host compiles the experiment: fid fid.par"
"$bin/fid" fid.par
ls -l fid.bin

if [[ -x "$bin/seqdump" ]]; then
  step "3. Inspect the compiled program: seqdump fid.bin --svg fid.svg"
  "$bin/seqdump" fid.bin --svg fid.svg
  echo "Timing diagram of one scan: $PWD/fid.svg"
fi

if [[ -x "$bin/matexport" ]]; then
  step "4. Export the host's current data set: matexport demo"
  "$bin/matexport" demo
  ls -l "$TESSORA_ROOT/!!data/"*.mat
  if /usr/bin/python3 -c 'import scipy.io' 2>/dev/null; then
    /usr/bin/python3 - "$TESSORA_ROOT/!!data/demo.mat" <<'PY'
import sys, scipy.io
s = scipy.io.loadmat(sys.argv[1])["spectrum1"][0, 0]
d = s["data"].ravel()
print("spectrum1: %d fields; data 1x%d complex, first point %s" % (len(s.dtype.names), d.size, d[0]))
print("sw %g Hz, sfrq %g MHz, title %r, pulprog %r" % (s["sw"][0, 0], s["sfrq"][0, 0], s["title"][0], s["pulprog"][0]))
PY
  fi
fi

if [[ -x "$bin/curvan" ]]; then
  step "5. Fit a two-component T2 decay: curvan t2decay.txt /e 2"
  echo "(constant; amplitude and rate per ms of each exponential)"
  "$bin/curvan" t2decay.txt /e 2
fi

printf '\nDemo files are in %s\n' "$work"
