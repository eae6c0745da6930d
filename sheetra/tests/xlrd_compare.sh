#!/usr/bin/env bash
# Writes the sample worksheets with our own writer, reads each with the independent reader
# xlrd and with libSheetra (through sheetra-dump --hex), and fails on any difference.
# Usage: xlrd_compare.sh WRITE_SAMPLES SHEETRA_DUMP PYTHON XLRD_DUMP_PY
set -euo pipefail
write_samples=$1 dump=$2 python=$3 xlrd_dump=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$write_samples" "$work"
status=0
for file in "$work"/*.xls; do
  name=$(basename "$file")
  "$python" "$xlrd_dump" "$file" >"$work/$name.xlrd"
  "$dump" --hex "$file" >"$work/$name.sheetra"
  if diff -u "$work/$name.xlrd" "$work/$name.sheetra" >"$work/$name.diff"; then
    echo "same: $name ($(wc -l <"$work/$name.sheetra") lines)"
  else
    echo "DIFFERENT: $name (xlrd first, libSheetra second)"
    head -40 "$work/$name.diff"
    status=1
  fi
done
exit $status
