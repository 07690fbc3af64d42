#!/usr/bin/env bash
# Setup Video Options: a colour changed in the colour editor and kept with F2 is in
# VNTRL.CFG after File Exit and on the screen again after a restart.
#   bash tests/e2e/video_test.sh <build-dir>
. "$(dirname "$0")/lib.sh" "$1"

# Row n of the screen with its colours as escape sequences.
colour_row() { tm capture-pane -p -e -t app 2>/dev/null | sed -n "${1}p"; }
# Whether row n shows a green background (CGA green, as the title becomes below).
green_row() { colour_row "$1" | grep -qE $'\e\\[([0-9]+;)*42(;[0-9]+)*m'; }
wait_green_title() {
    for _ in $(seq 1 200); do
        green_row 2 && return 0
        sleep 0.05
    done
    fail "the title line never turned green"
    colour_row 2 | od -c | head -20
    return 1
}

demo_dir
start_sim

step "Video Options: Titles gets a green background, F2 keeps it"
start_app N
wait_screen "TIMER EVENTS"
green_row 2 && fail "the title line is green before any change"
keys s v
wait_screen "Video Configuration Options"
wait_screen "Foregrnd"
keys Down Down b
keys F2
wait_gone "Video Configuration Options"
wait_screen "TIMER EVENTS"
wait_green_title

step "File Exit writes the colour into VNTRL.CFG"
keys M-x
[ "$(wait_exit)" = 0 ] || fail "exit status"
# The palette starts at byte 141; Titles is role 2: bright white on green.
[ "$(od -An -tx1 -j 143 -N 1 "$dir/VNTRL.CFG" 2>/dev/null | tr -d ' ')" = 2f ] ||
    fail "VNTRL.CFG does not hold the new Titles colour"

step "a restart shows the colour again"
start_app N
wait_screen "TIMER EVENTS"
wait_green_title

step "Esc in the editor drops a change"
keys s v
wait_screen "Video Configuration Options"
keys Down Down b Escape
wait_gone "Video Configuration Options"
wait_screen "TIMER EVENTS"
wait_green_title
keys M-x
[ "$(wait_exit)" = 0 ] || fail "exit status after Esc"
[ "$(od -An -tx1 -j 143 -N 1 "$dir/VNTRL.CFG" 2>/dev/null | tr -d ' ')" = 2f ] ||
    fail "Esc changed the stored Titles colour"

finish
