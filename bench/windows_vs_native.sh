#!/usr/bin/env bash
# The Windows builds' speed against the native build's, on one generated input: the native
# quillfen-capture, and each Windows quillfen-capture.exe with its QUILLFEN.ax under Wine, at
# --buffer-ms 1000 (the compute: 300 buffers for 300 s) and at --buffer-ms 20 (the default:
# 15000 buffers, where the per-buffer path shows), in cpu time; and, as the yardstick of the
# per-buffer path, a graph of Wine's own with no filter of ours.
#
#   bench/windows_vs_native.sh [--runs N] [--seconds S] [--kbps K] [--reference-seconds R]
#                              [--no-build]
#
# What it does, in order:
#   1. builds the release preset's host and module (build-release/) and the windows preset's
#      host, module and buffer_path_bench (build-windows/), and, when CMakePresets.json has a
#      windows64 preset, that one's too (build-windows64/, the same products for 64-bit hosts);
#      --no-build uses them as they are;
#   2. makes a fresh private Wine prefix (win64 when the 64-bit build is measured, so that both
#      Windows hosts run in it, else win32), with its own wineserver kept running for the whole
#      measurement (-p) so that no run pays for the server's start, and ends that server only;
#   3. writes one S s (300 by default) music-like 48 kHz stereo WAV with the release build's
#      generator (bench/encoder/music_wav_main.cc, as bench/vs_ffmpeg.sh does), and one of R s
#      (20 by default) for the yardstick;
#   4. after one warm-up run of each, N rounds (5 by default): in each round every host at
#      1000 ms, then every host at 20 ms, one after the other, so that each Windows run has a
#      native run beside it in time (the machine's load drifts; a pair sees the same load); then
#      the yardstick of each Windows build at both lengths (see below);
#   5. checks that every Windows output is byte for byte the native one;
#   6. prints, per host and buffer length, the median cpu (user + sys of the host's process, as
#      the kernel counts it: what GNU time reports, to the microsecond) and, apart, the median cpu
#      that Wine's own processes (the prefix's wineserver and its services) spent during the same
#      runs; the median over the rounds of each Windows run's ratio to its native pair; and the
#      per-buffer cost: (cpu at 20 ms - cpu at 1000 ms) / (buffers at 20 ms - buffers at 1000 ms).
#
# The yardstick (bench/buffer_path): the host's own PCM source straight into Wine's null
# renderer, on a system clock of Wine's, run from now: the renderer waits for each buffer's time
# on that clock, as in a live capture, so each run takes R s of wall time. Its per-buffer cost
# is what Wine's graph and clock cost a buffer with no filter of ours; the issue's target for
# the hosts' per-buffer cost is this plus 20%. (The hosts themselves run as fast as they can:
# their renderer is paced by the filter's clock, which releases every advise at once.)
# bench/WINDOWS_SPEED_NOTES.md takes the per-buffer path apart further.
#
# Cpu time, not wall time: the host waits at a capture stop on purpose, and a busy machine
# stretches wall time more than cpu time. Even so cpu time rises with the machine's load (a
# shared cache, frequency); the script prints the load average before and after.
#
# What Wine adds that Windows would not: the Windows hosts' DirectShow (graph manager, null
# renderer, system clock), kernel objects (events, semaphores, waits) and files are Wine's.
# Every event, wait and contended lock is a request to the wineserver, a process of its own (its
# cpu is printed apart; the kernel's thread switches are in both figures), where Windows has a
# system call. The C runtime is Wine's msvcrt for stdio and the one linked into the module
# (mingw-w64's) for maths. So the per-buffer figures are an upper bound of what Windows would
# cost, and the compute at 1000 ms is close to what Windows would cost (a few hundred system
# calls per run).
#
# Needs: cmake and ninja (the presets), Google Benchmark for the release preset's bench/ (Debian
# libbenchmark-dev, which the test command installs), g++ and the mingw-w64 cross compilers of
# the presets measured (Debian g++-mingw-w64-i686, g++-mingw-w64-x86-64 for windows64), wine
# (and wine64 for windows64), awk, cmp. The cpu time is taken by bench/cpu_of_main.cc, compiled
# here. QUILLFEN_JOBS caps the build's parallel jobs (default: the processors, at most 8).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

runs=5
seconds=300
kbps=224
reference=20
build=yes
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --kbps) kbps=$2; shift 2 ;;
    --reference-seconds) reference=$2; shift 2 ;;
    --no-build) build=no; shift ;;
    -h|--help) sed -n '2,/^set /{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    *) echo "unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
done
for value in "$runs" "$seconds" "$kbps" "$reference"; do
  case "$value" in
    ''|*[!0-9]*) echo "--runs, --seconds, --kbps and --reference-seconds take whole numbers" >&2
                 exit 2 ;;
  esac
done
[ "$runs" -ge 1 ] || { echo "--runs must be at least 1" >&2; exit 2; }
# Below 2 s the 1000 ms and 20 ms runs differ by too few buffers to say anything per buffer.
[ "$seconds" -ge 2 ] && [ "$seconds" -le 3600 ] || { echo "--seconds must be 2 to 3600" >&2; exit 2; }
[ "$reference" -le "$seconds" ] || { echo "--reference-seconds must not exceed --seconds" >&2; exit 2; }
[ "$reference" -eq 0 ] || [ "$reference" -ge 2 ] ||
  { echo "--reference-seconds must be 0 (none) or at least 2" >&2; exit 2; }

# The 64-bit Windows build is measured once its preset exists.
with64=no
grep -q '"name": *"windows64"' CMakePresets.json && with64=yes

# need TOOL PACKAGE: stops with a clear message when TOOL is missing.
need() {
  command -v "$1" > /dev/null || { echo "missing: $1 (Debian package $2)" >&2; exit 2; }
}
need cmake cmake
need ninja ninja-build
need c++ g++
need wine wine
need wineserver wine
need cmp diffutils
need awk mawk
need timeout coreutils
need i686-w64-mingw32-g++-posix g++-mingw-w64-i686-posix
if [ "$with64" = yes ]; then
  need x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
  # Debian's wine command is the 32-bit loader, which hands a 64-bit program to a process of
  # the 64-bit loader that it does not wait for as a child: that process's cpu would not be
  # counted. 64-bit programs are started with the 64-bit loader itself (not on the PATH).
  wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
  [ -x "$wine64" ] || { echo "missing: wine64 (Debian package wine64)" >&2; exit 2; }
fi

# --- 1. The builds ----------------------------------------------------------------------------
jobs=${QUILLFEN_JOBS:-$(nproc 2>/dev/null || echo 2)}
[ "$jobs" -le 8 ] || jobs=8
builds=(native win32)
[ "$with64" = yes ] && builds+=(win64)
declare -A preset=([native]=release [win32]=windows [win64]=windows64)
declare -A loader=([win32]=wine [win64]=${wine64:-})
declare -A exe bench
generator=""
for b in "${builds[@]}"; do
  dir=$root/build-${preset[$b]}
  targets=(quillfen-capture quillfen_module)
  if [ "$b" = native ]; then
    exe[$b]=$dir/bin/quillfen-capture
    # bench/ (and with it the generator) is configured only where Google Benchmark is found.
    targets+=(music_wav)
    generator=$dir/bench/encoder/music_wav
  else
    exe[$b]=$dir/bin/quillfen-capture.exe
    bench[$b]=$dir/bin/buffer_path_bench.exe
    targets+=(buffer_path_bench)
  fi
  if [ "$build" = yes ]; then
    [ -f "$dir/CMakeCache.txt" ] || cmake --preset "${preset[$b]}" > /dev/null
    if [ "$b" = native ] && ! cmake --build "$dir" --target help | grep -q '^music_wav:'; then
      echo "the release build has no music_wav: bench/ needs Google Benchmark" \
           "(Debian libbenchmark-dev), then configure again (cmake --preset release)" >&2
      exit 2
    fi
    echo "building ${preset[$b]} (${targets[*]}) in ${dir#"$root"/}/"
    cmake --build "$dir" --parallel "$jobs" --target "${targets[@]}" > /dev/null
  fi
  for file in "${exe[$b]}" ${bench[$b]:+"${bench[$b]}"} ${generator:+"$generator"}; do
    [ -f "$file" ] || { echo "missing $file: build it, or run without --no-build" >&2; exit 2; }
  done
done

# --- 2. The prefix, 3. the input ---------------------------------------------------------------
work=$(mktemp -d "${TMPDIR:-/tmp}/quillfen-winspeed.XXXXXX")
export WINEPREFIX=$work/prefix
if [ "$with64" = yes ]; then export WINEARCH=win64; else export WINEARCH=win32; fi
# Nothing printed by Wine's channels: a message per buffer would be timed with the host.
export WINEDEBUG=-all
# No .NET or HTML engine is needed; leaving them out keeps the prefix quick to make.
export WINEDLLOVERRIDES="mscoree,mshtml="
finish() {
  # Only this prefix's server (WINEPREFIX is set): the services of the prefix end with it.
  wineserver -k > /dev/null 2>&1 || true
  rm -rf "$work"
}
trap finish EXIT

echo "making a $WINEARCH prefix in $WINEPREFIX"
timeout 300 wineboot --init > "$work/prefix.log" 2>&1 < /dev/null ||
  { echo "wineboot failed; its output:" >&2; tail -n 20 "$work/prefix.log" >&2; exit 1; }
wineserver -w
wineserver -p
# The first run of a new prefix starts its services; it is not timed.
wine cmd /c exit > /dev/null 2>&1 < /dev/null || true

c++ -std=c++20 -O2 -o "$work/cpu_of" bench/cpu_of_main.cc
"$generator" "$work/music.wav" "$seconds"
[ "$reference" -eq 0 ] || "$generator" "$work/reference.wav" "$reference"
win_path() { printf 'Z:%s' "${1//\//\\}"; }

# --- 4. The runs -----------------------------------------------------------------------------
lengths=(1000 20)
tck=$(getconf CLK_TCK)

# Cpu ticks (user + sys) of every live process of this prefix: its wineserver and services.
wine_ticks() {
  local total=0 environ ticks
  for environ in $(grep -lzxF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null); do
    ticks=$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "${environ%/environ}/stat" 2>/dev/null) ||
      continue
    total=$((total + ${ticks:-0}))
  done
  echo "$total"
}

# timed NAME TAG COMMAND...: runs COMMAND with its cpu and Wine's appended as "cpu wine-side" to
# $work/NAME.txt (TAG "warm": nowhere).
timed() {
  local name=$1 tag=$2
  shift 2
  local before after
  before=$(wine_ticks)
  "$work/cpu_of" "$work/time.txt" timeout 900 "$@" > "$work/run.log" 2>&1 < /dev/null || {
    echo "FAILED: $*; its output:" >&2
    cat "$work/run.log" >&2
    return 1
  }
  after=$(wine_ticks)
  [ "$tag" = warm ] && return 0
  awk -v t="$tck" -v d=$((after - before)) '{ printf "%.6f %.3f\n", $1 + $2, d / t }' \
    "$work/time.txt" >> "$work/$name.txt"
}

# capture BUILD MS TAG: one capture of the input; every Windows output is compared with the
# native one of the same buffer length.
capture() {
  local b=$1 ms=$2 tag=$3
  local out=$work/out-$b-$ms.mpa
  rm -f "$out"
  if [ "$b" = native ]; then
    timed "$b-$ms" "$tag" "${exe[$b]}" -q --buffer-ms "$ms" --bitrate "$kbps" -o "$out" \
      "$work/music.wav"
  else
    timed "$b-$ms" "$tag" "${loader[$b]}" "${exe[$b]}" -q --buffer-ms "$ms" --bitrate "$kbps" \
      -o "$(win_path "$out")" "$(win_path "$work/music.wav")"
  fi
  [ -s "$out" ] || { echo "FAILED: $b at $ms ms wrote no file" >&2; cat "$work/run.log" >&2; return 1; }
  if [ "$b" != native ] && ! cmp -s "$out" "$work/out-native-$ms.mpa"; then
    echo "FAILED: $b at $ms ms did not write the native build's bytes:" \
         "$(cmp "$out" "$work/out-native-$ms.mpa" 2>&1 | head -n 1)" >&2
    return 1
  fi
}

# yardstick BUILD MS TAG: the reference graph of that Windows build, paced by Wine's clock.
yardstick() {
  local b=$1 ms=$2 tag=$3
  timed "ref-$b-$ms" "$tag" "${loader[$b]}" "${bench[$b]}" --filter none --clock system \
    --start now --buffer-ms "$ms" "$(win_path "$work/reference.wav")"
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2];
                                       else printf "%.6f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "input: ${seconds} s generated, 48 kHz stereo; ${kbps} kbit/s; builds: ${builds[*]};" \
     "$runs rounds after a warm-up; yardstick on the first ${reference} s"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
# The native outputs come first: every Windows output is compared with them.
for ms in "${lengths[@]}"; do
  for b in "${builds[@]}"; do capture "$b" "$ms" warm; done
done
windows=("${builds[@]:1}")
if [ "$reference" -gt 0 ]; then
  for b in "${windows[@]}"; do yardstick "$b" 20 warm; done
fi
for ((round = 1; round <= runs; round++)); do
  line="round $round:"
  for ms in "${lengths[@]}"; do
    for b in "${builds[@]}"; do
      capture "$b" "$ms" timed
      line+=" $b@$ms $(tail -n 1 "$work/$b-$ms.txt" | cut -c1-5)"
    done
  done
  if [ "$reference" -gt 0 ]; then
    for b in "${windows[@]}"; do
      for ms in "${lengths[@]}"; do
        yardstick "$b" "$ms" timed
        line+=" ref-$b@$ms $(tail -n 1 "$work/ref-$b-$ms.txt" | cut -c1-5)"
      done
    done
  fi
  echo "$line s"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "every Windows output byte for byte the native one: yes"

# --- 6. The figures ---------------------------------------------------------------------------
# Buffers of S seconds: ceil(pairs / pairs per buffer), as the host cuts its input.
buffers() { awk -v s="$1" -v ms="$2" 'BEGIN { p = s * 48000; b = ms * 48;
                                              printf "%d\n", int((p + b - 1) / b) }'; }
column() { cut -d' ' -f"$2" < "$1" | median; }
echo
printf '%-8s %6s %12s %14s %14s\n' host ms "cpu (s)" "Wine side (s)" "ratio/native"
for ms in "${lengths[@]}"; do
  for b in "${builds[@]}"; do
    ratio=-
    wine_side=-
    if [ "$b" != native ]; then
      ratio=$(paste -d' ' "$work/$b-$ms.txt" "$work/native-$ms.txt" |
              awk '{ printf "%.4f\n", $1 / $3 }' | median)
      ratio=$(printf '%.2f' "$ratio")
      wine_side=$(printf '%.3f' "$(column "$work/$b-$ms.txt" 2)")
    fi
    printf '%-8s %6s %12.3f %14s %14s\n' "$b" "$ms" "$(column "$work/$b-$ms.txt" 1)" \
      "$wine_side" "$ratio"
  done
done

# per_buffer NAME SECONDS: the per-buffer line of the runs NAME-20 and NAME-1000.
per_buffer() {
  local name=$1 s=$2
  local n=$(($(buffers "$s" 20) - $(buffers "$s" 1000)))
  local a b line
  a=$(column "$work/$name-20.txt" 1)
  b=$(column "$work/$name-1000.txt" 1)
  line=$(awk -v a="$a" -v b="$b" -v n="$n" 'BEGIN { printf "%7.1f us", (a - b) / n * 1e6 }')
  if [ "$name" != native ]; then
    a=$(column "$work/$name-20.txt" 2)
    b=$(column "$work/$name-1000.txt" 2)
    line+=$(awk -v a="$a" -v b="$b" -v n="$n" \
      'BEGIN { printf "   + %6.1f us in Wine'"'"'s own processes", (a - b) / n * 1e6 }')
  fi
  printf '%-12s %s  (%d buffers)\n' "$name" "$line" "$n"
}
echo
echo "per-buffer cost: (median cpu at 20 ms - median cpu at 1000 ms) / (difference in buffers)"
for b in "${builds[@]}"; do per_buffer "$b" "$seconds"; done
if [ "$reference" -gt 0 ]; then
  echo "yardstick: PCM source -> Wine's null renderer on Wine's system clock, no filter of ours," \
       "paced by the clock (${reference} s)"
  for b in "${windows[@]}"; do per_buffer "ref-$b" "$reference"; done
fi
