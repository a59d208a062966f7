#!/usr/bin/env bash
# Every folder of src/ stands on a floor; a file may include its own floor
# and the floors below it, never one above. Prints each offending include
# (and each file on no floor) and fails when there is one.
#
# The floors, low to high (a folder named here holds its sub-folders unless
# one of them is named too; a top-level file of app/ is named without its
# ending). A folder may also name lower floors it must not use (!name): the
# widget kit knows no feature, so none of the data floors. Keep README.md's
# "Floors" table in step with this one.
set -euo pipefail

root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"

floors='
0 helper
1 platform
2 app/app_info
2 app/app_settings
2 app/service_registry
2 app/core/enums
2 app/core/i18n
3 app/core/utils
3 app/data
4 app/models
5 app/services
6 app/repository
7 app/printing
8 app/core/theme !app/data !app/models !app/services !app/repository !app/printing
8 app/core/widgets !app/data !app/models !app/services !app/repository !app/printing
8 app/navigation
9 app/presentation
9 app/printing/ui
10 app/ui
10 app/dependencies
10 app/startup
10 main
'

if [ ! -d "$root/src" ]; then
  echo "check_layering: $root/src not found" >&2
  exit 2
fi

cd "$root/src"
# path:line:text of every include of a project header, and a line per file
# so that a file on no floor is named even when it includes nothing.
if ! report=$({
  find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||; s|$|:0:|'
  grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(app|helper|platform)/' \
    --include='*.h' --include='*.cpp' . | sed 's|^\./||'
} | awk -v floors="$floors" '
  BEGIN {
    n = split(floors, rows, "\n")
    for (i = 1; i <= n; i++) {
      m = split(rows[i], f, " ")
      if (m < 2) continue
      level[f[2]] = f[1] + 0
      for (j = 3; j <= m; j++) barred[f[2] SUBSEP substr(f[j], 2)] = 1
    }
  }
  # The floor of a path: the longest named folder holding it, or the named
  # top-level file it is.
  function floorOf(path,    best, name, len) {
    best = ""
    for (name in level) {
      len = length(name)
      if ((substr(path, 1, len + 1) == name "/" || substr(path, 1, len + 1) == name ".") &&
          len > length(best))
        best = name
    }
    return best
  }
  {
    split($0, part, ":")
    file = part[1]
    if (!(file in fileFloor)) fileFloor[file] = floorOf(file)
    from = fileFloor[file]
    if (from == "") {
      if (!(file in named)) { print "on no floor: src/" file; named[file] = 1; bad = 1 }
      next
    }
    if (part[2] == "0") next
    if (match($0, /"[^"]+"/) == 0) next
    header = substr($0, RSTART + 1, RLENGTH - 2)
    to = floorOf(header)
    if (to == "") { print "src/" file ":" part[2] ": includes " header ", on no floor"; bad = 1; next }
    if ((from SUBSEP to) in barred) {
      print "src/" file ":" part[2] ": " from " must not include " header " (" to ")"
      bad = 1
    } else if (level[to] > level[from]) {
      print "src/" file ":" part[2] ": " from " (floor " level[from] ") includes " header \
            " (" to ", floor " level[to] ")"
      bad = 1
    }
  }
  END { exit bad }
'); then
  echo "check_layering: includes that reach up a floor:" >&2
  echo "$report" >&2
  exit 1
fi
echo "check_layering: every include of src/ stays on its floor or below"
