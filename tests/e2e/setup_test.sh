#!/usr/bin/env bash
# The Setup screens and printing in the real program: Location Set recomputes the sun
# times at F2, Printer Setup names a file that Print Units then writes, and Show Setup
# shows the transfer mode of switch N.
#   bash tests/e2e/setup_test.sh <build-dir>
. "$(dirname "$0")/lib.sh" "$1"

demo_dir
start_sim
# Non-transfer mode: no interface test at start, and the mode shows in Show Setup.
start_app N
wait_screen "TIMER EVENTS"

# The sunset time the location screen shows (hh:mm AM/PM).
sunset() { screen | sed -n 's/.*Sun Set: \([0-9][0-9]:[0-9][0-9] [AP]M\).*/\1/p'; }

step "Show Setup after switch N"
keys s s
wait_screen "Current System Setup"
wait_screen " Non-Transfer Mode"
screen | grep -qF "Port/File: LPT1" || fail "printer port not shown"
keys Enter
wait_gone "Current System Setup"

step "Location Set: a new longitude moves the sunset at F2"
keys s l
wait_screen "Set Location Specific Data"
wait_screen "Sun Set:"
before=$(sunset)
[ -n "$before" ] || fail "no sunset shown"
keys Down C-y 9 0 F2
changed=
for _ in $(seq 1 200); do
    now=$(sunset)
    if [ -n "$now" ] && [ "$now" != "$before" ]; then changed=$now; break; fi
    sleep 0.05
done
[ -n "$changed" ] || { fail "sunset stayed at '$before' after F2"; show_screen; }
wait_screen "Longitude.............:  90 Deg"
keys Escape
wait_gone "Set Location Specific Data"

step "Printer Setup names a file; Print Units writes it"
keys s p
wait_screen "Printer Port(LPT1,LPT2,etc) or Filename:"
keys C-y report.txt Enter
wait_screen "Lines Per Page (0=Continuous):"
keys C-y 0 Enter
wait_screen "Printer Setup String(^27 = ASCII 27):"
keys Enter
wait_gone "Printer Setup String"
keys f p u
wait_screen "Confirm: Print File?"
keys y
wait_file "$dir/REPORT.TXT" "=== UNITS ==="
wait_gone "Confirm: Print File?"
report=$dir/REPORT.TXT
grep -qF "Table lamp" "$report" || fail "units missing from the report"
grep -qF "=== EVENTS ===" "$report" && fail "Print Units printed the events"
[ "$(grep -c $'\f' "$report")" = 0 ] || fail "page breaks with 0 lines per page"
[ "$(grep -c $'\r$' "$report")" = "$(wc -l <"$report")" ] || fail "lines do not end in CR LF"
[ "$(grep -c '^   [^ ]' "$report")" = "$(units_in "$dir/VNTRL.TIM")" ] || fail "not one line per unit"

step "File Exit keeps the settings"
keys M-x
[ "$(wait_exit)" = 0 ] || fail "exit status"
# Longitude 90 degrees = 5400 minutes of arc at offset 247; the port name at 89.
[ "$(od -An -tx1 -j247 -N2 "$dir/VNTRL.CFG" | tr -d ' ')" = 1815 ] || fail "longitude not saved"
[ "$(dd if="$dir/VNTRL.CFG" bs=1 skip=89 count=10 2>/dev/null)" = REPORT.TXT ] || fail "printer file not saved"

finish
