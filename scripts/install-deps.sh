#!/usr/bin/env bash
# Installs the Debian packages the suite builds, tests and demonstrates with, when any is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev
  libgsl-dev libnlopt-dev libnlopt-cxx-dev          # curvan's optimisers
  libeigen3-dev                                     # relaxdist's linear algebra
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev     # Vigilo (Qt Charts needs Qt's OpenGL package)
  xvfb xauth                                        # a display for Vigilo's tests
  clang libclang-rt-14-dev                          # fuzzers and sanitizer builds
  python3 python3-xlrd python3-scipy python3-numpy  # independent readers of our worksheets and MAT-files
  libmatio-dev                                      # seqdata and seqseries read the exported MAT-files
  dpkg-dev file                                     # the Debian package's dependencies (dpkg-shlibdeps)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
