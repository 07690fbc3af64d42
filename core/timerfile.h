// The timer file: the units table then the events table as raw 65-byte records, no
// header, in the program directory as STEM.TIM. Version-1 event records are converted
// on loading.
#ifndef VANTOREL_CORE_TIMERFILE_H
#define VANTOREL_CORE_TIMERFILE_H

#include <string>
#include <string_view>

#include "core/records.h"

inline constexpr std::string_view timerFileExtension = ".TIM";
inline constexpr std::string_view defaultTimerStem = "VNTRL";

// Whether a stem can name a file in the program directory: 1 to 8 characters, no
// blank, path separator or control character, not "." or "..".
bool valid_timer_stem(std::string_view stem);

// program directory + stem + ".TIM"; an existing file whose name differs only in case
// is used instead, as DOS users expect.
std::string timer_file_path(std::string_view stem);

enum class TimerLoad {
    empty,      // missing or empty file: empty tables, nothing said
    loaded,
    converted,  // loaded, with version-1 events converted
    openError,  // "File Open Error"
    invalid,    // "Invalid File": unknown record kind, or more rows than a table holds
};

// Replaces both tables with the file's contents and relinks. Reports through
// core_showmsg as the user sees it.
TimerLoad load_timer_file(std::string_view stem);
// The record-reading part of loading: replaces both tables with the whole records of
// bytes (converting version-1 events, refusing unknown kinds and overfull tables),
// relinks, and reports as load_timer_file does. The flags other than file_changed are
// the caller's.
TimerLoad load_timer_records(std::string_view bytes);
// The file's contents for the tables as they are: unit rows, then event rows.
std::string timer_file_bytes();
// Writes both tables; the previous file survives any failure, which shows
// "File Open Error" and leaves file_changed as it was. Returns true on success.
bool save_timer_file(std::string_view stem);

// Version-1 event row to version 2 (level, unit flags, freeze, tag).
EventRecord convert_version1_event(const EventRecord& v);

#endif
