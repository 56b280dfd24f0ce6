#!/usr/bin/env bash
# Checks the Windows module as a setup tool and COM will see it: it exports exactly
# DllGetClassObject, DllCanUnloadNow, DllRegisterServer and DllUnregisterServer, undecorated,
# imports only DLLs that every Windows has (no compiler runtime DLL beside it), and, when BITS
# is given, is an image of that bitness (32: PE32 for i386, 64: PE32+ for x86-64).
#
# Usage: check_windows_module.sh path/to/QUILLFEN.ax [32|64]
set -euo pipefail

module=${1:?usage: $0 path/to/QUILLFEN.ax [32|64]}
bits=${2:-}
# The x86-64 objdump reads both kinds of image.
objdump=$(command -v x86_64-w64-mingw32-objdump || command -v i686-w64-mingw32-objdump ||
  command -v objdump) || {
  echo "check_windows_module: no objdump found" >&2
  exit 1
}
dump=$("$objdump" -p "$module")

# The export names, from the table of names that follows "[Ordinal/Name Pointer] Table".
exports=$(printf '%s\n' "$dump" |
  awk '/^\[Ordinal\/Name Pointer\] Table/ { inTable = 1; next }
       inTable && /^[[:space:]]*\[ *[0-9]+\]/ { print $NF; next }
       inTable { inTable = 0 }' | sort)
expected=$(printf '%s\n' DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer)

# The system DLLs the module may import; names compare in lower case, as Windows compares them.
allowed=" advapi32.dll comdlg32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll user32.dll winmm.dll "
imports=$(printf '%s\n' "$dump" | awk '/DLL Name:/ { print tolower($3) }' | sort -u)

status=0
if [ "$exports" != "$expected" ]; then
  echo "check_windows_module: $module exports" >&2
  printf '  %s\n' $exports >&2
  echo "instead of exactly" >&2
  printf '  %s\n' $expected >&2
  status=1
fi
if [ -z "$imports" ]; then
  echo "check_windows_module: no import table found in $module" >&2
  status=1
fi
if [ -n "$bits" ]; then
  magic=$(printf '%s\n' "$dump" | awk '$1 == "Magic" && !seen { print $2; seen = 1 }')
  case "$bits" in
    32) expected_magic=010b ;;
    64) expected_magic=020b ;;
    *) echo "check_windows_module: BITS is 32 or 64, not $bits" >&2; exit 2 ;;
  esac
  if [ "$magic" != "$expected_magic" ]; then
    echo "check_windows_module: $module is not a $bits-bit image (Magic ${magic:-none})" >&2
    status=1
  fi
fi
for dll in $imports; do
  case "$allowed" in
    *" $dll "*) ;;
    *)
      echo "check_windows_module: $module imports $dll, which is not a system DLL" >&2
      status=1
      ;;
  esac
done
[ "$status" -eq 0 ] && echo "check_windows_module: $module${bits:+ ($bits-bit)} exports the four functions and imports system DLLs only"
exit "$status"
