# Shared by the scripts: where things are built, the Wine environment, and stopping what a run started.
# Source it; it defines functions and variables only.

TARNWICK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TARNWICK_BUILD_ROOT="${TARNWICK_BUILD_ROOT:-$TARNWICK_ROOT/build}"
JOBS="${JOBS:-$(nproc)}"
# Every screenshot of a run or a test (the e2e harness reads the variable; without it, beside the test).
export TARNWICK_SCREENSHOTS="$(realpath -m "$TARNWICK_BUILD_ROOT")/screenshots"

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

build_tree() {
  cmake --build "$TARNWICK_BUILD_ROOT/$1" -j "$JOBS"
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
  build_tree x86
}

# The x64 tree's Wine prefix; created on first use (about 30 s), with crash dialogs off and a virtual
# desktop so that windows get captions without a window manager.
export WINEPREFIX="$TARNWICK_BUILD_ROOT/x64/wineprefix"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG="-all"
export WINELOADER=/usr/lib/wine/wine64
WINE=/usr/lib/wine/wine64

# The marker names the prefix's recipe: change it with the recipe, so that older prefixes are brought up to it.
PREFIX_MARKER=.tarnwick-ready-2
ensure_wine_prefix() {
  if [ ! -f "$WINEPREFIX/$PREFIX_MARKER" ]; then
    mkdir -p "$WINEPREFIX"
    DISPLAY= $WINE wineboot -u >/dev/null 2>&1 || true
    $WINE reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    $WINE reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f >/dev/null 2>&1
    $WINE reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1024x768 /f >/dev/null 2>&1
    # Wine's own fonts (Tahoma for "MS Shell Dlg", Marlett for caption buttons): this Wine does not look in
    # its data folder, so without copies in the prefix dialog units come out one off and captions draw letters.
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    wineserver -w
    touch "$WINEPREFIX/$PREFIX_MARKER"
  fi
}

XVFB_PID=
# A persistent wineserver, warmed up by one program so that Wine's own background processes (services,
# explorer) start here with their output closed, not under ctest, whose pipe they would hold open.
start_wineserver() {
  wineserver -p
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

# Stops every process the run started: the program, the wineserver (and with it every Wine process of
# the prefix) and Xvfb.
stop_everything() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" >/dev/null 2>&1 || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  fi
}
