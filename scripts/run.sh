#!/usr/bin/env bash
# Installs what is missing, builds Tarnwick.exe (32-bit and 64-bit) and starts the 64-bit build under Wine
# on the virtual laptop (TARNWICK_VIRTUAL_LAPTOP, by default the mobile Core 2 Duo).
#
# Every run starts as a new user meets the program: the end-user agreement and the important notice come
# first. With a display (DISPLAY set) the program runs there until you end it (its notification-area menu's
# Exit). Without one it runs under Xvfb: a screenshot of the program's desktop is saved with each first-run
# dialog, which is then accepted, and one with the main window (build/screenshots); the program is ended in
# order and every process of the run stopped. The run changes nothing in the checkout.
#
#   bash scripts/run.sh                     as above
#   bash scripts/run.sh --readme-picture    also writes the main window alone to docs/main-window.png, the
#                                           README's picture (always under Xvfb)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
readme_picture=0
for arg in "$@"; do
  case "$arg" in
    --readme-picture) readme_picture=1 ;;
    *) echo "usage: bash scripts/run.sh [--readme-picture]" >&2; exit 2 ;;
  esac
done
bash "$here/setup.sh"
source "$here/common.sh"

build_x64
build_x86
file "$TARNWICK_BUILD_ROOT/x86/bin/Tarnwick.exe" "$TARNWICK_BUILD_ROOT/x64/bin/Tarnwick.exe"

trap stop_started EXIT
ensure_wine_prefix
headless=0
# The display first: Wine's desktop process starts with the wineserver and keeps the display it found.
if [ -z "${DISPLAY:-}" ] || [ "$readme_picture" = 1 ]; then
  start_xvfb
  headless=1
fi
start_wineserver
export TARNWICK_VIRTUAL_LAPTOP="${TARNWICK_VIRTUAL_LAPTOP:-core2duo-mobile}"
bin="$TARNWICK_BUILD_ROOT/x64/bin"
echo "run: Tarnwick.exe on the virtual laptop '$TARNWICK_VIRTUAL_LAPTOP'"
# The acceptances of an earlier run go, so that the agreement and the notice are asked again.
for accepted in EulaAccepted NoticeAccepted; do
  $WINE reg delete 'HKLM\SOFTWARE\Brakmoorwell LLC\Tarnwick' /v "$accepted" /f >/dev/null 2>&1 || true
done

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
mkdir -p "$TARNWICK_SCREENSHOTS"
# Wine's desktop (the prefix's virtual desktop) lies in the display's top left corner; the display is
# larger, so a screenshot keeps the desktop alone.
desktop=$($WINE "$bin/MainWindowCtl.exe" desktop | tr -d '\r')
read -r desktop_width desktop_height <<<"$desktop"
# screenshot NAME: the desktop as it is now, in build/screenshots/tarnwick-NAME.png.
screenshot() {
  local shot="$TARNWICK_SCREENSHOTS/tarnwick-$1.png"
  xwd -root -silent | convert xwd:- -crop "${desktop_width}x${desktop_height}+0+0" +repage "png:$shot"
  echo "run: screenshot of the $1: $shot"
}
for dialog in eula notice; do
  if ! $WINE "$bin/MainWindowCtl.exe" wait-dialog "$dialog" 60; then
    echo "run: the $dialog dialog did not appear" >&2
    exit 1
  fi
  screenshot "$dialog-dialog"
  $WINE "$bin/MainWindowCtl.exe" accept "$dialog" 30
done
if ! $WINE "$bin/MainWindowCtl.exe" wait-shown 60; then
  echo "run: the main window did not appear" >&2
  exit 1
fi
screenshot main-window
if [ "$readme_picture" = 1 ]; then
  place=$($WINE "$bin/MainWindowCtl.exe" rect 10 | tr -d '\r')
  read -r x y w h <<<"$place"
  convert "$TARNWICK_SCREENSHOTS/tarnwick-main-window.png" -crop "${w}x${h}+${x}+${y}" +repage \
    "png:$TARNWICK_ROOT/docs/main-window.png"
  echo "run: the README's picture, the main window alone: $TARNWICK_ROOT/docs/main-window.png"
fi
$WINE "$bin/MainWindowCtl.exe" exit 30
set +e
wait "$program"
rc=$?
set -e
echo "run: Tarnwick.exe ended with exit code $rc"
exit $rc
