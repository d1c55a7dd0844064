#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs every
# test twice: once in a debug build, once under AddressSanitizer and
# UndefinedBehaviorSanitizer. Warnings are errors. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

echo "== formatting"
./scripts/format.sh --check

jobs=$(nproc 2>/dev/null || echo 2)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"

status=0

run_config() {
    local name=$1
    shift
    echo "== $name: build"
    cmake -S . -B "build-$name" -DCMAKE_BUILD_TYPE=Debug -DNODRA_WERROR=ON "$@" >/dev/null
    cmake --build "build-$name" -j "$jobs"
    echo "== $name: tests"
    if ! ctest --test-dir "build-$name" --output-on-failure -j "$jobs"; then
        status=1
    fi
}

run_config test -DNODRA_SANITIZE=OFF -DNODRA_BUILD_BENCH=ON
run_config asan -DNODRA_SANITIZE=ON -DNODRA_BUILD_BENCH=OFF

if [ "$status" -ne 0 ]; then
    echo "== Some tests FAILED"
else
    echo "== All tests passed (debug and sanitizer builds)"
fi
exit "$status"
