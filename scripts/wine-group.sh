#!/usr/bin/env bash
# Runs one Windows test group (one ctest entry) in a Wine world of its own: a prefix copied from the tree's
# template prefix (its own registry, so its own single-instance mutex and stored configuration), its own
# Xvfb display and its own wineserver, so that groups run side by side. Everything it starts is stopped when
# the group ends, also when ctest kills it at its timeout (a guard process watches it and cleans up).
#
#   wine-group.sh <executable> [arguments...]
# Environment: TARNWICK_TEST_GROUP (the group's name), TARNWICK_WINEPREFIX (the template),
# TARNWICK_GROUP_ROOT (where the groups' prefixes live), TARNWICK_TEST_SEAMS (test seams to install, e.g.
# "dwmapi,uxtheme"), TARNWICK_SEAM_DIR (where the seams were built), TARNWICK_SEAMS_OVERRIDE (0: install the
# seams but leave the DLL override to the test, for a program it starts).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# The scripts' defaults must not override what the test's environment says.
saved=$(export -p | grep -E '^declare -x (TARNWICK_SCREENSHOTS|WINEDLLOVERRIDES|WINEDEBUG)=')
unset TARNWICK_SCREENSHOTS
source "$here/common.sh"
unset TARNWICK_SCREENSHOTS
eval "$saved"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}" WINEDEBUG="${WINEDEBUG:--all}"

# A folder per run: a group run again at once never meets the guard of its previous run.
group_dir="$TARNWICK_GROUP_ROOT/$TARNWICK_TEST_GROUP.$$"
export WINEPREFIX="$group_dir/prefix"

# stop_group [dir]: ends the group's wineserver (and with it every Wine process of its prefix) and its Xvfb,
# and removes the prefix. Safe to call more than once and from the guard.
stop_group() {
  local dir=${1:-$group_dir}
  if [ -d "$dir/prefix" ]; then
    # -w: the server has saved its registry and is gone before the prefix is removed.
    WINEPREFIX="$dir/prefix" wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX="$dir/prefix" wineserver -w >/dev/null 2>&1 || true
  fi
  stop_recorded_xvfb "$dir/xvfb.pid"
  rm -rf "$dir"
}

if [ "${1:-}" = "--guard" ]; then
  # The guard: waits for the group's runner to end, however it ended, then cleans up after it.
  runner=$2 dir=$3
  while kill -0 "$runner" 2>/dev/null; do sleep 1; done
  stop_group "$dir"
  exit 0
fi

ensure_template_prefix
mkdir -p "$group_dir"
trap 'stop_group' EXIT
trap 'exit 143' TERM INT HUP
# The guard's output is closed so that it never holds ctest's pipe.
setsid bash "$0" --guard $$ "$group_dir" </dev/null >/dev/null 2>&1 &

copy_prefix "$TARNWICK_WINEPREFIX" "$WINEPREFIX"
if [ -n "${TARNWICK_TEST_SEAMS:-}" ]; then
  install_seams "$WINEPREFIX" "$TARNWICK_SEAM_DIR" "$TARNWICK_TEST_SEAMS"
  if [ "${TARNWICK_SEAMS_OVERRIDE:-1}" = 1 ]; then
    export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};$TARNWICK_TEST_SEAMS=n"
  fi
fi
# The display before the wineserver: Wine's desktop process keeps the display it found at the start.
start_private_xvfb "$group_dir/xvfb.pid" || { echo "wine-group: no X display could be started" >&2; exit 1; }
start_wineserver

# In the background, so that a signal from ctest is handled at once (the trap stops the wineserver, and
# with it the test).
/usr/lib/wine/wine64 "$@" &
wait $!
