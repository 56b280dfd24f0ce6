#!/usr/bin/env bash
# Builds what a capture needs (the module and quillfen-capture, in build-run/, without the
# tests) and runs quillfen-capture with the arguments given. With none it captures the built-in
# 20 s test programme to quillfen-test.mpa in the current folder and prints that path.
# Installs cmake, g++ and make with apt-get when they are missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

missing=()
for p in cmake g++ make; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}" >&2
fi

mkdir -p "$here/build-run"
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$here" -B "$here/build-run" -DQUILLFEN_BUILD_TESTS=OFF -DQUILLFEN_BUILD_BENCH=OFF \
      > "$here/build-run/build.log" 2>&1 || { cat "$here/build-run/build.log" >&2; exit 1; }
cmake --build "$here/build-run" -j "$jobs" --target quillfen-capture quillfen_module \
      >> "$here/build-run/build.log" 2>&1 || { cat "$here/build-run/build.log" >&2; exit 1; }
exec "$here/build-run/bin/quillfen-capture" "$@"
