#!/usr/bin/env bash
# The whole capture host against ffmpeg's MPEG-1 Layer II encoder on the same input, in cpu
# time: one generated 300 s music-like 48 kHz stereo WAV, then the two commands in turn (host,
# ffmpeg, host, ffmpeg, ...) after one warm-up run of each, and the medians of user + sys cpu
# seconds and of the per-pair ratio host / ffmpeg.
#
#   bench/vs_ffmpeg.sh [--build DIR] [--runs N] [--seconds S] [--kbps K]
#
# Both encode at K kbit/s (224 by default), ffmpeg with one thread, resampling to 44.1 kHz as
# the host does. Cpu time, not wall time, is what is compared: the host's capture stop waits
# 2 s of wall time on purpose and spends almost no cpu doing it.
#
# Needs: a native build (the script builds the host, the filter's module and the signal
# generator in DIR, default build/), ffmpeg, and GNU time (/usr/bin/time, Debian package
# "time").
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
runs=7
seconds=300
kbps=224
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --kbps) kbps=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set /{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    *) echo "unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
done
case "$runs" in ''|*[!0-9]*) echo "--runs takes a whole number" >&2; exit 2 ;; esac
[ "$runs" -ge 1 ] || { echo "--runs must be at least 1" >&2; exit 2; }

for tool in ffmpeg /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 2; }
done
# The host loads the filter's module from beside itself: build both, and the generator.
cmake --build "$build" --target quillfen-capture quillfen_module music_wav > /dev/null
host="$build/bin/quillfen-capture"
generator="$build/bench/encoder/music_wav"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
input="$work/music.wav"
"$generator" "$input" "$seconds"

host_cmd=("$host" --quiet -o "$work/host.mpa" --bitrate "$kbps" "$input")
ffmpeg_cmd=(ffmpeg -nostdin -hide_banner -loglevel error -y -threads 1 -i "$input" -ar 44100
            -c:a mp2 -b:a "${kbps}k" "$work/ffmpeg.mp2")

# Runs the command given and prints its user + sys cpu seconds, as the kernel counted them.
cpu_of() {
  /usr/bin/time -f '%U %S' -o "$work/time.txt" "$@" > /dev/null
  awk '{ printf "%.2f\n", $1 + $2 }' "$work/time.txt"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2];
                                                 else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "input: ${seconds} s generated, 48 kHz stereo; ${kbps} kbit/s; ${runs} pairs after a warm-up"
cpu_of "${host_cmd[@]}" > /dev/null
cpu_of "${ffmpeg_cmd[@]}" > /dev/null
: > "$work/host.txt"
: > "$work/ffmpeg.txt"
: > "$work/ratio.txt"
for ((i = 1; i <= runs; i++)); do
  a=$(cpu_of "${host_cmd[@]}")
  b=$(cpu_of "${ffmpeg_cmd[@]}")
  echo "$a" >> "$work/host.txt"
  echo "$b" >> "$work/ffmpeg.txt"
  awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f\n", a / b }' >> "$work/ratio.txt"
  printf 'pair %d: host %s s, ffmpeg %s s\n' "$i" "$a" "$b"
done
printf 'median cpu (user+sys): host %s s, ffmpeg %s s\n' \
  "$(median < "$work/host.txt")" "$(median < "$work/ffmpeg.txt")"
printf 'median cpu ratio host/ffmpeg (per pair): %s\n' "$(median < "$work/ratio.txt")"
