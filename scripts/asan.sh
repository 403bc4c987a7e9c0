#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (float-to-integer
# overflow included) and runs every test with leak checking. Any report fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
bash scripts/deps.sh test
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=ON -DQV_TESTS=ON -DQV_BENCH=OFF \
  -DQV_WERROR="${QV_WERROR:-OFF}"
# Test discovery runs each test executable once; what it leaves allocated is no finding.
ASAN_OPTIONS=detect_leaks=0 cmake --build build/asan ${QV_JOBS:+-j "$QV_JOBS"}
export ASAN_OPTIONS="detect_leaks=1 abort_on_error=1 strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"
jobs="${QV_TEST_JOBS:-$(nproc)}"
# The start-up failure test caps the address space, which the sanitizer's shadow memory
# cannot live in. The failure box's player returns from main after SDL has unloaded the X11
# and D-Bus libraries it loaded, so what those libraries keep shows up as leaks of unknown
# modules that no suppression can name: that test runs without leak checking.
box='^PlayerUnderXvfb\.FailureBoxIsShownAndItsAnswerEndsTheRun$'
ctest --test-dir build/asan --output-on-failure -j "$jobs" \
  -E "^ExitCodes\\.StartUpFailuresShowTheirBoxAndGiveOne\$|$box"
ASAN_OPTIONS="detect_leaks=0 abort_on_error=1 strict_string_checks=1" \
  ctest --test-dir build/asan --output-on-failure -R "$box"
