#!/usr/bin/env bash
# The installed suite: `cmake --install` of the build into a staging folder (DESTDIR, prefix /usr),
# then, with the library search path unset, every installed program answers --version, every
# installed program and library finds our libraries inside the staged tree (through its run path),
# and one experiment runs on a copy of the installed sample installation: fid and cpmg compile the
# installed examples, seqsim runs cpmg, matexport exports, curvan fits. Each result is compared
# byte for byte with the same run of the build's own programs.
# Usage: install_test.sh CMAKE BUILD_DIR VERSION PROGRAM...
set -euo pipefail
cmake=$1 build=$2 version=$3
shift 3
programs=("$@")
work=$(mktemp -d "${TMPDIR:-/tmp}/tessora-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
unset LD_LIBRARY_PATH

fail() {
  echo "FAIL: $*"
  exit 1
}

DESTDIR=$work/stage "$cmake" --install "$build" --prefix /usr >"$work/install.log" ||
  fail "cmake --install: $(cat "$work/install.log")"
prefix=$work/stage/usr

echo "== installed"
(cd "$prefix" && find . -path ./share/tessora -prune -o \( -type f -o -type l \) -print | sort)
ls -d "$prefix"/share/tessora/*/

echo "== --version"
for program in "${programs[@]}"; do
  [[ -x "$prefix/bin/$program" ]] || fail "$program is not installed"
  [[ $program == matexport ]] && continue  # its one argument is always the name of the file to write
  line=$("$prefix/bin/$program" --version) || fail "$program --version failed"
  [[ "$line" == "$program (Tessora) $version" ]] || fail "$program --version: $line"
  echo "$line"
done

echo "== libraries"
sheetra=$(find "$prefix" -name libSheetra.so)
[[ -n "$sheetra" ]] || fail "libSheetra.so, the name the host loads, is not installed"
[[ $(readelf -d "$sheetra" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p') == libSheetra.so.0 ]] ||
  fail "libSheetra.so has not the SONAME libSheetra.so.0"
[[ -f "$prefix/include/sheetra.h" ]] || fail "sheetra.h is not installed"
for file in "$prefix"/bin/* $(find "$prefix" -name 'lib*.so.*' -type f); do
  needs=$(ldd "$file")
  grep -q "not found" <<<"$needs" && fail "$(basename "$file") misses a library: $needs"
  # Our own libraries come from the staged tree, never from the build.
  ours=$(grep -E 'lib(Sheetra|Brova|tpmath|zyrsystem)\.so' <<<"$needs" || true)
  if [[ -n "$ours" ]] && grep -v -q "=> $prefix/" <<<"$ours"; then
    fail "$(basename "$file") loads a library from outside the installed tree: $ours"
  fi
done
echo "every program and library finds its libraries inside the installed tree"

echo "== one experiment, installed programs against the build's"
# Both runs happen in the same folder, since seqsim names the files it read.
experiment() {  # experiment BIN_DIR RESULTS_FOLDER
  local bin=$1 run=$work/run
  mkdir "$run"
  cp -r "$prefix/share/tessora/sample-installation" "$run/root"
  cp -r "$prefix/share/tessora/examples" "$run/experiment"
  # A chain, since a function called before || runs without set -e.
  (cd "$run/experiment" && export TESSORA_ROOT=$run/root &&
    "$bin/fid" fid.par >fid.out &&
    "$bin/cpmg" cpmg.par >cpmg.out &&
    "$bin/seqsim" cpmg.bin two_component --echoes echoes.txt >seqsim.out &&
    "$bin/matexport" simulated >matexport.out &&
    cp "$TESSORA_ROOT/!!data/simulated.mat" . &&
    "$bin/curvan" echoes.txt /e 2 >curvan.out &&
    "$bin/seqdump" fid.bin >seqdump.out) || return 1
  mv "$run/experiment" "$2" && rm -rf "$run"
}
experiment "$prefix/bin" "$work/installed" || fail "the experiment failed with the installed programs"
experiment "$build/bin" "$work/built" || fail "the experiment failed with the build's programs"
for file in fid.bin fid.out cpmg.bin cpmg.out echoes.txt seqsim.out simulated.mat matexport.out curvan.out seqdump.out; do
  cmp -s "$work/installed/$file" "$work/built/$file" ||
    fail "$file differs between the installed programs and the build's"
done
grep -q '[0-9]' "$work/installed/curvan.out" || fail "curvan printed no fit"
echo "fid, cpmg, seqsim, matexport, curvan and seqdump give the build's results, byte for byte"
