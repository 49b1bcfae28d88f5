#!/usr/bin/env bash
# Every test: where clang and its fuzzer runtime are installed, a bounded run
# of the fuzzer (MORVEL_FUZZ_SECONDS, 60 by default; 0 leaves it out); then
# the suite on a normal build with warnings as errors, on a sanitizer build,
# on builds with the POSIX stdio calls, with -funsigned-char and with libc++,
# and on the Windows build under Wine where those toolchains are installed.
# Under CI (CI=true) a skipped test or a missing tool fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

in_ci() { [ "${CI:-}" = true ]; }
# A step that cannot run here: fine on a user's machine, a failure in CI.
cannot() {
  echo "skipped: $1"
  if in_ci; then
    echo "CI=true: every step must run" >&2
    exit 1
  fi
}

# The npm packages of the browser tests and the Nu HTML Checker.
if command -v npm >/dev/null; then
  if [ ! -d tests/browser/node_modules ]; then
    (cd tests/browser && npm ci --no-audit --no-fund) ||
      cannot "npm ci failed: the browser and Nu checker tests will skip"
  fi
else
  cannot "npm is not installed: the browser and Nu checker tests will skip"
fi

# Configures and builds one variant, runs the whole suite in it, and fails
# when a test fails, when no test ran at all, or in CI when one skipped.
suite() {
  local dir=$1
  shift
  echo "== $dir"
  cmake -S . -B "$dir" -DMORVEL_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  # From inside the build folder: older ctest has no --test-dir.
  (cd "$dir" && ctest --output-on-failure -j "$jobs") 2>&1 | tee "$dir/ctest.log"
  if ! grep -Eq 'tests passed, .* out of [1-9]' "$dir/ctest.log"; then
    echo "no test ran in $dir" >&2
    exit 1
  fi
  if in_ci && grep -q '(Skipped)' "$dir/ctest.log"; then
    echo "CI=true: tests skipped in $dir" >&2
    exit 1
  fi
}

# Whether this compiler, with these flags, links a small program.
links() {
  local compiler=$1
  shift
  command -v "$compiler" >/dev/null &&
    echo 'int main() { return 0; }' | "$compiler" -x c++ "$@" - -o /dev/null 2>/dev/null
}

seconds=${MORVEL_FUZZ_SECONDS:-60}
fuzz="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
if [ "$seconds" -le 0 ]; then
  echo "fuzzing skipped: MORVEL_FUZZ_SECONDS=0"
elif ! command -v clang++ >/dev/null; then
  cannot "fuzzing: clang++ is not installed"
elif ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char *, long) { return 0; }' |
  clang++ -x c++ -fsanitize=fuzzer,address,undefined - -o /dev/null 2>/dev/null; then
  cannot "fuzzing: clang++ has no libFuzzer or sanitizer runtime (Debian: libclang-rt-dev)"
else
  cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMORVEL_WERROR=ON -DMORVEL_FUZZ=ON -DCMAKE_CXX_FLAGS="$fuzz"
  cmake --build build-fuzz -j "$jobs" --target fuzz_page
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' EXIT
  echo "fuzzing for $seconds s; the fuzzer's log is build-fuzz/fuzz.log"
  if ! build-fuzz/fuzz/fuzz_page -seed=1 -max_total_time="$seconds" -max_len=8192 \
    -artifact_prefix=build-fuzz/ -print_final_stats=1 "$corpus" fuzz/seeds \
    >build-fuzz/fuzz.log 2>&1; then
    tail -n 40 build-fuzz/fuzz.log
    exit 1
  fi
  grep -E '^Done|^stat::number_of_executed_units|^stat::new_units_added' build-fuzz/fuzz.log
fi

suite build

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize"

# The macOS and BSD path, and char unsigned as on ARM and PowerPC.
suite build-posix -DMORVEL_STDIO=posix
suite build-unsigned -DCMAKE_CXX_FLAGS=-funsigned-char

# As a macOS toolchain builds: clang with libc++.
if links clang++ -stdlib=libc++; then
  suite build-libcxx -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-stdlib=libc++ \
    -DCMAKE_EXE_LINKER_FLAGS=-stdlib=libc++
else
  cannot "libc++ build: clang++ with libc++ is not installed (Debian: libc++-dev)"
fi

# The Windows build, run under Wine. Wine's first start sets up its prefix:
# done once here, so that the tests in parallel do not race for it.
if command -v x86_64-w64-mingw32-g++ >/dev/null && command -v wine >/dev/null; then
  export WINEDEBUG=-all
  cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DMORVEL_WERROR=ON
  cmake --build build-windows -j "$jobs"
  wine build-windows/morvel-xhtml10.exe </dev/null >/dev/null 2>&1 || true
  suite build-windows
else
  cannot "Windows build: mingw-w64 or Wine is not installed (Debian: g++-mingw-w64-x86-64, wine)"
fi
echo "all suites passed"
