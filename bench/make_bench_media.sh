#!/usr/bin/env bash
# Makes the benchmark media into $1: 15 s of H.264 with AAC at 1080p and at
# 720p, 25 fps. The picture is a moving test pattern under film-like grain so
# that the decoder works about as hard as on real footage (a clean test
# pattern compresses to almost nothing and decodes for free). The red_ and
# blue_ clips are the same with a solid box of that colour over the middle
# third, so that a probe of the window's centre sees the first picture; and
# tone.mp3 is 15 s of sound alone. Kept apart from the test fixtures: these
# files are large and only the benchmarks use them.
set -euo pipefail
out="${1:?usage: make_bench_media.sh OUTDIR}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

self="$(readlink -f "${BASH_SOURCE[0]}")"
key="$(sha256sum "$self" | cut -d' ' -f1)"
stamp="$out/.bench-media-stamp"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ] && [ -s "$out/1080p.mp4" ] && [ -s "$out/tone.mp3" ]; then
  exit 0
fi
rm -f "$stamp"

make_clip() {
  local file="$1" size="$2" bitrate="$3" box="${4:-}"
  local filters="noise=alls=12:allf=t"
  [ -z "$box" ] || filters+=",drawbox=x=iw/3:y=ih/3:w=iw/3:h=ih/3:color=$box:t=fill"
  local tmp="$out/.$file.tmp.mp4"
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=$size:rate=25:duration=15" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=15" \
    -vf "$filters,format=yuv420p" \
    -c:v libx264 -preset veryfast -profile:v high -b:v "$bitrate" -maxrate "$bitrate" -bufsize "$bitrate" \
    -g 50 -c:a aac -b:a 128k -ac 2 -movflags +faststart -f mp4 "$tmp"
  mv -f "$tmp" "$out/$file"
}
make_clip 1080p.mp4 1920x1080 8M
make_clip 720p.mp4 1280x720 4M
make_clip red_1080p.mp4 1920x1080 8M red
make_clip red_720p.mp4 1280x720 4M red
make_clip blue_720p.mp4 1280x720 4M blue
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=15" \
  -c:a libmp3lame -b:a 128k -ac 2 "$out/.tone.tmp.mp3"
mv -f "$out/.tone.tmp.mp3" "$out/tone.mp3"
printf '%s\n' "$key" >"$stamp"
