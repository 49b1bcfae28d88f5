#!/usr/bin/env bash
# Every test: where clang and its fuzzer runtime are installed, a bounded run
# of the fuzzer (MORVEL_FUZZ_SECONDS, 60 by default; 0 leaves it out); then
# the whole suite on a normal build with warnings as errors, the library's
# threads under ThreadSanitizer, and in each variant build what that build
# can change: the engine and the library under the sanitizers; the page
# bytes and the stdio calls with the POSIX stdio calls and no GNU
# extensions, with -funsigned-char and with libc++; the Windows build under
# Wine where those toolchains are installed. Under CI (CI=true) a skipped
# test or a missing tool fails the run.
#
# One failing step does not stop the others: every one runs, and the end
# lists each that failed. Everything it writes stays in build-tests/ of
# this clone: the build folders, the npm packages of the browser tests, the
# Wine prefix, the browser's profile, npm's cache, the temporary files of
# the tools it runs (TMPDIR) and every other file that a tool would put in
# the home folder. It ends with the list of every test or case that
# skipped, and why.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-tests
mkdir -p "$out/home" "$out/npm-cache" "$out/tmp"
export TMPDIR="$out/tmp"
# Every skip, of a step, a test or a case, with its reason.
export MORVEL_SKIP_LOG=$out/skipped.log
: >"$MORVEL_SKIP_LOG"
jobs=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)

in_ci() { [ "${CI:-}" = true ]; }
# The steps that failed, listed at the end; each step runs whatever the
# ones before it did.
failures=()
failed() {
  echo "FAILED: $1" >&2
  failures+=("$1")
}
# A step that cannot run here: fine on a user's machine, a failure in CI.
cannot() {
  echo "skipped: $1"
  printf 'tests/run_all.sh\t\t\t%s\n' "$1" >>"$MORVEL_SKIP_LOG"
  if in_ci; then
    failed "CI=true: every step must run, and this one cannot: $1"
  fi
}
started=$SECONDS
# How long a step took, for the closing lines.
took() { echo "$(($SECONDS - $1)) s"; }

# The user's npm settings are read, never written; the cache is ours.
if [ -f "$HOME/.npmrc" ] && [ -z "${NPM_CONFIG_USERCONFIG:-}" ]; then
  export NPM_CONFIG_USERCONFIG="$HOME/.npmrc"
fi
export npm_config_cache="$out/npm-cache"
export HOME="$out/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
export WINEPREFIX="$out/wine" WINEDEBUG=-all

command -v python3 >/dev/null || cannot "python3 is not installed: no test is configured"

# The npm packages of the browser tests and the Nu HTML Checker, installed
# under build-tests/ from the lock file, and again when it changes.
packages=$out/npm
export MORVEL_NODE_MODULES=$packages/node_modules
if command -v npm >/dev/null; then
  if ! cmp -s tests/browser/package-lock.json "$packages/package-lock.json" ||
    [ ! -d "$MORVEL_NODE_MODULES" ]; then
    rm -rf "$packages"
    mkdir -p "$packages"
    cp tests/browser/package.json tests/browser/package-lock.json "$packages/"
    (cd "$packages" && npm ci --no-audit --no-fund) ||
      cannot "npm ci failed: the browser and Nu checker tests will skip"
  fi
else
  cannot "npm is not installed: the browser and Nu checker tests will skip"
fi

# Configures and builds one variant and runs its tests in it (all, or the
# groups that the regular expression in only names); it fails when a test
# fails, when no test ran at all, or in CI when one skipped. Where
# MORVEL_STDIO is asked for, configure must report that path.
only=
suite() {
  local name=$1 dir=$out/$1 since=$SECONDS
  local select=()
  [ -n "$only" ] && select=(-R "$only")
  echo "== the $name build: $2 (build-tests/$name)"
  shift 2
  mkdir -p "$dir"
  if ! cmake -S . -B "$dir" -DMORVEL_WERROR=ON -DMORVEL_NODE_MODULES="$MORVEL_NODE_MODULES" "$@" |
    tee "$dir.configure.log"; then
    failed "the $name build: configure"
    return 1
  fi
  local asked
  asked=$(printf '%s\n' "$@" | sed -n 's/^-DMORVEL_STDIO=//p')
  if [ -n "$asked" ] && ! grep -qx -- "-- morvel: stdio calls: $asked" "$dir.configure.log"; then
    failed "the $name build: configure did not choose the stdio calls asked for: $asked"
  fi
  if ! cmake --build "$dir" -j "$jobs"; then
    failed "the $name build: the build"
    return 1
  fi
  # From inside the build folder: older ctest has no --test-dir.
  (cd "$dir" && ctest --output-on-failure -j "$jobs" "${select[@]}") 2>&1 | tee "$dir/ctest.log"
  if ! grep -Eq 'tests passed, .* out of [1-9]' "$dir/ctest.log"; then
    failed "the $name build: no test ran"
  elif ! grep -q '100% tests passed' "$dir/ctest.log"; then
    failed "the $name build: $(grep -E 'tests passed, .* out of' "$dir/ctest.log"):$(
      sed -n 's/^[[:space:]]*[0-9]* - \(.*\)/ \1/p' "$dir/ctest.log" | tr -d '\n')"
  fi
  # A test that CTest saw skip has noted its reason in the list already.
  if in_ci && grep -q '(Skipped)' "$dir/ctest.log"; then
    failed "the $name build: CI=true: tests skipped"
  fi
  echo "== the $name build done in $(took "$since")"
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
  cannot "fuzzing: MORVEL_FUZZ_SECONDS=0"
elif ! command -v clang++ >/dev/null; then
  cannot "fuzzing: clang++ is not installed"
elif ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char *, long) { return 0; }' |
  clang++ -x c++ -fsanitize=fuzzer,address,undefined - -o /dev/null 2>/dev/null; then
  cannot "fuzzing: clang++ has no libFuzzer or sanitizer runtime (Debian: libclang-rt-dev)"
elif ! { cmake -S . -B "$out/fuzz" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVEL_WERROR=ON -DMORVEL_FUZZ=ON -DMORVEL_PYTHON_PACKAGE=OFF \
  -DCMAKE_CXX_FLAGS="$fuzz" >/dev/null && cmake --build "$out/fuzz" -j "$jobs" --target fuzz_page; }; then
  failed "fuzzing: the fuzz target's build"
else
  corpus=$out/fuzz/corpus
  rm -rf "$corpus"
  mkdir -p "$corpus"
  echo "== fuzzing the engine for $seconds s; the fuzzer's log is build-tests/fuzz/fuzz.log"
  if ! "$out/fuzz/fuzz/fuzz_page" -seed=1 -max_total_time="$seconds" -max_len=131072 \
    -artifact_prefix="$out/fuzz/" -print_final_stats=1 "$corpus" fuzz/seeds \
    >"$out/fuzz/fuzz.log" 2>&1; then
    tail -n 40 "$out/fuzz/fuzz.log"
    failed "fuzzing: the fuzzer found a fault (build-tests/fuzz/fuzz.log)"
  fi
  grep -E '^Done|^stat::number_of_executed_units|^stat::new_units_added' "$out/fuzz/fuzz.log"
fi

suite default "the whole suite, warnings as errors"

# Threads converting at once, under ThreadSanitizer: the library built with
# it, and the library test's C program, each thread converting its own
# source over and over against one run alone.
if links clang++ -fsanitize=thread && command -v clang >/dev/null; then
  tsan=$out/tsan
  echo "== the library's threads under ThreadSanitizer (build-tests/tsan)"
  # The static library, so that the program brings the sanitizer's runtime.
  if ! { cmake -S . -B "$tsan" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBUILD_TESTING=OFF -DMORVEL_WERROR=ON -DMORVEL_PYTHON_PACKAGE=OFF \
    -DCMAKE_CXX_FLAGS=-fsanitize=thread >/dev/null &&
    cmake --build "$tsan" -j "$jobs" --target morvel_static >/dev/null &&
    clang -std=c99 -pedantic -Wall -Wextra -Werror -fsanitize=thread -g \
      tests/library/use_morvel.c -Iapi "$tsan/libmorvel.a" -lpthread -o "$tsan/use_morvel"; }; then
    failed "ThreadSanitizer: the build"
  elif ! TSAN_OPTIONS=halt_on_error=1:exitcode=66 "$tsan/use_morvel" threads page \
    api/*.cpp decode/*.cpp scan/*.cpp page/*.cpp docs/*.cpp tests/browser/*.cpp; then
    failed "ThreadSanitizer: the library's threads"
  fi
else
  cannot "ThreadSanitizer: clang with its thread sanitizer runtime is not installed (Debian: clang, libclang-rt-dev)"
fi

# The variants run what each can change, not the browser, the hosts, the
# validators or the packages again: their pages' bytes are held to the
# same expected pages and to each other's by the groups that compare them.
pages="pages|scanner|errors|command|pathological|random|lines|encodings|hostile|fuzz_seeds"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# The packages are tested on the default build and the Windows one: a
# package of these variants is not what a user installs.
# Nor is their Python binding, whose C compiler would take their C++ flags.
variant="-DMORVEL_TEST_PACKAGES=OFF -DMORVEL_TEST_BINDINGS=OFF -DMORVEL_PYTHON_PACKAGE=OFF"
# The engine, the library and what reads hostile input, under the sanitizers.
only="^($pages|library|clang|tree|site)\$" suite sanitize \
  "the engine, the library and the command under the address and undefined-behaviour sanitizers" \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" $variant

# The macOS and BSD path, with no GNU extension declared, so that a GNU-only
# call there does not build; and char unsigned as on ARM and PowerPC.
only="^($pages|configure|install|tree|site)\$" suite posix \
  "the page bytes and the stdio calls on the POSIX stdio calls, no GNU extensions" \
  -DMORVEL_STDIO=posix -DCMAKE_CXX_FLAGS="-U_GNU_SOURCE -D_POSIX_C_SOURCE=200809L" $variant
only="^($pages|clang)\$" suite unsigned "the page bytes with char unsigned" \
  -DCMAKE_CXX_FLAGS=-funsigned-char $variant

# As a macOS toolchain builds: clang with libc++.
if links clang++ -stdlib=libc++; then
  only="^($pages|library)\$" suite libcxx "the page bytes and the library with clang and libc++" \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-stdlib=libc++ \
    -DCMAKE_EXE_LINKER_FLAGS=-stdlib=libc++ $variant
else
  cannot "libc++ build: clang++ with libc++ is not installed (Debian: libc++-dev and libc++abi-dev)"
fi
only=

# The Windows build, run under Wine through an emulator given as a wrapper
# with arguments, as a user may give one. Wine's first start sets up its
# prefix: done once here, so that the tests in parallel do not race for it.
if command -v x86_64-w64-mingw32-g++ >/dev/null && command -v wine >/dev/null; then
  emulator="env;WINEDEBUG=-all;$(command -v wine)"
  { wineboot --init && wineserver -w; } >/dev/null 2>&1 || true
  windows=$out/windows
  if suite windows "the Windows build under Wine; it takes several minutes" \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator"; then
    # Configure says which write call the Windows build takes.
    if ! grep -Eq -- '^-- morvel: Windows run writes: (_fwrite_nolock|fwrite)$' "$windows.configure.log"; then
      failed "configure did not say which write call the Windows build takes"
    fi

    # The suite must be able to fail there: with another program's pages
    # in place of morvel-xhtml10.exe and morvel-html5.exe, each group that
    # compares pages has to say so. The Windows build's own programs are
    # set aside meanwhile and put back after, whatever happens.
    since=$SECONDS
    echo "== the Windows canary: each group that compares pages, on programs that write the wrong" \
      "pages, must fail (in build-tests/windows, its programs put back after)"
    kept=$out/windows-kept
    rm -rf "$kept"
    mkdir -p "$kept"
    cp -p "$windows/morvel-xhtml10.exe" "$windows/morvel-html5.exe" "$kept/"
    trap 'cp -p "$kept"/*.exe "$windows/"' EXIT
    cp "$windows/morvel-html32.exe" "$windows/morvel-xhtml10.exe"
    cp "$windows/morvel-xhtml11.exe" "$windows/morvel-html5.exe"
    # The groups at once, each of which must be among the failed.
    groups="pages scanner errors pathological random command lines"
    (cd "$windows" && MORVEL_SKIP_LOG= ctest -j "$jobs" -R "^($(echo $groups | tr ' ' '|'))\$" \
      >"$out/windows-canary.log" 2>&1)
    for group in $groups; do
      if ! grep -Eq "^[[:space:]]*[0-9]+ - $group \((Failed|Timeout)\)" "$out/windows-canary.log"; then
        failed "the Windows $group test passed on programs that write the wrong pages"
      fi
    done
    cp -p "$kept"/*.exe "$windows/"
    trap - EXIT
    echo "== the Windows canary done in $(took "$since")"
  fi
else
  cannot "Windows build: mingw-w64 or Wine is not installed (Debian: g++-mingw-w64-x86-64, wine)"
fi
python3 tests/skip_summary.py "$MORVEL_SKIP_LOG"
echo "the test command took $(took "$started")"
if [ "${#failures[@]}" -ne 0 ]; then
  echo "these steps failed:" >&2
  printf '  %s\n' "${failures[@]}" >&2
  exit 1
fi
echo "all suites passed"
