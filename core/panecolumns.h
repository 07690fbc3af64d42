// Where each field of a row stands on the main screen's panes, in window columns. The
// panes draw the rows there and the record editor lays its form over the same row, so
// a field edited is a field in place.
#ifndef VANTOREL_CORE_PANECOLUMNS_H
#define VANTOREL_CORE_PANECOLUMNS_H

#include <cstdint>

namespace unitcol {
inline constexpr std::uint8_t description = 2;
inline constexpr std::uint8_t location = 29;
inline constexpr std::uint8_t house = 56;
inline constexpr std::uint8_t unit = 58;
inline constexpr std::uint8_t groups = 63;
inline constexpr std::uint8_t marks = 73;  // the Event column: the addressed-by mark
}  // namespace unitcol

namespace eventcol {
inline constexpr std::uint8_t days = 1;
inline constexpr std::uint8_t hour = 10;  // the time text starts here
inline constexpr std::uint8_t colon = 12;
inline constexpr std::uint8_t minute = 13;
inline constexpr std::uint8_t meridiem = 16;
inline constexpr std::uint8_t level = 20;
inline constexpr std::uint8_t mode = 25;
inline constexpr std::uint8_t house = 33;
inline constexpr std::uint8_t units = 37;
}  // namespace eventcol

#endif
