#!/usr/bin/env bash
# Builds the player (release with debug info) into build/release.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# Rebuilds reuse earlier compiles through ccache when it is installed; its
# cache lives outside the clone, so a fresh clone on the same machine reuses it.
LAUNCHER=()
if command -v ccache >/dev/null; then
  export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tolvanix-ccache}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
  export CCACHE_NOHASHDIR=1
  LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANIX_BUILD_TESTS=OFF "${LAUNCHER[@]}" >/dev/null
cmake --build build/release --target tolvanix "$@"
