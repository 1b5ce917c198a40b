#!/usr/bin/env bash
# Builds the fuzz targets with libFuzzer (clang-14, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build/fuzz, makes their seed corpus from
# the test media and runs every target for SECONDS (default 60), all at
# once, FUZZ_JOBS at a time (default: the number of cores). Each target's
# corpus grows in build/fuzz/corpus/<target>; an input that breaks a target
# is kept in build/fuzz/crashes/<target>/ (a target stops at the first). Prints executions, executions per
# second and crashes per target; ends 1 when any target broke.
#
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true

scripts/install-deps.sh
missing=()
for p in clang-14 libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "fuzz: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=build/fuzz
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" \
  -DTOLVANIX_SANITIZE=ON -DTOLVANIX_FUZZ=ON -DTOLVANIX_BUILD_TESTS=OFF >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=($(sed -n 's/^set(TOLVANIX_FUZZ_TARGETS \(.*\))$/\1/p' tests/fuzz/CMakeLists.txt))
fi
cmake --build "$build" --target tolvanix_fuzz_seeds "${targets[@]/#/tolvanix_fuzz_}"

tests/fixtures/make_fixtures.sh "$build/fixtures"
"$build/fuzz/tolvanix_fuzz_seeds" "$build/fixtures" "$build/seeds" >/dev/null

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_odr_violation=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0"
jobs="${FUZZ_JOBS:-$(nproc)}"
mkdir -p "$build/logs"
stamp="$build/logs/.started"
touch "$stamp"

run_one() {
  local t="$1"
  mkdir -p "$build/corpus/$t" "$build/crashes/$t"
  local inputs=("$build/corpus/$t" "$build/seeds/$t")
  [ -d "tests/fuzz/regressions/$t" ] && inputs+=("tests/fuzz/regressions/$t")
  "$build/fuzz/tolvanix_fuzz_$t" "${inputs[@]}" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$t/" >"$build/logs/$t.log" 2>&1 || true
}

running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

broken=0
printf '%-12s %14s %10s %8s\n' target executions exec/s crashes
for t in "${targets[@]}"; do
  log="$build/logs/$t.log"
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  crashes="$(find "$build/crashes/$t" -type f -newer "$stamp" | wc -l)"
  printf '%-12s %14s %10s %8s\n' "$t" "${execs:-?}" "${rate:-?}" "$crashes"
  if [ "$crashes" -gt 0 ] || [ -z "$execs" ]; then broken=1; fi
done
exit "$broken"
