#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a normal build, then a build with
# AddressSanitizer and UndefinedBehaviorSanitizer (leaks fail the run). Each ctest run has a
# throw-away PostgreSQL beside it for the ODBC backend's tests (scripts/with_postgres.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
JOBS=$(nproc)
export QT_QPA_PLATFORM=offscreen

# Formatting: every C++ source of the repository as .clang-format says (outside a Git
# checkout: every one under the source folder but the build folders).
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z -- '*.cpp' '*.h'
else
    find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0
fi | xargs -0 clang-format --dry-run -Werror

# The folder maps and the layer table of docs/architecture.md against the code.
python3 scripts/check_maps.py

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPILVONEX_TESTS=ON -DPILVONEX_BENCH=ON
cmake --build build -j"$JOBS"
bash scripts/with_postgres.sh build ctest --test-dir build -j"$JOBS" --output-on-failure

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPILVONEX_SANITIZE=ON \
    -DPILVONEX_BENCH=OFF
cmake --build build-asan -j"$JOBS"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
bash scripts/with_postgres.sh build-asan ctest --test-dir build-asan -j"$JOBS" --output-on-failure

# Fuzz targets (libFuzzer, clang), each for a bounded time.
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPILVONEX_FUZZ=ON -DPILVONEX_BENCH=OFF
FUZZ_TARGETS=(fuzz_fieldformat fuzz_fr3 fuzz_connstr fuzz_ini fuzz_command)
cmake --build build-fuzz -j"$JOBS" --target "${FUZZ_TARGETS[@]}"
for t in "${FUZZ_TARGETS[@]}"; do
    name=${t#fuzz_}
    corpus=$(mktemp -d)
    seeds=()
    [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
    dict=()
    [ -f "fuzz/$name.dict" ] && dict+=("-dict=fuzz/$name.dict")
    echo "== fuzzing $t for 60 s"
    log="$corpus.log"
    if ! "build-fuzz/fuzz/$t" -max_total_time=60 "${dict[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "fuzzing: $t failed"
        exit 1
    fi
    tail -n 1 "$log"
    rm -rf "$corpus" "$log"
done
echo "fuzzing: no crash"
