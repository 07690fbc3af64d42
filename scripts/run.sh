#!/usr/bin/env bash
# Builds vantorel and the CP290 simulator if needed, starts the simulator on a
# pseudo-terminal in a fresh demo directory (demo/, not tracked) holding the demo timer
# file, and runs vantorel there against it. Leaving vantorel stops the simulator.
# Arguments are passed on to vantorel, e.g. scripts/run.sh N (non-transfer mode).
#
# vantorel replaces this script (exec), so that the shell that ran it sees vantorel as
# its job: Ctrl-Z suspends it and fg brings it back as for any program. (A script left
# waiting in between stops or resumes on its own, and the shell's fg can wake the
# script while vantorel stays stopped: a hung terminal.) The simulator runs in its own
# session, out of reach of the terminal's Ctrl-C and Ctrl-Z, like a box that keeps its
# clock while the program is away; a small watcher stops it when vantorel ends.
#
# Manual check of suspend and resume (an interactive shell): scripts/run.sh, Ctrl-Z
# (the shell says "Stopped" and gives its prompt; cp290sim still runs), fg (the screen
# comes back and takes keys), Ctrl-Z and fg again, then Alt-X: no cp290sim is left
# (pgrep cp290sim). tests/e2e/run_test.sh does the same under tmux.
#
# VANTOREL_BUILD_DIR and VANTOREL_DEMO_DIR replace build/ and demo/ (the tests use them).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${VANTOREL_BUILD_DIR:-$root/build}
demo=${VANTOREL_DEMO_DIR:-$root/demo}

# The first build takes minutes: show it as it goes.
if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  echo "run.sh: configuring the build in $build"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ||
    { echo "run.sh: the build could not be configured" >&2; exit 1; }
fi
echo "run.sh: building vantorel and cp290sim"
cmake --build "$build" -j 2 --target vantorel cp290sim ||
  { echo "run.sh: the build failed" >&2; exit 1; }

rm -rf "$demo"
mkdir -p "$demo"
# The demo house. Its one-shot events are set for today and tomorrow (the file holds
# 99/99 in their place); one more is from long ago, for Update Purge Old Events.
sed "s#^e99/99#e$(date +%m/%d)#" data/VNTRL.TIM >"$demo/VNTRL.TIM"
for f in data/*.HLP; do
  [ -f "$f" ] && cp "$f" "$demo/"
done

# setsid: a session of its own, so that no signal from the terminal reaches it.
setsid "$build/cp290sim" --state="$demo/cp290sim.state" --log="$demo/cp290sim.log" \
  --path-file="$demo/cp290sim.pty" </dev/null >/dev/null 2>"$demo/cp290sim.err" &
sim=$!
# Until vantorel takes over (exec runs no trap), leaving here stops the simulator.
trap 'kill "$sim" 2>/dev/null' EXIT
trap 'exit 130' INT TERM HUP
for _ in $(seq 1 100); do
  [ -s "$demo/cp290sim.pty" ] && break
  kill -0 "$sim" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$demo/cp290sim.pty" ]; then
  cat "$demo/cp290sim.err" >&2
  echo "run.sh: the CP290 simulator did not start" >&2
  exit 1
fi

# The watcher reads a pipe whose only writer is vantorel (file descriptor 3, inherited
# through exec): end of file means vantorel has ended, however it ended. It ignores the
# terminal's signals (Ctrl-C is a key of vantorel's; a hang-up must still stop the
# simulator after vantorel has saved what it could).
exec 3> >(
  trap '' INT QUIT HUP
  cat >/dev/null
  kill "$sim" 2>/dev/null
)
exec "$build/vantorel" --dir="$demo" --device="$(cat "$demo/cp290sim.pty")" "$@"
