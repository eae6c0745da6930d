#!/usr/bin/env bash
# Installs what is missing, builds the suite and walks one experiment's road on the sample
# installation: list a sequence's parameters, compile it, inspect the compiled program, export the
# current data set as a MAT-file, and fit a relaxation curve.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh >/dev/null
bin=${BUILD_DIR:-build}/bin

# Work on a copy of the sample installation, so the demo never writes into the source tree.
work=$(mktemp -d /tmp/tessora-demo.XXXXXX)
cp -r share/tessora "$work/root"
cp -r share/examples "$work/experiment"
export TESSORA_ROOT="$work/root"
cd "$work/experiment"

step() { printf '\n== %s\n' "$*"; }

step "1. The host asks fid for its parameters: fid fid.par get"
"$OLDPWD/$bin/fid" listing.par get
cat listing.par listing.par.units

step "2. The host compiles the experiment: fid fid.par"
"$OLDPWD/$bin/fid" fid.par
ls -l fid.bin

if [[ -x "$OLDPWD/$bin/seqdump" ]]; then
  step "3. Inspect the compiled program: seqdump fid.bin"
  "$OLDPWD/$bin/seqdump" fid.bin
fi

if [[ -x "$OLDPWD/$bin/matexport" ]]; then
  step "4. Export the host's current data set: matexport demo"
  "$OLDPWD/$bin/matexport" demo
  ls -l "$TESSORA_ROOT/!!data/"*.mat
fi

if [[ -x "$OLDPWD/$bin/curvan" ]]; then
  step "5. Fit a two-component T2 decay: curvan t2decay.txt /e 2"
  echo "(constant; amplitude and rate per ms of each exponential)"
  "$OLDPWD/$bin/curvan" t2decay.txt /e 2
fi

printf '\nDemo files are in %s\n' "$work"
