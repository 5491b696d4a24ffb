#!/usr/bin/env bash
# Builds the tests of the code that runs on two threads (the trace scan and
# the timeline beside it, the timeline's points stored by halves, the ps,
# mpstat and netstat read-then-publish pipelines, their core helpers) with the thread sanitizer and runs them. Any data race
# it reports fails the run.
#
#   KAVRO_TSAN_DIR build folder (default build-tsan)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${KAVRO_TSAN_DIR:-build-tsan}
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRO_BENCH=OFF \
  -DKAVRO_WERROR=ON -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
targets=(test_core test_chart test_trace test_osw_ps test_osw_mpstat test_osw_netstat)
cmake --build "$build" --target "${targets[@]}"
for t in "${targets[@]}"; do
  echo "== $t"
  "$build/tests/$t" --gtest_brief=1
done
