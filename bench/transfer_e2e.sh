#!/bin/bash
# End-to-end transfers at 600 baud: the vantorel program's batch --upload and --download
# of 128 events against the cp290sim program on its pseudo-terminal, as a user runs
# them. Nothing stands in between: the program writes to the pty at once and the
# simulator takes each byte as arriving when a 600-baud line would have delivered it
# (ten bits, 16.67 ms, counted from when it was handed over), and sends its answers at
# the same rate. The figure is the wall time of each run (program start to exit) as a
# ratio to the line time of every byte that crossed the line, counted from the
# simulator's log. Run by hand, never by ctest (about a minute and a half):
#
#   bench/transfer_e2e.sh build
set -u
build=$(cd "${1:?usage: transfer_e2e.sh <build-dir>}" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
vantorel=$build/vantorel
cp290sim=$build/cp290sim
for p in "$vantorel" "$cp290sim"; do
    [ -x "$p" ] || { echo "$p not built" >&2; exit 1; }
done

work=$(mktemp -d)
sim_pid=
cleanup() {
    [ -n "$sim_pid" ] && { kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; }
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# 128 used slots: weekly events, every house, DIM level 4, units 1 and 8.
houses=(60 e0 20 a0 10 90 50 d0 70 f0 30 b0 00 80 40 c0)
{
    echo "CP290SIM 1"
    echo "base 60"
    echo "clock 40 12 0 $(date +%s)"
    for s in $(seq 0 127); do
        printf 'slot %d 8 7f %x %x 81 0 %s 45\n' "$s" $((s % 24)) $((s % 60)) "${houses[$((s % 16))]}"
    done
} >"$work/sim.state"

"$cp290sim" --no-fire --state="$work/sim.state" --log="$work/sim.log" --path-file="$work/pty" \
    >/dev/null 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 1 200); do [ -s "$work/pty" ] && break; sleep 0.05; done
[ -s "$work/pty" ] || { echo "cp290sim did not start" >&2; cat "$work/sim.err" >&2; exit 1; }

mkdir "$work/dir"
cp "$source_dir/data/VNTRL.TIM" "$work/dir/VNTRL.TIM"

# Bytes on the line for the commands logged since line $1 of the simulator's log:
# each command is sixteen 0xFF and its bytes; each answer six 0xFF, the status and its
# data (the event memory: one byte per empty slot, eight per used one, and the sum).
line_bytes() {
    tail -n +"$1" "$work/sim.log" | awk '
        / SETBASE /   { n += 18 + 7 }
        / DIRECT /    { n += 22 + 7 + 12 }
        / SETCLOCK /  { n += 21 + 7 }
        / PUTEVENT /  { n += 28 + 7 }
        / GETCLOCK /  { n += 17 + 12 }
        / GETEVENTS / { split($3, e, "="); n += 17 + 7 + e[2] * 8 + (128 - e[2]) + 1 }
        END { print n + 0 }'
}

run() {  # name, vantorel arguments...
    local name=$1
    shift
    local from=$(($(wc -l <"$work/sim.log") + 1))
    local t0 t1
    t0=$(date +%s%N)
    env -i setsid -w "$vantorel" --dir="$work/dir" --device="$(cat "$work/pty")" "$@" \
        </dev/null >"$work/out" 2>&1
    local status=$?
    t1=$(date +%s%N)
    if [ "$status" != 0 ]; then
        echo "$name failed (exit $status):" >&2
        cat "$work/out" >&2
        exit 1
    fi
    local bytes
    bytes=$(line_bytes "$from")
    awk -v name="$name" -v b="$bytes" -v ns=$((t1 - t0)) 'BEGIN {
        line = b * 50 / 3; took = ns / 1e6
        printf "%-22s %5d bytes  line %9.1f ms  measured %9.1f ms  ratio %.4f\n", name, b, line, took, took / line }'
    sed 's/^/    | /' "$work/out"
}

run "upload, 128 slots" --upload=BIG
run "download, 128 events" --download=BIG
