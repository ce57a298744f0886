#!/usr/bin/env bash
# Runs one Windows test group (one ctest entry) in a Wine world of its own: a prefix copied from the tree's
# template prefix (its own registry, so its own single-instance mutex and stored configuration), its own
# Xvfb display and its own wineserver, so that groups run side by side. Nothing the group starts outlives it,
# however it ends: at its end the runner stops the world; a guard outside the runner's process tree (ctest
# kills only the processes it finds by their parents, the runner and the test, at a timeout) stops it when
# the runner is gone, and ends the runner when ctest is (nothing would time it out then).
#
#   wine-group.sh <executable> [arguments...]
# Environment: TARNWICK_TEST_GROUP (the group's name), TARNWICK_WINEPREFIX (the template),
# TARNWICK_ENTRY_FILTERS (the filters of every entry of the executable, rest included, between spaces: the
# rest entry checks that they run each test exactly once),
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

# process_field PID N: field N of the process's /proc stat (4: its parent, 22: its start time); empty when
# there is no such process.
process_field() {
  local stat rest
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  rest=${stat##*) }
  read -r -a rest <<<"$rest"
  echo "${rest[$(($2 - 3))]}"
}

if [ "${1:-}" = "--guard" ]; then
  # The guard: waits for the group's runner to end, however it ended, then stops its world. A runner whose
  # parent (ctest, or the shell that started it by hand) has gone is ended first.
  runner=$2 parent=$3 dir=$4
  started=$(process_field "$runner" 22)
  while [ -n "$started" ] && [ "$(process_field "$runner" 22)" = "$started" ]; do
    if [ "$(process_field "$runner" 4)" != "$parent" ]; then
      kill -KILL "$runner" 2>/dev/null
      break
    fi
    sleep 1
  done
  stop_world "$dir"
  exit 0
fi

# A folder per run: a group run again at once never meets the guard of its previous run.
group_dir="$(realpath -m "$TARNWICK_GROUP_ROOT")/$TARNWICK_TEST_GROUP.$$"
export WINEPREFIX="$group_dir/prefix"

stop_group() {
  # This shell's own commands must not carry the mark that the sweep looks for.
  unset TARNWICK_WORLD
  stop_world "$group_dir"
}

mkdir -p "$group_dir"
# The guard, started before anything of the world: in a session of its own, and its parent (the subshell)
# gone at once, so that it is no descendant of the runner. Its output is closed, so it never holds ctest's
# pipe.
( setsid bash "$0" --guard $$ "$PPID" "$group_dir" </dev/null >/dev/null 2>&1 & )
trap 'stop_group' EXIT
trap 'exit 143' TERM INT HUP
# From here on, everything the runner starts carries the world's mark.
export TARNWICK_WORLD="$group_dir"

ensure_template_prefix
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

# The rest entry of an executable split by filters: first, that the entries run each test exactly once.
if [ -n "${TARNWICK_ENTRY_FILTERS:-}" ]; then
  listing=$(run_windows_test "$group_dir/exit-code" "$1" --gtest_list_tests </dev/null) || { echo "wine-group: $1 lists no tests" >&2; exit 1; }
  read -r -a filters <<<"$TARNWICK_ENTRY_FILTERS"
  bash "$here/entry-coverage.sh" "${filters[@]}" <<<"$listing" || exit 1
fi

# In the background, so that a signal from ctest is handled at once (the trap stops the wineserver, and
# with it the test).
run_windows_test "$group_dir/exit-code" "$@" &
wait $!
