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

tests_exe=$build_win/bin/quillfen-wine-tests.exe
module_win=$(wine winepath -w "$build_win/bin/QUILLFEN.ax" 2>/dev/null </dev/null | tr -d '\r')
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

step register wine regsvr32 /s "$module_win"
step registry-keys check_registered
step windows-tests env QUILLFEN_REGISTERED=1 wine "$tests_exe"
grep -E '^\[==========\] .* ran|^\[  PASSED  \]' "$logs/windows-tests.log" | sed 's/^/    /' || true
step unregister wine regsvr32 /s /u "$module_win"
step unregister-again wine regsvr32 /s /u "$module_win"
step registry-keys-removed check_unregistered
step unregistered-tests env QUILLFEN_REGISTERED=0 wine "$tests_exe" \
  --gtest_filter='UnregisteredModuleTest.*:ModuleLifetimeTest.*'

if [ "$failures" -ne 0 ]; then
  echo "wine: $failures step(s) failed; logs in $logs"
  exit 1
fi
echo "wine: all steps passed; logs in $logs"
