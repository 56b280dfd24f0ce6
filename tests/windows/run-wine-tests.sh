#!/usr/bin/env bash
# Runs the Windows builds under Wine, in one fresh, private 64-bit prefix (WINEARCH=win64, with
# its 32-bit half) made for this run only, against Wine's own DirectShow (graph manager, filter
# mapper, allocator, system clock, sample grabber, null renderer). Each module is copied into a
# folder whose name has spaces and letters outside Wine's Western code page,
# "C:\Program Files\Фильтр захвата ü" (64-bit) and "C:\Program Files (x86)\Фильтр захвата ü"
# (32-bit), and registered from there with the regsvr32 of its bitness (system32 and syswow64):
#   1. the 64-bit module registered alone, then the 32-bit one: after each, both views of the
#      registry (reg export /reg:64 and /reg:32) hold exactly the keys of the modules registered
#      in them (the filter's class and its property page's), with the module's path as stored,
#      letter for letter;
#   2. quillfen-wine-tests.exe of each bitness (tests/windows), told that the module is
#      registered: it finds the filter of its own bitness by class id; then its property page
#      tests on a virtual display (Xvfb), whose picture of the page is kept in the logs as
#      property-page-64.png and property-page-32.png;
#   3. quillfen-capture.exe of each bitness, alone in a folder so that only the registration can
#      give it the filter, in every mode and at every bit rate, each file compared byte for byte
#      with the native host's capture of the same input;
#   3b. each module at every kernel level (QUILLFEN_KERNELS=sse2, avx, avx2, avx512): the host
#      on the built-in programme, on the programme at the lowest and the highest bit rate and
#      converted to 44.1 kHz WAV, each file byte for byte the native one, and the test program's captures on stacks of every alignment
#      (ShiftedStackTest); an unknown level told on standard error from inside the module;
#   4. the 64-bit module unregistered: its view is empty, the 32-bit one is not, and the 32-bit
#      test program and host still get their filter by class id while the 64-bit test program
#      finds none;
#   5. both unregistered, twice; both views empty; each test program's unregistered cases; each
#      host again in the three modes, now through QUILLFEN.ax beside it (DllGetClassObject);
#   6. each host, with QUILLFEN.ax beside it, in a folder whose name the Western code page has
#      no letters for: an input, an output and a log named so too (the capture byte for byte the
#      native one), NUL as the output, the hint's paths in double quotes, a log that is a
#      dangling link to the output refused; and a copy of the host whose manifest no longer
#      asks for the UTF-8 code page, which refuses such an output by name and takes a Latin-1
#      one;
#   7. each host with what users hand it (tests/windows/host_inputs_wine.sh): RF64, other
#      containers, cut and unsized WAV data, -n, a pipe left unread, a terminal, a named pipe
#      as INPUT; each case as the native host's.
# The 64-bit parts are left out, with a message, when there is no 64-bit build; step 3 and 5's
# host runs are skipped, with a message, while the native build has no quillfen-capture.
#
#   tests/windows/run-wine-tests.sh [WINDOWS_BUILD_DIR [NATIVE_BUILD_DIR [WINDOWS64_BUILD_DIR]]]
#
# Defaults: build-windows, build-release and build-windows64 beside this repository's root (the
# folders of the windows, release and windows64 presets). Every step writes its output, Wine's
# own messages included, to a log of its own under WINDOWS_BUILD_DIR/wine-logs, which is kept
# (with both files of any capture that differs, under differing/); a failing step prints the end
# of its log. Exits non-zero when any step fails. The prefix is removed at the end (it takes
# about 1 GB) and only its own wineserver is ended.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build_win=$(cd "${1:-$root/build-windows}" && pwd)
build_native=${2:-$root/build-release}
[ ! -d "$build_native" ] || build_native=$(cd "$build_native" && pwd)
build_win64=${3:-$root/build-windows64}
if [ -n "${3:-}" ] || [ -f "$build_win64/bin/QUILLFEN.ax" ]; then
  build_win64=$(cd "$build_win64" && pwd)
  bitnesses=(64 32)
else
  echo "wine: no 64-bit build in $build_win64: the 32-bit module alone is tested"
  bitnesses=(32)
fi
declare -A build_of=([32]=$build_win [64]=$build_win64)
logs=$build_win/wine-logs
rm -rf "$logs"
mkdir -p "$logs"

prefix_parent=$(mktemp -d "${TMPDIR:-/tmp}/quillfen-wine.XXXXXX")
export WINEPREFIX=$prefix_parent/prefix
export WINEARCH=win64
# Errors from every channel, no fixme chatter. Not -all: that also hides a missing DLL.
export WINEDEBUG=err+all,fixme-all
# No .NET or HTML engine is needed; leaving them out keeps the prefix quick to make.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine reads Unix file names and arguments in the locale's character set: UTF-8, so that the
# folder names below reach it as they are. Its own code page stays the default Western one.
export LC_ALL=C.UTF-8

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

# --- The hosts under Wine against the native host ------------------------------------------
# quillfen-capture.exe of each bitness captures through Wine's graph manager (null renderer
# downstream, the filter as sync source), once with the module registered (CoCreateInstance,
# the host alone in a folder) and once without (QUILLFEN.ax beside it, DllGetClassObject). Every
# file must be byte for byte the native build's for the same input: the built-in test
# programme, the programme as a WAV input at each of the 14 bit rates and in both WAV modes,
# and minutes of a music-like signal.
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
# The cases run at every kernel level (QUILLFEN_KERNELS): the programme at the lowest, the
# default and the highest bit rate, and converted to WAV, each stage's kernels at work on tones,
# a sweep, noise, silence and a fade; every stream must be the native one at every level.
kernel_levels=(sse2 avx avx2 avx512)
level_cases=("builtin-mpeg|-|--mode mpeg"
             "programme-mpeg-32|programme.wav|--mode mpeg --bitrate 32"
             "programme-mpeg-384|programme.wav|--mode mpeg --bitrate 384"
             "programme-wav44|programme.wav|--mode wav44")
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

# start_host_captures PHASE BITS CASE...: starts the Windows host of BITS under Wine for each
# case, all at once, each with its own log (a PHASE level-LEVEL with QUILLFEN_KERNELS=LEVEL);
# finish_host_captures waits for every capture started since the last finish and compares each
# file with the native one. Other steps (and other batches) may run in between.
host_runs=()  # "PHASE|BITS|CASE|PID"
start_host_captures() {
  local phase=$1 bits=$2
  shift 2
  [ "$host_available" = yes ] || return 0
  local out=$captures/wine-$phase-$bits
  mkdir -p "$out"
  local host=${build_of[$bits]}/bin/quillfen-capture.exe
  # A phase level-LEVEL forces the module's kernels to LEVEL; the others leave them to the
  # processor.
  local kernels=""
  [[ $phase != level-* ]] || kernels=${phase#level-}
  # Registered, the host runs from a folder of its own, with no QUILLFEN.ax beside it to fall
  # back on: the filter can only come through the registration.
  local exe=$host
  if [ "$phase" != unregistered ]; then
    # Copied once: a later batch must not rewrite the program while an earlier one runs it.
    mkdir -p "$captures/host-alone-$bits"
    [ -e "$captures/host-alone-$bits/quillfen-capture.exe" ] ||
      cp "$host" "$captures/host-alone-$bits/"
    exe=$captures/host-alone-$bits/quillfen-capture.exe
  fi
  local entry name input options
  for entry in "$@"; do
    IFS='|' read -r name input options <<<"$entry"
    local args=(-q $options -o "$(win_path "$out/$name.mp2")")
    [ "$input" = "-" ] || args+=("$(win_path "$captures/in/$input")")
    QUILLFEN_KERNELS=$kernels wine_limited "$exe" "${args[@]}" \
      >"$logs/host-$phase-$bits-$name.log" 2>&1 </dev/null &
    host_runs+=("$phase|$bits|$entry|$!")
  done
}

finish_host_captures() {
  [ "$host_available" = yes ] || return 0
  local run phase bits name input options pid rc kbps native wine_file
  local -A same=() total=()
  for run in "${host_runs[@]}"; do
    IFS='|' read -r phase bits name input options pid <<<"$run"
    local batch="$phase $bits-bit"
    total[$batch]=$((${total[$batch]:-0} + 1))
    rc=0
    wait "$pid" || rc=$?
    if [ "$rc" -ne 0 ]; then
      echo "wine: host $batch $name: FAILED (exit $rc); log kept in" \
           "$logs/host-$phase-$bits-$name.log"
      tail -n 20 "$logs/host-$phase-$bits-$name.log" | sed 's/^/    /'
      failures=$((failures + 1))
      continue
    fi
    native=$(ls "$captures/native/$name".* 2>/dev/null | head -n 1)
    wine_file=$(ls "$captures/wine-$phase-$bits/$name".* 2>/dev/null | head -n 1)
    if [ -z "$native" ] || [ -z "$wine_file" ]; then
      echo "wine: host $batch $name: FAILED: no file (native: ${native:-none}," \
           "wine: ${wine_file:-none})"
      failures=$((failures + 1))
    elif [ "${native##*.}" != "${wine_file##*.}" ] || ! cmp -s "$native" "$wine_file"; then
      kbps=""
      [ "${native##*.}" = mpa ] && kbps=$(sed -n 's/.*--bitrate \([0-9]*\).*/\1/p' <<<"$options")
      [ "${native##*.}" = mpa ] && [ -z "$kbps" ] && kbps=224
      echo "wine: host $batch $name: FAILED: $(basename "$wine_file") differs from the native" \
           "build's: $(describe_difference "$native" "$wine_file" "$kbps")"
      mkdir -p "$logs/differing"
      cp "$native" "$logs/differing/native-$name.${native##*.}"
      cp "$wine_file" "$logs/differing/wine-$phase-$bits-$name.${wine_file##*.}"
      failures=$((failures + 1))
    else
      same[$batch]=$((${same[$batch]:-0} + 1))
    fi
  done
  local batch
  for batch in "${!total[@]}"; do
    echo "wine: host $batch: ${same[$batch]:-0} of ${total[$batch]} captures byte for byte the" \
         "native build's"
  done
  host_runs=()
}

# step_together NAME COMMAND... ; wait_steps: steps that run at the same time, each with its own
# log; wait_steps reports them in the order they were started.
together=()  # "NAME|PID"
step_together() {
  local name=$1
  shift
  "$@" >"$logs/$name.log" 2>&1 </dev/null &
  together+=("$name|$!")
}
wait_steps() {
  local entry name pid rc
  for entry in "${together[@]}"; do
    IFS='|' read -r name pid <<<"$entry"
    rc=0
    wait "$pid" || rc=$?
    if [ "$rc" -eq 0 ]; then
      echo "wine: $name: ok"
    else
      echo "wine: $name: FAILED (exit $rc); log kept in $logs/$name.log"
      tail -n 40 "$logs/$name.log" | sed 's/^/    /'
      failures=$((failures + 1))
    fi
    grep -E '^\[==========\] .* ran|^\[  PASSED  \]|^\[  FAILED  \]' "$logs/$name.log" |
      sed 's/^/    /' || true
  done
  together=()
}

# The prefix is made while the native captures run.
started=$SECONDS
wine_limited wineboot --init >"$logs/prefix.log" 2>&1 </dev/null &
prefix_pid=$!

host_available=no
if [ -x "$host_native" ]; then
  host_available=yes
  step native-captures make_native_captures
else
  echo "wine: no native quillfen-capture in $build_native: the hosts are not compared"
fi

prefix_rc=0
wait "$prefix_pid" || prefix_rc=$?
if [ "$prefix_rc" -ne 0 ]; then
  echo "wine: prefix: FAILED (exit $prefix_rc); log kept in $logs/prefix.log; nothing run"
  tail -n 40 "$logs/prefix.log" | sed 's/^/    /'
  exit 1
fi
echo "wine: prefix: ok ($((SECONDS - started)) s with the native captures)"

# The module's two classes: the filter and its property page, each with its default value.
declare -A class_names=(['{6F1D2A30-58B4-4C7E-9A21-3D5E7B90C4F8}']='DVD Quillfen'
                        ['{AB3601AB-BC63-4886-9FA2-F83C823B0138}']='Quillfen Capture')
# Each module in a folder of spaces and letters that the Western code page does not have, the
# 64-bit one in the 64-bit program folder, the 32-bit one in the 32-bit program folder.
folder_name='Фильтр захвата ü'
declare -A module_win=(
  [64]="C:\\Program Files\\$folder_name\\QUILLFEN.ax"
  [32]="C:\\Program Files (x86)\\$folder_name\\QUILLFEN.ax"
)
declare -A regsvr=([64]='C:\windows\system32\regsvr32.exe' [32]='C:\windows\syswow64\regsvr32.exe')
for bits in "${bitnesses[@]}"; do
  unix_module=$WINEPREFIX/drive_c/${module_win[$bits]#C:\\}
  unix_module=${unix_module//\\//}
  mkdir -p "$(dirname "$unix_module")"
  cp "${build_of[$bits]}/bin/QUILLFEN.ax" "$unix_module"
done

# reg_export_values FILE: the values of an export of the class's key, one per line as
# "SUBKEY|NAME=DATA" (SUBKEY empty for the class's own key), backslashes unescaped.
reg_export_values() {
  iconv -f UTF-16 -t UTF-8 "$1" | tr -d '\r' | awk '
    /^\[/ { key = $0; sub(/^\[[^{]*\{[^}]*\}/, "", key); sub(/\]$/, "", key); next }
    /^(@|")/ { line = $0; gsub(/\\\\/, "\\", line); print key "|" line }' | sort
}

# check_view BITS STATE: the view of the registry of BITS (reg /reg:BITS) holds the COM server
# keys of both classes of the module naming the module of its own bitness (STATE registered), or
# no key of either class at all (STATE absent).
check_view() {
  local bits=$1 state=$2 status=0 clsid
  for clsid in "${!class_names[@]}"; do
    check_class_view "$bits" "$state" "$clsid" || status=1
  done
  return $status
}

check_class_view() {
  local bits=$1 state=$2 clsid=$3
  local key="HKCR\\CLSID\\$clsid"
  local export_win="C:\\quillfen-view-$bits.reg"
  local export_unix=$WINEPREFIX/drive_c/quillfen-view-$bits.reg
  rm -f "$export_unix"
  local rc=0
  wine reg export "$key" "$export_win" "/reg:$bits" /y || rc=$?
  if [ "$state" = absent ]; then
    echo "the $bits-bit view, $clsid: export exit $rc (no key expected)"
    [ "$rc" -ne 0 ] && [ ! -s "$export_unix" ]
    return
  fi
  [ "$rc" -eq 0 ] || return 1
  local found expected
  found=$(reg_export_values "$export_unix")
  expected=$(printf '%s\n' "|@=\"${class_names[$clsid]}\"" \
             "\\InprocServer32|\"ThreadingModel\"=\"Both\"" \
             "\\InprocServer32|@=\"${module_win[$bits]}\"" | sort)
  printf 'the %s-bit view holds for %s:\n%s\n' "$bits" "$clsid" "$found"
  if [ "$found" != "$expected" ]; then
    printf 'expected:\n%s\n' "$expected"
    return 1
  fi
}

# check_views STATE64 STATE32: both views at once (the 64-bit one left out without a 64-bit
# build: then the 32-bit view must hold what STATE32 says).
check_views() {
  local status=0
  if [ "${#bitnesses[@]}" -eq 2 ]; then check_view 64 "$1" || status=1; fi
  check_view 32 "$2" || status=1
  return $status
}

has64() { [ "${#bitnesses[@]}" -eq 2 ]; }
tests_exe() { printf '%s' "${build_of[$1]}/bin/quillfen-wine-tests.exe"; }
unregistered_filter='UnregisteredModuleTest.*:ModuleLifetimeTest.*'

# 1. Registered one at a time, each view checked after each.
if has64; then
  step register-64 wine_limited "${regsvr[64]}" /s "${module_win[64]}"
  step registry-views-64-registered check_views registered absent
fi
step register-32 wine_limited "${regsvr[32]}" /s "${module_win[32]}"
step registry-views-both-registered check_views registered registered

# 2, 3. Each bitness's test program and host, by class id.
started=$SECONDS
for bits in "${bitnesses[@]}"; do
  start_host_captures registered "$bits" "${host_cases[@]}"
done
for bits in "${bitnesses[@]}"; do
  QUILLFEN_REGISTERED=1 step_together "windows-tests-$bits" wine_limited "$(tests_exe "$bits")"
done
wait_steps
finish_host_captures
echo "wine: registered phase: $((SECONDS - started)) s"

# 2b. Every kernel level forced in each module: the hosts' streams, each the native one, and the
# filter on a stack of every alignment at each level (ShiftedStackTest). An unknown level is
# told on standard error, from inside the module, and changes nothing.
started=$SECONDS
for level in "${kernel_levels[@]}"; do
  for bits in "${bitnesses[@]}"; do
    start_host_captures "level-$level" "$bits" "${level_cases[@]}"
    QUILLFEN_KERNELS=$level step_together "shifted-stack-$bits-$level" \
      wine_limited "$(tests_exe "$bits")" --gtest_filter='ShiftedStackTest.*'
  done
done
unknown_level() {
  local bits=$1
  local out=$captures/unknown-level-$bits
  mkdir -p "$out"
  QUILLFEN_KERNELS=avx1024 wine_limited "${build_of[$bits]}/bin/quillfen-capture.exe" -q \
    -o "$(win_path "$out/programme.mp2")" "$(win_path "$captures/in/programme.wav")" \
    2>"$out/stderr.txt" || { echo "the capture failed"; cat "$out/stderr.txt"; return 1; }
  cat "$out/stderr.txt"
  grep -q 'QUILLFEN_KERNELS="avx1024" is not one of sse2, avx, avx2, avx512' "$out/stderr.txt" ||
    { echo "no message about QUILLFEN_KERNELS=avx1024"; return 1; }
  cmp "$captures/native/programme-mpeg-224.mpa" "$out/programme.mpa" ||
    { echo "the capture differs from the native one"; return 1; }
}
if [ "$host_available" = yes ]; then
  for bits in "${bitnesses[@]}"; do step_together "unknown-level-$bits" unknown_level "$bits"; done
fi
wait_steps
finish_host_captures
# A level above the processor's runs at the processor's: say which that was.
if [ "$host_available" = yes ]; then
  for bits in "${bitnesses[@]}"; do
    highest=$(sed -n 's/.*the level stays at \([a-z0-9]*\), the highest.*/\1/p' \
      "$logs/unknown-level-$bits.log" | head -n 1)
    echo "wine: the $bits-bit module finds ${highest:-no} level the processor's highest;" \
         "a level forced above it ran at it"
  done
fi
echo "wine: kernel levels phase: $((SECONDS - started)) s"

# The property page of each bitness on a virtual display, with its picture kept in the logs (as
# PNG when ffmpeg is there to convert it).
page_tests() {
  local bits=$1
  local shots_win
  shots_win=$(win_path "$logs")
  DISPLAY=$display QUILLFEN_DISPLAY=1 QUILLFEN_SCREENSHOT_DIR=$shots_win \
    wine_limited "$(tests_exe "$bits")" --gtest_filter='PropertyPageTest.*' || return 1
  [ -s "$logs/property-page.bmp" ] || { echo "no picture of the page"; return 1; }
  mv "$logs/property-page.bmp" "$logs/property-page-$bits.bmp"
  if command -v ffmpeg >/dev/null; then
    ffmpeg -v error -y -i "$logs/property-page-$bits.bmp" "$logs/property-page-$bits.png" &&
      rm "$logs/property-page-$bits.bmp"
  fi
}
if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$prefix_parent/display" \
    >"$logs/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -s "$prefix_parent/display" ] && break; sleep 0.1; done
  display=":$(cat "$prefix_parent/display" 2>/dev/null)"
  # Wine's desktop process, started by the steps before without a display, would keep every
  # later window driverless: the prefix's processes (none is running now) end first, and again
  # before the display goes.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  for bits in "${bitnesses[@]}"; do step "property-page-$bits" page_tests "$bits"; done
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  for picture in "$logs"/property-page-*.png "$logs"/property-page-*.bmp; do
    [ ! -e "$picture" ] || echo "wine: picture of the page: $picture"
  done
else
  echo "wine: property page: FAILED: Xvfb is not installed (Debian package xvfb)"
  failures=$((failures + 1))
fi

# 4. One unregistered, the other still working.
if has64; then
  step unregister-64 wine_limited "${regsvr[64]}" /s /u "${module_win[64]}"
  step registry-views-32-registered check_views absent registered
  start_host_captures "64-unregistered" 32 "programme-mpeg-224|programme.wav|--mode mpeg --bitrate 224"
  QUILLFEN_REGISTERED=0 step_together unregistered-tests-64 wine_limited "$(tests_exe 64)" \
    --gtest_filter="$unregistered_filter"
  QUILLFEN_REGISTERED=1 step_together still-registered-tests-32 wine_limited "$(tests_exe 32)" \
    --gtest_filter='RegisteredModuleTest.*'
  wait_steps
  finish_host_captures
fi

# 5. Both unregistered, twice over; the module beside each host.
for bits in "${bitnesses[@]}"; do
  step "unregister-$bits" wine_limited "${regsvr[$bits]}" /s /u "${module_win[$bits]}"
  step "unregister-$bits-again" wine_limited "${regsvr[$bits]}" /s /u "${module_win[$bits]}"
done
step registry-views-removed check_views absent absent
started=$SECONDS
for bits in "${bitnesses[@]}"; do
  start_host_captures unregistered "$bits" "${host_cases_unregistered[@]}"
done
QUILLFEN_REGISTERED=0 step_together unregistered-tests-32 wine_limited "$(tests_exe 32)" \
  --gtest_filter="$unregistered_filter"
wait_steps
finish_host_captures
echo "wine: unregistered phase: $((SECONDS - started)) s"

# 6. Every name the system allows, for the host, its module, the input, the output and the log.
# host_names BITS: the checks of step 6 for the host of BITS; says what failed.
host_names() {
  local bits=$1
  local folder="$captures/Фильтр☃ 日本-$bits"
  mkdir -p "$folder"
  cp "${build_of[$bits]}/bin/quillfen-capture.exe" "${build_of[$bits]}/bin/QUILLFEN.ax" "$folder/"
  cp "$captures/in/programme.wav" "$folder/日本.wav"
  local host="$folder/quillfen-capture.exe" status=0 out rc
  out=$(wine_limited "$host" -q -o "$(win_path "$folder/snow☃.mp2")" \
    --log "$(win_path "$folder/ログ☃.txt")" "$(win_path "$folder/日本.wav")" | tr -d '\r') || {
    echo "the capture of 日本.wav failed"; status=1; }
  echo "printed: $out"
  [ "$out" = "$(win_path "$folder/snow☃.mpa")" ] || { echo "the path printed is not snow☃.mpa"; status=1; }
  cmp "$captures/native/programme-mpeg-224.mpa" "$folder/snow☃.mpa" ||
    { echo "snow☃.mpa differs from the native capture"; status=1; }
  grep -q -- '--- Close Log ---' "$folder/ログ☃.txt" || { echo "the log ログ☃.txt is not whole"; status=1; }
  rc=0
  wine_limited "$host" -q -o NUL "$(win_path "$folder/日本.wav")" || rc=$?
  [ "$rc" -eq 0 ] || { echo "-o NUL: exit $rc"; status=1; }
  printf 'not audio at all' >"$folder/text.wav"
  rc=0
  out=$(wine_limited "$host" -o "$(win_path "$folder/x.mp2")" "$(win_path "$folder/text.wav")" 2>&1) ||
    rc=$?
  echo "$out"
  [ "$rc" -eq 1 ] && grep -qF "ffmpeg -i \"$(win_path "$folder/text.wav")\"" <<<"$out" ||
    { echo "the hint does not quote the path for cmd.exe"; status=1; }
  # A log that is a dangling link to where the output goes: one file would take both, so the
  # host refuses, and leaves nothing where the link points.
  ln -s "link☃.mpa" "$folder/link☃.log"
  rc=0
  out=$(wine_limited "$host" -q -o "$(win_path "$folder/link☃.mp2")" \
    --log "$(win_path "$folder/link☃.log")" "$(win_path "$folder/日本.wav")" 2>&1) || rc=$?
  echo "$out"
  [ "$rc" -eq 1 ] && grep -q "the log .* is the output file itself" <<<"$out" ||
    { echo "a log linked to the output was not refused"; status=1; }
  [ ! -e "$folder/link☃.mpa" ] || { echo "the refused capture left link☃.mpa"; status=1; }
  # Without the UTF-8 code page (a copy whose manifest asks for none, in a folder of Western
  # letters), a name outside the process's code page is refused, and nothing is made under a
  # name with question marks; a Latin-1 name works.
  local legacy="$captures/legacy-$bits"
  mkdir -p "$legacy"
  cp "${build_of[$bits]}/bin/QUILLFEN.ax" "$captures/in/programme.wav" "$legacy/"
  sed 's|UTF-8</activeCodePage>|UTF-0</activeCodePage>|' "$host" >"$legacy/legacy.exe"
  cmp -s "$host" "$legacy/legacy.exe" && { echo "the manifest was not found to change"; status=1; }
  rc=0
  out=$(wine_limited "$legacy/legacy.exe" -q -o "$(win_path "$legacy/snow☃.mp2")" \
    "$(win_path "$legacy/programme.wav")" 2>&1) || rc=$?
  echo "$out"
  [ "$rc" -eq 1 ] && grep -q "cannot pass the output .* to the filter: the filter takes file names in the process's code page (1252), which has no .* (U+2603)" <<<"$out" ||
    { echo "the host without the UTF-8 code page did not refuse snow☃.mpa"; status=1; }
  if ls "$legacy" | grep -q '^snow'; then
    echo "a file was made for the refused name"
    status=1
  fi
  wine_limited "$legacy/legacy.exe" -q -o "$(win_path "$legacy/café.mp2")" \
    "$(win_path "$legacy/programme.wav")" ||
    { echo "the host without the UTF-8 code page could not write café.mpa"; status=1; }
  cmp "$captures/native/programme-mpeg-224.mpa" "$legacy/café.mpa" ||
    { echo "café.mpa differs from the native capture"; status=1; }
  ls -la "$folder" "$legacy"
  return $status
}
. "$root/tests/windows/host_inputs_wine.sh"
if [ "$host_available" = yes ]; then
  for bits in "${bitnesses[@]}"; do
    step "host-names-$bits" host_names "$bits"
    step "host-inputs-$bits" host_inputs "$bits"
  done
fi

if [ "$failures" -ne 0 ]; then
  echo "wine: $failures step(s) failed; logs in $logs"
  exit 1
fi
echo "wine: all steps passed; logs in $logs"
