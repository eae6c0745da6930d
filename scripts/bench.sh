#!/usr/bin/env bash
# Builds the suite and runs every benchmark (bench/*/run.sh); each prints its own details and
# result lines "BENCH<TAB>subsystem<TAB>case<TAB>measured<TAB>baseline<TAB>unit<TAB>ratio<TAB>
# baseline's name", which are gathered into one table at the end (ratio = measured / baseline,
# both measured in the same run). A benchmark that fails is reported and the others still run;
# the exit status is then 1.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
echo "== Building the suite into ${BUILD_DIR:-build}/"
scripts/build.sh
export BUILD_DIR=$(realpath "${BUILD_DIR:-build}")
results=$(mktemp /tmp/tessora-bench.XXXXXX)
trap 'rm -f "$results"' EXIT

failed=()
for run in bench/*/run.sh; do
  printf '\n== %s\n' "$(dirname "$run")"
  start=$SECONDS
  if bash "$run" | tee -a "$results" | awk '!/^BENCH\t/ { print; fflush() }'; then
    printf '(%d s)\n' $((SECONDS - start))
  else
    failed+=("$run")
    printf '%s FAILED\n' "$run"
  fi
done

printf '\n== all benchmarks (ratio = measured / baseline, both in this run; %s, %s cores)\n\n' \
  "$(date -u '+%Y-%m-%d %H:%M UTC')" "$(nproc)"
awk -F'\t' '
  $1 == "BENCH" {
    n++; sub_[n] = $2; case_[n] = $3; meas[n] = $4 " " $6; base[n] = $5 " " $6; ratio[n] = $7; against[n] = $8
  }
  function widen(i, text) { if (length(text) > w[i]) w[i] = length(text) }
  END {
    split("benchmark|case|measured|baseline|ratio|baseline is", head, "|")
    for (i = 1; i <= 6; i++) widen(i, head[i])
    for (k = 1; k <= n; k++) {
      widen(1, sub_[k]); widen(2, case_[k]); widen(3, meas[k]); widen(4, base[k]); widen(5, ratio[k]); widen(6, against[k])
    }
    printf "| %-*s | %-*s | %*s | %*s | %*s | %-*s |\n", w[1], head[1], w[2], head[2], w[3], head[3], w[4], head[4], w[5], head[5], w[6], head[6]
    printf "|%s|%s|%s:|%s:|%s:|%s|\n", dashes(w[1] + 2), dashes(w[2] + 2), dashes(w[3] + 1), dashes(w[4] + 1), dashes(w[5] + 1), dashes(w[6] + 2)
    for (k = 1; k <= n; k++)
      printf "| %-*s | %-*s | %*s | %*s | %*s | %-*s |\n", w[1], sub_[k], w[2], case_[k], w[3], meas[k], w[4], base[k], w[5], ratio[k], w[6], against[k]
  }
  function dashes(m,   s) { s = ""; while (m-- > 0) s = s "-"; return s }
' "$results"

if ((${#failed[@]})); then
  printf '\nfailed: %s\n' "${failed[*]}"
  exit 1
fi
