#!/usr/bin/env bash
# Start-up and exit of vantorel against cp290sim: without and with a configuration file,
# and with the switches N (non-transfer) and XX (test transfer).
#   bash tests/e2e/startup_test.sh <build-dir>
. "$(dirname "$0")/lib.sh" "$1"

demo_dir
start_sim

step "first start: no configuration file"
start_app
wait_screen "Testing Interface"
wait_screen "Interface Base: A"
keys Enter
wait_screen "TIMER EVENTS"
expect_row 2 "Vantorel by Koblent"
expect_row 2 "File: VNTRL"
expect_row 2 "Base: A"
expect_row 4 "File    Window    Choose    Instant    Update    Setup    Help    About"
expect_row 9 "Table lamp"
expect_row 19 "Weekdays"
wait_file "$work/sim.log" "GETCLOCK"
[ -e "$dir/VNTRL.CFG" ] && fail "VNTRL.CFG written before File Exit"

step "events pane zoomed, then File Exit"
keys F6
keys F5
wait_gone "X10 UNITS"
expect_row 6 "TIMER EVENTS"
keys M-x
# A newly loaded file's events are not in the interface yet: the transfer question.
wait_screen "Transfer Changes to Interface?"
keys n
[ "$(wait_exit)" = 0 ] || fail "exit status"
[ "$(stat -c %s "$dir/VNTRL.CFG" 2>/dev/null)" = 295 ] || fail "VNTRL.CFG is not 295 bytes"
[ "$(head -c 2 "$dir/VNTRL.CFG" | od -An -tx1 | tr -d ' ')" = c800 ] || fail "VNTRL.CFG version"

step "second start: the configuration brings the zoomed events pane back"
start_app
to_main_screen
expect_row 6 "TIMER EVENTS"
wait_gone "X10 UNITS"
keys F5
wait_screen "X10 UNITS"
keys M-x
wait_screen "Transfer Changes to Interface?"
keys Escape
# Cancel goes back to the main screen with everything as it was.
wait_gone "Transfer Changes to Interface?"
expect_row 2 "File: VNTRL"
keys M-x
wait_screen "Transfer Changes to Interface?"
keys n
[ "$(wait_exit)" = 0 ] || fail "exit status after cancelling once"

step "switch N: no interface test, no transfer question"
before=$(wc -l <"$work/sim.log")
start_app N
wait_screen "TIMER EVENTS"
wait_gone "Testing Interface"
keys c f            # Choose Freeze on the current event
wait_screen "Freeze"
keys M-x
wait_screen "Save Changes to File?"
keys n
[ "$(wait_exit)" = 0 ] || fail "exit status in N mode"
[ "$(wc -l <"$work/sim.log")" = "$before" ] || fail "non-transfer mode talked to the interface"

step "switch XX: transfers pretend, the interface hears nothing"
before=$(wc -l <"$work/sim.log")
start_app XX
to_main_screen
keys f d
wait_screen "Proceed with Download?"
keys y
# The test mode's pause shows the box for a second; keys typed meanwhile are dropped.
wait_screen "Downloading to Interface..."
wait_gone "Downloading to Interface..."
wait_gone "Transfer Error"
# Nothing changed and the (pretended) download took the events: no question at all.
keys M-x
[ "$(wait_exit)" = 0 ] || fail "exit status in XX mode"
[ "$(wc -l <"$work/sim.log")" = "$before" ] || fail "test transfer mode talked to the interface"

finish
