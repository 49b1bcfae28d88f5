#!/usr/bin/env bash
# Every test: where clang and libFuzzer are installed, a bounded run of the
# fuzzer (MORVEL_FUZZ_SECONDS, 60 by default; 0 leaves it out); then the suite
# on a normal build with warnings as errors, and the same suite on a build
# with the address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# The browser tests' npm packages, where npm is at hand; without them those
# tests report as skipped.
if command -v npm >/dev/null && [ ! -d tests/browser/node_modules ]; then
  (cd tests/browser && npm ci --no-audit --no-fund) || echo "npm ci failed: browser tests will skip"
fi

seconds=${MORVEL_FUZZ_SECONDS:-60}
if [ "$seconds" -gt 0 ] && command -v clang++ >/dev/null; then
  fuzz="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
  cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMORVEL_WERROR=ON -DMORVEL_FUZZ=ON -DCMAKE_CXX_FLAGS="$fuzz"
  cmake --build build-fuzz -j "$jobs" --target fuzz_page
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' EXIT
  echo "fuzzing for $seconds s; the fuzzer's log is build-fuzz/fuzz.log"
  if ! build-fuzz/fuzz/fuzz_page -seed=1 -max_total_time="$seconds" -max_len=8192 \
    -print_final_stats=1 "$corpus" fuzz/seeds >build-fuzz/fuzz.log 2>&1; then
    tail -n 40 build-fuzz/fuzz.log
    exit 1
  fi
  grep -E '^Done|^stat::number_of_executed_units|^stat::new_units_added' build-fuzz/fuzz.log
else
  echo "fuzzing skipped: no clang++ or MORVEL_FUZZ_SECONDS=0"
fi

cmake -S . -B build -DMORVEL_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DMORVEL_WERROR=ON \
  -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize"
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
