#!/usr/bin/env bash
# Builds the Flash drawing benchmark (release, no sanitizers) and prints the
# drawing time of one frame of the vector fixture, of the effects fixture
# frame by frame (with its frame interval) and of a 640x480 JPEG movie made
# by ffmpeg, at 1280x720 unless a size is given.
# Usage: bench/swf_draw.sh [WIDTH HEIGHT [FRAMES]]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVANIX_BUILD_TESTS=OFF \
  -DTOLVANIX_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target tolvanix_bench_swf_draw
mkdir -p "$build/media"
jpeg="$build/media/jpeg_640x480.swf"
if [ ! -f "$jpeg" ]; then
  ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "testsrc=size=640x480:rate=30:duration=4" \
    -c:v mjpeg -pix_fmt yuvj420p -q:v 3 -f swf "$jpeg"
fi
QT_QPA_PLATFORM=offscreen "$build/bench/tolvanix_bench_swf_draw" "${1:-1280}" "${2:-720}" "${3:-500}" "$jpeg"
