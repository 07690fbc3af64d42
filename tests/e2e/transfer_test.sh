#!/usr/bin/env bash
# Transfers between vantorel and cp290sim: File Download fills the simulator's event
# memory, File Upload brings it back, and File Exit saves the file and transfers the
# changed events after asking.
#   bash tests/e2e/transfer_test.sh <build-dir>
. "$(dirname "$0")/lib.sh" "$1"

demo_dir
start_sim
start_app
to_main_screen

# The demo house gives 13 CP290 events: one for each of its 15 events but the frozen
# one and the old one-shot one (each group's members live in one house).
expected=13
case $(date +%m/%d) in 01/01 | 01/02) expected=14 ;; esac

step "File Download"
keys f d
wait_screen "Proceed with Download?"
keys y
wait_file "$work/sim.log" "PUTEVENT slot=$((expected - 1)) "
wait_gone "Downloading to Interface..."
wait_gone "Transfer Error"
# The rows left out are named, and what the interface holds.
wait_screen "$expected events sent; the interface holds $expected now."
shows ": frozen" || { fail "the frozen row is not named"; show_screen; }
keys Enter
wait_gone "Not sent ("
wait_eq "events in the simulator" "$expected" sim_slots
grep -q "SETBASE house=A" "$work/sim.log" || fail "base house code not sent"
grep -q "PUTEVENT slot=0 mode=8 days=-MTWRF- time=06:30 ON house=A units=4,5" "$work/sim.log" ||
    { fail "first event not as expected"; grep PUTEVENT "$work/sim.log" | head -3; }
grep -q "PUTEVENT slot=[0-9]* mode=4 .*time=20:30 ON house=A units=7" "$work/sim.log" ||
    fail "today's one-shot event not sent for today"
grep -q "PUTEVENT slot=[0-9]* mode=2 .*time=06:00 ON house=A units=5" "$work/sim.log" ||
    fail "tomorrow's one-shot event not sent for tomorrow"
grep -q "PUTEVENT .*days=-MTWRF- time=20:00 ON house=A units=1,2" "$work/sim.log" && fail "the frozen event was sent"

step "File Upload replaces the events with the interface's"
keys f u
wait_file "$work/sim.log" "GETEVENTS events=$expected"
# The demo's frozen event is on the screen until the uploaded table replaces it.
wait_gone "Freeze"
wait_gone "Uploading Events From Interface..."
wait_gone "Upload Error"
expect_row 19 "Weekdays│06:30 AM│ ON  │Normal│ A │ 4,5"

step "freeze one, then exit: save and transfer"
keys F6 c f
wait_screen "Freeze"
before=$(grep -c PUTEVENT "$work/sim.log")
keys M-x
wait_screen "Save Changes to File?"
keys y
wait_screen "Save File To: VNTRL"
keys Enter
wait_screen "Transfer Changes to Interface?"
keys y
wait_screen "Proceed with Download?"
keys y
wait_screen "Not sent ("
keys Enter
[ "$(wait_exit)" = 0 ] || fail "exit status"
wait_file "$work/sim.log" "PUTEVENT slot=$((expected - 2)) "
[ "$(events_in "$dir/VNTRL.TIM")" = "$expected" ] || fail "saved events: $(events_in "$dir/VNTRL.TIM")"
[ "$(grep -c 'Y20' "$dir/VNTRL.TIM")" = 1 ] || fail "the frozen event is not in the saved file"
sent=$(($(grep -c PUTEVENT "$work/sim.log") - before))
[ "$sent" = $((expected - 1)) ] || fail "exit download sent $sent events, expected $((expected - 1))"

step "a configuration that cannot be written: said, the questions still come, status 1"
# No file of any size can be written (the signal that would kill the program instead of
# failing the write is ignored); the terminal is no file and still works.
app_prefix="ulimit -f 0; trap '' XFSZ;"
start_app
app_prefix=
to_main_screen
keys c u                        # the events pane is active again: a change for each question
wait_gone "Freeze"
keys M-x
wait_screen "CFG File Write Error"
keys Enter
wait_screen "Save Changes to File?"
keys n
wait_screen "Transfer Changes to Interface?"
keys n
[ "$(wait_exit)" = 1 ] || fail "exit status after the configuration could not be written"

finish
