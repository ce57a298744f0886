#!/usr/bin/env bash
# Installs what is missing, checks the layering of the includes, builds every tree and runs every test: the
# native pure-code tests with the sanitizers and the fuzz targets, then the Windows tests under Wine. Fails
# when an include crosses a layer's boundary or any test fails.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bash "$here/setup.sh"
source "$here/common.sh"

bash "$here/check-boundaries.sh"
build_native
build_x64
build_x86
bash "$here/check-imports.sh" "$TARNWICK_BUILD_ROOT/x86/bin/Tarnwick.exe" "$TARNWICK_BUILD_ROOT/x64/bin/Tarnwick.exe"

trap stop_everything EXIT
ensure_wine_prefix
# The display first: Wine's desktop process starts with the wineserver and keeps the display it found.
[ -n "${DISPLAY:-}" ] || start_xvfb
start_wineserver

mkdir -p "$TARNWICK_SCREENSHOTS"
status=0
echo "== native tests (sanitizers, fuzzing)"
ctest --test-dir "$TARNWICK_BUILD_ROOT/native" --output-on-failure -j "$JOBS" || status=1
echo "== Windows tests under Wine"
ctest --test-dir "$TARNWICK_BUILD_ROOT/x64" --output-on-failure -j "$JOBS" || status=1
exit $status
