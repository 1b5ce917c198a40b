#!/usr/bin/env bash
# Builds the player and starts it. Without a file it plays a short demo clip
# made by tests/fixtures; without a display it runs under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
file="${1:-}"
if [ -z "$file" ]; then
  file="$PWD/build/release/demo/demo.mp4"
  [ -s "$file" ] || bash tests/fixtures/make_demo.sh "$file"
fi
case "$file" in /*) ;; *) file="$PWD/$file" ;; esac
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" build/release/tolvanix "$file"
fi
exec build/release/tolvanix "$file"
