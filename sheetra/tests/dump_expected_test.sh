#!/usr/bin/env bash
# sheetra-dump's text for the sample worksheets matches the outputs kept in results/.
# Usage: dump_expected_test.sh WRITE_SAMPLES SHEETRA_DUMP RESULTS_DIR
set -euo pipefail
write_samples=$1 dump=$2 results=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$write_samples" "$work"
status=0
for expected in "$results"/*.out; do
  name=$(basename "$expected" .out)
  if ! "$dump" "$work/$name.xls" | diff -u "$expected" - ; then
    echo "DIFFERENT: $name"
    status=1
  fi
done
# The status tells the read result: 1 for another BIFF version, 2 for a missing file.
printf '\x09\x02\x04\x00\x00\x00\x10\x00' >"$work/biff3.xls"
set +e
"$dump" "$work/biff3.xls" 2>/dev/null; [[ $? == 1 ]] || { echo "BIFF3 file: status not 1"; status=1; }
"$dump" "$work/missing.xls" 2>/dev/null; [[ $? == 2 ]] || { echo "missing file: status not 2"; status=1; }
"$dump" 2>/dev/null; [[ $? == 3 ]] || { echo "no argument: status not 3"; status=1; }
exit $status
