#!/usr/bin/env bash
# Drives vantorel_probe on a real terminal (a private tmux server): key codes of function,
# Alt and Ctrl keys, a mouse click, a menu and a dialog, and the terminal given back
# after a normal exit and after SIGTERM.
#   bash tests/e2e/probe_test.sh <build-dir>
. "$(dirname "$0")/lib.sh" "$1"
probe=$build/tests/vantorel_probe
[ -x "$probe" ] || { echo "FAIL: $probe not built"; exit 1; }

start_probe() {
    rm -f "$work/log" "$work/stty"
    start_pane "'$probe' --log='$work/log'; stty -a > '$work/stty'; exec sleep 100000"
    wait_screen "Key codes"
}

start_probe
keys F1
wait_file "$work/log" "315 F1"
wait_screen "Last key: 315 F1"
keys M-x
wait_file "$work/log" "301 Alt-X"
keys C-Home
wait_file "$work/log" "375 Ctrl-Home"
keys BTab
wait_file "$work/log" "271 Shift-Tab"
keys F10
wait_file "$work/log" "324 F10"
keys Escape
wait_file "$work/log" "27 Esc"
keys C-y
wait_file "$work/log" "25 Ctrl-Y"
# A left click on cell (12, 8), as the terminal reports it with SGR mouse mode.
keys -l $'\e[<0;12;8M'
keys -l $'\e[<0;12;8m'
wait_file "$work/log" "999 left click at 12,8"
wait_screen "Last key: 999 left click at 12,8"

# The menu bar and a pull-down, then File Exit by hot letters.
keys F9
wait_screen "File"
keys f
wait_screen "Open"
keys x
wait_file "$work/log" "Menu: 1 codes FX"
# A dialog answered with its hot letter.
keys F8
wait_screen "Probe dialog: choose a button"
keys y
wait_file "$work/log" "Dialog: 89"

# Too small a terminal gets a request to enlarge it instead of a clipped screen, and the
# screen comes back whole when there is room again.
tm resize-window -t "$app" -x 70 -y 20
wait_screen "Please enlarge the terminal to at least 80 x 25"
wait_gone "Key codes"
tm resize-window -t "$app" -x 80 -y 25
wait_screen "Key codes"
keys F3
wait_screen "Last key: 317 F3"

keys C-q
wait_file "$work/stty" "icanon"
grep -q -- " -icanon" "$work/stty" && fail "terminal left without canonical mode after exit"
grep -q -- " -echo " "$work/stty" && fail "terminal left without echo after exit"

# SIGTERM: the terminal is given back all the same.
start_probe
shell=$(tm display-message -p -t "$app" '#{pane_pid}')
probe_pid() { pgrep -P "$shell" -x vantorel_probe; }
wait_eq "a running probe" 1 sh -c "pgrep -P '$shell' -x vantorel_probe | wc -l"
kill -TERM "$(probe_pid)"
wait_file "$work/stty" "icanon"
grep -q -- " -icanon" "$work/stty" && fail "terminal left without canonical mode after SIGTERM"
grep -q -- " -echo " "$work/stty" && fail "terminal left without echo after SIGTERM"

finish
