#!/usr/bin/env bash
# The install as a user makes it: cmake --install into a fresh prefix, then the installed
# quillfen-capture, run from elsewhere with nothing set, finds the installed module and
# captures the test programme.
set -euo pipefail
build_dir="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" > /dev/null
cd "$prefix"
env -u QUILLFEN_MODULE "$prefix/bin/quillfen-capture" -q -o "$prefix/take.mp2" > out.txt
test "$(cat out.txt)" = "$prefix/take.mpa"
test "$(stat -c %s "$prefix/take.mpa")" -gt 500000
echo "installed host captured $(stat -c %s "$prefix/take.mpa") bytes"
