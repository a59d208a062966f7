#!/usr/bin/env bash
# Installs what is missing, builds a release tree, and runs every benchmark.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$root/build-release}"
export BUILD_TYPE=Release
"$root/scripts/setup.sh"
# Only the benchmark programs and what they link.
targets=()
for src in "$root"/bench/bench_*.cpp; do
  targets+=("$(basename "$src" .cpp)")
done
"$root/scripts/build.sh" --target "${targets[@]}"
export QT_QPA_PLATFORM=offscreen
# Every benchmark program runs under a time limit: one that hangs fails the
# run instead of holding it (the year files are filled on the first run).
limit="${BENCH_TIME_LIMIT:-1800}"
failed=()
for name in "${targets[@]}"; do
  b="$BUILD_DIR/bench/$name"
  # A regular executable file: the *_autogen folders beside them are not.
  [ -f "$b" ] && [ -x "$b" ] || { failed+=("$name (not built)"); continue; }
  echo "== $name"
  status=0
  timeout --kill-after=30 "$limit" "$b" "$@" || status=$?
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    failed+=("$name (over ${limit} s)")
  elif [ "$status" -ne 0 ]; then
    failed+=("$name (missed a goal or failed)")
  fi
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "bench: failed: ${failed[*]}" >&2
  exit 1
fi
