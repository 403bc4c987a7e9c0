#!/usr/bin/env bash
# Installs what is missing, builds everything (player, tools, tests, benchmarks) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_TESTS=ON -DQV_BENCH=ON \
  -DQV_WERROR="${QV_WERROR:-OFF}"
cmake --build build/test ${QV_JOBS:+-j "$QV_JOBS"}
ctest --test-dir build/test --output-on-failure -j "${QV_TEST_JOBS:-$(nproc)}"
