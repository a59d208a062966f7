#!/usr/bin/env bash
# Configures and builds into build/ (set BUILD_DIR to change). Used by
# run.sh, test.sh and bench.sh after setup.sh.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

cmake_args=(-G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Debug}")
if [ "${SANITIZE:-0}" = "1" ]; then
  # AddressSanitizer and UndefinedBehaviorSanitizer; UB stops the program so
  # that a report fails its test. Each test program carries the debug
  # information of the whole program; compressed, forty of them fit on disk.
  flags="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer"
  ldflags="-fsanitize=address,undefined,float-cast-overflow -Wl,--compress-debug-sections=zlib"
  cmake_args+=(-DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags"
               -DTOVAN_BUILD_BENCH=OFF)
fi
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S "$root" -B "$build_dir" "${cmake_args[@]}" >/dev/null
fi
# Three compiler jobs for every four cores (all of them up to three cores):
# a unit takes up to 2 GB, and on a machine of eight cores the last two jobs
# slowed every other one by as much as they added (8 at once: 95 s a unit,
# 6 at once: 71 s, so as many units a minute), costing only CPU.
cores="$(nproc)"
cmake --build "$build_dir" --parallel "${BUILD_JOBS:-$((cores - cores / 4))}" "$@"
