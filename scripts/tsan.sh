#!/usr/bin/env bash
# Builds the tests with ThreadSanitizer and runs the executables that use threads (the
# device's workers, the audio thread, the player as a child process). Any report fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
bash scripts/deps.sh test
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_TSAN=ON -DQV_TESTS=ON -DQV_BENCH=OFF \
  -DQV_WERROR="${QV_WERROR:-OFF}"
cmake --build build/tsan ${QV_JOBS:+-j "$QV_JOBS"}

logs="$root/build/tsan/tsan-logs"
rm -rf "$logs"
mkdir -p "$logs"
# Every process writes its reports to its own file, children of the end-to-end tests too.
export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 suppressions=$root/tests/tsan.supp log_path=$logs/report"

status=0
run() {
  echo "== $*"
  "$@" || status=1
}
cd build/tsan/tests
run ./platform/d3d9/test_platform_d3d9
run ./platform/d3d9_shader/test_platform_d3d9_shader
run ./platform/bass/test_platform_bass
run ./test_app
# The texture generator's workers, and the records that draw through the device's workers.
run ./texgen/test_texgen
run ./render/test_render
run ./timeline/test_timeline
run ./scene/test_scene
run ./lightbake/test_lightbake
# The start-up failure test caps the address space, which the sanitizer's shadow memory cannot live in.
# The two plays of the whole production in real time run in the plain test run only: under the
# sanitizer, the spawn of the second one once failed after the first.
run ./e2e/test_e2e --gtest_filter=-ExitCodes.StartUpFailuresShowTheirBoxAndGiveOne:PlayerUnderGdb.LoadsBehindTheBarPlaysTheTrackAndEndsByItself:PlayerWithoutDisplayOrSound.PlaysOnTheClockAndEndsByItself

if compgen -G "$logs/report*" > /dev/null; then
  cat "$logs"/report*
  echo "ThreadSanitizer reported the above" >&2
  status=1
fi
exit $status
