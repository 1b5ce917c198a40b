#!/usr/bin/env bash
# Builds the player and starts it. Without a file it plays a short demo clip
# made by tests/fixtures; without a display it runs under xvfb-run.
#
# A DVD (its VIDEO_TS.IFO) is not opened from the command line at start, as
# the player's start-up rule says; the player opens it when a second start
# hands it over, so for such a file the player is started first and the file
# handed to it once it listens.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
file="${1:-}"
if [ -z "$file" ]; then
  file="$PWD/build/release/demo/demo.mp4"
  [ -s "$file" ] || bash tests/fixtures/make_demo.sh "$file"
fi
case "$file" in /*) ;; *) file="$PWD/$file" ;; esac

run() {  # binary file
  case "${2,,}" in
    *.ifo) ;;
    *) exec "$1" "$2" ;;
  esac
  local folder="/tmp/tolvanix-$(id -u)"
  if [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -d "$XDG_RUNTIME_DIR" ] && [ ! -L "$XDG_RUNTIME_DIR" ] &&
    [ "$(stat -c %u:%a "$XDG_RUNTIME_DIR")" = "$(id -u):700" ]; then
    folder="$XDG_RUNTIME_DIR"
  fi
  local socket="$folder/Tolvanix2010.FormDDE.sock" since
  since="$(mktemp)"
  "$1" &
  local first=$!
  for _ in $(seq 100); do
    if [ -S "$socket" ] && [ "$socket" -nt "$since" ]; then break; fi
    sleep 0.1
  done
  rm -f "$since"
  "$1" "$2" || true
  wait "$first"
}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" bash -c "$(declare -f run); run \"\$@\"" run \
    build/release/tolvanix "$file"
fi
run build/release/tolvanix "$file"
