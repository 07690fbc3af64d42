#!/usr/bin/env bash
# The tables from the main screen: File Load through the picker, insert, move, delete,
# copy (an event, and a new event from marked units), freeze, purge, zoom and switch,
# and Alt-F2, checked on the screen and in the saved timer file.
#   bash tests/e2e/tables_test.sh <build-dir>
. "$(dirname "$0")/lib.sh" "$1"

demo_dir
# The demo's old one-shot row is for January 2nd, which is not old around New Year:
# a week back it is old on every day.
old=$(date -d '7 days ago' +%m/%d)
sed -i "s#^e01/02#e$old#" "$dir/VNTRL.TIM"
# A second, smaller house to load through the picker.
head -n 3 "$dir/VNTRL.TIM" >"$dir/OTHER.TIM"
grep '^e' "$dir/VNTRL.TIM" | head -n 2 >>"$dir/OTHER.TIM"
start_sim
start_app N
wait_screen "TIMER EVENTS"

step "File Load through the picker"
keys f l
wait_screen "File to Load: ********"
keys Enter
wait_screen "Select File"
wait_screen "OTHER"
keys Enter                       # OTHER sorts first
wait_screen "File: OTHER"
expect_row 12 "<End>"
expect_row 21 "<End>"
keys f l
wait_screen "File to Load: ********"
keys Enter
wait_screen "Select File"
keys Down Enter
wait_screen "File: VNTRL"
expect_row 9 "Table lamp"

step "insert and delete a unit row"
keys M-n
wait_row 10 "Table lamp               │ Living Room"
row_shows 9 "Table lamp" && fail "no blank row inserted"
keys M-d
wait_screen "Delete Unit?"
keys y
wait_gone "Delete Unit?"
wait_row 9 "Table lamp"

step "move a unit row down two places"
keys M-m
wait_screen "Select New Location For Item"
keys Down Down Enter
wait_gone "Select New Location For Item"
expect_row 9 "Floor lamp"
expect_row 10 "Table lamp"

step "copy: a new event from two marked units"
keys c s Up c s                  # mark Table lamp (A 1), then Floor lamp (A 2)
wait_screen "Floor lamp               │ Living Room              │ A  2 │ L       │ ◄═"
expect_row 10 "◄═"
keys u c
wait_screen "12:00 AM"
expect_row 19 " Daily  │12:00 AM│ ON  │Freeze│ A │ 1,2"
keys c
wait_screen "Un-Freeze"          # the events pane is now the active one
keys Escape Escape

step "copy an event, unfreeze and freeze"
keys u c
wait_lines "12:00 AM│ ON  │Freeze│ A │ 1,2" 2
keys c u
wait_screen " Daily  │12:00 AM│ ON  │Normal│ A │ 1,2"
expect_row 20 "Freeze"
keys c f
wait_screen " Daily  │12:00 AM│ ON  │Freeze│ A │ 1,2"

step "purge old one-shot events"
keys u p
wait_screen "Purge Old Events, Proceed?"
keys y
wait_gone "Purge Old Events, Proceed?"

step "zoom and switch"
keys F5
wait_gone "X10 UNITS"
expect_row 6 "TIMER EVENTS"
expect_row 9 "12:00 AM"
expect_row 24 "Tomorrow"         # sixteen rows from row 9: all sixteen events
keys F5
wait_screen "X10 UNITS"
expect_row 16 "TIMER EVENTS"
keys F6 c
wait_screen "Clear All"
keys Escape Escape
keys c c                         # Choose Clear All
wait_gone "◄═"

step "Alt-F2 saves under the name given"
keys M-F2
wait_screen "Save File To: VNTRL"
keys Enter
# The save replaces the file in one step; then its box goes, and keys count again.
wait_eq "events saved" 16 events_in "$dir/VNTRL.TIM"
wait_gone " Saving File... "
wait_gone "Save File To:"
[ "$(units_in "$dir/VNTRL.TIM")" = 14 ] || fail "units saved: $(units_in "$dir/VNTRL.TIM")"
[ "$(grep -c '^eSMTWRFS 1200AM ON   NormalA   YY  .*Y20' "$dir/VNTRL.TIM")" = 2 ] ||
    fail "the two frozen 12:00 AM events for A 1,2 are not in the file"
grep -q "^e$old" "$dir/VNTRL.TIM" && fail "the old one-shot event was not purged"
sed -n 2p "$dir/VNTRL.TIM" | grep -q "^uLiving Room *Table lamp" || fail "moved unit not second"

step "exit: nothing left to save"
keys M-x
[ "$(wait_exit)" = 0 ] || fail "exit status"

finish
