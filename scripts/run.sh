#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
#   scripts/run.sh --fake-cloud   also starts the fake cloud on 127.0.0.1 and
#                                 runs the program against it with trial
#                                 settings and data kept in the build tree;
#                                 FAKE_CLOUD_ARGS adds options of the fake
#                                 cloud (e.g. "--approval manual").
#   scripts/run.sh --lan-peer     in a second terminal while --fake-cloud
#                                 runs: a second program against the same
#                                 fake cloud (same FAKE_CLOUD_PORT) with its
#                                 own trial folder and device id, on
#                                 127.0.0.2, so that it finds the first one
#                                 at 127.0.0.1 on the local network.
#                                 LAN_PORT sets the [lan] port of both.
#   scripts/run.sh --gallery      starts the kit gallery instead.
#   SANITIZE=1 scripts/run.sh ... builds and runs from build-sanitize/
#                                 (AddressSanitizer and UBSan) with the
#                                 sanitizer options of scripts/test.sh.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ "${SANITIZE:-0}" = "1" ]; then
  build_dir="${BUILD_DIR:-$root/build-sanitize}"
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:fast_unwind_on_malloc=0}"
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
else
  build_dir="${BUILD_DIR:-$root/build}"
fi
# build.sh builds into the same tree.
export BUILD_DIR="$build_dir"
"$root/scripts/setup.sh"
if [ "${1:-}" = "--gallery" ]; then
  shift
  "$root/scripts/build.sh" --target kit-gallery
  exec "$build_dir/tests/kit-gallery" "$@"
fi

port="${FAKE_CLOUD_PORT:-8765}"
key="demo-digest-key"
lan_port="${LAN_PORT:-8080}"

if [ "${1:-}" = "--lan-peer" ]; then
  shift
  "$root/scripts/build.sh" --target tovan-cashier
  peer="$build_dir/trial-peer"
  mkdir -p "$peer/config/Tovan Cashier" "$peer/data/Tovan Cashier"
  cat > "$peer/config/Tovan Cashier/settings.ini" <<INI
[cloud]
api_base_url=http://127.0.0.1:$port/api
password_digest_key=$key

[links]
dashboard_host=dashboard.trial.invalid

[lan]
bind_address=127.0.0.2
port=$lan_port
local_address=127.0.0.2
INI
  # A device id of its own, so the fake cloud sees a second device.
  prefs="$peer/data/Tovan Cashier/preferences.ini"
  if [ ! -f "$prefs" ]; then
    printf '[General]\ndevice_id=trial-peer-%s\n' "$(date +%s)" > "$prefs"
  fi
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "run: no fake cloud on port $port; start scripts/run.sh --fake-cloud first" >&2
    exit 1
  fi
  XDG_CONFIG_HOME="$peer/config" XDG_DATA_HOME="$peer/data" exec "$build_dir/src/tovan-cashier" "$@"
fi

if [ "${1:-}" != "--fake-cloud" ]; then
  "$root/scripts/build.sh" --target tovan-cashier
  exec "$build_dir/src/tovan-cashier" "$@"
fi
shift

"$root/scripts/build.sh" --target tovan-cashier fake-cloud sync-runner
trial="$build_dir/trial"
# The user's own settings and database stay untouched.
mkdir -p "$trial/config/Tovan Cashier" "$trial/data"
cat > "$trial/config/Tovan Cashier/settings.ini" <<INI
[cloud]
api_base_url=http://127.0.0.1:$port/api
password_digest_key=$key

[links]
dashboard_host=dashboard.trial.invalid

[lan]
bind_address=127.0.0.1
port=$lan_port
local_address=127.0.0.1
INI

# Word splitting of FAKE_CLOUD_ARGS is wanted: it holds several options.
# shellcheck disable=SC2086
"$build_dir/tests/fake-cloud" --port "$port" --digest-key "$key" ${FAKE_CLOUD_ARGS:-} &
fake_pid=$!
trap 'kill "$fake_pid" 2>/dev/null || true' EXIT
sleep 0.5
if ! kill -0 "$fake_pid" 2>/dev/null; then
  echo "run: the fake cloud did not start (is port $port free? set FAKE_CLOUD_PORT)" >&2
  exit 1
fi

XDG_CONFIG_HOME="$trial/config" XDG_DATA_HOME="$trial/data" "$build_dir/src/tovan-cashier" "$@"
