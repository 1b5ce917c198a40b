#!/usr/bin/env bash
# Builds the player and the long-use benchmarks (release, no sanitizers),
# makes the test media and runs, headless:
#   the soak run       one player: 1,000 opens, 200 hand-overs, 100 rounds
#                      of the play-list panel; memory, descriptors and
#                      threads after warm-up and at the end
#   the kills          100 SIGKILLs each while the player writes its
#                      settings, exports a play list and saves a picture
#   the start races    two players started at once, 100 times
# Options go to nothing; SOAK_OPENS, SOAK_HANDOVERS, SOAK_IMPORTS, KILLS and
# RACES change the counts.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVANIX_BUILD_TESTS=OFF \
  -DTOLVANIX_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target tolvanix tolvanix_bench_soak tolvanix_bench_kills tolvanix_bench_race
tests/fixtures/make_fixtures.sh "$build/fixtures"

export QT_QPA_PLATFORM=offscreen
export TOLVANIX_AUDIO_SINK=fakesink
unset DISPLAY
status=0
echo "== soak"
"$build/bench/tolvanix_bench_soak" --app "$PWD/$build/tolvanix" --media "$PWD/$build/fixtures" \
  --opens "${SOAK_OPENS:-1000}" --handovers "${SOAK_HANDOVERS:-200}" --imports "${SOAK_IMPORTS:-100}" || status=1
echo "== kills"
"$build/bench/tolvanix_bench_kills" --kills "${KILLS:-100}" settings playlist picture || status=1
echo "== start races"
"$build/bench/tolvanix_bench_race" --app "$PWD/$build/tolvanix" --media "$PWD/$build/fixtures" \
  --races "${RACES:-100}" || status=1
exit "$status"
