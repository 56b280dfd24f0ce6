#!/usr/bin/env bash
# A live feed captured to a disk that stalls, and the cpu of a long capture.
#
#   bench/disk_stall.sh [--build DIR] [--baseline DIR] [--seconds S] [--stall-at T]
#                       [--stall D] [--runs N] [--cpu-seconds C] [--cpu-runs M]
#
# The stall: quillfen-capture reads raw 48 kHz stereo PCM from a pipe that disk_stall_probe
# feeds at real time (192 000 bytes per second, 20 ms a write, on a fixed schedule) for S
# seconds (10), and writes an MPEG capture into a FIFO that disk_stall_probe drains, stopping
# for D seconds (2) once T seconds (3) have passed since the capture's first byte. Both pipes
# hold one page at most, so the stall reaches the host at once, and a host that stops reading
# holds the feed up at once. Printed per run: how late the feed's writes finished at worst (the
# time the feed was held up) and on average, and the bytes that came through the FIFO.
#
# The cpu: user + sys cpu seconds of the host capturing a generated C s (300) music-like WAV
# file to a regular file in MPEG at 224 kbit/s, the median of M runs (5) after a warm-up.
#
# With --baseline DIR, a native build of another tree (say the one before a change, its host
# and module built), the same for its host, runs alternating, and the median of the cpu ratios
# of the runs side by side.
#
# Needs: a native build (the script builds the host, the filter's module, the probe and the
# signal generator in DIR, default build/), and GNU time (/usr/bin/time, Debian "time").
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
baseline=
seconds=10
stall_at=3
stall=2
runs=3
cpu_seconds=300
cpu_runs=5
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --baseline) baseline=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --stall-at) stall_at=$2; shift 2 ;;
    --stall) stall=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --cpu-seconds) cpu_seconds=$2; shift 2 ;;
    --cpu-runs) cpu_runs=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set /{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    *) echo "unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
done
for n in "$runs" "$cpu_runs"; do
  case "$n" in ''|*[!0-9]*) echo "--runs and --cpu-runs take whole numbers" >&2; exit 2 ;; esac
done
command -v /usr/bin/time > /dev/null || { echo "missing: /usr/bin/time" >&2; exit 2; }

cmake --build "$build" --target quillfen-capture quillfen_module music_wav disk_stall_probe \
  > /dev/null
probe="$build/bench/capture/disk_stall_probe"
generator="$build/bench/encoder/music_wav"
hosts=("$build/bin/quillfen-capture")
names=(this)
if [ -n "$baseline" ]; then
  [ -x "$baseline/bin/quillfen-capture" ] || { echo "no host in $baseline/bin" >&2; exit 2; }
  hosts+=("$baseline/bin/quillfen-capture")
  names+=(baseline)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One capture of the live feed into a FIFO whose reader stalls; prints the feed's lateness and
# what came through.
stalled_capture() {
  local host=$1
  rm -f "$work/out.mpa" "$work/received.mpa"
  mkfifo "$work/out.mpa"
  "$probe" drain "$work/out.mpa" "$work/received.mpa" "$stall_at" "$stall" &
  local drain=$!
  "$probe" feed "$seconds" 2> "$work/feed.txt" |
    "$host" --quiet -o "$work/out.mpa" - > /dev/null 2> "$work/host.txt" || true
  wait "$drain" || true
  printf '%s, %d bytes through the FIFO\n' "$(cat "$work/feed.txt")" \
    "$(stat -c %s "$work/received.mpa")"
  if [ -s "$work/host.txt" ]; then sed 's/^/  host: /' "$work/host.txt"; fi
}

echo "stall: ${seconds} s fed at real time, the output's reader stops for ${stall} s after ${stall_at} s"
for ((i = 1; i <= runs; i++)); do
  for k in "${!hosts[@]}"; do
    printf 'run %d, %s: ' "$i" "${names[$k]}"
    stalled_capture "${hosts[$k]}"
  done
done

cpu_of() {
  /usr/bin/time -f '%U %S' -o "$work/time.txt" "$@" > /dev/null
  awk '{ printf "%.2f\n", $1 + $2 }' "$work/time.txt"
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2];
                                                 else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

[ "$cpu_runs" -ge 1 ] || exit 0
"$generator" "$work/music.wav" "$cpu_seconds"
echo "cpu: ${cpu_seconds} s of music-like 48 kHz stereo to MPEG at 224 kbit/s, ${cpu_runs} runs after a warm-up"
for k in "${!hosts[@]}"; do
  cpu_of "${hosts[$k]}" --quiet -o "$work/take.mpa" "$work/music.wav" > /dev/null
  : > "$work/cpu-$k.txt"
done
: > "$work/ratio.txt"
for ((i = 1; i <= cpu_runs; i++)); do
  line="run $i:"
  for k in "${!hosts[@]}"; do
    c=$(cpu_of "${hosts[$k]}" --quiet -o "$work/take.mpa" "$work/music.wav")
    echo "$c" >> "$work/cpu-$k.txt"
    line="$line ${names[$k]} $c s"
  done
  # The ratio of runs side by side: a load that comes and goes touches both alike.
  if [ -n "$baseline" ]; then
    awk -v a="$(tail -n1 "$work/cpu-0.txt")" -v b="$(tail -n1 "$work/cpu-1.txt")" \
      'BEGIN { printf "%.4f\n", a / b }' >> "$work/ratio.txt"
  fi
  echo "$line"
done
for k in "${!hosts[@]}"; do
  printf 'median cpu (user+sys), %s: %s s\n' "${names[$k]}" "$(median < "$work/cpu-$k.txt")"
done
if [ -n "$baseline" ]; then
  printf 'median cpu ratio this/baseline (per pair of runs): %s\n' "$(median < "$work/ratio.txt")"
fi
