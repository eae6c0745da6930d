#!/usr/bin/env bash
# A program's answer to --version, and what "--version" means to a program whose first argument is
# always a file. Usage: version_test.sh PROGRAM VERSION KIND SAMPLE_ROOT EXAMPLES_FOLDER
#   option     --version is one of the program's own options: the version line, nothing else
#   sequence   the version line; a parameter file named "--version" is still compiled, to the
#              same program file as under another name (EXAMPLES_FOLDER/<program>.par)
#   data-file  the version line; a data file named "--version" is still fitted (curvan)
#   name       no version: the argument names the MAT-file to write, --version.mat (matexport)
set -euo pipefail
program=$1 version=$2 kind=$3 sample_root=$4 examples=$5
name=$(basename "$program")
work=$(mktemp -d "${TMPDIR:-/tmp}/tessora-version.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$sample_root" "$work/installation"
export TESSORA_ROOT=$work/installation
mkdir "$work/run"
cd "$work/run"

fail() {
  echo "FAIL: $name: $*"
  exit 1
}

# run ARGS...: standard output in out.txt, standard error in err.txt, exit status in $status.
run() {
  set +e
  "$program" "$@" >"$work/out.txt" 2>"$work/err.txt"
  status=$?
  set -e
}

expect_version_line() {
  run --version
  [[ $status == 0 ]] || fail "--version ends with status $status: $(cat "$work/err.txt")"
  [[ "$(cat "$work/out.txt")" == "$name (Tessora) $version" ]] || fail "--version prints: $(cat "$work/out.txt")"
  [[ ! -s "$work/err.txt" ]] || fail "--version writes to standard error: $(cat "$work/err.txt")"
  [[ -z "$(ls -A)" ]] || fail "--version leaves files behind: $(ls -A)"
}

# same_run_as OTHER: the program on the file named "--version" and on its copy OTHER prints the same
# and ends the same, and does not answer with its version; the caller compares what they wrote.
same_run_as() {
  local other=$1
  run --version
  local status_a=$status
  cp "$work/out.txt" "$work/out-a.txt"
  run "$other"
  [[ $status_a == "$status" ]] || fail "status $status_a on \"--version\", $status on $other"
  cmp -s "$work/out-a.txt" "$work/out.txt" || fail "output on \"--version\" differs from output on $other"
  grep -q "(Tessora)" "$work/out-a.txt" && fail "a file named \"--version\" was taken for the question"
  return 0
}

case $kind in
  option)
    expect_version_line
    ;;
  sequence)
    expect_version_line
    cp "$examples/$name.par" ./--version
    cp "$examples/$name.par" named.par
    same_run_as named.par
    [[ -f named.bin ]] || fail "the example did not compile: $(cat "$work/out.txt")"
    cmp -s named.bin ./--version.bin || fail "the parameter file \"--version\" compiled to another program"
    ;;
  data-file)
    expect_version_line
    cp "$examples/t2decay.txt" ./--version
    cp "$examples/t2decay.txt" named.txt
    same_run_as named.txt
    grep -q '[0-9]' "$work/out.txt" || fail "no fit printed: $(cat "$work/out.txt")"
    ;;
  name)
    run --version
    [[ $status == 0 ]] || fail "status $status: $(cat "$work/out.txt")"
    grep -q "(Tessora)" "$work/out.txt" && fail "answered with the version instead of writing --version.mat"
    run named
    cmp -s "$TESSORA_ROOT/!!data/named.mat" "$TESSORA_ROOT/!!data/--version.mat" ||
      fail "--version.mat is not the current data set's MAT-file"
    ;;
  *)
    fail "unknown kind $kind"
    ;;
esac
echo "$name: $kind: ok"
