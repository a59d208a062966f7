#!/usr/bin/env bash
# Compiles each .cpp of src/, tests/, bench/ and tools/ on its own (syntax
# only), with the flags the build gives it. The Debug tree compiles several
# files as one unit, where a file that lacks an include still compiles because
# an earlier file of its unit brought the header in; this finds such files.
#
#   scripts/check_alone.sh          every .cpp
#   scripts/check_alone.sh BASE     the .cpp files changed since the git
#                                   revision BASE (committed or not), and those
#                                   that include, directly or through other
#                                   headers, a header changed since BASE
#
# Names each file that fails with its first errors and exits 1. Uses the
# compile commands of the build tree (BUILD_DIR, default build/; set up and
# configured as scripts/build.sh does when it has none) and BUILD_JOBS
# parallel jobs (default: the number of cores).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
jobs="${BUILD_JOBS:-$(nproc)}"
base="${1:-}"
dirs=(src tests bench tools)

cd "$root"
if [ ! -f "$build_dir/build.ninja" ]; then
  "$root/scripts/setup.sh"
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Debug}" >/dev/null
fi
# The generated headers the sources include. Building them also configures
# the tree again when files were added, so that their commands are known.
cmake --build "$build_dir" --target generated/i18n/translations.h generated/text_atoms.h >/dev/null

work="$build_dir/check_alone"
rm -rf "$work"
mkdir -p "$work/logs"

# The files to check.
if [ -z "$base" ]; then
  git ls-files -- "${dirs[@]}" | grep '\.cpp$' >"$work/files" || true
else
  git rev-parse --verify --quiet "$base^{commit}" >/dev/null || {
    echo "check_alone: no such revision: $base" >&2
    exit 2
  }
  { git diff --name-only --diff-filter=d "$base" -- "${dirs[@]}"
    git ls-files --others --exclude-standard -- "${dirs[@]}"
  } | sort -u >"$work/changed"
  # Every include of every file, then the files that reach a changed header.
  grep -rHoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' --include='*.h' --include='*.cpp' \
    "${dirs[@]}" | sed -E 's/:[^"]*"([^"]+)"$/\t\1/' >"$work/includes" || true
  awk -F'\t' '
    function ends_with(s, t) { return length(s) >= length(t) && substr(s, length(s) - length(t) + 1) == t }
    NR == FNR { if ($0 ~ /\.cpp$/) out[$0] = 1; else if ($0 ~ /\.h$/) hdr[$0] = 1; next }
    { from[++n] = $1; inc[n] = $2 }
    END {
      # A header reached through a changed header counts as changed.
      do {
        grew = 0
        for (i = 1; i <= n; i++) {
          f = from[i]
          if (f in out || f in hdr) continue
          for (h in hdr) {
            if (h == inc[i] || ends_with(h, "/" inc[i])) {
              if (f ~ /\.cpp$/) out[f] = 1; else { hdr[f] = 1; grew = 1 }
              break
            }
          }
        }
      } while (grew)
      for (f in out) print f
    }' "$work/changed" "$work/includes" | sort >"$work/files"
fi
count=$(wc -l <"$work/files")
if [ "$count" -eq 0 ]; then
  echo "check_alone: no .cpp file to check"
  exit 0
fi

# Each source and the command that compiles it: a file batched into a unity
# unit takes that unit's command.
# The Debug tree builds no benchmarks: their files take the commands of the
# Release tree scripts/bench.sh makes, when there is one (the first command
# found for a file is the one used).
command_files=("$build_dir/compile_commands.json")
release_commands="$root/build-release/compile_commands.json"
if [ -f "$release_commands" ] && [ "$release_commands" != "${command_files[0]}" ]; then
  command_files+=("$release_commands")
fi
sed -n -E 's/^  "(directory|command|file)": "(.*)",?$/\1\t\2/p' "${command_files[@]}" |
  sed -e 's/\\"/"/g' -e 's/\\\\/\\/g' |
  awk -F'\t' '
    $1 == "directory" { dir = $2 }
    $1 == "command" { cmd = $2 }
    $1 == "file" {
      sub(/ -o [^ ]+ -c [^ ]+$/, "", cmd)
      # A precompiled header would bring in what the file should include.
      gsub(/ -Winvalid-pch/, "", cmd)
      gsub(/ -include [^ ]*cmake_pch[^ ]*/, "", cmd)
      if ($2 ~ /\/Unity\/unity_[0-9]+_cxx\.cxx$/) {
        while ((getline line < $2) > 0)
          if (match(line, /^#include "[^"]+"/)) print substr(line, 11, RLENGTH - 11) "\t" dir "\t" cmd
        close($2)
      } else {
        print $2 "\t" dir "\t" cmd
      }
    }' >"$work/commands"

: >"$work/missing"
: >"$work/jobs"
awk -F'\t' -v root="$root/" -v missing="$work/missing" '
  NR == FNR { if (!($1 in cmd)) { dir[$1] = $2; cmd[$1] = $3 }; next }
  (root $0) in cmd { print $0 "\t" dir[root $0] "\t" cmd[root $0]; next }
  { print > missing }' "$work/commands" "$work/files" >"$work/jobs"

check_one() {
  local f dir cmd log
  IFS=$'\t' read -r f dir cmd <<<"$1"
  log="$work/logs/$(echo "$f" | tr / _).log"
  if (cd "$dir" && eval "$cmd -fsyntax-only $(printf %q "$root/$f")") >"$log" 2>&1; then
    rm -f "$log"
  else
    echo "$f" >>"$work/failed"
  fi
}
export -f check_one
export root work

echo "check_alone: compiling $count file(s) alone, $jobs at a time"
tr '\n' '\0' <"$work/jobs" | xargs -0 -r -P "$jobs" -n 1 bash -c 'check_one "$1"' _

status=0
if [ -s "$work/missing" ]; then
  # Not compiled by the build at all (for instance a target switched off).
  echo "check_alone: no compile command (not part of this build tree):"
  sed 's/^/  /' "$work/missing"
fi
if [ -s "$work/failed" ]; then
  status=1
  echo "check_alone: these files do not compile alone:" >&2
  sort "$work/failed" | while IFS= read -r f; do
    log="$work/logs/$(echo "$f" | tr / _).log"
    echo "  $f" >&2
    grep -m3 'error' "$log" | sed 's/^/      /' >&2 || true
  done
  echo "check_alone: full messages in $work/logs" >&2
else
  echo "check_alone: every file compiles alone"
fi
exit "$status"
