// Upload: the CP290's event memory replaces the event table, slot n becoming row n.
// The interface holds only resolved clock times, so everything comes back in the clock
// form: sun-relative events as the time they were given, group events as one event
// per house, and nothing frozen.
//
// These are the steps alone (read back, rebuild, record); File Upload wraps them with
// its wait window and message (core/transfercmds.h).
#ifndef VANTOREL_CP290_UPLOAD_H
#define VANTOREL_CP290_UPLOAD_H

#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "cp290/link.h"

// The event row of one slot (a blank event when the slot is empty). Dated slots take
// today_date as the day they were set.
EventRecord slotrecord(const EventSlot& slot);
// Level code 0..15 as the per cent an uploaded row shows: (15 - code) * 100 / 15.
constexpr int levelpercent(int code) { return (15 - code) * 100 / 15; }

// Whether an event row can show the slot's function: ON, OFF or a dim level (4 is the
// interface's other dim code). The interface also keeps codes other software stored.
bool slotshown(const EventSlot& slot);

// What the last successful uploadevents found: the slots the interface holds, and
// those of them it passed over because a row cannot show their function (their rows
// stay blank). Slot numbers are the interface's, 0..127.
extern int uploadheld;
extern std::vector<int> uploadskipped;
// "Not uploaded, function other than ON, OFF or DIM: slots 3, 9" for the skipped slots.
std::string uploadskiptext(const std::vector<int>& slots);

inline constexpr std::string_view UploadWait = "Uploading Events From Interface...";
inline constexpr std::string_view UploadError = "Upload Error...";

// The upload's steps: the event memory read back (full transfer) or the one-second
// pause (test transfer), then the event table rebuilt from it, slot n as row n (test
// transfer: left empty), the last download's count, file_changed and redraw. Slots a
// row cannot show are left blank and named through the message hook. False when the
// exchange failed or its answer did not check: then nothing is changed.
bool uploadevents();

#endif
