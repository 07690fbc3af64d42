#!/usr/bin/env bash
# Sixteen events that fire in the same minute, on a simulator whose clock runs so fast
# that the minute comes round every few seconds and its reports keep the line busy,
# paced at 600 baud: --status, --upload and --download --verify all succeed, and read
# or leave exactly what the interface holds. Then an answer cut short is called so.
#   bash tests/e2e/firing_test.sh <build-dir>
. "$(dirname "$0")/lib.sh" "$1"

# The batch commands as cron runs them; output in $work/out and $work/err, the exit
# status printed. None may hang: each has a generous bound of its own.
batch() {
    timeout 120 env -i setsid -w "$vantorel" --dir="$dir" --device="$(cat "$work/pty")" "$@" \
        </dev/null >"$work/out" 2>"$work/err"
    echo $?
}
expect_ok() {  # what ARGS...
    local what=$1 got
    shift
    got=$(batch "$@")
    [ "$got" = 0 ] && return 0
    fail "$what: exit status $got"
    sed 's/^/  out| /' "$work/out"
    sed 's/^/  err| /' "$work/err"
    return 1
}
# Events the simulator has run so far.
fired() { grep -c '^FIRE slot=' "$work/sim.log" 2>/dev/null; }
fired_at_least() { [ "$(fired)" -ge "$1" ]; }
# A paced simulator that fires its events; a simulated day lasts twelve seconds.
start_firing_sim() {
    rm -f "$work/pty"
    "$cp290sim" --clock-rate=7200 --state="$work/sim.state" --log="$work/sim.log" --path-file="$work/pty" "$@" \
        >/dev/null 2>>"$work/sim.err" &
    sim_pid=$!
    sim_ready() { [ -s "$work/pty" ] || ! kill -0 "$sim_pid" 2>/dev/null; }
    poll sim_ready && [ -s "$work/pty" ] || { fail "cp290sim did not start"; cat "$work/sim.err"; exit 1; }
}

# The demo's units, and sixteen weekly events at 10:00 AM, ON and OFF in turn, each to
# one unit of its own. The houses are those whose reports can never pass for a clock
# answer (C, E, K and M report as a minute below 60).
grep -a '^u' "$source_dir/data/VNTRL.TIM" >"$dir/F16.TIM"
letters=ABDFGHIJLNOP
for k in $(seq 0 15); do
    level="ON "
    [ $((k % 2)) = 1 ] && level=OFF
    unit=$((k / 12 * 8 + k % 8))
    units=$(printf '%*sY%*s' "$unit" '' "$((15 - unit))" '')
    printf 'eSMTWRFS 1000AM %s  Normal%s   %s              20\r\n' "$level" "${letters:k % 12:1}" "$units" >>"$dir/F16.TIM"
done
[ "$(events_in "$dir/F16.TIM")" = 16 ] || fail "the timer file was not written"

start_firing_sim

step "download the sixteen events"
expect_ok "download" --download=F16
wait_eq "events the simulator holds" 16 sim_slots

step "they fire together, again and again"
wait_file "$work/sim.log" "FIRE slot=15"
base=$(fired)
poll fired_at_least $((base + 16)) || fail "the events did not fire again"

step "--status, --upload and --download --verify while they fire"
start=$(fired)
for round in 1 2 3; do
    for i in 1 2 3; do
        expect_ok "status (round $round, $i)" --status
    done
    expect_ok "upload (round $round)" --upload=UP --force
    grep -q "^16 events uploaded" "$work/out" || { fail "upload count (round $round)"; cat "$work/out"; }
    [ "$(events_in "$dir/UP.TIM")" = 16 ] || fail "UP.TIM holds $(events_in "$dir/UP.TIM") events"
    expect_ok "download --verify (round $round)" --download=F16 --verify
    grep -q "verified" "$work/out" || { fail "no verification (round $round)"; cat "$work/out"; }
done
fired_at_least $((start + 16)) || fail "the events did not fire while the commands ran"
# What was uploaded is what the file sends: its rows are the file's events.
diff <(grep -a '^e' "$dir/F16.TIM" | cut -c1-60) <(grep -a '^e' "$dir/UP.TIM" | cut -c1-60) >/dev/null ||
    fail "the uploaded events differ from the downloaded ones"

step "an answer cut short says so"
stop_sim
start_firing_sim --no-fire --fast --cut=20 --fault-on=5
got=$(batch --upload=CUT --force)
[ "$got" = 1 ] || fail "cut answer: exit status $got"
grep -q "answer cut short after 20 bytes" "$work/err" || { fail "cut answer not said"; cat "$work/err"; }
stop_sim

finish
