#!/usr/bin/env bash
# The help viewer in the real program: F1 on the File pull-down's Download entry shows
# its topic, a link leads on and "Back" returns, Esc closes it; the Help menu opens the
# index. The program directory holds the shipped VNTRL.HLP, as scripts/run.sh sets up.
#   bash tests/e2e/help_test.sh <build-dir>
. "$(dirname "$0")/lib.sh" "$1"

demo_dir
cp "$source_dir/data/VNTRL.HLP" "$dir/"
start_sim

step "F1 on File Download"
start_app
to_main_screen
keys f
wait_screen "Exit   Alt-X"
keys Home Down Down Down
keys F1
wait_screen "File Download   (code FD)"
expect_row 1 "Vantorel Help"
wait_screen "Proceed with Download?"   # quoted in the topic text

step "a link leads on, Back returns"
# The first link of the topic is highlighted: Freeze.
keys Enter
wait_screen "Choose Freeze   (code CF, events pane)"
# Its links: Download, Copy Events, Un-Freeze, Back, Index.
keys Tab Tab Tab Enter
wait_screen "File Download   (code FD)"

step "Esc closes help; the pull-down is still open"
keys Escape
wait_gone "File Download   (code FD)"
wait_screen "TIMER EVENTS"
screen | grep -qF "Exit   Alt-X" || fail "the File pull-down did not come back"
keys Escape
wait_gone "Exit   Alt-X"

step "the Help menu opens the index"
keys h
wait_screen "Vantorel Help Index"
keys Escape
wait_gone "Vantorel Help Index"

keys M-x
wait_screen "Transfer Changes to Interface?"
keys n
[ "$(wait_exit)" = 0 ] || fail "exit status"

finish
