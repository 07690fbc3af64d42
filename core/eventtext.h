// How an event row is shown to people: its days ("Weekdays", " Today  ", "03/07"), its
// time, its level and its addressees as the units text ("1,2,10", " 3", " K") that people
// read and type instead of the sixteen flag bytes of the record. The panes, the editor,
// the report and the schedule all ask here, so they never disagree.
#ifndef VANTOREL_CORE_EVENTTEXT_H
#define VANTOREL_CORE_EVENTTEXT_H

#include <array>
#include <string_view>

#include "core/records.h"

inline constexpr int unitsTextWidth = 39;

// The units text of the event last formatted: 39 characters and a NUL. It is also the
// record editor's buffer for the units field, so it is shared on purpose.
extern std::array<char, unitsTextWidth + 1> units_text_buffer;

// The 8-character day text of a days field (record bytes 1..8; a shorter view is read
// as if blank-padded). The view points into a static buffer the next call overwrites.
std::string_view day_text(std::string_view days);
// The same for an event row's days field.
std::string_view day_text(const EventRecord& e);

// An event's time as shown: hour, separator, minute, meridiem (or sun code), to be put
// as "hh:mm AM". The separator is a colon only when the row has a time (the hour's last
// byte is not blank). Views into the row, the separator into static text.
struct TimeText {
    std::string_view hour, separator, minute, meridiem;
};
TimeText time_text(const EventRecord& e);

// The time exactly as the row stores it ("0730PM", "-130SR"): how a row is named where
// the stored form is what counts (the schedule's skip and row notes).
std::string_view stored_time_text(const EventRecord& e);

// The level as shown ("ON ", "OFF", " 7%", "100"), as the row stores it.
std::string_view level_text(const EventRecord& e);

// Writes the units text of a house byte and the 16 unit flag bytes (record bytes
// 31..46) into units_text_buffer; returns the number of addressees (1 for a group).
int format_units(char house, const char* unitFlags);
// format_units of an event row's house and unit flags: the editor's units field.
int format_units(const EventRecord& e);

// Reads units_text_buffer back into the 16 unit flag bytes, then rewrites the buffer
// in its normal form. Returns the numbers accepted (a repeated number counts twice).
int parse_units(char house, char* unitFlags);

// After format_units has counted fewer than two addressees: lays the linked unit's
// description and location over the buffer at the configured columns.
void overlay_unit_text(int eventIndex);

// The units text of event row eventIndex as the panes and the report show it: the
// addressees, and for a single one the linked unit's description and location laid
// over it. A view of units_text_buffer (39 characters), valid until the next format.
std::string_view event_units_text(int eventIndex);

#endif
