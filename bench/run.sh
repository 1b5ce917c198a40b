#!/usr/bin/env bash
# Builds the benchmarks (release, no sanitizers), makes their media and runs
# gst-play-1.0 and mpv against our engine and against the whole player side
# by side under Xvfb on two cores, then prints the tables. Options go to the
# harness (e.g. --runs 5, --only dvd for the DVD figures alone, --only quick
# for the player against gst-play-1.0 and mpv, --shots DIR for the screens
# at their first pictures). BENCH_CPUS picks the cores (default 0,1).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# mpv is a benchmark's peer only: the build and the tests do without it.
if ! command -v mpv >/dev/null; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "run.sh: installing mpv"
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mpv
fi
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVANIX_BUILD_TESTS=OFF \
  -DTOLVANIX_BUILD_BENCH=ON >/dev/null
targets=(tolvanix_bench tolvanix tolvanix_bench_preview tolvanix_bench_dvd tolvanix_bench_list)
player=(--app "$PWD/$build/tolvanix" --preview "$PWD/$build/bench/tolvanix_bench_preview"
  --list "$PWD/$build/bench/tolvanix_bench_list"
  --dvd-player "$PWD/$build/bench/tolvanix_bench_dvd" --dvd "$PWD/$build/media/dvds/titles/VIDEO_TS")
if [ -f src/platform/media/filgraph_factory.h ]; then
  targets+=(tolvanix_bench_player)
  player+=(--player "$PWD/$build/bench/tolvanix_bench_player")
fi
cmake --build "$build" --target "${targets[@]}"
bench/make_bench_media.sh "$build/media"
tests/fixtures/make_dvd_fixtures.sh "$build/media"

cpus="${BENCH_CPUS:-0,1}"
# Qt paints through X here, as on a desktop; no sound server, so both sides
# send their sound to a silent sink that keeps the clock.
export QT_QPA_PLATFORM=xcb
export TOLVANIX_AUDIO_SINK=fakesink
exec xvfb-run -a -s "-screen 0 1920x1080x24" \
  taskset -c "$cpus" "$build/bench/tolvanix_bench" \
  "${player[@]}" --media "$PWD/$build/media" "$@"
