# Shared by the scripts: where things are built, the Wine environment, and stopping what a run started.
# Source it; it defines functions and variables only.

TARNWICK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TARNWICK_BUILD_ROOT="${TARNWICK_BUILD_ROOT:-$TARNWICK_ROOT/build}"
JOBS="${JOBS:-$(nproc)}"
# Every screenshot of a run or a test (the e2e harness reads the variable; without it, beside the test).
export TARNWICK_SCREENSHOTS="$(realpath -m "$TARNWICK_BUILD_ROOT")/screenshots"

# A ctest run whose filter matches no test fails instead of passing with nothing run: ctest 3.26 and later
# read the variable; for this Debian's ctest (3.25, which does not) the function below adds the option to
# every ctest that a shell which sourced this file runs.
export CTEST_NO_TESTS_ACTION=error
ctest() {
  command ctest --no-tests=error "$@"
}

# configure_tree NAME [cmake args...]: configures build/NAME once (and again when CMake asks for it).
configure_tree() {
  local name=$1; shift
  local dir="$TARNWICK_BUILD_ROOT/$name"
  local options="$* CC=${CC:-} CXX=${CXX:-}"
  # Configure again when the last configure failed (no build.ninja) or was made with other options.
  if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$dir/.tarnwick-options" 2>/dev/null)" != "$options" ]; then
    rm -f "$dir/CMakeCache.txt"
    cmake -S "$TARNWICK_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    printf '%s' "$options" >"$dir/.tarnwick-options"
  fi
}

# build_tree NAME [target...]: builds the tree, every target or the ones named.
build_tree() {
  local name=$1; shift
  cmake --build "$TARNWICK_BUILD_ROOT/$name" -j "$JOBS" ${1:+--target "$@"}
}

build_native() {
  CC=clang CXX=clang++ configure_tree native -DTARNWICK_FUZZ=ON
  build_tree native
}

build_x64() {
  configure_tree x64 -DCMAKE_TOOLCHAIN_FILE="$TARNWICK_ROOT/cmake/toolchain-mingw-x86_64.cmake"
  build_tree x64
}

build_x86() {
  configure_tree x86 -DCMAKE_TOOLCHAIN_FILE="$TARNWICK_ROOT/cmake/toolchain-mingw-i686.cmake" -DTARNWICK_TESTS=OFF \
    -DTARNWICK_BENCH=OFF
  # Only what ships (and what the import check reads): the 32-bit program.
  build_tree x86 Tarnwick
}

# The x64 tree's Wine prefix; created on first use (about 30 s), with crash dialogs off and a virtual
# desktop so that windows get captions without a window manager.
export WINEPREFIX="$TARNWICK_BUILD_ROOT/x64/wineprefix"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG="-all"
export WINELOADER=/usr/lib/wine/wine64
WINE=/usr/lib/wine/wine64

# The marker names the prefix's recipe: change it with the recipe, so that older prefixes are brought up to it.
PREFIX_MARKER=.tarnwick-ready-3
ensure_wine_prefix() {
  if [ ! -f "$WINEPREFIX/$PREFIX_MARKER" ]; then
    mkdir -p "$WINEPREFIX"
    # The set-up's wineserver is this script's until it has ended (stop_started ends it when the script
    # ends first).
    STARTED_WINEPREFIX=$WINEPREFIX
    DISPLAY= $WINE wineboot -u >/dev/null 2>&1 || true
    $WINE reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    $WINE reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f >/dev/null 2>&1
    $WINE reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1024x768 /f >/dev/null 2>&1
    # Wine's own fonts (Tahoma for "MS Shell Dlg", Marlett for caption buttons): this Wine does not look in
    # its data folder, so without copies in the prefix dialog units come out one off and captions draw letters.
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    wineserver -w
    STARTED_WINEPREFIX=
    # Wine makes the user's shell folders (Documents, Desktop, ...) links to $HOME: what a program saves there
    # would leave the prefix, and the voltage-test log, which is never written through a link, would go
    # nowhere. The prefix gets folders of its own (the links are removed, never what they point to).
    local folder
    for folder in "$WINEPREFIX"/drive_c/users/*/{Desktop,Documents,Downloads,Music,Pictures,Videos,Templates}; do
      if [ -L "$folder" ]; then
        rm -f "$folder"
        mkdir "$folder"
      fi
    done
    touch "$WINEPREFIX/$PREFIX_MARKER"
  fi
}

# ensure_template_prefix: the x64 tree's prefix (TARNWICK_WINEPREFIX, else WINEPREFIX), made once under a
# lock, so that test groups started side by side wait for one set-up instead of each making their own.
ensure_template_prefix() {
  local template=${TARNWICK_WINEPREFIX:-$WINEPREFIX}
  mkdir -p "$(dirname "$template")"
  (
    flock 9
    WINEPREFIX="$template" ensure_wine_prefix </dev/null >/dev/null 2>&1
  ) 9>"$template.lock"
}

# copy_prefix TEMPLATE DEST: a prefix of its own for a test group, made from the template in well under a
# second. Wine's binaries (about 690 MB) are hard links, which nothing writes into; every other file
# (registry, ini, manifests) is a copy of its own.
copy_prefix() {
  local template=$1 dest=$2
  cp -al "$template" "$dest"
  local file
  while IFS= read -r -d '' file; do
    cp -p --remove-destination "$template/${file#"$dest"/}" "$file"
  done < <(find "$dest" -type f -links +1 ! \( -name '*.dll' -o -name '*.exe' -o -name '*.sys' -o -name '*.drv' \
           -o -name '*.nls' -o -name '*.ttf' -o -name '*.ocx' -o -name '*.acm' -o -name '*.cpl' -o -name '*.tlb' \
           -o -name '*.ds' -o -name '*.msstyles' \) -print0)
}

# install_seams PREFIX SEAM_DIR NAMES: the test seams (tests/seams, e.g. "dwmapi,uxtheme") become the
# prefix's own system DLLs, where a program that searches only the system folder finds them; Wine's DLLs
# stay beside them as wine-<name>.dll, which the seams load and pass on to. The seams load only where a DLL
# override says native ("<name>=n").
install_seams() {
  local system32="$1/drive_c/windows/system32" dir=$2 name
  for name in ${3//,/ }; do
    [ -e "$system32/wine-$name.dll" ] || cp "$system32/$name.dll" "$system32/wine-$name.dll"
    rm -f "$system32/$name.dll"
    cp "$dir/$name/$name.dll" "$system32/$name.dll"
  done
}

# start_private_xvfb PIDFILE: an Xvfb on a display number that it picks itself (-displayfd: race-free against
# other runs); records its process id in PIDFILE and exports DISPLAY.
start_private_xvfb() {
  local pidfile=$1 numberfile="${1%.pid}.display" i
  : >"$numberfile"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numberfile" </dev/null >/dev/null 2>&1 &
  echo $! >"$pidfile"
  for i in $(seq 1 300); do
    if grep -q '^[0-9][0-9]*$' "$numberfile" 2>/dev/null; then
      export DISPLAY=":$(head -n 1 "$numberfile")"
      return 0
    fi
    kill -0 "$(cat "$pidfile")" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# stop_recorded_xvfb PIDFILE WORLD: stops the Xvfb whose process id PIDFILE records, if it still runs and
# carries WORLD's mark, and waits until it is gone. The mark, not the name: an Xvfb that ended early leaves
# its id free, and with ids wrapping within minutes on a busy machine another world's Xvfb may have it now.
stop_recorded_xvfb() {
  local pid i
  pid=$(cat "$1" 2>/dev/null) || return 0
  [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ] || return 0
  grep -qzxF "TARNWICK_WORLD=$2" "/proc/$pid/environ" 2>/dev/null || return 0
  kill "$pid" 2>/dev/null || true
  for i in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
}

XVFB_PID=
# The prefix whose wineserver this script started and has not seen end (stop_started ends it); empty: none.
STARTED_WINEPREFIX=
# A persistent wineserver, warmed up by one program so that Wine's own background processes (services,
# explorer) start here with their output closed, not under ctest, whose pipe they would hold open.
# Wine's desktop process (explorer.exe, the display's first client) ends about a second after the last
# other program of its desktop has, and with it the desktop's X window, the parent of every window of the
# prefix. A program that joins the desktop in that moment can take that window as its parent just before it
# goes, and dies of X's BadWindow in X_CreateWindow. So before the warm-up one idle program joins the
# desktop and stays until the wineserver ends it: find, reading lines that end only with the input, which is
# a pipe it holds open itself. Not cmd: the tests run cmd as a listed application, and a cmd that always runs
# would keep its profile on. With it the desktop never ends while the prefix's programs come and go.
start_wineserver() {
  STARTED_WINEPREFIX=$WINEPREFIX
  wineserver -p </dev/null >/dev/null 2>&1
  local dir i
  dir=$(mktemp -d)
  mkfifo "$dir/in"
  # It has joined the desktop once it writes: Wine connects a program to its desktop before its code runs.
  $WINE find "holding" <>"$dir/in" >"$dir/out" 2>/dev/null &
  echo holding >"$dir/in"
  for i in $(seq 1 600); do
    grep -q holding "$dir/out" 2>/dev/null && break
    kill -0 $! 2>/dev/null || break
    sleep 0.1
  done
  grep -q holding "$dir/out" 2>/dev/null || echo "start_wineserver: the desktop's holder did not start" >&2
  rm -rf "$dir"
  $WINE cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# start_xvfb: a private X display for window tests, unless one is already given. Another run may take the
# same free number at the same moment: then this Xvfb ends at once (the number is locked) and the socket that
# appears is the other run's, so the display counts as ours only while our Xvfb is still running.
start_xvfb() {
  local n
  for n in $(seq 90 130); do
    if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      XVFB_PID=$!
      local i
      for i in $(seq 1 100); do
        kill -0 "$XVFB_PID" 2>/dev/null || break
        if [ -e "/tmp/.X11-unix/X${n}" ]; then
          sleep 0.2
          if kill -0 "$XVFB_PID" 2>/dev/null; then
            export DISPLAY=":$n"
            return 0
          fi
          break
        fi
        sleep 0.1
      done
      # Not ours, or never ready: make sure it is gone (the callers run with set -e).
      kill "$XVFB_PID" 2>/dev/null || true
      wait "$XVFB_PID" 2>/dev/null || true
      XVFB_PID=
    fi
  done
  return 1
}

# run_windows_test CODE_FILE PROGRAM [arguments...]: runs a Windows test executable of the tree and returns
# its verdict. Wine's server kills (SIGKILL) a process still there about half a second after its last thread
# ended, which on a loaded machine makes a passed test's Unix status 137. The test's main writes the code it
# gave to CODE_FILE as its last step (tests/common/TestMain.cpp); the runner goes by that file only when the
# process was killed that way, and by the Unix status otherwise.
run_windows_test() {
  local code_file=$1 status code
  shift
  rm -f "$code_file"
  TARNWICK_EXIT_CODE_FILE="$code_file" "$WINE" "$@"
  status=$?
  # Every test's main writes its code last: a process that ended without it was ended from outside (Wine
  # gives status 0 to a process whose world was stopped under it) or left before its main's end.
  if [ "$status" = 0 ] && [ ! -s "$code_file" ]; then
    echo "run_windows_test: $1 ended with status 0 before its main's end (no exit code recorded)" >&2
    return 1
  fi
  [ "$status" = 137 ] || return "$status"
  code=$(cat "$code_file" 2>/dev/null) || return "$status"
  if [ "$code" = 0 ]; then
    echo "run_windows_test: $1 gave exit code 0 and was killed after its end (Unix status 137)" >&2
    return 0
  fi
  echo "run_windows_test: $1 gave exit code $code" >&2
  return 1
}

# A test group's world (scripts/wine-group.sh) is marked: every process its runner starts, and every process
# those start in turn, carries TARNWICK_WORLD=<the group's folder> in its environment (Wine passes the
# environment on to the Windows and the Unix programs it starts). The mark finds what neither the wineserver
# nor a process group holds any more: a Unix job a test started, a process that left its parent or its group.
# world_processes WORLD: the ids of the processes that carry WORLD's mark (a zombie carries none).
world_processes() {
  grep -lzxF "TARNWICK_WORLD=$1" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3
}

# end_world WORLD: ends every process that carries WORLD's mark, asked first (TERM), killed after 5 s; false
# when one is still left after 5 s more. Its caller must not carry the mark itself (the runner drops it first).
end_world() {
  local world=$1 pids i
  pids=$(world_processes "$world")
  [ -n "$pids" ] || return 0
  kill -TERM $pids 2>/dev/null || true
  for i in $(seq 1 50); do
    pids=$(world_processes "$world")
    [ -n "$pids" ] || return 0
    sleep 0.1
  done
  for i in $(seq 1 50); do
    kill -KILL $pids 2>/dev/null || true
    sleep 0.1
    pids=$(world_processes "$world")
    [ -n "$pids" ] || return 0
  done
  echo "end_world: processes of $world are left: $pids" >&2
  return 1
}

# stop_world DIR: ends a test group's world (its wineserver, and with it every Wine process of its prefix;
# its Xvfb; every other process with its mark) and removes its folder. Safe to call more than once, and from
# more than one process.
stop_world() {
  local dir
  dir=$(realpath -m "$1")
  if [ -d "$dir/prefix" ]; then
    # -w: the server is gone before the prefix is removed.
    WINEPREFIX="$dir/prefix" wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX="$dir/prefix" wineserver -w >/dev/null 2>&1 || true
  fi
  stop_recorded_xvfb "$dir/xvfb.pid" "$dir"
  end_world "$dir" || true
  rm -rf "$dir"
}

# The end of a run of the program (scripts/run.sh): stops what the script started, and nothing else: the
# wineserver it started (and with it every Wine process of that prefix: the program) and its Xvfb. A test
# group's world in the tree (scripts/wine-group.sh) is not the run's: its runner and its guard end it, and
# the test command's end sweeps what is left.
stop_started() {
  if [ -n "$STARTED_WINEPREFIX" ]; then
    WINEPREFIX="$STARTED_WINEPREFIX" wineserver -k >/dev/null 2>&1 || true
    STARTED_WINEPREFIX=
  fi
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" >/dev/null 2>&1 || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  fi
}

# The end of the test command (scripts/test.sh): what it started, and every test group's world in the tree,
# also one whose guard is still at work.
stop_test_command() {
  stop_started
  local group
  for group in "$TARNWICK_BUILD_ROOT"/x64/test-groups/*/; do
    [ -d "$group" ] || continue
    stop_world "$group"
  done
}
