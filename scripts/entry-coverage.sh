#!/usr/bin/env bash
# Checks that the entries of a test executable split by gtest filters run each of its tests exactly once:
# reads the executable's --gtest_list_tests on standard input and takes the entries' filters as arguments
# (GoogleTest's syntax: patterns with * and ?, ':' between them, '-' before the ones left out). Names each test
# that no entry runs, or more than one, and fails then. Tests that GoogleTest runs only on request
# (DISABLED_) belong to no entry.
#
#   entry-coverage.sh <filter>... < listing
set -uo pipefail
# The patterns are matched against test names, never against files.
set -f

# matches NAME FILTER: GoogleTest's decision whether the filter selects the test NAME (Suite.Test).
matches() {
  local name=$1 filter=$2 positive negative pattern
  positive=${filter%%-*}
  negative=
  [ "$positive" = "$filter" ] || negative=${filter#*-}
  [ -n "$positive" ] || positive='*'
  local selected=
  local IFS=:
  for pattern in $positive; do
    # shellcheck disable=SC2053 # the pattern is a glob on purpose
    [[ $name == $pattern ]] && { selected=1; break; }
  done
  [ -n "$selected" ] || return 1
  for pattern in $negative; do
    [[ $name == $pattern ]] && return 1
  done
  return 0
}

status=0 suite= count=0
while IFS= read -r line; do
  line=${line%$'\r'}
  line=${line%%  #*}
  case $line in
    '') continue ;;
    ' '*) name="$suite${line##* }" ;;
    *) suite=$line; continue ;;
  esac
  case $name in DISABLED_*|*.DISABLED_*|*/DISABLED_*) continue ;; esac
  count=$((count + 1))
  runs=0
  for filter in "$@"; do
    matches "$name" "$filter" && runs=$((runs + 1))
  done
  if [ "$runs" -ne 1 ]; then
    echo "entry-coverage: $name is run by $runs entries" >&2
    status=1
  fi
done
if [ "$count" -eq 0 ]; then
  echo "entry-coverage: the listing names no test" >&2
  status=1
fi
exit $status
