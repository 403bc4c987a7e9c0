#!/usr/bin/env bash
# Installs what is missing, builds the player (Release) and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=OFF -DQV_BENCH=OFF
cmake --build build/release --target qv
exec ./build/release/qv
