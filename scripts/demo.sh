#!/usr/bin/env bash
# Installs what is missing, builds the programs it runs and walks one experiment's road on the sample
# installation: list a sequence's parameters, compile it, inspect the compiled program, export the
# current data set as a MAT-file, and fit a relaxation curve; then a whole experiment without the
# instrument: compile cpmg, simulate it on a sample with seqsim, export and fit what it gives; then
# T1, D and T1-T2 by series of runs (seqseries), each fit beside the sample's own values.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "== Installing what is missing (Debian packages)"
scripts/install-deps.sh

# The demo builds only the programs it runs (not the tests, benchmarks, libraries and programs it
# does not use), in the suite's usual build folder, so that a later full build goes on from there.
# The compiler's output goes to a log; one line shows how far the build is.
build_dir=${BUILD_DIR:-build}
programs=(fid cpmg invrec pgse seqdump matexport seqsim seqdata seqseries curvan relaxdist)
# The T1-T2 program, where this tree builds it.
grep -qw ircpmg CMakeLists.txt && programs+=(ircpmg)
mkdir -p "$build_dir"
log=$(realpath "$build_dir")/demo-build.log
werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
echo "== Building the programs the demo runs (${programs[*]}) into $build_dir/"
# Measured from an empty build folder without ccache (CCACHE_DISABLE=1) on 2 otherwise quiet
# cores: 61 and 80 s for its 109 steps (100 to 114 s of processor time), where the whole suite's
# 296 steps took some 615 s; with other builds sharing the 2 cores it took 394 to 454 s.
# (Measured before invrec, pgse, seqdata and seqseries joined the list, which adds some 20 steps.)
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

# The sample's value of a key (the first component's), for the comparisons.
sample_value() { awk -F'=' -v key="$2" '$1 ~ "^"key" *$" { split($2, v, "#"); print v[1] + 0; exit }' "$TESSORA_ROOT/samples/$1.ini"; }

if [[ -x "$bin/seqseries" && -x "$bin/invrec" && -x "$bin/curvan" ]]; then
  step "10. T1 by an inversion-recovery series: seqseries invrec invrec.par --vary D1=... --sample doped_water --x ti"
  "$bin/seqseries" invrec invrec.par --vary D1=5000,20000,50000,100000,200000,300000,450000,700000,1000000 \
    --sample doped_water --x ti --out t1.txt
  cat t1.txt
  echo "curvan t1.txt /e 2 /a sa   (M0 (1 - 2 exp(-t/T1)): the negative exponential's rate is 1/T1)"
  fit=$("$bin/curvan" t1.txt /e 2 /a sa)
  awk -v sample="$(sample_value doped_water t1_s)" 'NR > 1 { v[NR] = $1 }
       END {
         # Amplitude and rate pairs on lines 2-3 and 4-5: the negative amplitude carries 1/T1.
         rate = (v[2] < v[4]) ? v[3] : v[5]
         printf "\n%-12s %10.4f s\n%-12s %10.4f s %+9.2f %%\n", "sample T1", sample, "fitted T1", 1 / rate, 100 * (1 / rate / sample - 1)
       }' <<<"$fit"
fi

if [[ -x "$bin/seqseries" && -x "$bin/pgse" && -x "$bin/curvan" ]]; then
  step "11. D by a pulsed-gradient series: seqseries pgse pgse.par --vary G1,G2=... --sample doped_water --x b"
  "$bin/seqseries" pgse pgse.par --vary G1,G2=0,2000,4000,6000,8000,10000,12000 --sample doped_water --x b --out d.txt
  echo "b (s/m^2) and echo amplitude:"
  cat d.txt
  # exp(-b D): with b in units of 1e9 s/m^2, curvan's rate is D in 1e-9 m^2/s.
  awk '{ printf "%.17g %.17g\n", $1 * 1e-9, $2 }' d.txt >d_scaled.txt
  fit=$("$bin/curvan" d_scaled.txt /e 1)
  awk -v sample="$(sample_value doped_water diffusion_m2_per_s)" 'NR == 3 { d = $1 * 1e-9 }
       END { printf "\n%-12s %12.4g m^2/s\n%-12s %12.4g m^2/s %+9.2f %%\n", "sample D", sample, "fitted D", d, 100 * (d / sample - 1) }' <<<"$fit"
fi

if [[ -x "$bin/seqseries" && -x "${bin}/ircpmg" && -f ircpmg.par && -x "$bin/curvan" ]]; then
  step "12. T1-T2 by inversion recovery with a CPMG read-out: seqseries ircpmg ircpmg.par --vary D1=... --x ti --out t1t2.txt"
  "$bin/seqseries" ircpmg ircpmg.par --vary D1=5000,20000,50000,100000,200000,400000,800000 \
    --sample doped_water --x ti --out t1t2.txt
  echo "t1t2.txt: the first line the echo times, then one line per inversion time: $(($(wc -l <t1t2.txt) - 1)) lines of $(($(head -1 t1t2.txt | wc -w) + 1)) numbers"
  # T1 from the first echo of each train, T2 from the train of the longest inversion time.
  awk 'NR > 1 { print $1, $2 }' t1t2.txt >t1t2_t1.txt
  head -1 t1t2.txt | tr ' ' '\n' >t1t2_times.txt
  tail -1 t1t2.txt | cut -d' ' -f2- | tr ' ' '\n' | paste -d' ' t1t2_times.txt - >t1t2_t2.txt
  t1=$("$bin/curvan" t1t2_t1.txt /e 2 /a sa | awk 'NR > 1 { v[NR] = $1 } END { print 1 / ((v[2] < v[4]) ? v[3] : v[5]) }')
  t2=$("$bin/curvan" t1t2_t2.txt /e 1 | awk 'NR == 3 { print 1 / $1 }')
  printf "\n%-6s %10s %10s\n" "" "sample" "fitted"
  printf "%-6s %8.4f s %8.4f s\n" T1 "$(sample_value doped_water t1_s)" "$t1" T2 "$(sample_value doped_water t2_s)" "$t2"
fi

if [[ -x "$bin/relaxdist" && -x "$bin/seqsim" && -x "$bin/cpmg" ]]; then
  step "13. The T2 distribution of a rock core: cpmg (1,600 echoes), seqsim rock_core, relaxdist with the 33 ms cut-off"
  # The sample's two log-normal T2 peaks (about 3 ms and 100 ms, 1 : 2) need a train of some 0.8 s.
  sed 's/^Echoes .*/Echoes 1600/' cpmg.par >rock.par
  "$bin/cpmg" rock.par >/dev/null
  "$bin/seqsim" rock.bin rock_core --echoes rock_echoes.txt >/dev/null
  "$bin/relaxdist" rock_echoes.txt --cutoff 0.033 --svg t2dist.svg
  echo "The distribution with its fit and the weight's choice: $PWD/t2dist.svg"
fi

printf '\nDemo files are in %s\n' "$work"
