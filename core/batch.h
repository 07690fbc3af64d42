// The batch face: the commands that run without the full-screen program, from a shell,
// cron or a systemd timer. Each one loads VNTRL.CFG and, where it needs them, the timer
// file, runs the same steps as its menu command (cp290/), prints plain lines on
// standard output, one clear line per trouble on standard error, and ends with one of
// the statuses below. Nothing here touches the terminal.
#ifndef VANTOREL_CORE_BATCH_H
#define VANTOREL_CORE_BATCH_H

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "core/cmdline.h"
#include "core/records.h"

// Exit statuses of the batch commands (and of the command line as a whole: a usage
// error is 2 for the full-screen program too).
enum BatchStatus : int {
    batchOk = 0,
    batchInterfaceError = 1,  // cannot open, busy, no answer, transfer error, verify mismatch
    batchUsageError = 2,
    batchFileError = 3,  // timer file missing or invalid, VNTRL.CFG damaged or unwritable
    batchPartial = 4,    // more CP290 events than the 128 slots
    batchLostPower = 5,  // --status: the interface lost its programme
};

// Runs line.batch (not none). The program directory is --dir, else the directory rule
// of platform/datadir.h; argv0 is the program's own path.
int run_batch(const CommandLine& line, std::string_view argv0, std::ostream& out, std::ostream& err);

// What a download would send now: one line per slot, then the rows skipped and why.
// stem names the timer file in the heading.
std::string schedule_report(std::string_view stem);

#endif
