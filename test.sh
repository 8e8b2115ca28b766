#!/usr/bin/env bash
# Installs the dependencies, builds with warnings as errors and runs every test: the whole suite,
# a short run of each fuzz target over its seed corpus, and the engine tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"

if [ "${SELVANTO_SKIP_INSTALL:-}" != 1 ]; then
    scripts/install-deps.sh
fi
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== format check =="
scripts/format.sh --check

echo "== build and test =="
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSELVANTO_WERROR=ON
ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 600

echo "== fuzz targets =="
scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DSELVANTO_FUZZ=ON -DSELVANTO_ENGINE_ONLY=ON
scripts/run-fuzzers.sh build-fuzz "${SELVANTO_FUZZ_SECONDS:-20}"

echo "== engine tests under ASan and UBSan =="
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DSELVANTO_WERROR=ON -DSELVANTO_SANITIZE=ON \
    -DSELVANTO_ENGINE_ONLY=ON -DSELVANTO_BENCHMARKS=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 1200 -L engine
