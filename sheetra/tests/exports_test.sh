#!/usr/bin/env bash
# The library's dynamic symbol table defines exactly the five exports, under their plain C names.
# Usage: exports_test.sh LIBRARY
set -euo pipefail
expected=$(printf '%s\n' Get_NMR_XLS_Env Get_NMR_XLS_Hist Get_NMR_XLS_Par Read_NMR_XLS Read_NMR_XLS_ABX)
actual=$(nm -D --defined-only "$1" | awk '{print $NF}' | sort)
if [[ "$actual" != "$expected" ]]; then
  echo "exported symbols differ from the five exports:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
# Each is a function (type T), not data.
types=$(nm -D --defined-only "$1" | awk '{print $2}' | sort -u)
[[ "$types" == "T" ]] || { echo "unexpected symbol types: $types"; exit 1; }
echo "exports: $(echo $actual)"
