#!/usr/bin/env bash
# Checks the layering of the product code by its #include lines (the build itself lets any file include any
# other):
#   engine/    never includes app/ or controls/
#   driver/    includes nothing outside driver/ (the kernel driver builds on its own)
#   controls/  never includes app/ or engine/
#   platform/  never includes app/ or controls/, and engine/ only from platform/virtual (the virtual laptop
#              stands behind the engine's machine seam)
#   the scoped lock and the wait that keeps handling sent messages are platform/'s: every include of them
#              names platform/sync/ScopedLock.h and platform/wait/SentMessageWait.h (a copy elsewhere fails)
#   platform/virtual/ is included only inside platform/virtual and by the start-up's one selection point,
#              and that one only includes the selection's own header
#   app/       reaches the engine through its interface (engine/core/ICpuEngine.h): only the application
#              object, which makes the engine, includes engine/core/CpuEngine.h
# Tests, benchmarks and tools may include anything. Prints every crossing and fails when there is one.
set -euo pipefail
set -f  # include names are never globbed
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

# The application's start-up file that chooses the machine (it calls InstallVirtualLaptopFromEnvironment).
selection_point=app/CVelthorncascadeApp.cpp
selection_header=platform/virtual/VirtualLaptopStartup.h
# The engine's class, and the one place in app/ that makes it (the windows get the interface).
engine_class=engine/core/CpuEngine.h
engine_maker='app/CVelthorncascadeApp.*'

product_folders=(engine driver controls app platform resources)
# The headers that only platform/ holds, by file name, and where they are.
platform_headers=(platform/sync/ScopedLock.h platform/wait/SentMessageWait.h)
failures=0
include_line='^[[:space:]]*#[[:space:]]*include[[:space:]]*(["<])([^">]+)[">]'
tree_folder='^(engine|driver|controls|app|platform|resources|tests|bench|tools)/'

fail() {
  echo "check-boundaries: $1" >&2
  failures=$((failures + 1))
}

# The path an include names, relative to the source root, in $target: a quoted include that exists beside
# the file including it is that file; anything else is taken from the root (the build's one include folder).
# Plain bash, no programs started: the check runs over every include line of the tree.
resolve() {
  local file=$1 quote=$2 name=$3 part IFS=/
  target=$name
  if [ "$quote" = '"' ] && [ -e "${file%/*}/$name" ]; then
    target="${file%/*}/$name"
  fi
  case "/$target/" in
    */./* | */../* | *//*) ;;
    *) return 0 ;;
  esac
  local -a kept=()
  for part in $target; do
    case "$part" in
      '' | .) ;;
      ..) if [ ${#kept[@]} -gt 0 ]; then unset 'kept[${#kept[@]}-1]'; fi ;;
      *) kept+=("$part") ;;
    esac
  done
  target="${kept[*]}"
}

while IFS= read -r line; do
  # line: file:number:text
  file=${line%%:*}
  rest=${line#*:}
  number=${rest%%:*}
  text=${rest#*:}
  if [[ ! $text =~ $include_line ]]; then
    continue
  fi
  quote=${BASH_REMATCH[1]}
  name=${BASH_REMATCH[2]}
  # An angle-bracket include is a system header unless it names a folder of this tree.
  if [ "$quote" = '<' ] && [[ ! $name =~ $tree_folder ]]; then
    continue
  fi
  resolve "$file" "$quote" "$name"
  where="$file:$number includes $target"
  case "$file" in
    engine/*)
      case "$target" in app/* | controls/*) fail "$where: engine/ never includes app/ or controls/" ;; esac ;;
    driver/*)
      case "$target" in driver/*) ;; *) fail "$where: driver/ includes only driver/" ;; esac ;;
    controls/*)
      case "$target" in app/* | engine/*) fail "$where: controls/ never includes app/ or engine/" ;; esac ;;
    platform/virtual/*)
      case "$target" in app/* | controls/*) fail "$where: platform/ never includes app/ or controls/" ;; esac ;;
    platform/*)
      case "$target" in
        app/* | controls/* | engine/*) fail "$where: platform/ never includes app/ or controls/, and engine/ only from platform/virtual" ;;
      esac ;;
    $engine_maker) ;;
    app/*)
      [ "$target" != "$engine_class" ] ||
        fail "$where: app/ reaches the engine through engine/core/ICpuEngine.h; only $engine_maker includes $engine_class" ;;
  esac
  for header in "${platform_headers[@]}"; do
    if [ "${target##*/}" = "${header##*/}" ] && [ "$target" != "$header" ]; then
      fail "$where: the one ${header##*/} is $header"
    fi
  done
  case "$target" in
    platform/virtual/*)
      case "$file" in
        platform/virtual/*) ;;
        "$selection_point")
          [ "$target" = "$selection_header" ] ||
            fail "$where: the start-up's selection point includes only $selection_header" ;;
        *) fail "$where: only platform/virtual and $selection_point include platform/virtual" ;;
      esac ;;
  esac
done < <(grep -rnE --include='*.c' --include='*.cpp' --include='*.h' --include='*.inc' --include='*.rc' \
           '^[[:space:]]*#[[:space:]]*include' "${product_folders[@]}")

if [ "$failures" -gt 0 ]; then
  echo "check-boundaries: $failures include(s) cross a boundary" >&2
  exit 1
fi
echo "check-boundaries: every include keeps to its layer"
