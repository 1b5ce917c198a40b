#!/usr/bin/env bash
# Builds the player (release with debug info) into build/release.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
source scripts/compile_cache.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANIX_BUILD_TESTS=OFF "${LAUNCHER[@]}" >/dev/null
cmake --build build/release --target tolvanix "$@"
