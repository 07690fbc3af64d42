// The shown forms of an event's days and addressees: the 8-character day text of the
// events pane, and the units text ("1,2,10", " 3", " K") that people read and type
// instead of the sixteen flag bytes of the record.
#ifndef VANTOREL_CORE_EVENTTEXT_H
#define VANTOREL_CORE_EVENTTEXT_H

#include <array>
#include <string_view>

inline constexpr int unitsTextWidth = 39;

// The units text of the event last formatted: 39 characters and a NUL. It is also the
// record editor's buffer for the units field, so it is shared on purpose.
extern std::array<char, unitsTextWidth + 1> units_text_buffer;

// The 8-character day text of a days field (record bytes 1..8; a shorter view is read
// as if blank-padded). The view points into a static buffer the next call overwrites.
std::string_view day_text(std::string_view days);

// Writes the units text of a house byte and the 16 unit flag bytes (record bytes
// 31..46) into units_text_buffer; returns the number of addressees (1 for a group).
int format_units(char house, const char* unitFlags);

// Reads units_text_buffer back into the 16 unit flag bytes, then rewrites the buffer
// in its normal form. Returns the numbers accepted (a repeated number counts twice).
int parse_units(char house, char* unitFlags);

// After format_units has counted fewer than two addressees: lays the linked unit's
// description and location over the buffer at the configured columns.
void overlay_unit_text(int eventIndex);

#endif
