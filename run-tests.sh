#!/usr/bin/env bash
# The whole test command. Installs what it needs (Debian packages, only those missing), checks
# the layout of the sources, then builds and tests with the presets of CMakePresets.json:
#   release     every library and program, every suite, the benchmarks built;
#   debug       every suite again, unoptimised (-O0), the debug host's captures required to be
#               byte for byte the release build's host's;
#   asan-ubsan  every suite under AddressSanitizer and UndefinedBehaviorSanitizer;
#   tsan        the threaded suites under ThreadSanitizer;
#   fuzz        the libFuzzer targets of tests/fuzz, built with clang, each for a bounded time;
#   windows     the cross build for 32-bit Windows, run under Wine (tests/windows).
# Any failure, any sanitizer report, ends the command with a non-zero status.
# QUILLFEN_JOBS sets the parallel build jobs (default: the processors, at most 8).
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ make pkg-config clang-format googletest libgtest-dev
          libbenchmark-dev ffmpeg mpg123 g++-mingw-w64-i686 clang libclang-rt-14-dev)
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

jobs=${QUILLFEN_JOBS:-$(nproc 2>/dev/null || echo 2)}
[ "$jobs" -le 8 ] || jobs=8
# Most suites wait on threads and child processes more than they compute.
test_jobs=$((jobs * 2))

step() { printf '\n=== %s\n' "$*"; }

step "clang-format: the sources as .clang-format lays them out"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.cc' '*.h' | xargs -0 clang-format --dry-run -Werror
else
  find . -path './build*' -prune -o \( -name '*.cc' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run -Werror
fi

# preset_run NAME: configure, build and test with one preset.
preset_run() {
  step "$1: configure, build, test"
  cmake --preset "$1"
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1" -j "$test_jobs"
}

preset_run release

# The bits must not depend on the optimisation: every suite once more without it, the release
# build's host the reference of the debug host's captures (tests/e2e/same_streams_test.cc).
QUILLFEN_REFERENCE_HOST="$PWD/build-release/bin/quillfen-capture" preset_run debug
preset_run asan-ubsan
preset_run tsan

step "fuzz: every libFuzzer target from its seed corpus, 15 s each (tests/fuzz/run-fuzz.sh)"
tests/fuzz/run-fuzz.sh 15

step "windows: configure, build"
cmake --preset windows
cmake --build --preset windows -j "$jobs"
tests/module/check_windows_module.sh build-windows/bin/QUILLFEN.ax
tests/windows/run-wine-tests.sh build-windows build-release

echo
echo "All tests passed: release, debug, asan-ubsan, tsan and the fuzz targets; the Windows build is" \
     "complete."
