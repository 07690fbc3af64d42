#!/usr/bin/env bash
# The cron recipe's morning run: one-shot rows set yesterday evening, the programme
# downloaded again this morning with `--download --verify` as cron runs it. The
# Tomorrow row set yesterday is today's one-shot: it goes to cp290sim for today, the
# run verifies, and nothing of it is erased (neither in the interface nor in the file).
# The full-screen program then says the same: "Today" in the pane, the same event
# memory from File Download, and Purge Old Events keeps the row.
#   bash tests/e2e/oneshot_test.sh <build-dir>
. "$(dirname "$0")/lib.sh" "$1"

today=$(date +%m/%d)
yesterday=$(date -d yesterday +%m/%d)

# One event record: days hour minute meridiem level house units.
event() {
    printf 'e%-7s %s%s%s %-3s  Normal%s   %-16s%14s20\r\n' "$1" "$2" "$3" "$4" "$5" "$6" "$7" ""
}
{
    event "$yesterday++" 06 00 AM "ON" A "    Y"    # set yesterday for today
    event "$yesterday" 08 30 PM "ON" A "      Y"    # set yesterday for yesterday: past
    event "$today++" 07 15 AM OFF B " Y"            # set today for tomorrow
    event SMTWRFS 10 00 PM OFF C "Y"
} >"$dir/VNTRL.TIM"
cp "$dir/VNTRL.TIM" "$work/before.TIM"
[ "$(stat -c %s "$dir/VNTRL.TIM")" = 260 ] || fail "the test's timer file is not 4 records of 65 bytes"

# The simulator's event memory, as "slot N bytes" lines.
slots_of() { grep '^slot ' "$1" 2>/dev/null; }

start_sim
cp /dev/null "$work/out"
step "--download --verify as cron runs it"
env -i ${TZ:+TZ="$TZ"} setsid -w "$vantorel" --dir="$dir" --device="$(cat "$work/pty")" --download --verify \
    </dev/null >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 0 ] || { fail "exit status $status"; sed 's/^/  err| /' "$work/err"; }
grep -q "VNTRL.TIM: 3 events downloaded" "$work/out" || { fail "not 3 events downloaded"; cat "$work/out"; }
grep -q "verified: the interface holds the 3 events sent" "$work/out" || fail "not verified"
[ -s "$work/err" ] && { fail "the run said something on standard error"; sed 's/^/  err| /' "$work/err"; }
wait_file "$work/sim.log" "PUTEVENT slot=0 mode=4 days=------- time=06:00 ON house=A units=5 "
wait_file "$work/sim.log" "PUTEVENT slot=1 mode=2 days=------- time=07:15 OFF house=B units=2 "
wait_file "$work/sim.log" "PUTEVENT slot=2 mode=8 days=SMTWRFS time=22:00 OFF house=C units=1 "
grep -q "PUTEVENT .*time=20:30" "$work/sim.log" && fail "yesterday's Today row was sent"
wait_eq "events in the simulator" 3 sim_slots
cmp -s "$dir/VNTRL.TIM" "$work/before.TIM" || fail "the timer file changed"

step "--schedule shows what was sent"
env -i ${TZ:+TZ="$TZ"} "$vantorel" --dir="$dir" --schedule </dev/null >"$work/out" 2>&1
grep -q "^   0 today    06:00  ON " "$work/out" || { fail "schedule: row 1 is not today's"; cat "$work/out"; }
grep -q "^   1 tomorrow 07:15  OFF " "$work/out" || fail "schedule: row 3 is not tomorrow's"
grep -q "skip row   2 0830PM: one-shot day has passed" "$work/out" || fail "schedule: row 2 is not past"
grep -q "^3 events to send" "$work/out" || fail "schedule count"
# The day after tomorrow nothing of the three one-shots is left.
env -i ${TZ:+TZ="$TZ"} "$vantorel" --dir="$dir" --schedule="$(date -d '+2 days' +%Y-%m-%d)" </dev/null >"$work/out" 2>&1
grep -q "^1 events to send" "$work/out" || { fail "schedule two days on"; cat "$work/out"; }

step "the full-screen program agrees"
slots_of "$work/sim.state" >"$work/batch.slots"
stop_sim
rm -f "$work/sim.state" "$work/sim.log"
start_sim
start_app
to_main_screen
wait_screen " Today  │06:00 AM│ ON "
wait_screen "$yesterday   │08:30 PM│ ON "
wait_screen "Tomorrow│07:15 AM│ OFF"
keys f d
wait_screen "Proceed with Download?"
keys y
wait_file "$work/sim.log" "PUTEVENT slot=2 "
wait_gone "Downloading to Interface..."
# The stale row is not sent, and the download says so before anything else.
wait_screen "Not sent (1):"
wait_screen "one-shot day has passed"
wait_screen "3 events sent; the interface holds 3 now."
keys Enter
wait_gone "Not sent (1):"
wait_eq "events in the simulator" 3 sim_slots
wait_eq "File Download's event memory" "$(cat "$work/batch.slots")" slots_of "$work/sim.state"

step "Purge Old Events removes only the row whose day has passed"
keys u p
wait_screen "Purge Old Events, Proceed?"
keys y
wait_gone "Purge Old Events, Proceed?"
wait_gone "$yesterday   │08:30 PM"
wait_lines "│06:00 AM│ ON " 1
wait_screen " Today  │06:00 AM│ ON "
wait_screen "Tomorrow│07:15 AM│ OFF"
wait_screen " Daily  │10:00 PM│ OFF"

# A run that crossed midnight judged its rows by two different days: run it again.
if [ "$failures" -ne 0 ] && [ "$(date +%m/%d)" != "$today" ] && [ -z "${ONESHOT_RERUN:-}" ]; then
    echo "-- the day changed during the run: once more"
    trap - EXIT
    cleanup
    ONESHOT_RERUN=1 exec bash "$0" "$build"
fi
finish
