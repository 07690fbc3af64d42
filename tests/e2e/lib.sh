# Shared by the end-to-end scripts: vantorel in a private tmux server (80 x 25) against
# cp290sim on a pseudo-terminal, each in a fresh program directory. Source it with the
# build directory as $1; it cleans everything up on exit.
#
#   . "$(dirname "$0")/lib.sh" "$1"
#   demo_dir; start_sim; start_app
#   wait_screen "Testing Interface"; keys Enter
#   ...; finish
#
# The machines that run these tests are shared and often busy: a step may take seconds
# that takes milliseconds on a quiet machine. So no step sleeps a fixed time and no step
# reads the screen once: every check polls for its condition until a deadline
# ($E2E_TIMEOUT seconds, 30 by default), and only then fails, showing the screen.
#   wait_screen TEXT        the screen shows TEXT
#   wait_gone TEXT          the screen does not show TEXT (also the way to say "not
#                           shown": a frame still being drawn cannot fail it)
#   wait_row N TEXT         row N (1-based) shows TEXT; expect_row is the same
#   wait_lines TEXT N       exactly N rows show TEXT
#   wait_file FILE TEXT     FILE holds TEXT (the simulator's log, a saved timer file)
#   wait_eq WHAT WANT CMD.. the output of CMD... is WANT (fails with WHAT and the value)
#   wait_exit               vantorel has ended; prints its exit status
# Rules that keep a test steady:
# - Wait for the screen a key is meant for before sending it, and after a command
#   wait for its result on the screen or in a file, not just for its box to go: a box
#   may not be drawn yet when the test looks.
# - Keys typed while a wait box is up (a transfer, a save) are dropped by the program
#   as typed blind. Before the next key, wait for evidence that the work is done (the
#   simulator's log, the file) and then for its box to be gone (wait_gone).
# - Files written by a running process (the simulator's log and state) are checked
#   with wait_file or wait_eq, never read once.
# Other helpers: demo_dir, start_sim/stop_sim, start_named_sim (more simulators),
# start_app (vantorel), start_pane (any command line), keys, screen, row, show_screen,
# sim_slots, units_in, events_in, to_main_screen, fail, step, finish.
set -u
build=${1:?usage: <script> <build-dir>}
vantorel=$build/vantorel
cp290sim=$build/cp290sim
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
for p in "$vantorel" "$cp290sim"; do
    [ -x "$p" ] || { echo "FAIL: $p not built"; exit 1; }
done
# A script that can do without the screen sets tmux_optional=1 before sourcing and
# checks `have_tmux` before its screen steps.
have_tmux() { command -v tmux >/dev/null; }
[ -n "${tmux_optional:-}" ] || have_tmux || { echo "FAIL: tmux is not installed"; exit 1; }

timeout_s=${E2E_TIMEOUT:-30}
sock=vantorel-e2e-$$-$RANDOM
work=$(mktemp -d)
dir=$work/prog
mkdir -p "$dir"
socket_path=${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock
sim_pid=
sim_pids=()  # the named simulators (start_named_sim)
app=
apps=0
cleanup_hook=  # a script's own clean-up, run first
cleanup() {
    [ -n "$cleanup_hook" ] && "$cleanup_hook"
    tmux -L "$sock" kill-server >/dev/null 2>&1
    rm -f "$socket_path"
    local p
    for p in $sim_pid "${sim_pids[@]}"; do
        kill "$p" 2>/dev/null
        wait "$p" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

tm() { tmux -L "$sock" -f /dev/null "$@"; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
step() { echo "-- $*"; }

# The server lives for the whole script on a session of its own: a server whose last
# session is killed exits, and a client that comes while it is exiting fails ("server
# exited unexpectedly").
server_up() {
    local end=$((SECONDS + timeout_s))
    while [ "$SECONDS" -lt "$end" ]; do
        tm has-session -t keep 2>/dev/null && return 0
        tm new-session -d -s keep -x 80 -y 25 "exec sleep 100000" 2>/dev/null
        sleep 0.1
    done
    echo "FAIL: the tmux server did not start"
    exit 1
}
! have_tmux || server_up

screen() { tm capture-pane -p -t "$app" 2>/dev/null; }
show_screen() { screen | sed 's/^/  | /'; }
# Row n (1-based) of the screen.
row() { screen | sed -n "${1}p"; }

# Polls `check ARGS` until it succeeds or the deadline passes; 1 on time-out.
poll() {
    local end=$((SECONDS + timeout_s))
    while :; do
        "$@" && return 0
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.1
    done
}
shows() { screen | grep -qF -- "$1"; }
hides() { ! screen | grep -qF -- "$1"; }
row_shows() { row "$1" | grep -qF -- "$2"; }
lines_show() { [ "$(screen | grep -cF -- "$1")" = "$2" ]; }
file_holds() { grep -qF -- "$2" "$1" 2>/dev/null; }

wait_screen() {
    poll shows "$1" && return 0
    fail "screen never showed '$1'"
    show_screen
    return 1
}
wait_gone() {
    poll hides "$1" && return 0
    fail "screen kept showing '$1'"
    show_screen
    return 1
}
wait_row() {  # n text
    poll row_shows "$1" "$2" && return 0
    fail "row $1 never showed '$2'"
    show_screen
    return 1
}
expect_row() { wait_row "$@"; }
wait_lines() {  # text n
    poll lines_show "$1" "$2" && return 0
    fail "the screen shows '$1' on $(screen | grep -cF -- "$1") rows, not $2"
    show_screen
    return 1
}
wait_file() {  # file text
    poll file_holds "$1" "$2" && return 0
    fail "$1 never held '$2'"
    return 1
}
wait_eq() {  # what want cmd...
    local what=$1 want=$2
    shift 2
    output_is() { [ "$("$@" 2>/dev/null)" = "$want" ]; }
    poll output_is "$@" && return 0
    fail "$what: $("$@" 2>/dev/null), expected $want"
    return 1
}
keys() { tm send-keys -t "$app" "$@"; }

# The demo house as VNTRL.TIM of the program directory (or of the directory given, made
# if need be), its one-shot events set for today.
demo_dir() {
    local d=${1:-$dir}
    mkdir -p "$d"
    sed "s#^e99/99#e$(date +%m/%d)#" "$source_dir/data/VNTRL.TIM" >"$d/VNTRL.TIM"
}
# Records of a timer file: units, events.
units_in() { grep -c '^u' "$1" 2>/dev/null; }
events_in() { grep -c '^e' "$1" 2>/dev/null; }

start_sim() {
    rm -f "$work/pty"
    "$cp290sim" --fast --no-fire --state="$work/sim.state" --log="$work/sim.log" --path-file="$work/pty" "$@" \
        >/dev/null 2>>"$work/sim.err" &
    sim_pid=$!
    sim_ready() { [ -s "$work/pty" ] || ! kill -0 "$sim_pid" 2>/dev/null; }
    if ! poll sim_ready || [ ! -s "$work/pty" ]; then
        fail "cp290sim did not start"
        cat "$work/sim.err"
        exit 1
    fi
}
stop_sim() {
    [ -n "$sim_pid" ] || return 0
    kill "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
    sim_pid=
}
# Slots in use in the simulator's event memory.
sim_slots() { grep -c '^slot ' "$work/sim.state" 2>/dev/null; }

# Further simulators side by side, each with its pty path, state and log in
# $work/NAME.pty, NAME.state and NAME.log; they run until the script ends.
start_named_sim() {  # name [options]
    local name=$1 pid
    shift
    rm -f "$work/$name.pty"
    "$cp290sim" --fast --no-fire --state="$work/$name.state" --log="$work/$name.log" \
        --path-file="$work/$name.pty" "$@" >/dev/null 2>>"$work/$name.err" &
    pid=$!
    sim_pids+=("$pid")
    named_sim_ready() { [ -s "$work/$name.pty" ] || ! kill -0 "$pid" 2>/dev/null; }
    if ! poll named_sim_ready || [ ! -s "$work/$name.pty" ]; then
        fail "cp290sim $name did not start"
        cat "$work/$name.err"
        exit 1
    fi
}
named_pty() { cat "$work/$1.pty"; }
# The used slots of a named simulator's event memory, as its state file lists them.
named_slots() { grep '^slot ' "$work/$1.state" 2>/dev/null; }
named_slot_count() { named_slots "$1" | wc -l; }

# Runs a shell command line in a fresh 80 x 25 session, which the other helpers then
# look at and type into (the previous one is closed). TERM is tmux-256color.
start_pane() {
    [ -n "$app" ] && tm kill-session -t "$app" >/dev/null 2>&1
    apps=$((apps + 1))
    app=app$apps
    tm new-session -d -s "$app" -x 80 -y 25 "TERM=tmux-256color; export TERM; $1" ||
        { fail "tmux could not start '$1'"; exit 1; }
}

# Starts vantorel with the given arguments; its exit status lands in $work/status, and
# the pane stays (with the last screen) after it ends. app_prefix, when set, is run by
# the shell first (limits for the program).
app_prefix=
start_app() {
    rm -f "$work/status"
    local args="--dir='$dir' --device='$(cat "$work/pty")'"
    for a in "$@"; do args="$args '$a'"; done
    start_pane "( $app_prefix exec '$vantorel' $args ); echo \$? > '$work/status.new'; mv '$work/status.new' '$work/status'; exec sleep 100000"
}
# Waits for the program to end; prints its exit status.
wait_exit() {
    ended() { [ -s "$work/status" ]; }
    if poll ended; then
        cat "$work/status"
        return 0
    fi
    fail "vantorel did not end" >&2
    show_screen >&2
    echo none
}
# Past the interface test at start-up to the main screen.
to_main_screen() {
    wait_screen "Hit Any Key to Continue" && keys Enter
    wait_screen "TIMER EVENTS"
    wait_gone "Hit Any Key to Continue"
}

finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures failed"
        exit 1
    fi
    echo "all passed"
    exit 0
}
