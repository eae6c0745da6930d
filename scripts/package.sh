#!/usr/bin/env bash
# Builds the Debian package of the suite and checks it. The package is made by cpack from a build
# without tests and benchmarks (preset "package", in build-package/ or $PACKAGE_BUILD_DIR), where it
# lands as tessora_<version>_<architecture>.deb. The check never installs it on this machine: it
# prints the package's control fields (its dependencies) and files, unpacks it into a scratch
# folder and, with the library search path unset, asks every program for its version and runs one
# experiment there on a copy of the package's sample installation.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build_dir=${PACKAGE_BUILD_DIR:-build-package}
# Under CI, with the warnings of the ci preset, as the tested build.
warnings=(-DTESSORA_WERROR=OFF -DTESSORA_STRICT_WARNINGS=OFF)
[[ "${CI:-}" == "true" ]] && warnings=(-DTESSORA_WERROR=ON -DTESSORA_STRICT_WARNINGS=ON)

cmake --preset package -B "$build_dir" "${warnings[@]}"
cmake --build "$build_dir" -j "$(nproc)"
(cd "$build_dir" && cpack -G DEB)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
package=$(realpath "$build_dir/tessora_${version}_$(dpkg --print-architecture).deb")

printf '\n== %s\n' "$package"
dpkg-deb --info "$package"
dpkg-deb --contents "$package" | awk '{ print $6, $7, $8 }'
depends=$(dpkg-deb --field "$package" Depends)
[[ -n "$depends" ]] || { echo "the package declares no dependencies"; exit 1; }

scratch=$(mktemp -d /tmp/tessora-package.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb --extract "$package" "$scratch/unpacked"
bin=$scratch/unpacked/usr/bin
share=$scratch/unpacked/usr/share/tessora
unset LD_LIBRARY_PATH

printf '\n== the unpacked programs (libraries found through their run path)\n'
for program in "$bin"/*; do
  # matexport's one argument always names the file it writes, so it has no --version.
  [[ $(basename "$program") == matexport ]] || "$program" --version
done

printf '\n== one experiment with the unpacked programs and sample installation\n'
cp -r "$share/sample-installation" "$scratch/root"
cp -r "$share/examples" "$scratch/experiment"
export TESSORA_ROOT=$scratch/root
cd "$scratch/experiment"
"$bin/cpmg" cpmg.par
ls -l cpmg.bin
"$bin/seqsim" cpmg.bin two_component --echoes echoes.txt >seqsim.txt
head -n 3 seqsim.txt
"$bin/matexport" simulated
ls -l "$TESSORA_ROOT/!!data/simulated.mat"
"$bin/curvan" echoes.txt /e 2
printf '\nThe package %s works unpacked.\n' "$package"
