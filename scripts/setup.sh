#!/usr/bin/env bash
# Installs what the build and the tests need, only when it is missing.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  cmake ninja-build ccache g++ mold
  qt6-base-dev qt6-base-dev-tools qt6-httpserver-dev qt6-websockets-dev
  qt6-connectivity-dev qt6-svg-dev qt6-pdf-dev qt6-translations-l10n
  qcoro-qt6-dev libsqlitecpp-dev libsqlite3-dev sqlite3 nlohmann-json3-dev
  libzint-dev libcups2-dev qtkeychain-qt6-dev
  googletest libgmock-dev libgtest-dev libbenchmark-dev
  fonts-noto-core xvfb xauth xdotool poppler-utils zbar-tools iproute2 tzdata
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm comes with the machine's Node.js; Debian's npm would replace that Node.js.
if ! command -v npm >/dev/null 2>&1; then
  echo "setup: installing npm"
  as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq npm >/dev/null
fi

if [ -x "$root/scripts/fetch_fonts.sh" ]; then
  "$root/scripts/fetch_fonts.sh"
fi
