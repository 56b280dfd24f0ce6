#!/usr/bin/env bash
# Runs the Windows build under Wine, in a fresh, private 32-bit prefix made for this run only,
# against Wine's own DirectShow (graph manager, filter mapper, allocator, system clock, sample
# grabber, null renderer):
#   1. QUILLFEN.ax registered with regsvr32 /s; its keys read back with reg query;
#   2. quillfen-wine-tests.exe (tests/windows), told that the module is registered;
#   3. quillfen-capture.exe, alone in a folder so that only the registration can give it the
#      filter, in every mode and at every bit rate, each file compared byte for byte with the
#      native host's capture of the same input;
#   4. regsvr32 /s /u twice; the key gone; the test program's unregistered cases; the host
#      again in the three modes, now through QUILLFEN.ax beside it (DllGetClassObject).
# Step 3 and 4's host runs are skipped, with a message, while either build has no
# quillfen-capture.
#
#   tests/windows/run-wine-tests.sh [WINDOWS_BUILD_DIR [NATIVE_BUILD_DIR]]
#
# Defaults: build-windows and build-release beside this repository's root (the folders of the
# windows and release presets). Every step writes its output, Wine's own messages included, to
# a log of its own under WINDOWS_BUILD_DIR/wine-logs, which is kept (with both files of any
# capture that differs, under differing/); a failing step prints the end of its log. Exits
# non-zero when any step fails. The prefix is removed at the end (it takes about 0.6 GB) and
# only its own wineserver is ended.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build_win=$(cd "${1:-$root/build-windows}" && pwd)
build_native=${2:-$root/build-release}
[ ! -d "$build_native" ] || build_native=$(cd "$build_native" && pwd)
logs=$build_win/wine-logs
rm -rf "$logs"
mkdir -p "$logs"

prefix_parent=$(mktemp -d "${TMPDIR:-/tmp}/quillfen-wine.XXXXXX")
export WINEPREFIX=$prefix_parent/prefix
export WINEARCH=win32
# Errors from every channel, no fixme chatter. Not -all: that also hides a missing DLL.
export WINEDEBUG=err+all,fixme-all
# No .NET or HTML engine is needed; leaving them out keeps the prefix quick to make.
export WINEDLLOVERRIDES="mscoree,mshtml="

finish() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix_parent"
}
trap finish EXIT

# wine under a time limit: a graph that hangs fails its step instead of the whole command.
wine_limited() { timeout --kill-after=10 "${QUILLFEN_WINE_TIMEOUT:-600}" wine "$@"; }

failures=0
# step NAME COMMAND...: runs the command with its output in NAME.log (a file, not a pipe: a
# pipe would wait for the wineserver to exit).
step() {
  local name=$1
  shift
  local log=$logs/$name.log
  local rc=0
  "$@" >"$log" 2>&1 </dev/null || rc=$?
  if [ "$rc" -eq 0 ]; then
    echo "wine: $name: ok"
  else
    echo "wine: $name: FAILED (exit $rc); log kept in $log"
    tail -n 40 "$log" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
  return 0
}

# --- The host under Wine against the native host -------------------------------------------
# quillfen-capture.exe captures through Wine's graph manager (null renderer downstream, the
# filter as sync source), once with the module registered (CoCreateInstance, the host alone in
# a folder) and once without (QUILLFEN.ax beside it, DllGetClassObject). Every file must be
# byte for byte the native build's for the same input: the built-in test programme, the
# programme as a WAV input at each of the 14 bit rates and in both WAV modes, and minutes of a
# music-like signal.
host_win=$build_win/bin/quillfen-capture.exe
host_native=$build_native/bin/quillfen-capture
captures=$prefix_parent/captures
music_seconds=180
kbps_all=(32 48 56 64 80 96 112 128 160 192 224 256 320 384)

# A case is NAME|INPUT|OPTIONS; INPUT is a file under $captures/in, or "-" for none (the
# built-in programme).
host_cases=("builtin-mpeg|-|--mode mpeg")
for kbps in "${kbps_all[@]}"; do
  host_cases+=("programme-mpeg-$kbps|programme.wav|--mode mpeg --bitrate $kbps")
done
host_cases+=("programme-wav48|programme.wav|--mode wav48"
             "programme-wav44|programme.wav|--mode wav44"
             "music-mpeg-224|music.wav|--mode mpeg --bitrate 224"
             "music-mpeg-128|music.wav|--mode mpeg --bitrate 128"
             "music-wav44|music.wav|--mode wav44")
host_cases_unregistered=("programme-mpeg-224|programme.wav|--mode mpeg --bitrate 224"
                         "programme-wav48|programme.wav|--mode wav48"
                         "programme-wav44|programme.wav|--mode wav44")

# The Windows form of an absolute path (the prefix maps Z: to /).
win_path() { printf 'Z:%s' "${1//\//\\}"; }

# The inputs, and the native captures every Wine capture is compared with.
make_native_captures() {
  mkdir -p "$captures/in" "$captures/native"
  "$host_native" -q --mode wav48 -o "$captures/in/programme.mp2" || return 1
  c++ -std=c++20 -O2 -Wall -Wextra -Werror -I "$root" -o "$captures/music_like_wav" \
    "$root/tests/windows/music_like_wav.cc" "$root/tests/support/wav_bytes.cc" &&
    "$captures/music_like_wav" "$captures/in/music.wav" "$music_seconds" || return 1
  local pids=() entry name input options
  for entry in "${host_cases[@]}"; do
    IFS='|' read -r name input options <<<"$entry"
    local args=(-q $options -o "$captures/native/$name.mp2")
    [ "$input" = "-" ] || args+=("$captures/in/$input")
    echo "native $name: ${args[*]}"
    "$host_native" "${args[@]}" &
    pids+=($!)
  done
  local failed=0 pid
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  ls -l "$captures/native"
  return $failed
}

# describe_difference A B [KBPS]: where two files part, as "byte N", and the frame it lies in
# when the files are Layer II streams at KBPS.
describe_difference() {
  local a=$1 b=$2 kbps=${3:-}
  local first sizes
  first=$(cmp "$a" "$b" 2>/dev/null | awk '{ sub(",", "", $5); print $5 - 1; exit }')
  sizes="$(stat -c %s "$a") vs $(stat -c %s "$b") bytes"
  if [ -z "$first" ]; then
    echo "one file is a prefix of the other ($sizes)"
  elif [ -n "$kbps" ]; then
    # Frames of 1152 samples at 44.1 kHz: 144000 x kbps / 44100 bytes, one more when padded.
    echo "first at byte $first, frame $((first * 44100 / (144000 * kbps))) ($sizes;" \
         "$(cmp -l "$a" "$b" 2>/dev/null | wc -l) bytes differ)"
  else
    echo "first at byte $first ($sizes)"
  fi
}

# start_host_captures PHASE CASE...: starts the Windows host under Wine for each case, all at
# once, each with its own log; finish_host_captures waits for them and compares every file
# with the native one. Other steps may run in between.
host_phase=""
host_entries=()
host_pids=()
start_host_captures() {
  host_phase=$1
  shift
  host_entries=("$@")
  host_pids=()
  [ "$host_available" = yes ] || return 0
  local out=$captures/wine-$host_phase
  mkdir -p "$out"
  # Registered, the host runs from a folder of its own, with no QUILLFEN.ax beside it to fall
  # back on: the filter can only come through the registration.
  local exe=$host_win
  if [ "$host_phase" = registered ]; then
    mkdir -p "$captures/host-alone"
    cp "$host_win" "$captures/host-alone/"
    exe=$captures/host-alone/$(basename "$host_win")
  fi
  local entry name input options
  for entry in "${host_entries[@]}"; do
    IFS='|' read -r name input options <<<"$entry"
    local args=(-q $options -o "$(win_path "$out/$name.mp2")")
    [ "$input" = "-" ] || args+=("$(win_path "$captures/in/$input")")
    wine_limited "$exe" "${args[@]}" >"$logs/host-$host_phase-$name.log" 2>&1 </dev/null &
    host_pids+=($!)
  done
}

finish_host_captures() {
  [ "$host_available" = yes ] || return 0
  local phase=$host_phase out=$captures/wine-$host_phase
  local i rc name input options
  for i in "${!host_pids[@]}"; do
    rc=0
    wait "${host_pids[$i]}" || rc=$?
    IFS='|' read -r name input options <<<"${host_entries[$i]}"
    if [ "$rc" -ne 0 ]; then
      echo "wine: host $phase $name: FAILED (exit $rc); log kept in $logs/host-$phase-$name.log"
      tail -n 20 "$logs/host-$phase-$name.log" | sed 's/^/    /'
      failures=$((failures + 1))
    fi
  done
  local same=0 kbps native wine_file entry
  for entry in "${host_entries[@]}"; do
    IFS='|' read -r name input options <<<"$entry"
    native=$(ls "$captures/native/$name".* 2>/dev/null | head -n 1)
    wine_file=$(ls "$out/$name".* 2>/dev/null | head -n 1)
    if [ -z "$native" ] || [ -z "$wine_file" ]; then
      echo "wine: host $phase $name: FAILED: no file (native: ${native:-none}," \
           "wine: ${wine_file:-none})"
      failures=$((failures + 1))
    elif [ "${native##*.}" != "${wine_file##*.}" ] || ! cmp -s "$native" "$wine_file"; then
      kbps=""
      [ "${native##*.}" = mpa ] && kbps=$(sed -n 's/.*--bitrate \([0-9]*\).*/\1/p' <<<"$options")
      [ "${native##*.}" = mpa ] && [ -z "$kbps" ] && kbps=224
      echo "wine: host $phase $name: FAILED: $(basename "$wine_file") differs from the native" \
           "build's: $(describe_difference "$native" "$wine_file" "$kbps")"
      mkdir -p "$logs/differing"
      cp "$native" "$logs/differing/native-$name.${native##*.}"
      cp "$wine_file" "$logs/differing/wine-$phase-$name.${wine_file##*.}"
      failures=$((failures + 1))
    else
      same=$((same + 1))
    fi
  done
  echo "wine: host $phase: $same of ${#host_entries[@]} captures byte for byte the native build's"
}

# The prefix is made while the native captures run.
wine_limited wineboot --init >"$logs/prefix.log" 2>&1 </dev/null &
prefix_pid=$!

host_available=no
if [ -f "$host_win" ] && [ -x "$host_native" ]; then
  host_available=yes
  step native-captures make_native_captures
else
  echo "wine: no quillfen-capture in both builds ($host_win, $host_native): host not compared"
fi

prefix_rc=0
wait "$prefix_pid" || prefix_rc=$?
if [ "$prefix_rc" -ne 0 ]; then
  echo "wine: prefix: FAILED (exit $prefix_rc); log kept in $logs/prefix.log; nothing run"
  tail -n 40 "$logs/prefix.log" | sed 's/^/    /'
  exit 1
fi
echo "wine: prefix: ok"

tests_exe=$build_win/bin/quillfen-wine-tests.exe
module_win=$(win_path "$build_win/bin/QUILLFEN.ax")
clsid='{6F1D2A30-58B4-4C7E-9A21-3D5E7B90C4F8}'
key="HKCR\\CLSID\\$clsid"

# reg_value FILE NAME: the data of value NAME ("(Default)" for the default) in the output of
# "reg query" kept in FILE.
reg_value() {
  tr -d '\r' <"$1" | awk -v name="$2" '$1 == name && $2 ~ /^REG_/ {
    sub(/^[ \t]*[^ \t]+[ \t]+REG_[A-Z_]+[ \t]+/, ""); print; exit }'
}

# The COM server keys that registration writes, read back with the platform's own reg.
check_registered() {
  local out=$logs/reg-query.txt
  wine reg query "$key" >"$out" 2>&1
  wine reg query "$key\\InprocServer32" >>"$out" 2>&1
  cat "$out"
  local name server model
  name=$(reg_value "$out" "(Default)")
  server=$(sed -n '/InprocServer32/,$p' "$out" | reg_value /dev/stdin "(Default)")
  model=$(reg_value "$out" ThreadingModel)
  echo "name=[$name] server=[$server] model=[$model] module=[$module_win]"
  [ "$name" = "DVD Quillfen" ] && [ "${server,,}" = "${module_win,,}" ] && [ "$model" = "Both" ]
}

# After unregistration the filter's key is gone.
check_unregistered() {
  local out=$logs/reg-query-after-unregister.txt
  local rc=0
  wine reg query "$key" >"$out" 2>&1 || rc=$?
  cat "$out"
  [ "$rc" -ne 0 ]
}

step register wine_limited regsvr32 /s "$module_win"
step registry-keys check_registered
start_host_captures registered "${host_cases[@]}"
QUILLFEN_REGISTERED=1 step windows-tests wine_limited "$tests_exe"
grep -E '^\[==========\] .* ran|^\[  PASSED  \]' "$logs/windows-tests.log" | sed 's/^/    /' || true
finish_host_captures
step unregister wine_limited regsvr32 /s /u "$module_win"
step unregister-again wine_limited regsvr32 /s /u "$module_win"
step registry-keys-removed check_unregistered
start_host_captures unregistered "${host_cases_unregistered[@]}"
QUILLFEN_REGISTERED=0 step unregistered-tests wine_limited "$tests_exe" \
  --gtest_filter='UnregisteredModuleTest.*:ModuleLifetimeTest.*'
finish_host_captures

if [ "$failures" -ne 0 ]; then
  echo "wine: $failures step(s) failed; logs in $logs"
  exit 1
fi
echo "wine: all steps passed; logs in $logs"
