#!/usr/bin/env bash
# Checks that nothing a test entry starts outlives the entry when it is ended early: once by its timeout
# (ctest then kills the processes it finds by their parents), once by the end of ctest itself (killed, so
# that nothing would time the entry out any more). The entry holds a world: a test that starts a Unix job
# and then waits to be ended (DISABLED_HeldWorld, run on request only). Afterwards no process of the
# entry's world may be left (found by the entry's name or its prefix in their environment, which
# Wine passes on to every program it starts), nor its folder.
#
#   check-world-ends.sh <x64 build tree> <e2e_tests.exe>
set -uo pipefail
tree=$(realpath "$1") exe=$(realpath "$2")
work=$(mktemp -d "$tree/world-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0

# The processes of the entry NAME's world, as "pid command" lines. Without a process per line: beside four
# busy loops per core and a whole test run each fork took about a second, and a look through the world's
# processes with two per process took 85 s.
entry_processes() {
  local file pid args
  for file in $(grep -lzF -e "TARNWICK_TEST_GROUP=$1" -e "WINEPREFIX=$tree/test-groups/$1." \
                /proc/[0-9]*/environ 2>/dev/null); do
    pid=${file#/proc/}
    pid=${pid%/environ}
    mapfile -d '' -t args 2>/dev/null <"/proc/$pid/cmdline" || continue
    echo "$pid ${args[*]}"
  done
}

# entry NAME [extra properties]: a ctest folder with the one entry, which runs the held world.
entry() {
  mkdir -p "$work/$1"
  cat >"$work/$1/CTestTestfile.cmake" <<END
add_test($1 "$tree/wine-run.sh" "$exe" --gtest_color=no --gtest_also_run_disabled_tests "--gtest_filter=DISABLED_HeldWorld.*")
set_tests_properties($1 PROPERTIES TIMEOUT 1200 ENVIRONMENT "TARNWICK_TEST_GROUP=$1" ${2:-})
END
}

# expect_gone NAME WAY: true once nothing of the entry's world is left (a bound of 120 s for the clean-up);
# else names what is left, and ends it.
expect_gone() {
  local left deadline=$((SECONDS + 120))
  while :; do
    left=$(entry_processes "$1")
    if [ -z "$left" ] && ! compgen -G "$tree/test-groups/$1.*" >/dev/null; then
      echo "check-world-ends: $2: nothing of the entry is left"
      return 0
    fi
    [ $SECONDS -lt $deadline ] || break
    sleep 0.5
  done
  echo "check-world-ends: $2: left running:" >&2
  echo "$left" >&2
  compgen -G "$tree/test-groups/$1.*" >&2 && echo "(and the folder above)" >&2
  # What the entry left is ended here, so that the check itself leaves nothing.
  kill -KILL $(cut -d' ' -f1 <<<"$left") 2>/dev/null
  rm -rf "$tree"/test-groups/"$1".*
  return 1
}

# By its timeout: the entry's timeout becomes 1 s once its world is held.
name=world_timeout_$$_
entry "$name" "TIMEOUT_AFTER_MATCH \"1;world held\""
ctest --test-dir "$work/$name" --output-on-failure >"$work/$name.log" 2>&1
if ! grep -q "Timeout" "$work/$name.log"; then
  echo "check-world-ends: the held entry did not time out:" >&2
  cat "$work/$name.log" >&2
  status=1
fi
sed -n "/Start/,/Total Test/p" "$work/$name.log"
expect_gone "$name" "ended by its timeout" || status=1

# By the end of ctest: killed once the entry's Unix job runs.
name=world_orphaned_$$_
entry "$name"
ctest --test-dir "$work/$name" --output-on-failure >"$work/$name.log" 2>&1 &
ctest_pid=$!
held=
# A world takes 2 minutes to be held beside four busy loops per core and a whole test run: a bound that
# only stops a hang.
deadline=$((SECONDS + 900))
while [ $SECONDS -lt $deadline ]; do
  if entry_processes "$name" | grep -q "^[0-9]* sleep 3600"; then held=1; break; fi
  kill -0 "$ctest_pid" 2>/dev/null || break
  sleep 0.5
done
if [ -z "$held" ]; then
  echo "check-world-ends: the entry's world was never held:" >&2
  cat "$work/$name.log" >&2
  status=1
fi
kill -KILL "$ctest_pid" 2>/dev/null
wait "$ctest_pid" 2>/dev/null
expect_gone "$name" "ctest killed" || status=1

exit $status
