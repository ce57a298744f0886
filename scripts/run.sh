#!/usr/bin/env bash
# Installs what is missing, builds Tarnwick.exe (32-bit and 64-bit) and starts the 64-bit build under Wine
# on the virtual laptop (TARNWICK_VIRTUAL_LAPTOP, by default the mobile Core 2 Duo).
#
# With a display (DISPLAY set) the program runs there until you end it (its notification-area menu's Exit).
# Without one it runs under Xvfb: once the main window is shown a screenshot is saved and its path printed,
# the main window alone is cut out of it into docs/main-window.png (the README's picture), then the program
# is ended in order and every process of the run is stopped.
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
bin="$TARNWICK_BUILD_ROOT/x64/bin"
echo "run: Tarnwick.exe on the virtual laptop '$TARNWICK_VIRTUAL_LAPTOP'"

if [ "$headless" = 0 ]; then
  set +e
  $WINE "$bin/Tarnwick.exe"
  rc=$?
  set -e
  echo "run: Tarnwick.exe ended with exit code $rc"
  exit $rc
fi

$WINE "$bin/Tarnwick.exe" &
program=$!
if ! $WINE "$bin/MainWindowCtl.exe" wait-shown 60; then
  echo "run: the main window did not appear" >&2
  exit 1
fi
mkdir -p "$TARNWICK_BUILD_ROOT/screenshots"
shot="$TARNWICK_BUILD_ROOT/screenshots/tarnwick-main-window.png"
xwd -root -silent | convert xwd:- "png:$shot"
echo "run: screenshot of the main window: $shot"
if place=$($WINE "$bin/MainWindowCtl.exe" rect 10 | tr -d '\r'); then
  read -r x y w h <<<"$place"
  convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage "png:$TARNWICK_ROOT/docs/main-window.png"
  echo "run: the main window alone: $TARNWICK_ROOT/docs/main-window.png"
fi
$WINE "$bin/MainWindowCtl.exe" exit 30
set +e
wait "$program"
rc=$?
set -e
echo "run: Tarnwick.exe ended with exit code $rc"
exit $rc
