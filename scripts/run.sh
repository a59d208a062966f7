#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
if [ "${1:-}" = "--gallery" ]; then
  shift
  "$root/scripts/build.sh" --target kit-gallery
  exec "${BUILD_DIR:-$root/build}/tests/kit-gallery" "$@"
fi
"$root/scripts/build.sh" --target tovan-cashier
exec "${BUILD_DIR:-$root/build}/src/tovan-cashier" "$@"
