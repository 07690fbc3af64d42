# Shared by the end-to-end scripts: vantorel in a private tmux server (80 x 25) against
# cp290sim on a pseudo-terminal, each in a fresh program directory. Source it with the
# build directory as $1; it cleans everything up on exit.
#
#   . "$(dirname "$0")/lib.sh" "$1"
#   demo_dir; start_sim; start_app; wait_screen "Testing Interface"; keys Enter
#   ...; finish
set -u
build=${1:?usage: <script> <build-dir>}
vantorel=$build/vantorel
cp290sim=$build/cp290sim
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
for p in "$vantorel" "$cp290sim"; do
    [ -x "$p" ] || { echo "FAIL: $p not built"; exit 1; }
done
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }

sock=vantorel-e2e-$$-$RANDOM
work=$(mktemp -d)
dir=$work/prog
mkdir -p "$dir"
socket_path=${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock
sim_pid=
cleanup() {
    tmux -L "$sock" kill-server >/dev/null 2>&1
    rm -f "$socket_path"
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null
        wait "$sim_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

tm() { tmux -L "$sock" -f /dev/null "$@"; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
step() { echo "-- $*"; }

screen() { tm capture-pane -p -t app 2>/dev/null; }
show_screen() { screen | sed 's/^/  | /'; }

# Waits until the screen shows the text, up to about 10 seconds.
wait_screen() {
    for _ in $(seq 1 200); do
        screen | grep -qF -- "$1" && return 0
        sleep 0.05
    done
    fail "screen never showed '$1'"
    show_screen
    return 1
}
# Waits until the screen no longer shows the text.
wait_gone() {
    for _ in $(seq 1 200); do
        screen | grep -qF -- "$1" || return 0
        sleep 0.05
    done
    fail "screen kept showing '$1'"
    show_screen
    return 1
}
# Row n (1-based) of the screen.
row() { screen | sed -n "${1}p"; }
expect_row() {  # n text: row n contains text
    row "$1" | grep -qF -- "$2" && return 0
    fail "row $1 does not show '$2'"
    show_screen
    return 1
}
wait_file() {  # file text
    for _ in $(seq 1 200); do
        grep -qF -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.05
    done
    fail "$1 never held '$2'"
    return 1
}
keys() { tm send-keys -t app "$@"; }

# The demo house as the program directory's VNTRL.TIM, its one-shot events set for today.
demo_dir() {
    sed "s#^e99/99#e$(date +%m/%d)#" "$source_dir/data/VNTRL.TIM" >"$dir/VNTRL.TIM"
}
# Records of a timer file: units, events.
units_in() { grep -c '^u' "$1" 2>/dev/null; }
events_in() { grep -c '^e' "$1" 2>/dev/null; }

start_sim() {
    rm -f "$work/pty"
    "$cp290sim" --fast --no-fire --state="$work/sim.state" --log="$work/sim.log" --path-file="$work/pty" "$@" \
        >/dev/null 2>>"$work/sim.err" &
    sim_pid=$!
    for _ in $(seq 1 100); do
        [ -s "$work/pty" ] && return 0
        sleep 0.05
    done
    fail "cp290sim did not start"
    cat "$work/sim.err"
    exit 1
}
stop_sim() {
    [ -n "$sim_pid" ] || return 0
    kill "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
    sim_pid=
}
# Slots in use in the simulator's event memory.
sim_slots() { grep -c '^slot ' "$work/sim.state" 2>/dev/null; }

# Starts vantorel with the given arguments; its exit status lands in $work/status.
# app_prefix, when set, is run by the shell first (limits for the program).
app_prefix=
start_app() {
    rm -f "$work/status"
    tm kill-session -t app >/dev/null 2>&1
    local args="--dir='$dir' --device='$(cat "$work/pty")'"
    for a in "$@"; do args="$args '$a'"; done
    tm new-session -d -s app -x 80 -y 25 \
        "TERM=tmux-256color; export TERM; ( $app_prefix exec '$vantorel' $args ); echo \$? > '$work/status'; sleep 60"
}
# Waits for the program to end; prints its exit status.
wait_exit() {
    for _ in $(seq 1 200); do
        [ -s "$work/status" ] && { cat "$work/status"; return 0; }
        sleep 0.05
    done
    fail "vantorel did not end"
    show_screen
    echo none
}
# Past the interface test at start-up to the main screen.
to_main_screen() {
    wait_screen "Hit Any Key to Continue" && keys Enter
    wait_screen "TIMER EVENTS"
}

finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures failed"
        exit 1
    fi
    echo "all passed"
    exit 0
}
