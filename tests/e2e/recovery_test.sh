#!/usr/bin/env bash
# Quitting by accident loses nothing: Ctrl-C asks the File Exit questions; SIGTERM and a
# closed terminal (SIGHUP) with unsaved changes leave them in VNTRL.SAV beside the timer
# file, which the next start offers (until they are taken or refused); a save that meets
# a file-size limit fails and the program goes on.
#   bash tests/e2e/recovery_test.sh <build-dir>
. "$(dirname "$0")/lib.sh" "$1"

# The pid of vantorel in the app pane (the pane's shell runs it in a subshell).
app_pid() {
    local shell
    shell=$(tm display-message -p -t app '#{pane_pid}')
    for _ in $(seq 1 600); do
        local p
        p=$(pgrep -P "$shell" -x vantorel | head -n 1)
        [ -n "$p" ] && { echo "$p"; return 0; }
        sleep 0.05
    done
    fail "vantorel is not running"
}
# Waits until the screen shows the text, lines that wrapped joined again (what the
# program says on standard error is longer than a row).
wait_said() {
    for _ in $(seq 1 600); do
        tm capture-pane -p -J -t app 2>/dev/null | grep -qF -- "$1" && return 0
        sleep 0.05
    done
    fail "the program never said '$1'"
    show_screen
    return 1
}
# Waits until row n shows the text.
wait_row() {  # n text
    for _ in $(seq 1 600); do
        row "$1" | grep -qF -- "$2" && return 0
        sleep 0.05
    done
    fail "row $1 never showed '$2'"
    show_screen
    return 1
}
# Waits (up to about 30 seconds) until the file exists with n unit records.
wait_units() {  # file n
    for _ in $(seq 1 600); do
        [ "$(units_in "$1")" = "$2" ] && return 0
        sleep 0.05
    done
    fail "$1 never held $2 units (it holds $(units_in "$1"))"
    return 1
}

demo_dir
start_sim
units=$(units_in "$dir/VNTRL.TIM")
original=$(md5sum <"$dir/VNTRL.TIM")

step "Ctrl-C asks the exit questions, the simulator runs on"
start_app N
wait_screen "TIMER EVENTS"
keys M-n            # a new unit row: the tables are changed
keys C-c
wait_screen "Save Changes to File?"
keys Escape
wait_gone "Save Changes to File?"
kill -0 "$sim_pid" 2>/dev/null || fail "Ctrl-C reached the simulator"

step "SIGTERM: the changes go to VNTRL.SAV, the timer file stays as it was"
kill -TERM "$(app_pid)"
[ "$(wait_exit)" = 143 ] || fail "exit status after SIGTERM"
wait_said "the unsaved changes were written to $dir/VNTRL.SAV and will be offered at the next start"
wait_units "$dir/VNTRL.SAV" $((units + 1))
[ "$(md5sum <"$dir/VNTRL.TIM")" = "$original" ] || fail "VNTRL.TIM was changed"
[ "$(stat -c %s "$dir/VNTRL.CFG" 2>/dev/null)" = 295 ] || fail "VNTRL.CFG not written"

step "the next start offers them; Yes takes them as the changed document"
start_app N
wait_screen "Unsaved Changes Kept in VNTRL.SAV, Recover Them?"
keys y
wait_screen "TIMER EVENTS"
[ "$(md5sum <"$dir/VNTRL.TIM")" = "$original" ] || fail "VNTRL.TIM changed by the offer"
keys M-x
wait_screen "Save Changes to File?"
keys y
wait_screen "Save File To:"
keys Enter
[ "$(wait_exit)" = 0 ] || fail "exit status after saving the recovered changes"
[ "$(units_in "$dir/VNTRL.TIM")" = $((units + 1)) ] || fail "the recovered row was not saved"
[ -e "$dir/VNTRL.SAV" ] && fail "VNTRL.SAV left after the changes were saved"

step "a closed terminal (SIGHUP) keeps the changes too"
start_app N
wait_screen "TIMER EVENTS"
expect_row 10 "Table lamp"
keys M-n            # a second new row above the recovered one
wait_row 11 "Table lamp"
tm kill-session -t app
wait_units "$dir/VNTRL.SAV" $((units + 2))
[ "$(units_in "$dir/VNTRL.TIM")" = $((units + 1)) ] || fail "VNTRL.TIM was changed"

step "Esc answers nothing: they are offered again at the next start"
kept=$(md5sum <"$dir/VNTRL.SAV")
start_app N
wait_screen "Recover Them?"
keys Escape
wait_gone "Recover Them?"
wait_screen "TIMER EVENTS"
keys M-x
[ "$(wait_exit)" = 0 ] || fail "exit status with nothing changed"
[ "$(md5sum <"$dir/VNTRL.SAV" 2>/dev/null)" = "$kept" ] || fail "VNTRL.SAV not kept after Esc"

step "No gives them up"
start_app N
wait_screen "Recover Them?"
keys n
wait_screen "TIMER EVENTS"
[ -e "$dir/VNTRL.SAV" ] && fail "VNTRL.SAV kept after No"
keys M-x
[ "$(wait_exit)" = 0 ] || fail "exit status with nothing changed"

step "a file-size limit fails the save, and the program goes on"
before=$(md5sum <"$dir/VNTRL.TIM")
app_prefix="ulimit -f 0;"
start_app N
wait_screen "TIMER EVENTS"
keys M-n
keys M-F2
wait_screen "Save File To:"
keys Enter
wait_screen "File Open Error"
keys Enter
wait_gone "File Open Error"
expect_row 2 "File: VNTRL"
keys M-x
wait_screen "CFG File Write Error"
keys Enter
wait_screen "Save Changes to File?"
keys n
[ "$(wait_exit)" = 1 ] || fail "exit status when the configuration could not be written"
app_prefix=
[ "$(md5sum <"$dir/VNTRL.TIM")" = "$before" ] || fail "VNTRL.TIM was changed"
ls -A "$dir" | grep -q '^\.vantorel-' && fail "a temporary file was left"

finish
