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
failed=()
for name in "${targets[@]}"; do
  b="$BUILD_DIR/bench/$name"
  # A regular executable file: the *_autogen folders beside them are not.
  [ -f "$b" ] && [ -x "$b" ] || { failed+=("$name (not built)"); continue; }
  echo "== $name"
  "$b" "$@" || failed+=("$name")
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "bench: failed: ${failed[*]}" >&2
  exit 1
fi
