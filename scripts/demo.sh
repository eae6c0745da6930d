#!/usr/bin/env bash
# Installs what is missing, builds the programs it runs and walks one experiment's road on the sample
# installation: list a sequence's parameters, compile it, inspect the compiled program, export the
# current data set as a MAT-file, and fit a relaxation curve; then a whole experiment without the
# instrument: compile cpmg, simulate it on a sample with seqsim, export and fit what it gives.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "== Installing what is missing (Debian packages)"
scripts/install-deps.sh

# The demo builds only the programs it runs (not the tests, benchmarks, libraries and programs it
# does not use), in the suite's usual build folder, so that a later full build goes on from there.
# The compiler's output goes to a log; one line shows how far the build is.
build_dir=${BUILD_DIR:-build}
programs=(fid cpmg seqdump matexport seqsim curvan)
mkdir -p "$build_dir"
log=$(realpath "$build_dir")/demo-build.log
werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
echo "== Building the programs the demo runs (${programs[*]}) into $build_dir/"
# Measured from an empty build folder without ccache (CCACHE_DISABLE=1) on 2 otherwise quiet
# cores: 61 and 80 s for its 109 steps (100 to 114 s of processor time), where the whole suite's
# 296 steps took some 615 s; with other builds sharing the 2 cores it took 394 to 454 s.
echo "   From nothing this takes about 1 to 1 1/2 minutes on 2 cores."
echo "   The compiler's output goes to $log"

# Shows ninja's "[done/all]" lines as one line that counts up (on a terminal), and keeps every line
# in the log.
progress() {
  local line
  [[ -t 1 ]] && printf '   configuring'
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    if [[ -t 1 && $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
      printf '\r   compiling and linking: step %s of %s' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
    fi
  done
  [[ -t 1 ]] && printf '\r\033[K'
  return 0
}

started=$SECONDS
: >"$log"
if ! { cmake --preset default -B "$build_dir" -DTESSORA_WERROR=$werror &&
  cmake --build "$build_dir" -j "$(nproc)" --target "${programs[@]}"; } 2>&1 | progress; then
  echo "The build failed; its log ($log):" >&2
  cat "$log" >&2
  exit 1
fi
echo "   Built in $((SECONDS - started)) s."
bin=$(realpath "$build_dir")/bin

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

if [[ -x "$bin/seqsim" && -x "$bin/cpmg" && -x "$bin/matexport" && -x "$bin/curvan" ]]; then
  step "6. A whole experiment without the instrument: compile cpmg from its sample parameter file"
  "$bin/cpmg" cpmg.par
  grep -E '^(NS|TAU|Echoes|SI|Filter) ' cpmg.par | paste -sd' '

  step "7. Run it on the two-component sample: seqsim cpmg.bin two_component --echoes echoes.txt --svg cpmg.svg"
  sed -n '/^\[component/,$p' "$TESSORA_ROOT/samples/two_component.ini" | grep -E '^\[|^(m0|t1_s|t2_s) '
  "$bin/seqsim" cpmg.bin two_component --echoes echoes.txt --svg cpmg.svg
  echo "Signal, windows and echo tops: $PWD/cpmg.svg"

  step "8. Export the simulated data set: matexport cpmg_simulated"
  "$bin/matexport" cpmg_simulated
  ls -l "$TESSORA_ROOT/!!data/cpmg_simulated.mat"

  step "9. Fit the echoes with two exponentials: curvan echoes.txt /e 2"
  fit=$("$bin/curvan" echoes.txt /e 2)
  echo "$fit"
  # The echo times are in seconds, so the rates are per second: T2 = 1 / rate. Beside them the
  # sample's own T2 values, shortest first on both sides.
  sample_t2=$(awk -F'=' '/^t2_s/ { split($2, v, "#"); print v[1] + 0 }' "$TESSORA_ROOT/samples/two_component.ini" |
    sort -g | paste -sd' ')
  awk -v sample="$sample_t2" 'NR == 3 || NR == 5 { t2[++n] = 1 / $1 }
       END {
         if (t2[1] > t2[2]) { x = t2[1]; t2[1] = t2[2]; t2[2] = x }
         split(sample, s, " ")
         printf "\n%-12s %12s %12s %10s\n", "component", "sample T2", "fitted T2", "deviation"
         for (i = 1; i <= 2; i++)
           printf "%-12s %10.4f s %10.4f s %+9.2f %%\n", (i == 1 ? "shorter T2" : "longer T2"), s[i], t2[i], 100 * (t2[i] / s[i] - 1)
       }' <<<"$fit"
fi

printf '\nDemo files are in %s\n' "$work"
