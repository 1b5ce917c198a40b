#!/usr/bin/env bash
# Builds the fuzz targets with libFuzzer (clang-14, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build/fuzz, makes their seed corpus from
# the test media and runs every target for SECONDS (default 60), all at
# once, FUZZ_JOBS at a time (default: the number of cores). Each target's
# corpus grows in build/fuzz/corpus/<target>; an input that breaks a target
# is kept in build/fuzz/crashes/<target>/ (a target stops at the first).
# With FUZZ_MIN_RUNS set, a target that ran fewer executions than that in
# SECONDS goes on until it has run them (the larger of the two). Prints
# executions, executions per second and crashes per target; ends 1 when any
# target broke.
#
# Usage: [FUZZ_JOBS=N] [FUZZ_MIN_RUNS=N] scripts/fuzz.sh [SECONDS] [TARGET...]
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

# Leaks are checked as in the test suite (tests/support/lsan.supp).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_odr_violation=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0"
jobs="${FUZZ_JOBS:-$(nproc)}"
mkdir -p "$build/logs"
stamp="$build/logs/.started"
touch "$stamp"

min_runs="${FUZZ_MIN_RUNS:-0}"

executed() { sed -n 's/^stat::number_of_executed_units: *//p' "$1" | tail -1; }
broke() { [ -n "$(find "$build/crashes/$1" -type f -newer "$stamp")" ]; }

# One run of a target: its log in logs/<target>.log (the runs after the
# first in .more.log), its executions and seconds in logs/<target>.figures.
run_one() {
  local t="$1"
  mkdir -p "$build/corpus/$t" "$build/crashes/$t"
  local inputs=("$build/corpus/$t" "$build/seeds/$t")
  [ -d "tests/fuzz/regressions/$t" ] && inputs+=("tests/fuzz/regressions/$t")
  local options=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/crashes/$t/")
  local start=$SECONDS
  "$build/fuzz/tolvanix_fuzz_$t" "${inputs[@]}" -max_total_time="$seconds" "${options[@]}" \
    >"$build/logs/$t.log" 2>&1 || true
  local runs; runs="$(executed "$build/logs/$t.log")"
  rm -f "$build/logs/$t.more.log"
  if [ -n "$runs" ] && [ "$runs" -lt "$min_runs" ] && ! broke "$t"; then
    "$build/fuzz/tolvanix_fuzz_$t" "${inputs[@]}" -runs=$((min_runs - runs)) "${options[@]}" \
      >"$build/logs/$t.more.log" 2>&1 || true
    local more; more="$(executed "$build/logs/$t.more.log")"
    if [ -n "$more" ]; then runs=$((runs + more)); else runs=""; fi
  fi
  echo "${runs:-?} $((SECONDS - start))" >"$build/logs/$t.figures"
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
printf '%-12s %14s %8s %10s %8s\n' target executions seconds exec/s crashes
for t in "${targets[@]}"; do
  read -r execs elapsed <"$build/logs/$t.figures"
  rate="?"
  if [ "$execs" != "?" ] && [ "$elapsed" -gt 0 ]; then rate=$((execs / elapsed)); fi
  crashes="$(find "$build/crashes/$t" -type f -newer "$stamp" | wc -l)"
  printf '%-12s %14s %8s %10s %8s\n' "$t" "$execs" "$elapsed" "$rate" "$crashes"
  if [ "$crashes" -gt 0 ] || [ "$execs" = "?" ]; then broken=1; fi
done
exit "$broken"
