#!/usr/bin/env bash
# The README's run command (scripts/run.sh) under an interactive shell: it shows its
# build as it goes, Ctrl-Z suspends vantorel and fg resumes it as for any program (the simulator
# keeps running meanwhile), and the simulator stops when vantorel ends, by File Exit or
# by a signal.
#   bash tests/e2e/run_test.sh <build-dir>
. "$(dirname "$0")/lib.sh" "$1"

demo=$work/demo
# The simulator of this run: its state file lies in this test's demo directory.
sim_running() { pgrep -f -- "--state=$demo/cp290sim.state" >/dev/null; }
sim_stopped() { ! sim_running; }
vantorel_pid() { pgrep -f -- "--dir=$demo" | head -n 1; }
vantorel_state() { ps -o stat= -p "$(vantorel_pid)" 2>/dev/null | cut -c1; }
# A failed run must not leave this run's simulator behind.
stop_demo_sim() {
    local pid
    for pid in $(pgrep -f -- "--state=$demo/cp290sim.state"); do kill "$pid"; done
}
cleanup_hook=stop_demo_sim

start_pane "env PS1='shell\$ ' VANTOREL_BUILD_DIR='$build' VANTOREL_DEMO_DIR='$demo' bash --norc --noprofile -i"
wait_screen 'shell$'
keys "clear; '$source_dir/scripts/run.sh' N" Enter
wait_screen "TIMER EVENTS"
poll sim_running || fail "the simulator is not running"

step "Ctrl-Z and fg, three times"
for round in 1 2 3; do
    keys C-z
    wait_screen "Stopped" || break
    # Back on the shell's screen: what run.sh printed before vantorel took the screen.
    [ "$round" = 1 ] && wait_screen "run.sh: building vantorel and cp290sim"
    wait_eq "vantorel's state after Ctrl-Z (round $round)" T vantorel_state
    sim_running || fail "the simulator stopped with vantorel (round $round)"
    keys "clear; fg" Enter
    wait_screen "TIMER EVENTS" || break
    wait_eq "vantorel's state after fg (round $round)" S vantorel_state
done
# It takes keys again: F5 zooms the events pane away.
keys F6 F5
wait_gone "X10 UNITS"

step "File Exit: the simulator stops"
keys M-x
wait_screen 'shell$'
poll sim_stopped || fail "the simulator outlived vantorel"

step "a signal ends vantorel: the simulator stops all the same"
keys "clear; '$source_dir/scripts/run.sh' N" Enter
wait_screen "TIMER EVENTS"
poll sim_running || fail "the simulator is not running"
kill -TERM "$(vantorel_pid)"
wait_screen 'shell$'
poll sim_stopped || fail "the simulator outlived vantorel killed by SIGTERM"

finish
