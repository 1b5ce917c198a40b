#!/usr/bin/env bash
# Builds the player and the benchmark harness (release, no sanitizers),
# makes a 640x480, 30 fps FLV of Sorenson video and MP3 sound and the Flash
# movie ffmpeg copies its streams into, and compares the CPU the whole
# player takes per second of the movie with gst-play-1.0's on the FLV, under
# Xvfb on two cores, both with a silent sound sink that keeps the clock and
# the picture painted through X. Options go to the harness (e.g. --runs 3).
# BENCH_CPUS picks the cores (default 0,1).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVANIX_BUILD_TESTS=OFF \
  -DTOLVANIX_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target tolvanix_bench tolvanix -- -j4
media="$build/media"
mkdir -p "$media"
if [ ! -s "$media/flash_640x480.swf" ]; then
  # A moving pattern under grain, so that the decoder works as on real footage.
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=640x480:rate=30:duration=20" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=20" \
    -vf "noise=alls=12:allf=t" -c:v flv -b:v 1500k -g 60 -c:a libmp3lame -b:a 128k -ac 2 \
    -f flv "$media/flash_640x480.flv"
  ffmpeg -nostdin -hide_banner -loglevel error -y -r 30 -i "$media/flash_640x480.flv" -c copy -f swf \
    "$media/flash_640x480.swf.tmp"
  mv -f "$media/flash_640x480.swf.tmp" "$media/flash_640x480.swf"
fi
cpus="${BENCH_CPUS:-0,1}"
export QT_QPA_PLATFORM=xcb
export TOLVANIX_AUDIO_SINK=fakesink
exec xvfb-run -a -s "-screen 0 1920x1080x24" \
  taskset -c "$cpus" "$build/bench/tolvanix_bench" --app "$PWD/$build/tolvanix" --media "$PWD/$media" \
  --only flash "$@"
