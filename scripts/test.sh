#!/usr/bin/env bash
# Installs what is missing, checks the layering of the includes, builds every tree and runs every test: the
# native pure-code tests with the sanitizers and the fuzz targets, then the Windows tests under Wine. Fails
# when an include crosses a layer's boundary or any test fails.
set -Eeuo pipefail
# A step that fails says which, also inside the sourced functions (whose output is often silenced): the file
# and line of the failing command, which inside a function of common.sh are common.sh's.
trap 'echo "test.sh: failed: $BASH_COMMAND (${BASH_SOURCE[0]##*/}, line $LINENO)" >&2' ERR
here="$(cd "$(dirname "$0")" && pwd)"
bash "$here/setup.sh"
source "$here/common.sh"

bash "$here/check-boundaries.sh"
build_native
build_x64
build_x86
bash "$here/check-imports.sh" "$TARNWICK_BUILD_ROOT/x86/bin/Tarnwick.exe" "$TARNWICK_BUILD_ROOT/x64/bin/Tarnwick.exe"

trap stop_test_command EXIT
# The template prefix: each Windows test group runs in a copy of it with its own X display and wineserver
# (scripts/wine-group.sh), so the groups run side by side; most of their time is waiting for windows and
# the virtual laptop, so more of them than cores run at once.
ensure_wine_prefix
mkdir -p "$TARNWICK_SCREENSHOTS"
status=0
echo "== native tests (sanitizers, fuzzing)"
ctest --test-dir "$TARNWICK_BUILD_ROOT/native" --no-tests=error --output-on-failure -j "$JOBS" || status=1
echo "== Windows tests under Wine"
ctest --test-dir "$TARNWICK_BUILD_ROOT/x64" --no-tests=error --output-on-failure -j "${TEST_JOBS:-$((JOBS * 2))}" || status=1
exit $status
