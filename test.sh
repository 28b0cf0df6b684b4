#!/usr/bin/env bash
# Installs missing packages, builds with warnings as errors and runs every test (headless).
# KALVIO_SANITIZE=1 builds into build-asan with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
# Without debug information: the tests need none and it is a third of the compile time.
options=(-DKALVIO_WERROR=ON -DKALVIO_DEBUG_INFO=OFF)
build_dir=build
if [ "${KALVIO_SANITIZE:-0}" = 1 ]; then
    build_dir=build-asan
    # The sanitizers' reports name files and lines.
    options=(-DKALVIO_WERROR=ON -DKALVIO_DEBUG_INFO=ON -DKALVIO_SANITIZE=ON)
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
fi
KALVIO_BUILD_DIR=$build_dir ./scripts/setup.sh "${options[@]}"
cd "$build_dir"
ctest --output-on-failure -j"${KALVIO_JOBS:-$(nproc 2>/dev/null || echo 2)}"
