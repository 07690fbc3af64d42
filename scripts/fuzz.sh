#!/usr/bin/env bash
# Fuzzes the loaders of untrusted files (timer files, VNTRL.CFG) with libFuzzer, on
# demand: builds the targets with clang in build-fuzz and runs each for SECONDS
# (default 60). Seeds come from tests/fixtures; crashes land in build-fuzz/findings.
#   scripts/fuzz.sh [SECONDS] [timerfile|config]
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
only=${2:-}

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DVANTOREL_FUZZ=ON -DVANTOREL_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer"
cmake --build build-fuzz -j 2 --target fuzz_timerfile fuzz_config

run() {
  local target=$1 max_len=$2 seeds=$3
  local corpus=build-fuzz/corpus/$target findings=build-fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  cp -n $seeds "$corpus"/ 2>/dev/null || true
  echo "== fuzz_$target for ${secs}s"
  build-fuzz/tests/fuzz/fuzz_$target "$corpus" -max_total_time="$secs" -max_len="$max_len" \
    -artifact_prefix="$findings/" -print_final_stats=1
}

# A timer file that loads has at most 2 x 255 records of 65 bytes.
[ -z "$only" ] || [ "$only" = timerfile ] && run timerfile 33215 "tests/fixtures/*.TIM"
[ -z "$only" ] || [ "$only" = config ] && run config 400 "tests/fixtures/*.CFG"
echo "fuzzing done: no crash found"
