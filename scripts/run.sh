#!/usr/bin/env bash
# Installs what is missing, builds Tarnwick.exe (32-bit and 64-bit) and starts the 64-bit build under Wine
# on the virtual laptop (TARNWICK_VIRTUAL_LAPTOP, by default the mobile Core 2 Duo). Without a display it
# runs under Xvfb and saves a screenshot.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bash "$here/setup.sh"
source "$here/common.sh"

build_x64
build_x86
file "$TARNWICK_BUILD_ROOT/x86/bin/Tarnwick.exe" "$TARNWICK_BUILD_ROOT/x64/bin/Tarnwick.exe"

trap stop_everything EXIT
ensure_wine_prefix
headless=0
# The display first: Wine's desktop process starts with the wineserver and keeps the display it found.
if [ -z "${DISPLAY:-}" ]; then
  start_xvfb
  headless=1
fi
start_wineserver
export TARNWICK_VIRTUAL_LAPTOP="${TARNWICK_VIRTUAL_LAPTOP:-core2duo-mobile}"
echo "run: Tarnwick.exe on the virtual laptop '$TARNWICK_VIRTUAL_LAPTOP'"
set +e
$WINE "$TARNWICK_BUILD_ROOT/x64/bin/Tarnwick.exe"
rc=$?
set -e
echo "run: Tarnwick.exe ended with exit code $rc"
exit $rc
