#!/usr/bin/env bash
# src/helper/ holds pure functions: it must not include anything from the
# application (app/) or the platform layers (platform/). Prints each
# offending include and fails when there is one.
set -euo pipefail

root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
helper="$root/src/helper"

if [ ! -d "$helper" ]; then
  echo "check_layering: $helper not found" >&2
  exit 2
fi

if offending=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](app|platform)/' "$helper"); then
  echo "check_layering: src/helper/ reaches up into app/ or platform/:" >&2
  echo "${offending//$root\//}" >&2
  exit 1
fi
echo "check_layering: src/helper/ includes nothing from app/ or platform/"
