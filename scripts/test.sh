#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer into build/test and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
source scripts/compile_cache.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOLVANIX_SANITIZE=ON -DTOLVANIX_BUILD_TESTS=ON -DTOLVANIX_WERROR=ON "${LAUNCHER[@]}" >/dev/null
# TOLVANIX_JOBS caps the build and the test run where several builds share
# one machine; by default both use every core.
JOBS="${TOLVANIX_JOBS:-$(nproc)}"
cmake --build build/test -j "$JOBS"

export QT_QPA_PLATFORM=offscreen
# Every leak is reported but what the libraries keep until exit by design
# (tests/support/lsan.supp says how those are left out with the fast
# unwinder).
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_odr_violation=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build/test --output-on-failure -j "$JOBS" "$@"
