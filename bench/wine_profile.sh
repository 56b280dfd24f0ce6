#!/usr/bin/env bash
# Profiles a Windows program of ours under Wine with perf, with the functions of our own PE
# files (the program, QUILLFEN.ax) named: perf cannot read PE symbols, and Wine maps a PE image
# where perf sees only anonymous code ("[JIT] tid N"). Wine's loader tells where it put each
# module (WINEDEBUG=+loaddll); the mingw-w64 nm tells where each function lies in the image; the
# two give perf a map file (/tmp/perf-PID.map, perf's own convention for code it cannot name).
#
#   bench/wine_profile.sh [--freq HZ] [--top N] -- PROGRAM.exe [ARG...]
#
# Runs `wine PROGRAM.exe ARG...` under `perf record` in the current WINEPREFIX (make one first;
# see tests/windows/run-wine-tests.sh), then prints the share of each process and module of the
# run and the top N functions (40 by default) of the program's process. The perf data and the map are kept in a
# folder that the script names at the end.
#
# Needs: perf (Debian linux-perf; root, or kernel.perf_event_paranoid <= 1), wine, and the nm of
# the program's mingw-w64 (i686-w64-mingw32-nm or x86_64-w64-mingw32-nm, binutils-mingw-w64).
set -euo pipefail

freq=999
top=40
while [ $# -gt 0 ]; do
  case "$1" in
    --freq) freq=$2; shift 2 ;;
    --top) top=$2; shift 2 ;;
    --) shift; break ;;
    -h|--help) sed -n '2,/^set /{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    *) echo "unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
done
[ $# -ge 1 ] || { echo "no program given (see --help)" >&2; exit 2; }
for tool in perf wine objdump; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 2; }
done
program=$1
[ -f "$program" ] || { echo "no such program: $program" >&2; exit 2; }

out=$(mktemp -d "${TMPDIR:-/tmp}/quillfen-wine-profile.XXXXXX")
# The loader's lines go to standard error with the program's own; the program's output is kept.
WINEDEBUG=+loaddll perf record -q -F "$freq" -o "$out/perf.data" -- wine "$@" \
  > "$out/stdout.txt" 2> "$out/stderr.txt" || {
  echo "the run failed; its output is in $out" >&2
  tail -n 20 "$out/stderr.txt" >&2
  exit 1
}

# The process: the pid that perf saw most often running the program's threads.
name=$(basename "$program")
pid=$(perf script -i "$out/perf.data" -F comm,pid 2> /dev/null |
      awk -v c="${name:0:15}" '$1 == c { n[$2]++ } END { for (p in n) if (n[p] > best) { best = n[p]; id = p }
                                        print id }')
[ -n "$pid" ] || { echo "no sample of $name in the profile ($out)" >&2; exit 1; }

# Every native (PE) module that Wine loaded from outside its own folders: our program and module.
map=/tmp/perf-$pid.map
: > "$map"
sed -n 's/.*Loaded L"\(.*\)" at \([0-9A-Fa-f]*\): native.*/\1|\2/p' "$out/stderr.txt" |
  grep -vi 'c:\\\\windows' | sort -u > "$out/modules.txt" || true
while IFS='|' read -r winpath base; do
  # Z:\\work\\x.ax -> /work/x.ax (the prefix maps Z: to /).
  unix=$(printf '%s' "$winpath" | sed 's/\\\\/\//g; s/^[Zz]://')
  [ -f "$unix" ] || continue
  case "$(objdump -f "$unix" 2> /dev/null)" in
    *pei-i386*) nm=i686-w64-mingw32-nm ;;
    *pei-x86-64*) nm=x86_64-w64-mingw32-nm ;;
    *) continue ;;
  esac
  command -v "$nm" > /dev/null || { echo "missing: $nm" >&2; exit 2; }
  image=$(objdump -p "$unix" | awk '$1 == "ImageBase" { print $2 }')
  # Functions in address order; each ends where the next begins. The map takes hex without 0x.
  "$nm" -n -C "$unix" | awk '$2 ~ /^[TtWw]$/' |
    awk -v base="$base" -v image="$image" -v mod="$(basename "$unix")" '
      function hex(s,   i, c, v) { v = 0; s = tolower(s)
        for (i = 1; i <= length(s); i++) { c = index("0123456789abcdef", substr(s, i, 1)) - 1; v = v * 16 + c }
        return v }
      # mawk prints %x of 32 bits only: a 64-bit address goes out in two halves.
      function out(v,   hi) { hi = int(v / 4294967296)
        return hi > 0 ? sprintf("%x%08x", hi, v - hi * 4294967296) : sprintf("%x", v) }
      { a = hex($1); if (n > 0 && a > addr[n]) size[n] = a - addr[n]
        n++; addr[n] = a; $1 = ""; $2 = ""; sub(/^  /, ""); sym[n] = $0 }
      END { size[n] = 16
        for (i = 1; i <= n; i++) if (size[i] > 0)
          printf "%s %x %s:%s\n", out(addr[i] - hex(image) + hex(base)), size[i], mod, sym[i] }' \
    >> "$map"
done < "$out/modules.txt"
cp "$map" "$out/"

echo "profile of $name (pid $pid); modules named: $(cut -d'|' -f1 "$out/modules.txt" | tr '\n' ' ')"
echo
echo "by process and module (shares of every sample of the run):"
perf report -i "$out/perf.data" --sort comm,dso --stdio 2> /dev/null |
  grep -v '^#' | grep -v '^$' | head -n 15
echo
echo "top $top functions of the process:"
perf report -i "$out/perf.data" --pid "$pid" --sort sym --stdio 2> /dev/null |
  grep -v '^#' | grep -v '^$' | head -n "$top"
rm -f "$map"
echo
echo "perf data, map and the run's output kept in $out"
