#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UBSan) and runs each for a bounded
# time from its seed corpus in corpus/<name>/. Any crash, sanitizer report, leak or hang (a run
# longer than 10 s) fails the script; the failing input is left in the build folder
# (build-fuzz/crash-*, leak-*, timeout-*), and so is each run's log (build-fuzz/fuzz-<name>.log).
# The targets write their capture files only inside a scratch folder under build-fuzz/tmp/.
#
#   tests/fuzz/run-fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#
# SECONDS_PER_TARGET defaults to 15. The corpora grow only in the build folder, never in the
# repository: copy an interesting input into corpus/<name>/ by hand.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-15}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_wav_reader fuzz_capture_intake fuzz_control_channel)

build=build-fuzz
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
      -DCMAKE_CXX_COMPILER=clang++ -DQUILLFEN_FUZZ=ON > "$build/configure.log"
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

for target in "${targets[@]}"; do
  name=${target#fuzz_}
  work="$build/corpus/$name"
  mkdir -p "$work"
  echo "Fuzzing $name for ${seconds} s"
  # The filter's targets change their working directory: every path given to them is absolute.
  mkdir -p "$build/tmp"
  top=$(pwd)
  (cd "$build" && TMPDIR="$top/$build/tmp" "./tests/fuzz/$target" -max_total_time="$seconds" \
       -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$top/$build/" \
       "$top/$work" "$top/tests/fuzz/corpus/$name" > "fuzz-$name.log" 2>&1) ||
    { tail -n 60 "$build/fuzz-$name.log"; exit 1; }
  grep -E '^stat::number_of_executed_units' "$build/fuzz-$name.log" || true
done
echo "Fuzzing passed: ${targets[*]}"
