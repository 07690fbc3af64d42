// Download: the event table becomes the CP290's timer programme. Every active event
// row turns into one or more 8-byte CP290 events (a group event into one per house
// with members), sun-relative times are resolved against the sun-calculation date,
// and the results go to consecutive slots from slot 0 after the base house code.
//
// These are the steps alone (convert, send, record); File Download wraps them with its
// question, wait window and messages (core/transfercmds.h), so that anything else that
// downloads runs exactly the same steps. The conversion is kept apart from the exchange
// so that it can be checked on its own: convertevent reads the row, today_date, SunTimes
// and the unit table, and nothing else.
#ifndef VANTOREL_CP290_DOWNLOAD_H
#define VANTOREL_CP290_DOWNLOAD_H

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "core/records.h"

// One event as cpputevent sends it.
struct Cp290Event {
    std::uint8_t mode = 0;      // 8 normal, 9 random, 4 today only, 2 tomorrow only
    std::uint8_t daybyte = 0;   // DayBit OR-ed; 0 for dated events
    std::int8_t hour = 0;       // 0..23
    std::int8_t minute = 0;     // 0..59
    std::uint8_t function = 0;  // 2 ON, 3 OFF, 5 DIM
    std::uint8_t level = 0;     // level code 0 (brightest) .. 15 (dimmest)
    char house = ' ';           // 'A'..'P'
    std::uint8_t units9to16 = 0;
    std::uint8_t units1to8 = 0;
    friend bool operator==(const Cp290Event&, const Cp290Event&) = default;
};

// A group event yields at most one CP290 event per house.
struct Cp290Events {
    std::array<Cp290Event, 16> items{};
    int count = 0;
};

// The CP290 events of one row, in the order they take slots; count 0 when the row is
// skipped (frozen, a one-shot that is neither today's nor tomorrow's, a sun event that
// does not occur on the sun-calculation date, an unknown sun code, no addressees, or a
// time or level the interface cannot hold: an hour outside 01..12, a minute outside
// 00..59, a dim level that is not 0..100).
Cp290Events convertevent(const EventRecord& e);

// Unit bits of the units of one house that belong to one group (unit table order).
void groupunits(char house, char group, std::uint8_t& units9to16, std::uint8_t& units1to8);

// The spare byte after the last download's file name marks a download that failed on
// the way ('F'); the count beside it is then what the interface acknowledged.
inline constexpr CfgByte lastDownloadFailed = cfg::spare276;
inline constexpr std::uint8_t DownloadFailedMark = 'F';

// What the steps tell the screen around them, as it happens.
struct DownloadHooks {
    std::function<void()> basesent;     // after the base house code (the title clock)
    std::function<void(int)> progress;  // per cent of the event rows done
};

struct DownloadResult {
    bool opened = false;  // the port opened: the last download was recorded
    int counted = 0;      // CP290 events the rows gave, those beyond slot 127 included
    int stored = 0;       // events the interface acknowledged
    int sends = 0;        // events the file sends: all its rows give, at most 128
    bool erased = false;  // the base house code was acknowledged: the old programme is gone
    bool toomany() const { return counted > 128; }
};

// How far a download that failed got, in the words both faces use: "after S of T
// events", and what the interface holds when the base house code had already erased
// its programme.
std::string downloadstopped(const DownloadResult& result);

// The download's steps: today and the sun times afresh, then (full transfer) the base
// house code and one slot per CP290 event, the last download recorded (a failure on
// the way is recorded with the failure mark and the events actually stored), or (test
// transfer) the one-second pause. events_changed is cleared when linkstatus is not
// negative, which also tells the caller the outcome.
DownloadResult downloadevents(const DownloadHooks& hooks = {});

// Why a row gives no CP290 event ("frozen", ...), or "" when it gives some; judged
// against today_date and SunTimes as they stand.
std::string skipreason(const EventRecord& e);

// One line per row, or CP290 event of a row, that a download now leaves out, in row
// order: "row  12 0730PM: frozen", "row  40 0600PM: beyond slot 128 (house C)".
std::vector<std::string> skipped_rows();

// The rows as a download of them now would take them, in row order: the interface
// events each row becomes and the slot the first of them fills (slots from 128 on lie
// beyond the interface's memory). The one walk from rows to slots that the skipped
// rows, --schedule and the download's own count agree on.
struct PlannedRow {
    int row;        // 0-based
    int firstSlot;  // the slot the row's first event fills
    Cp290Events events;
};
std::vector<PlannedRow> planned_rows();

// The texts the download shows.
inline constexpr std::string_view DownloadQuestion = "Proceed with Download?";
inline constexpr std::string_view DownloadWait = "Downloading to Interface...";
inline constexpr std::string_view TooManyEvents = "Warning...Too Many Events";
inline constexpr std::string_view TransferError = "Transfer Error...";

#endif
