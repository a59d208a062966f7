#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" --target tovan-cashier
exec "${BUILD_DIR:-$root/build}/src/tovan-cashier" "$@"
