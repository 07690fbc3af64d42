#!/usr/bin/env bash
# Builds vantorel if needed and runs it in a demo directory (demo/, not tracked).
# The full-screen interface and the CP290 simulator come with a later version; until
# then this shows what runs today: the sun times for the demo location. Any arguments
# are passed on, e.g. scripts/run.sh --sun=2026-06-21
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { [ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo; } >"$log" 2>&1 ||
   ! cmake --build build -j 2 --target vantorel >>"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed" >&2
  exit 1
fi

demo=$root/demo
mkdir -p "$demo"
# The demo location (35°00' N, 85°00' W, GMT-5) and timer file, unless the demo
# directory already has its own from an earlier run.
[ -f "$demo/VNTRL.CFG" ] || cp tests/fixtures/VNTRL.CFG "$demo/"
[ -f "$demo/DEMO.TIM" ] || cp tests/fixtures/DEMO.TIM "$demo/"
for f in data/*.TIM data/VNTRL.HLP; do
  [ -f "$f" ] && [ ! -f "$demo/$(basename "$f")" ] && cp "$f" "$demo/"
done

echo "vantorel in $demo"
echo "(the full-screen interface comes with a later version; for now: the sun times)"
echo
if [ $# -eq 0 ]; then set -- --sun; fi
build/vantorel --dir="$demo" "$@"
