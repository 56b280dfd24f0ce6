#!/usr/bin/env bash
# Runs the installer (quillfen-setup-<version>.exe of the 64-bit Windows build) under Wine, in
# two fresh, private prefixes made for this run only, and checks its whole cycle:
#   win64 prefix: a silent install (/S); the files where they belong (the 64-bit module and
#     host in C:\Program Files\Quillfen with the uninstaller, the 32-bit ones in
#     C:\Program Files (x86)\Quillfen, each the installer's copy of the build's file); each
#     module's keys in the registry view of its bitness; the Add/Remove Programs entry; a
#     capture through the installed filter by class id from each installed host, byte for byte
#     the native build's; an upgrade install over it (changed files replaced, still
#     registered, one entry); the silent uninstall, after which the listing of the prefix's
#     files and an export of its whole registry are those taken before the install;
#   win32 prefix: the same cycle with only the 32-bit parts, in C:\Program Files\Quillfen;
#     then an installer whose module cannot be registered must fail (exit status 2).
#
#   tests/windows/run-installer-tests.sh [WINDOWS64_BUILD_DIR [NATIVE_BUILD_DIR]]
#
# Defaults: build-windows64 and build-release beside this repository's root. Logs go to
# WINDOWS64_BUILD_DIR/installer-logs and are kept; exits non-zero when any step fails. The
# prefixes are removed at the end, and only their own wineservers are ended.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build_win64=$(cd "${1:-$root/build-windows64}" && pwd)
build_native=$(cd "${2:-$root/build-release}" && pwd)
logs=$build_win64/installer-logs
rm -rf "$logs"
mkdir -p "$logs"

setup=$(ls "$build_win64"/quillfen-setup-*.exe 2>/dev/null | head -n 1)
if [ -z "$setup" ]; then
  echo "installer: no quillfen-setup-*.exe in $build_win64 (is nsis installed?)"
  exit 1
fi
version=$(basename "$setup" .exe)
version=${version#quillfen-setup-}
staged=$build_win64/installer-files  # the files the installer carries, 32/ and 64/
host_native=$build_native/bin/quillfen-capture

work=$(mktemp -d "${TMPDIR:-/tmp}/quillfen-installer.XXXXXX")
export WINEDEBUG=err+all,fixme-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8

finish() {
  local arch
  for arch in win64 win32; do
    WINEPREFIX=$work/$arch wineserver -k >/dev/null 2>&1 || true
  done
  rm -rf "$work"
}
trap finish EXIT

failures=0
# step NAME COMMAND...: as in run-wine-tests.sh, the output in NAME.log.
step() {
  local name=$1
  shift
  local log=$logs/$name.log
  local rc=0
  "$@" >"$log" 2>&1 </dev/null || rc=$?
  if [ "$rc" -eq 0 ]; then
    echo "installer: $name: ok"
  else
    echo "installer: $name: FAILED (exit $rc); log kept in $log"
    tail -n 40 "$log" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
  return 0
}

wine_limited() { timeout --kill-after=10 "${QUILLFEN_WINE_TIMEOUT:-300}" wine "$@"; }
win_path() { printf 'Z:%s' "${1//\//\\}"; }

clsid='{6F1D2A30-58B4-4C7E-9A21-3D5E7B90C4F8}'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillfen'

# snapshot NAME: the prefix's files (all but the temporary folders) and its whole registry,
# into $WINEPREFIX/../NAME.files and NAME.reg. Wine rewrites some keys of its own display
# driver at every start (no display here), and lists its bitmap fonts under
# CurrentVersion\Fonts the first time a process of a view draws (the module's property page
# links user32, so the 64-bit regsvr32 does); those are left out.
snapshot() {
  local out=$WINEPREFIX/../$1
  (cd "$WINEPREFIX/drive_c" &&
    find . \( -path ./windows/temp -o -path './users/*/Temp' -o -path './users/*/AppData/Local/Temp' \
      -o -name 'quillfen-registry.reg' \) -prune -o -printf '%y %p\n' | LC_ALL=C sort) \
    >"$out.files"
  wine regedit /E 'C:\quillfen-registry.reg' || return 1
  wineserver -w
  # One line per value, prefixed with its key, so that a difference names its key.
  iconv -f UTF-16 -t UTF-8 "$WINEPREFIX/drive_c/quillfen-registry.reg" | tr -d '\r' |
    awk '/^\[/ { key = $0; print key; next } NF { print key " " $0 }' |
    grep -v -e '^\[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Video\\' \
      -e '^\[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Fonts\]' \
      -e '"DriverDateData"=' | LC_ALL=C sort >"$out.reg"
  rm -f "$WINEPREFIX/drive_c/quillfen-registry.reg"
}

# same_as_before: the listing and the registry export equal those taken before the install.
same_as_before() {
  local dir=$WINEPREFIX/..
  snapshot after || return 1
  local status=0
  diff "$dir/before.files" "$dir/after.files" || status=1
  diff "$dir/before.reg" "$dir/after.reg" || status=1
  return $status
}

# installed_files SYSTEM: each installed file is the installer's copy of the build's; nothing
# else is in our folders. SYSTEM is win64 or win32.
installed_files() {
  local c=$WINEPREFIX/drive_c status=0 folder bits file
  local -a layout
  if [ "$1" = win64 ]; then
    layout=("Program Files/Quillfen|64" "Program Files (x86)/Quillfen|32")
  else
    layout=("Program Files/Quillfen|32")
    [ ! -e "$c/Program Files (x86)/Quillfen" ] || { echo "a 32-bit system got a (x86) folder"; status=1; }
  fi
  local entry
  for entry in "${layout[@]}"; do
    IFS='|' read -r folder bits <<<"$entry"
    ls -l "$c/$folder"
    for file in QUILLFEN.ax quillfen-capture.exe; do
      cmp "$staged/$bits/$file" "$c/$folder/$file" || status=1
    done
    local expected="QUILLFEN.ax quillfen-capture.exe"
    [ "$folder" != "Program Files/Quillfen" ] || expected="QUILLFEN.ax quillfen-capture.exe uninstall.exe"
    local found
    found=$(cd "$c/$folder" && ls | LC_ALL=C sort | tr '\n' ' ')
    [ "$found" = "$expected " ] || { echo "in $folder: $found (expected $expected)"; status=1; }
  done
  return $status
}

# The filter's property page, which the module registers beside the filter.
page_clsid='{AB3601AB-BC63-4886-9FA2-F83C823B0138}'

# registered_view BITS PATH: the view of BITS names PATH as the server of the filter and of its
# property page.
registered_view() {
  local out id
  for id in "$clsid" "$page_clsid"; do
    out=$(wine reg query "HKCR\\CLSID\\$id\\InprocServer32" "/reg:$1" /ve) || return 1
    echo "$out"
    grep -qF "REG_SZ    $2" <<<"$(tr -d '\r' <<<"$out")" || return 1
  done
}

# registered_views SYSTEM
registered_views() {
  if [ "$1" = win64 ]; then
    registered_view 64 'C:\Program Files\Quillfen\QUILLFEN.ax' &&
      registered_view 32 'C:\Program Files (x86)\Quillfen\QUILLFEN.ax'
  else
    registered_view 32 'C:\Program Files\Quillfen\QUILLFEN.ax'
  fi
}

# uninstall_entry SYSTEM: the Add/Remove Programs entry, in the system's own view (Wine's reg
# reads the 32-bit view of a win64 prefix unless told otherwise).
uninstall_entry() {
  local view=()
  [ "$1" != win64 ] || view=(/reg:64)
  local out
  out=$(wine reg query "$uninstall_key" "${view[@]}" | tr -d '\r') || return 1
  echo "$out"
  local value
  for value in "DisplayName    REG_SZ    Quillfen (DVD Quillfen capture filter)" \
               "DisplayVersion    REG_SZ    $version" "Publisher    REG_SZ    Quillfen" \
               'UninstallString    REG_SZ    "C:\Program Files\Quillfen\uninstall.exe"' \
               'QuietUninstallString    REG_SZ    "C:\Program Files\Quillfen\uninstall.exe" /S'; do
    grep -qF "$value" <<<"$out" || { echo "missing: $value"; return 1; }
  done
  # The size in KiB: at least that of the files.
  local hex
  hex=$(awk '$1 == "EstimatedSize" && $2 == "REG_DWORD" { print $3 }' <<<"$out")
  [ -n "$hex" ] && [ $((16#${hex#0x})) -ge 1000 ] || { echo "EstimatedSize: ${hex:-none}"; return 1; }
}

# captures_by_class SYSTEM NAME: a capture of the built-in programme from each installed host,
# with QUILLFEN_MODULE naming a file that is not there, so that only the registration can give
# the host its filter; each byte for byte the native one.
captures_by_class() {
  local -a hosts
  if [ "$1" = win64 ]; then
    hosts=('C:\Program Files\Quillfen\quillfen-capture.exe|64'
           'C:\Program Files (x86)\Quillfen\quillfen-capture.exe|32')
  else
    hosts=('C:\Program Files\Quillfen\quillfen-capture.exe|32')
  fi
  local entry host bits status=0 out
  for entry in "${hosts[@]}"; do
    IFS='|' read -r host bits <<<"$entry"
    out=$WINEPREFIX/../capture-$2-$bits
    QUILLFEN_MODULE='C:\nowhere\QUILLFEN.ax' wine_limited "$host" -q -o "$(win_path "$out.mp2")" ||
      { echo "the $bits-bit host failed"; status=1; continue; }
    cmp "$work/native.mpa" "$out.mpa" && echo "$bits-bit host: the native bytes" || status=1
  done
  return $status
}

install_silently() { wine_limited "$setup" /S; }

# The upgrade: an installed module and host changed, as an earlier version's would be; the
# install over them puts this version's back and leaves them registered.
upgrade() {
  local c=$WINEPREFIX/drive_c
  printf 'an earlier version\n' >"$c/Program Files/Quillfen/quillfen-capture.exe"
  if [ "$1" = win64 ]; then
    printf 'an earlier version\n' >"$c/Program Files (x86)/Quillfen/QUILLFEN.ax"
  fi
  install_silently && installed_files "$1" && registered_views "$1" && uninstall_entry "$1"
}

# The uninstaller removes itself after it has run (from a copy of itself), so the wineserver is
# waited for, which ends once every process of the prefix has.
uninstall_silently() {
  wine_limited 'C:\Program Files\Quillfen\uninstall.exe' /S && wineserver -w
}

# An installer whose 32-bit module cannot be registered (a file that is no module) fails with
# exit status 2 instead of reporting success. Made here with makensis from the same script.
failed_registration() {
  mkdir -p "$work/broken/32"
  cp "$staged/32/quillfen-capture.exe" "$work/broken/32/"
  printf 'not a module\n' >"$work/broken/32/QUILLFEN.ax"
  makensis -V1 -NOCD "-DVERSION=$version" "-DFILES32=$work/broken/32" "-DFILES64=$staged/64" \
    "-DOUTFILE=$work/broken/setup.exe" "$root/tools/installer/quillfen.nsi" || return 1
  local rc=0
  wine_limited "$work/broken/setup.exe" /S || rc=$?
  echo "exit status $rc"
  [ "$rc" -eq 2 ]
}

cycle() {
  local arch=$1
  export WINEPREFIX=$work/$arch/prefix WINEARCH=$arch
  step "$arch-snapshot-before" snapshot before
  step "$arch-install" install_silently
  step "$arch-files" installed_files "$arch"
  step "$arch-registry-views" registered_views "$arch"
  step "$arch-uninstall-entry" uninstall_entry "$arch"
  step "$arch-captures-by-class-id" captures_by_class "$arch" installed
  step "$arch-upgrade" upgrade "$arch"
  step "$arch-captures-after-upgrade" captures_by_class "$arch" upgraded
  step "$arch-uninstall" uninstall_silently
  step "$arch-nothing-left" same_as_before
  [ "$arch" != win32 ] || step "$arch-failed-registration" failed_registration
}

started=$SECONDS
# Both prefixes are made at once, while the native capture runs.
pids=()
for arch in win64 win32; do
  mkdir -p "$work/$arch"
  WINEPREFIX=$work/$arch/prefix WINEARCH=$arch wine_limited wineboot --init \
    >"$logs/$arch-prefix.log" 2>&1 </dev/null &
  pids+=($!)
done
"$host_native" -q -o "$work/native.mp2" >"$logs/native-capture.log" 2>&1 ||
  { echo "installer: the native capture failed"; exit 1; }
for pid in "${pids[@]}"; do
  wait "$pid" || { echo "installer: a prefix could not be made; logs in $logs"; exit 1; }
done
for arch in win64 win32; do WINEPREFIX=$work/$arch/prefix wineserver -w; done
echo "installer: prefixes: ok ($((SECONDS - started)) s)"

# The two cycles run at once, each in its own prefix; their reports follow in order.
pids=()
for arch in win64 win32; do
  (
    started=$SECONDS
    cycle "$arch"
    echo "installer: $arch cycle: $((SECONDS - started)) s"
    exit "$failures"
  ) >"$logs/$arch-cycle.txt" 2>&1 &
  pids+=($!)
done
for i in 0 1; do
  rc=0
  wait "${pids[$i]}" || rc=$?
  failures=$((failures + rc))
done
cat "$logs/win64-cycle.txt" "$logs/win32-cycle.txt"

if [ "$failures" -ne 0 ]; then
  echo "installer: $failures step(s) failed; logs in $logs"
  exit 1
fi
echo "installer: all steps passed; logs in $logs"
