#!/usr/bin/env bash
# Checks the test command's own machinery, without Wine: that the coverage check of split entries names a
# test that no entry runs or that two run; that a Windows test's verdict is the exit code it gave, also when
# Wine's server killed it after, and a failure when it gave none (ended from outside); that a failing step
# of the test command names the file and line of the command that failed; that the end of a run of the
# program leaves a test group's world, which the end of the test command ends; that the set-up installs the
# package of each tool the scripts call.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
member=
trap '[ -z "$member" ] || kill "$member" 2>/dev/null; rm -rf "$work"' EXIT
status=0
fail() {
  echo "check-harness: $*" >&2
  status=1
}

# The coverage check, on a listing as GoogleTest prints it under Wine (CRLF, a parameter's comment).
printf 'Start.\r\n  Runs\r\n  Crashes\r\n  DriverRefused\r\nList.\r\n  Shows\r\nP/Wizard.\r\n  Runs/core2  # GetParam() = 1\r\nDISABLED_Held.\r\n  Waits\r\n' \
  >"$work/listing"
coverage() {
  bash "$here/entry-coverage.sh" "$@" <"$work/listing" 2>"$work/coverage"
}
coverage 'Start.*-Start.*Crash*:Start.*Driver*' 'Start.*Crash*:Start.*Driver*' 'List.*' '-Start.*:List.*' ||
  fail "entries that run each test once were refused: $(cat "$work/coverage")"
coverage 'Start.*-Start.*Crash*:Start.*Driver*' 'Start.*Crash*:Start.*Drver*' 'List.*' '-Start.*:List.*' &&
  fail "a test that no entry runs (a filter's typo) passed the coverage check"
grep -q "Start.DriverRefused is run by 0 entries" "$work/coverage" ||
  fail "the coverage check did not name the test that no entry runs: $(cat "$work/coverage")"
coverage 'Start.*' 'Start.Runs' 'List.*:P/*' '-Start.*:List.*:P/*' &&
  fail "a test that two entries run passed the coverage check"
grep -q "Start.Runs is run by 2 entries" "$work/coverage" ||
  fail "the coverage check did not name the test that two entries run: $(cat "$work/coverage")"

# A Windows test's verdict, with a stand-in for Wine that plays the test's main: it writes the code the test
# gave (none: it ended before its main's end), then ends the way asked (killed: SIGKILL, as Wine's server does).
cat >"$work/wine" <<'END'
#!/usr/bin/env bash
[ "$2" = none ] || echo "$2" >"$TARNWICK_EXIT_CODE_FILE"
[ "$3" = killed ] && kill -KILL $$
exit "$3"
END
chmod +x "$work/wine"
verdict() {
  (source "$here/common.sh" && WINE="$work/wine" run_windows_test "$work/exit-code" test.exe "$@" 2>/dev/null)
}
for case in "0 killed 0" "0 0 0" "1 1 1" "1 killed 1" "none killed 137" "none 0 1" "none 5 5" "0 3 3"; do
  read -r gave ended expected <<<"$case"
  verdict "$gave" "$ended"
  got=$?
  [ "$got" = "$expected" ] || fail "a test that gave exit code $gave and ended by $ended had the verdict $got, not $expected"
done

# A step of the test command that fails inside a function of common.sh: a build root under a file cannot be
# made, so its first command that writes there fails.
: >"$work/file"
TARNWICK_BUILD_ROOT="$work/file/build" bash "$here/test.sh" >/dev/null 2>"$work/test-stderr" </dev/null &&
  fail "the test command passed with a build root that cannot be made"
message=$(grep "^test.sh: failed: " "$work/test-stderr" | head -n 1)
if [[ $message =~ ^test\.sh:\ failed:\ (.*)\ \(([^,]+),\ line\ ([0-9]+)\)$ ]]; then
  command=${BASH_REMATCH[1]} file=${BASH_REMATCH[2]} line=${BASH_REMATCH[3]}
  # Bash prints the command in a form of its own (its spaces): compared without them.
  [ -f "$here/$file" ] && sed -n "${line}p" "$here/$file" | tr -d ' ' | grep -qF -- "${command// /}" ||
    fail "the failing step's message names $file line $line, where '$command' is not: $message"
else
  fail "the failing step's message names no file and line: '$message' ($(tail -n 3 "$work/test-stderr"))"
fi

# A tree with a test group's world in it: one process with the world's mark, as scripts/wine-group.sh gives
# every process of a group. The end of a run of the program (scripts/run.sh) leaves it; the end of the test
# command (scripts/test.sh) ends it and removes its folder.
tree="$work/tree"
world=$(realpath -m "$tree/x64/test-groups/entry.1")
mkdir -p "$world"
TARNWICK_WORLD="$world" sleep 600 </dev/null >/dev/null 2>&1 &
member=$!
in_tree() {
  (export TARNWICK_BUILD_ROOT="$tree" && source "$here/common.sh" && "$@")
}
in_tree stop_started
[ -n "$(in_tree world_processes "$world")" ] && [ -d "$world" ] ||
  fail "the end of a run of the program ended a test group's world in its tree"
in_tree stop_test_command
[ -z "$(in_tree world_processes "$world")" ] || fail "the end of the test command left a test group's process"
[ ! -d "$world" ] || fail "the end of the test command left a test group's folder"
kill "$member" 2>/dev/null
wait "$member" 2>/dev/null
member=

# Each tool the scripts call comes from a package that the set-up names (not through another's dependencies).
named=" $(sed -n '/^packages=(/,/^)/p' "$here/setup.sh" | sed 's/#.*//; s/packages=(//; s/)//' | tr -s ' \n' '  ') "
for tool in objdump Xvfb inotifywait file ninja cmake wine clang; do
  path=$(command -v "$tool") || { fail "$tool is not installed"; continue; }
  package=$(dpkg -S "$path" 2>/dev/null | head -n 1 | cut -d: -f1)
  [ -n "$package" ] || package=$(dpkg -S "$(realpath "$path")" 2>/dev/null | head -n 1 | cut -d: -f1)
  case $named in
    *" $package "*) ;;
    *) fail "$tool ($path) comes from $package, which scripts/setup.sh does not name" ;;
  esac
done
exit $status
