#!/usr/bin/env bash
# Drives vantorel_probe on a real terminal (a private tmux server): key codes of function,
# Alt and Ctrl keys, a mouse click, a menu and a dialog, and the terminal given back
# after a normal exit and after SIGTERM.
#   bash tests/e2e/probe_test.sh <build-dir>
set -u
build=${1:?usage: probe_test.sh <build-dir>}
probe=$build/tests/vantorel_probe
[ -x "$probe" ] || { echo "FAIL: $probe not built"; exit 1; }
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }

sock=vantorel-probe-$$-$RANDOM
work=$(mktemp -d)
socket_path=${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock
cleanup() {
    tmux -L "$sock" kill-server >/dev/null 2>&1
    rm -f "$socket_path"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

tm() { tmux -L "$sock" -f /dev/null "$@"; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Waits until the pane shows the text (or the file holds it), up to about 5 seconds.
wait_screen() {
    for _ in $(seq 1 100); do
        tm capture-pane -p -t probe 2>/dev/null | grep -qF -- "$1" && return 0
        sleep 0.05
    done
    fail "screen never showed '$1'"
    tm capture-pane -p -t probe 2>/dev/null | sed 's/^/  | /'
    return 1
}
wait_file() {
    for _ in $(seq 1 100); do
        grep -qF -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.05
    done
    fail "$1 never held '$2'"
    return 1
}

start_probe() {
    rm -f "$work/log" "$work/stty"
    tm new-session -d -s probe -x 80 -y 25 \
        "TERM=tmux-256color; export TERM; '$probe' --log='$work/log'; stty -a > '$work/stty'; sleep 30"
    tm set-option -g -t probe remain-on-exit on >/dev/null 2>&1
    wait_screen "Key codes"
}

start_probe
tm send-keys -t probe F1
wait_file "$work/log" "315 F1"
wait_screen "Last key: 315 F1"
tm send-keys -t probe M-x
wait_file "$work/log" "301 Alt-X"
tm send-keys -t probe C-Home
wait_file "$work/log" "375 Ctrl-Home"
tm send-keys -t probe BTab
wait_file "$work/log" "271 Shift-Tab"
tm send-keys -t probe F10
wait_file "$work/log" "324 F10"
tm send-keys -t probe Escape
wait_file "$work/log" "27 Esc"
tm send-keys -t probe C-y
wait_file "$work/log" "25 Ctrl-Y"
# A left click on cell (12, 8), as the terminal reports it with SGR mouse mode.
tm send-keys -t probe -l $'\e[<0;12;8M'
tm send-keys -t probe -l $'\e[<0;12;8m'
wait_file "$work/log" "999 left click at 12,8"
wait_screen "Last key: 999 left click at 12,8"

# The menu bar and a pull-down, then File Exit by hot letters.
tm send-keys -t probe F9
wait_screen "File"
tm send-keys -t probe f
wait_screen "Open"
tm send-keys -t probe x
wait_file "$work/log" "Menu: 1 codes FX"
# A dialog answered with its hot letter.
tm send-keys -t probe F8
wait_screen "Probe dialog: choose a button"
tm send-keys -t probe y
wait_file "$work/log" "Dialog: 89"

# Too small a terminal gets a request to enlarge it instead of a clipped screen, and the
# screen comes back whole when there is room again.
tm resize-window -t probe -x 70 -y 20
wait_screen "Please enlarge the terminal to at least 80 x 25"
tm capture-pane -p -t probe | grep -qF "Key codes" && fail "screen drawn into a 70 x 20 terminal"
tm resize-window -t probe -x 80 -y 25
wait_screen "Key codes"
tm send-keys -t probe F3
wait_screen "Last key: 317 F3"

tm send-keys -t probe C-q
wait_file "$work/stty" "icanon"
grep -q -- " -icanon" "$work/stty" && fail "terminal left without canonical mode after exit"
grep -q -- " -echo " "$work/stty" && fail "terminal left without echo after exit"
tm kill-session -t probe

# SIGTERM: the terminal is given back all the same.
start_probe
shell=$(tm display-message -p -t probe '#{pane_pid}')
pid=$(pgrep -P "$shell" | head -n 1)
[ -n "$pid" ] && kill -TERM "$pid"
wait_file "$work/stty" "icanon"
grep -q -- " -icanon" "$work/stty" && fail "terminal left without canonical mode after SIGTERM"
grep -q -- " -echo " "$work/stty" && fail "terminal left without echo after SIGTERM"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "probe: all checks passed"
