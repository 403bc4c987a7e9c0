#!/usr/bin/env bash
# Builds the whole project with clang, the two libFuzzer targets with it, and runs each
# target for a while (FUZZ_SECONDS, 60 by default): the pack loader from the pack writer's
# seed packs, the shader translator from nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON \
  -DQV_TESTS=ON -DQV_BENCH=ON -DQV_WERROR="${QV_WERROR:-OFF}"
cmake --build build/fuzz ${QV_JOBS:+-j "$QV_JOBS"}

seconds="${FUZZ_SECONDS:-60}"
work=build/fuzz/corpora
rm -rf "$work"
mkdir -p "$work/packs" "$work/shaders"
build/fuzz/tests/fuzz/pack_loader/fuzz_pack_seeds "$work/packs"
# A loaded project keeps its records and device objects by design: no leak detection.
export ASAN_OPTIONS="detect_leaks=0"
status=0
run() {
  echo "== $*"
  "$@" || status=1
}
run build/fuzz/tests/fuzz/pack_loader/fuzz_pack_loader "$work/packs" -max_total_time="$seconds" -max_len=4096 \
  -rss_limit_mb=4096 -print_final_stats=1
run build/fuzz/tests/fuzz/shader_tokens/fuzz_shader_tokens "$work/shaders" -max_total_time="$seconds" -max_len=2048 \
  -print_final_stats=1
exit $status
