#!/usr/bin/env bash
# The full-screen program and a cron run share VNTRL.CFG: a batch download made while
# the program is open is shown by File Info and is still recorded after File Exit.
#   bash tests/e2e/sharing_test.sh <build-dir>
. "$(dirname "$0")/lib.sh" "$1"

cfg=$dir/VNTRL.CFG
# One byte of the configuration: 277 is the batch-mode flag of the last download.
cfg_byte() { dd if="$cfg" bs=1 skip="$1" count=1 2>/dev/null; }
set_cfg_byte() { printf '%s' "$2" | dd of="$cfg" bs=1 seek="$1" conv=notrunc 2>/dev/null; }
batch_download() {
    "$vantorel" --dir="$dir" --device="$(cat "$work/pty")" --download </dev/null >"$work/batch.out" 2>&1 ||
        { fail "batch download: $(cat "$work/batch.out")"; }
}
# File Exit; with "ask", the events count as changed and the transfer question is answered No.
exit_app() {
    keys M-x
    if [ "${1:-}" = ask ]; then
        wait_screen "Transfer Changes to Interface?"
        keys n
    fi
    [ "$(wait_exit)" = 0 ] || fail "exit status"
}

demo_dir
start_sim

step "File Info shows a batch download made while the program runs"
start_app
to_main_screen
batch_download
[ "$(cfg_byte 277)" = Y ] || fail "the batch run did not record its download"
keys f i
wait_screen "--- Last Download Info ---"
wait_screen "Batch Mode?: Y"
wait_screen "File Name: VNTRL"
keys Enter
wait_gone "--- Last Download Info ---"
# The file loaded at start was not the one last downloaded then.
exit_app ask
[ "$(cfg_byte 277)" = Y ] || fail "the batch download's record was lost at exit"

step "File Exit keeps a batch download it never looked at"
# The record as an interactive download leaves it.
set_cfg_byte 277 N
start_app
to_main_screen
batch_download
wait_eq "batch flag after the batch run" Y cfg_byte 277
exit_app
[ "$(cfg_byte 277)" = Y ] || fail "the batch download's record was lost at exit"
[ "$(dd if="$cfg" bs=1 skip=268 count=8 2>/dev/null)" = "VNTRL   " ] || fail "last download file"

finish
