#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest.
# Extra arguments go to ctest (for example: -R core).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# SANITIZE=1 builds into a tree of its own with AddressSanitizer and UBSan.
# The slow unwinder: Qt is built without frame pointers, and the leak
# suppressions need whole stacks to match.
if [ "${SANITIZE:-0}" = "1" ]; then
  build_dir="${BUILD_DIR:-$root/build-sanitize}"
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:fast_unwind_on_malloc=0}"
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  # Waits in the tests may take this many times their planned limit.
  export TOVAN_TEST_TIME_SCALE="${TOVAN_TEST_TIME_SCALE:-4}"
else
  build_dir="${BUILD_DIR:-$root/build}"
fi
export BUILD_DIR="$build_dir"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"

# The tests' temporary folders, their databases among them, go on a memory
# file system where one has room: a commit there ends without waiting for the
# disk. Nothing the tests check depends on that wait (a killed process loses
# nothing the kernel already holds), and it was most of their system time
# (test_repositories: 9.3 s of CPU and 55 s on a busy disk, 3.4 s and 11 s here).
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ] &&
   [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -ge $((2 * 1024 * 1024)) ]; then
  TMPDIR="$(mktemp -d /dev/shm/tovan-tests.XXXXXX)"
  export TMPDIR
  trap 'rm -rf "$TMPDIR"' EXIT
fi

export QT_QPA_PLATFORM=offscreen
export TZ=Asia/Riyadh
export LANG=C.UTF-8
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/tovan-runtime.XXXXXX)}"
chmod 700 "$XDG_RUNTIME_DIR"

# A quarter more tests than cores: about a quarter of the tests' time is
# spent waiting (debounce and cooling timers, a peer's time-out), with the
# processor idle. On 8 cores that took the run from 123-126 s to 116-117 s
# for 0.6 CPU-minutes more; 12 at once cost 2.3 more for 117 s.
cores="$(nproc)"
ctest_cmd=(ctest --test-dir "$build_dir" --output-on-failure
           --parallel "${TEST_JOBS:-$((cores + cores / 4))}" "$@")

# Tests may reach loopback only: where a private network namespace can be made,
# run them inside one that has nothing but lo.
if unshare -n true 2>/dev/null; then
  echo "test: running inside a network namespace with loopback only"
  set +e
  unshare -n bash -c 'ip link set lo up && exec "$@"' _ "${ctest_cmd[@]}"
  status=$?
else
  echo "test: cannot create a network namespace here; running with the normal network"
  set +e
  "${ctest_cmd[@]}"
  status=$?
fi
# The output of a failed run is long and may be cut where it is shown: the
# failing checks come again at its end, each with the test it belongs to.
if [ "$status" -ne 0 ] && [ -f "$build_dir/Testing/Temporary/LastTest.log" ]; then
  echo "test: the failing checks"
  grep -a -E '^[0-9]+/[0-9]+ Test: |^\[  FAILED  \]|: Failure$|^Expected|^ *Actual|^Value of|^ *Which is|Sanitizer|terminate called|Segmentation|Aborted' \
    "$build_dir/Testing/Temporary/LastTest.log" |
    awk '/ Test: /{test=$0; next} {if (test != "") {print test; test=""} print}' | head -n 200
fi
exit $status
