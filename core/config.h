// The configuration record VNTRL.CFG: 295 bytes, the same in memory and on disk,
// little-endian integers, blank-padded texts. Fields are reached only through the
// typed descriptors below, whose offsets are checked at compile time to tile the record.
#ifndef VANTOREL_CORE_CONFIG_H
#define VANTOREL_CORE_CONFIG_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "calendar/datetime.h"
#include "calendar/sun.h"
#include "video/roles.h"

inline constexpr std::size_t configSize = 295;
inline constexpr std::string_view configFileName = "VNTRL.CFG";
inline constexpr std::int16_t configVersion = 200;

// Field kinds: the descriptor's type fixes the field's size and how it is read.
struct CfgI16 {
    std::uint16_t offset;
};  // signed 16-bit, little-endian
struct CfgByte {
    std::uint16_t offset;
};  // one byte (a digit, letter or binary)
struct CfgText {
    std::uint16_t offset;
    std::uint16_t width;
};  // blank-padded text
struct CfgDate {
    std::uint16_t offset;
};  // CalendarDate, 4 signed bytes
struct CfgPalette {
    std::uint16_t offset;
};  // 52 attribute bytes

namespace cfg {
inline constexpr CfgI16 version{0};
inline constexpr CfgByte port{2};         // '1'..'4'
inline constexpr CfgByte baseHouse{3};    // 'A'..'P'
inline constexpr CfgByte irq{4};          // 0..15, binary
inline constexpr CfgByte displayKind{5};  // kind in effect when last loaded; 99 none yet
inline constexpr CfgText ownerTag{6, 8};
inline constexpr CfgText fileName{14, 8};  // current timer file stem
inline constexpr CfgText spare22{22, 67};
inline constexpr CfgText printerPort{89, 12};
inline constexpr CfgText lineTerminator{101, 6};  // NUL-terminated
inline constexpr CfgText setupString{107, 25};
inline constexpr CfgByte linesPerPage{132};  // 0 continuous, else 10..199
inline constexpr CfgByte dateOrder{133};     // 'M', 'D', 'Y'
inline constexpr CfgByte dateSeparator{134};
inline constexpr CfgI16 zoomed{135};
inline constexpr CfgByte activeView{137};    // 'u' / 'e'
inline constexpr CfgByte outputMethod{138};  // 0..2
inline constexpr CfgByte cursorSize{139};    // 0 normal, 1 large
inline constexpr CfgByte shadows{140};       // 0 off, 1 on
inline constexpr CfgPalette palette{141};
inline constexpr CfgPalette altPalette{193};
inline constexpr CfgI16 latitude{245};       // minutes of arc, North positive
inline constexpr CfgI16 longitude{247};      // minutes of arc, West positive
inline constexpr CfgI16 gmtOffset{249};      // minutes, local = UTC + value
inline constexpr CfgI16 sunriseAdjust{251};  // minutes
inline constexpr CfgI16 sunsetAdjust{253};   // minutes
inline constexpr CfgI16 advanceDays{255};
inline constexpr CfgByte daylightSaving{257};          // 'Y' / 'N'
inline constexpr CfgByte eventLocationColumn{258};     // 0..35, 0 none
inline constexpr CfgByte eventDescriptionColumn{259};  // 0..35, 0 none
inline constexpr CfgDate lastDownloadDate{260};
inline constexpr CfgDate lastSunDate{264};
inline constexpr CfgText lastDownloadFile{268, 8};  // blank = none
inline constexpr CfgByte spare276{276};
inline constexpr CfgByte lastBatchMode{277};   // 'Y' / 'N'
inline constexpr CfgByte lastEventCount{278};  // binary
inline constexpr CfgText spare279{279, 16};
}  // namespace cfg

struct ConfigRecord {
    std::array<std::uint8_t, configSize> bytes{};

    std::int16_t get(CfgI16 f) const;
    void set(CfgI16 f, std::int16_t v);
    std::uint8_t get(CfgByte f) const { return bytes[f.offset]; }
    void set(CfgByte f, std::uint8_t v) { bytes[f.offset] = v; }
    char ch(CfgByte f) const { return char(bytes[f.offset]); }
    // The link's settings, which start-up hands to the link: the COM port digit, and
    // the IRQ line (the byte is signed: -1 is the port's default line).
    char link_port() const;
    std::int16_t link_irq() const;
    std::string_view get(CfgText f) const;
    void set(CfgText f, std::string_view text);  // cut to width, blank-padded
    CalendarDate get(CfgDate f) const;
    void set(CfgDate f, CalendarDate d);
    Palette52 get(CfgPalette f) const;
    void set(CfgPalette f, const Palette52& p);
    // Fields 245..257 as the sun calculation takes them.
    LocationData location() const;
    void set_location(const LocationData& l);
};

// The record the whole program reads and changes in place.
extern ConfigRecord config;

// The defaults used when there is no configuration file. The daylight-saving flag
// follows whether the given day falls in daylight saving time.
ConfigRecord default_config(const CalendarDate& today);

enum class ConfigStatus {
    ok,           // read from the file
    defaults,     // no file, or an empty one
    openError,    // "Open Error: CFG File"
    readError,    // "Read Error: CFG File" (shorter than 295 bytes)
    badVersion,   // "Invalid CFG file version"
    createError,  // "CFG File Open Error"
    writeError,   // "CFG File Write Error"
};
// The fatal message of a failed status; empty for ok and defaults.
std::string_view config_status_text(ConfigStatus s);

// Reads the file into out, or fills it with the defaults. Reports nothing; on an error
// out is left as it was.
ConfigStatus read_config_file(const std::string& path, ConfigRecord& out);
// The same for the file's contents already read (empty = no file).
ConfigStatus parse_config_bytes(std::string_view bytes, ConfigRecord& out);
// Writes the record without ever truncating the old file first.
ConfigStatus write_config_file(const std::string& path, const ConfigRecord& record);

// ---- sharing VNTRL.CFG with a batch run or a second copy ----
// The record as this run read it (the defaults when there was no file), moved on to what
// is on disk at every merge: a field that still equals it was not changed by this run.
// Whoever reads the record at start sets it.
extern ConfigRecord config_as_read;
// The record to store: this run's fields where it changed them (ours differs from base),
// the file's elsewhere. The last-download record (260..278) is taken whole from one side.
ConfigRecord merge_config(const ConfigRecord& ours, const ConfigRecord& base, const ConfigRecord& disk);
// Takes into config what the file on disk changed in fields this run did not change,
// and makes the file the new base. False when the file could not be read or had not
// changed since it was last read or written.
bool rebase_config_on_disk(const std::string& path);
// Writes config after taking in the file's own changes (config holds the result). A
// file that cannot be read as a configuration is simply replaced.
ConfigStatus write_config_merged(const std::string& path);

// The same for VNTRL.CFG in the program directory (File Info shows the file's record).
bool take_config_from_disk();
// Stores this run's last-download record in VNTRL.CFG at once, the rest of the file as
// it is: a batch download made later then replaces it, and one made earlier is
// replaced by it, so the file names the programme the interface really holds. Quiet: a
// failure leaves the record for File Exit, which reports.
void keep_last_download_record();

// VNTRL.CFG in the program directory, in whatever case it was written there.
std::string config_path();

// Start-up: read or default VNTRL.CFG in the program directory, then apply it. A bad
// file is a fatal error (through core_fatal); the status comes back only while fatalenabled is 0, and then
// nothing has been applied.
ConfigStatus load_config();
// File Exit: store VNTRL.CFG, merged with the file's own changes. A failure is fatal (status returned while
// fatalenabled 0).
ConfigStatus save_config();

// Hands the record's settings to the subsystems of the model that run on them: the
// date texts' order and separator, the current file stem, the pane
// flags zoomed and active_view, today's sun times (which also set today_date) and the
// event display widths.
void apply_config();
// Copies the run-time state kept in the record back into it (pane flags), as saving does.
void store_run_state();

// The timer file is named by its stem, which the record keeps (the current file, the
// last one downloaded); what a stem may be is said here, beside them.
inline constexpr std::string_view defaultTimerStem = "VNTRL";
// Whether a stem can name a file in the program directory: 1 to 8 characters, no
// blank, path separator, wildcard or control character, not "." or "..".
bool valid_timer_stem(std::string_view stem);

// The current timer file stem: field 14 without its trailing blanks.
std::string current_file_stem();
void set_current_file_stem(std::string_view stem);

// Characters of a unit's description and location copied into an event's units text,
// from the event display columns (fields 259 and 258).
extern int event_description_width;
extern int event_location_width;
void set_event_display_widths(int descriptionColumn, int locationColumn);

#endif
