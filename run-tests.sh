#!/usr/bin/env bash
# The whole test command. Installs what it needs (Debian packages, only those missing), checks
# the layout of the sources, then builds and tests with the presets of CMakePresets.json:
#   release     every library and program, every suite, the benchmarks built;
#   debug       every suite again, unoptimised (-O0), the debug host's captures required to be
#               byte for byte the release build's host's;
#   asan-ubsan  every suite under AddressSanitizer and UndefinedBehaviorSanitizer;
#   tsan        the threaded suites under ThreadSanitizer;
#   fuzz        the libFuzzer targets of tests/fuzz, built with clang, each for a bounded time;
#   windows     the cross build for 32-bit Windows;
#   windows64   the cross build for 64-bit Windows and the installer of both; both modules
#               and hosts run under Wine, and the installer's whole cycle too (tests/windows).
# Any failure, any sanitizer report, ends the command with a non-zero status.
# QUILLFEN_JOBS sets the parallel build jobs (default: the processors, at most 8).
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ make pkg-config clang-format googletest libgtest-dev
          libbenchmark-dev ffmpeg mpg123 g++-mingw-w64-i686 clang libclang-rt-14-dev python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The 64-bit Windows build and the installer (mingw-w64 for x86-64, nsis); Wine runs both
# Windows builds in a win64 prefix (wine64 beside wine32, whose i386 architecture must be there
# before the update), and the property page's test under a virtual display (xvfb).
for p in g++-mingw-w64-x86-64 nsis wine wine64 wine32:i386 xvfb; do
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

# two_processors: the first two processors this process may run on, as taskset takes them (one
# where there is only one).
two_processors() {
  local list part c cpus=()
  list=$(awk '/^Cpus_allowed_list/ {print $2}' /proc/self/status)
  IFS=, read -ra parts <<< "$list"
  for part in "${parts[@]}"; do
    if [[ $part == *-* ]]; then
      for ((c = ${part%-*}; c <= ${part#*-} && ${#cpus[@]} < 2; c++)); do cpus+=("$c"); done
    else
      cpus+=("$part")
    fi
    [ ${#cpus[@]} -lt 2 ] || break
  done
  local IFS=,
  echo "${cpus[*]}"
}

# preset_run NAME [COMMAND...]: configure, build and test with one preset; the tests run under
# COMMAND when one is given.
preset_run() {
  local preset=$1
  shift
  step "$preset: configure, build, test${*:+ (under $*)}"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  "$@" ctest --preset "$preset" -j "$test_jobs"
}

preset_run release

# The bits must not depend on the optimisation: every suite once more without it, the release
# build's host the reference of the debug host's captures (tests/e2e/same_streams_test.cc).
QUILLFEN_REFERENCE_HOST="$PWD/build-release/bin/quillfen-capture" preset_run debug
preset_run asan-ubsan
# The threaded suites, the stress test under several seeds among them, on two processors
# whatever the machine: a race shows where threads must take turns, as on a small machine,
# and hides where each has a processor of its own.
preset_run tsan taskset -c "$(two_processors)"

step "fuzz: every libFuzzer target from its seed corpus, 15 s each (tests/fuzz/run-fuzz.sh)"
tests/fuzz/run-fuzz.sh 15

step "windows: configure, build"
cmake --preset windows
cmake --build --preset windows -j "$jobs"
tests/module/check_windows_module.sh build-windows/bin/QUILLFEN.ax 32
# No vector instruction of the module or the host may fault on the Windows stack's alignment;
# the rule is first checked against its fixtures.
tests/module/check_vector_alignment.sh --self-test
for image in QUILLFEN.ax quillfen-capture.exe; do
  tests/module/check_vector_alignment.sh "build-windows/bin/$image" 32
done

step "windows64: configure, build (the 64-bit module and host, and the installer of both)"
cmake --preset windows64
cmake --build --preset windows64 -j "$jobs"
tests/module/check_windows_module.sh build-windows64/bin/QUILLFEN.ax 64
for image in QUILLFEN.ax quillfen-capture.exe; do
  tests/module/check_vector_alignment.sh "build-windows64/bin/$image" 64
done

step "wine: both modules in one win64 prefix (tests/windows/run-wine-tests.sh)"
tests/windows/run-wine-tests.sh build-windows build-release build-windows64

step "installer: its whole cycle in win64 and win32 prefixes (tests/windows/run-installer-tests.sh)"
tests/windows/run-installer-tests.sh build-windows64 build-release

echo
echo "All tests passed: release, debug, asan-ubsan, tsan and the fuzz targets; both Windows builds" \
     "and the installer are complete."
