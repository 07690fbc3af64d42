#!/usr/bin/env bash
# The batch commands as cron runs them: an empty environment (no TERM, no HOME), no
# controlling terminal (setsid) and standard input from /dev/null, against cp290sim
# processes. Then the installed copy: `cmake --install` into a temporary prefix, run
# with a temporary HOME, and both man pages rendered without warnings.
#   bash tests/e2e/batch_test.sh <build-dir>
tmux_optional=1
. "$(dirname "$0")/lib.sh" "${1:?usage: batch_test.sh <build-dir>}"

# batch ARGS...: vantorel as cron runs it; prints the exit status; output in $work/out
# and $work/err. extra_env holds NAME=VALUE words for the environment.
extra_env=()
batch() {
    env -i "${extra_env[@]}" setsid -w "$vantorel" "$@" </dev/null >"$work/out" 2>"$work/err"
    echo $?
}
expect_status() {  # want what ARGS...
    local want=$1 what=$2
    shift 2
    local got
    got=$(batch "$@")
    [ "$got" = "$want" ] && return 0
    fail "$what: exit status $got, expected $want"
    sed 's/^/  out| /' "$work/out"
    sed 's/^/  err| /' "$work/err"
    return 1
}
cfg_byte() { od -An -tu1 -j"$2" -N1 "$1" | tr -d ' '; }
cfg_char() { od -An -c -j"$2" -N1 "$1" | tr -d ' '; }

# The demo house gives 13 CP290 events (one more on January 2nd, its dated row's day,
# and on the day before it).
expected=13
case $(date +%m/%d) in 01/01 | 01/02) expected=14 ;; esac

d1=$work/one
demo_dir "$d1"
start_named_sim a

step "--download with no terminal"
expect_status 0 "download" --dir="$d1" --device="$(named_pty a)" --download
grep -q "events downloaded" "$work/out" || fail "download said nothing on standard output"
grep -q $'\033' "$work/out" "$work/err" && fail "terminal control codes in the output"
wait_eq "events in the simulator" "$expected" named_slot_count a
[ "$(cfg_char "$d1/VNTRL.CFG" 277)" = Y ] || fail "VNTRL.CFG batch flag is '$(cfg_char "$d1/VNTRL.CFG" 277)'"
[ "$(cfg_byte "$d1/VNTRL.CFG" 278)" = "$expected" ] || fail "VNTRL.CFG event count $(cfg_byte "$d1/VNTRL.CFG" 278)"
[ "$(stat -c %s "$d1/VNTRL.CFG")" = 295 ] || fail "VNTRL.CFG is not 295 bytes"

if have_tmux; then
    step "the interactive File Download leaves the same memory"
    d2=$work/two
    demo_dir "$d2"
    start_named_sim b
    start_pane "exec '$vantorel' --dir='$d2' --device='$(named_pty b)'"
    to_main_screen
    keys f d
    wait_screen "Proceed with Download?" && keys y
    wait_file "$work/b.log" "PUTEVENT slot=$((expected - 1)) "
    wait_eq "events after the interactive download" "$expected" named_slot_count b
    [ "$(named_slots a)" = "$(named_slots b)" ] || { fail "batch and interactive downloads differ"; diff <(named_slots a) <(named_slots b); }
    tm kill-session -t "$app" >/dev/null 2>&1
else
    echo "SKIP: tmux is not installed: no comparison with the interactive download"
fi

step "--download --verify"
expect_status 0 "download with verify" --dir="$d1" --device="$(named_pty a)" --download --verify
grep -q "verified" "$work/out" || fail "verify said nothing"

step "--upload round-trips"
expect_status 0 "upload" --dir="$d1" --device="$(named_pty a)" --upload=COPY
[ "$(grep -c '^e' "$d1/COPY.TIM")" = "$expected" ] || fail "COPY.TIM holds $(grep -c '^e' "$d1/COPY.TIM") events"
start_named_sim c
expect_status 0 "download of the uploaded file" --dir="$d1" --device="$(named_pty c)" --download=COPY
wait_eq "events after downloading the uploaded file" "$expected" named_slot_count c
[ "$(named_slots a)" = "$(named_slots c)" ] || { fail "uploaded file downloads otherwise"; diff <(named_slots a) <(named_slots c); }
[ "$(cfg_char "$d1/VNTRL.CFG" 14)" = V ] || fail "--download=COPY changed the configured timer file"
expect_status 3 "upload over an existing file" --dir="$d1" --device="$(named_pty a)" --upload=COPY
expect_status 0 "upload --force" --dir="$d1" --device="$(named_pty a)" --upload=COPY --force

step "--set-clock and --status"
expect_status 0 "set-clock" --dir="$d1" --device="$(named_pty a)" --set-clock
grep -q "SETCLOCK" "$work/a.log" || fail "no clock set in the simulator's log"
expect_status 0 "status" --dir="$d1" --device="$(named_pty a)" --status
grep -q "^interface: base A" "$work/out" && grep -q "^power: *kept" "$work/out" || { fail "status output"; cat "$work/out"; }

step "--on, --off, --dim"
expect_status 0 "on" --dir="$d1" --device="$(named_pty a)" --on=B3,5-7
wait_file "$work/a.log" "DIRECT ON house=B units=3,5,6,7"
expect_status 0 "dim" --dir="$d1" --device="$(named_pty a)" --dim=C2@40
wait_file "$work/a.log" "DIRECT DIM house=C units=2"

step "--schedule touches no device"
expect_status 0 "schedule" --dir="$d1" --device="$work/no-such-device" --schedule
grep -q "$expected events to send" "$work/out" || fail "schedule count"

step "exit statuses from real causes"
expect_status 1 "no device" --dir="$d1" --device="$work/no-such-device" --status
grep -q "$work/no-such-device" "$work/err" || fail "the error does not name the device"
start_named_sim silent --silent
expect_status 1 "silent interface" --dir="$d1" --device="$(named_pty silent)" --status
grep -q "no answer" "$work/err" || fail "silence not said"
start_named_sim lost --status=0
expect_status 5 "interface that lost power" --dir="$d1" --device="$(named_pty lost)" --status
# Another process holds the port's lock (as another vantorel would): busy at once.
flock --no-fork "$(named_pty a)" sleep 60 &
locker=$!
sim_pids+=("$locker")  # ended with the simulators, should a step fail first
port_locked() { ! flock -n "$(named_pty a)" true; }
poll port_locked || fail "could not lock the port"
got=$(timeout 30 env -i setsid -w "$vantorel" --dir="$d1" --device="$(named_pty a)" --status </dev/null 2>"$work/err" >/dev/null; echo $?)
[ "$got" = 1 ] || fail "locked port: exit status $got"
grep -q "busy" "$work/err" || { fail "locked port not called busy"; cat "$work/err"; }
kill "$locker"
expect_status 3 "missing timer file" --dir="$d1" --device="$(named_pty a)" --download=NOPE
grep -q "NOPE.TIM" "$work/err" || fail "the error does not name the timer file"
d3=$work/three
mkdir -p "$d3"
head -c 100 /dev/zero >"$d3/VNTRL.CFG"
cp "$d1/VNTRL.TIM" "$d3/"
expect_status 3 "damaged VNTRL.CFG" --dir="$d3" --device="$(named_pty a)" --download
expect_status 2 "usage" --dir="$d1" --on=Z1

step "130 events: the first 128 sent, status 4"
d4=$work/four
mkdir -p "$d4"
grep '^u' "$d1/VNTRL.TIM" >"$d4/VNTRL.TIM"
row=$(grep '^e MTWRF  0630AM' "$d1/VNTRL.TIM")
for _ in $(seq 1 130); do printf '%s\n' "$row"; done >>"$d4/VNTRL.TIM"
start_named_sim full
expect_status 4 "too many events" --dir="$d4" --device="$(named_pty full)" --download
grep -q "Too Many Events" "$work/err" || fail "no warning on standard error"
wait_eq "events in the full simulator" 128 named_slot_count full
[ "$(cfg_byte "$d4/VNTRL.CFG" 278)" = 128 ] || fail "event count $(cfg_byte "$d4/VNTRL.CFG" 278)"
batch --dir="$d4" --schedule >/dev/null
[ "$(grep -c 'beyond slot 128' "$work/out")" = 2 ] || fail "schedule does not name the two rows beyond slot 128"

step "installed copy"
prefix=$work/prefix
if cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    for f in bin/vantorel bin/cp290sim share/man/man1/vantorel.1 share/man/man1/cp290sim.1 share/vantorel/VNTRL.TIM; do
        [ -e "$prefix/$f" ] || fail "not installed: $f"
    done
    if [ -e "$source_dir/data/VNTRL.HLP" ]; then
        [ -e "$prefix/share/vantorel/VNTRL.HLP" ] || fail "not installed: VNTRL.HLP"
    else
        echo "SKIP: data/VNTRL.HLP is not there yet"
    fi
    vantorel=$prefix/bin/vantorel
    home=$work/home
    mkdir -p "$home"
    extra_env=(HOME="$home")
    # No timer file yet in a directory just made: status 3, and the directory is there.
    expect_status 3 "installed program without a timer file" --schedule
    [ -d "$home/.local/share/vantorel" ] || fail "the installed program did not create ~/.local/share/vantorel"
    grep -q "$home/.local/share/vantorel/VNTRL.TIM" "$work/err" || { fail "not looked for in its directory"; cat "$work/err"; }
    cp "$prefix/share/vantorel/VNTRL.TIM" "$home/.local/share/vantorel/"
    expect_status 0 "installed program with the demo house" --schedule

    step "the crontab line of contrib/ (and the README), run as cron runs it"
    entry=$(grep -v '^#' "$source_dir/contrib/crontab.example" | grep -v '^PATH=' | grep .)
    grep -qF -- "$entry" "$source_dir/README.md" || fail "README and contrib/crontab.example differ"
    command=$(printf '%s\n' "$entry" | cut -d' ' -f6-)
    # A logger of our own records the trace a failure leaves in the system log.
    mkdir -p "$work/fakebin"
    printf '#!/bin/sh\necho "$*" >>"%s"\n' "$work/syslog" >"$work/fakebin/logger"
    chmod +x "$work/fakebin/logger"
    cron_run() {  # device
        env -i HOME="$home" LOGNAME=cron SHELL=/bin/sh PATH="$work/fakebin:$prefix/bin:/usr/bin:/bin" \
            setsid -w /bin/sh -c "${command//\/dev\/ttyUSB0/$1}" </dev/null >"$work/cron.out" 2>&1
    }
    demo_dir "$home/.local/share/vantorel"
    start_named_sim cron
    cron_run "$(named_pty cron)"
    wait_eq "events after the crontab line" "$expected" named_slot_count cron
    grep -q "SETCLOCK" "$work/cron.log" || fail "the crontab line did not set the clock"
    [ "$(cfg_char "$home/.local/share/vantorel/VNTRL.CFG" 277)" = Y ] || fail "no batch download recorded"
    [ -s "$work/syslog" ] && fail "a trace after success: $(cat "$work/syslog")"
    [ -s "$work/cron.out" ] && fail "output after success (cron would mail it): $(cat "$work/cron.out")"
    cron_run "$work/no-such-device"
    grep -q "failed, exit status 1" "$work/syslog" || fail "no trace in the system log after a failure"
    grep -q "no-such-device" "$work/cron.out" || fail "the error line for cron's mail does not name the device"

    extra_env=(HOME="$home" XDG_DATA_HOME="$work/xdg")
    expect_status 3 "XDG_DATA_HOME" --schedule
    [ -d "$work/xdg/vantorel" ] || fail "XDG_DATA_HOME/vantorel not created"
    extra_env=(HOME="$home" VANTOREL_DIR="$d1")
    expect_status 0 "VANTOREL_DIR" --schedule
    extra_env=()
else
    fail "cmake --install failed"
    cat "$work/install.log"
fi

if command -v man >/dev/null; then
    step "man pages render without warnings"
    for page in vantorel cp290sim; do
        warnings=$(MANWIDTH=80 man --warnings -l "$source_dir/man/$page.1" 2>&1 >/dev/null)
        [ -z "$warnings" ] || { fail "$page.1 warnings:"; echo "$warnings"; }
        MANWIDTH=80 man -l "$source_dir/man/$page.1" 2>/dev/null | grep -q "EXIT STATUS" ||
            fail "$page.1 does not render an EXIT STATUS section"
    done
else
    echo "SKIP: man is not installed"
fi

finish
