#!/usr/bin/env bash
# Installs what the tests need (Debian packages, only those missing), builds the native tree
# and the Windows tree, and runs every test. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake g++ make pkg-config googletest libgtest-dev libbenchmark-dev
          ffmpeg mpg123 g++-mingw-w64-i686)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Wine runs the Windows build; its 32-bit half needs the i386 architecture before the update.
for p in wine wine32:i386; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)

# Native build: libraries, module, host, tests, benchmarks.
cmake -S . -B build -DQUILLFEN_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# Windows build: every library and the module, cross-compiled for 32-bit Windows.
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake \
      -DQUILLFEN_WERROR=ON
cmake --build build-win -j "$jobs"
tests/windows/run-wine-tests.sh build-win build

echo "All tests passed; the Windows build is complete."
