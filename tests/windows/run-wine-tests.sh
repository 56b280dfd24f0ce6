#!/usr/bin/env bash
# Runs the Windows build under Wine: a fresh, private 32-bit prefix for this run only, then the
# Windows test program against Wine's own DirectShow (graph manager, allocator, sample
# grabber, null renderer, system clock).
#
#   tests/windows/run-wine-tests.sh [WINDOWS_BUILD_DIR [NATIVE_BUILD_DIR]]
#
# Defaults: build-win and build beside this repository's root. Every step writes its output,
# Wine's own messages included, to a log of its own under WINDOWS_BUILD_DIR/wine-logs, which
# is kept; a failing step prints the end of its log. Exits non-zero when any step fails. The
# prefix is removed at the end (it takes about 0.6 GB) and only its own wineserver is ended.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build_win=$(cd "${1:-$root/build-win}" && pwd)
build_native=${2:-$root/build}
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

step prefix wine wineboot --init
if [ "$failures" -ne 0 ]; then
  echo "wine: no prefix, nothing run"
  exit 1
fi

step windows-tests wine "$build_win/bin/quillfen-wine-tests.exe"
grep -E '^\[==========\] .* ran|^\[  PASSED  \]' "$logs/windows-tests.log" | sed 's/^/    /' || true

if [ "$failures" -ne 0 ]; then
  echo "wine: $failures step(s) failed; logs in $logs"
  exit 1
fi
echo "wine: all steps passed; logs in $logs"
