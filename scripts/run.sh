#!/usr/bin/env bash
# Builds vantorel and the CP290 simulator if needed, starts the simulator on a
# pseudo-terminal in a fresh demo directory (demo/, not tracked) holding the demo timer
# file, and runs vantorel there against it. Leaving vantorel stops the simulator.
# Arguments are passed on to vantorel, e.g. scripts/run.sh N (non-transfer mode).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build
log=$(mktemp)
sim=
cleanup() {
  if [ -n "$sim" ]; then
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
  fi
  rm -f "$log"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

if ! { [ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo; } >"$log" 2>&1 ||
   ! cmake --build "$build" -j 2 --target vantorel cp290sim >>"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed" >&2
  exit 1
fi

demo=$root/demo
rm -rf "$demo"
mkdir -p "$demo"
# The demo house. Its one-shot events are set for today and tomorrow (the file holds
# 99/99 in their place); one more is from long ago, for Update Purge Old Events.
sed "s#^e99/99#e$(date +%m/%d)#" data/VNTRL.TIM >"$demo/VNTRL.TIM"
for f in data/*.HLP; do
  [ -f "$f" ] && cp "$f" "$demo/"
done

"$build/cp290sim" --state="$demo/cp290sim.state" --log="$demo/cp290sim.log" \
  --path-file="$demo/cp290sim.pty" >/dev/null 2>>"$log" &
sim=$!
for _ in $(seq 1 50); do
  [ -s "$demo/cp290sim.pty" ] && break
  if ! kill -0 "$sim" 2>/dev/null; then break; fi
  sleep 0.1
done
if [ ! -s "$demo/cp290sim.pty" ]; then
  cat "$log" >&2
  echo "run.sh: the CP290 simulator did not start" >&2
  exit 1
fi

status=0
"$build/vantorel" --dir="$demo" --device="$(cat "$demo/cp290sim.pty")" "$@" || status=$?
exit "$status"
