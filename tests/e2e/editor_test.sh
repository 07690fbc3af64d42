#!/usr/bin/env bash
# The record editor from the keyboard alone: starting without a timer file, a unit and
# two events are inserted and filled in through F10 and the fields' pick lists, saved
# with Alt-F2 and downloaded to cp290sim.
#   bash tests/e2e/editor_test.sh <build-dir>
. "$(dirname "$0")/lib.sh" "$1"

start_sim
start_app
to_main_screen

blanks() { printf '%*s' "$1" ''; }
# Opens a field's pick list with F4, waits for it, and takes item n (0-based) from the top.
pick() {
    keys F4
    wait_screen "$1"
    keys Home
    for _ in $(seq 1 "$2"); do keys Down; done
    keys Enter
    wait_gone "$1"
}

step "a lamp at B3"
keys M-n
wait_screen "<End>"
keys F10
wait_screen "[Update: F2]"
keys -l "Lamp"
keys Tab
keys -l "Porch"
keys Tab
pick "   P" 1          # house B
pick "  16" 2          # unit 3
keys Enter             # no groups
keys F2
wait_gone "[Update: F2]"
expect_row 9 "Lamp"
expect_row 9 "Porch"
expect_row 9 "│ B  3 │"

step "two events"
keys F6
wait_screen "TIMER EVENTS"
keys M-n M-n
keys F10
wait_screen "[Update: F2]"
# ON 30 minutes after sunset every day
pick "Select Days" 7
keys -l "+0"
keys -l "30"
pick "SS - Sunset" 1
keys -l "ON"
keys Enter
pick "Select Mode" 0
keys -l "B"
pick "  16" 2          # the last field: on to the next event
# Alt-F2 inside the editor saves what was stored so far and goes on editing.
keys M-F2
wait_screen "Save File To: VNTRL"
keys Enter
wait_file "$dir/VNTRL.TIM" "eSMTWRFS +030SS ON   NormalB     Y"
wait_gone "Save File To"
expect_row 4 "[Update: F2]"
# DIM 40% on weekdays at 06:45 AM
pick "Select Days" 8
keys -l "0645"
keys -l "AM"
keys -l "40%"
pick "Select Mode" 0
keys -l "B"
keys -l "3"
keys F2
wait_gone "[Update: F2]"
expect_row 19 " Daily  │+0:30 SS│ ON  │Normal│ B │  3 Lamp"
expect_row 20 "Weekdays│06:45 AM│ 40% │Normal│ B │  3 Lamp"

step "Alt-F2 saves"
keys M-F2
wait_screen "Save File To: VNTRL"
keys Enter
wait_file "$dir/VNTRL.TIM" "Lamp"
wait_gone "Save File To"
unit="u$(printf '%-25s' Porch)$(printf '%-25s' Lamp)B 3$(blanks 7)20"
daily="eSMTWRFS +030SS ON   NormalB     Y$(blanks 13)$(blanks 14)20"
weekdays="e MTWRF  0645AM 40%  NormalB     Y$(blanks 13)$(blanks 14)20"
expected=$(printf '%s\r\n%s\r\n%s\r\n' "$unit" "$daily" "$weekdays")
[ "$(cat "$dir/VNTRL.TIM")" = "$expected" ] || {
    fail "saved timer file is not as typed"
    cat -A "$dir/VNTRL.TIM"
}

step "File Download"
keys f d
wait_screen "Proceed with Download?"
keys y
wait_file "$work/sim.log" "PUTEVENT slot=1 "
wait_gone "Downloading to Interface..."
screen | grep -qF "Transfer Error" && fail "download reported a transfer error"
[ "$(sim_slots)" = 2 ] || fail "simulator holds $(sim_slots) events, expected 2"
grep -q "PUTEVENT slot=0 mode=8 days=SMTWRFS time=[0-9][0-9]:[0-9][0-9] ON house=B units=3 " "$work/sim.log" ||
    { fail "the sunset event is not as expected"; grep PUTEVENT "$work/sim.log"; }
grep -q "PUTEVENT slot=1 mode=8 days=-MTWRF- time=06:45 DIM house=B units=3 level=9" "$work/sim.log" ||
    { fail "the dim event is not as expected"; grep PUTEVENT "$work/sim.log"; }

finish
