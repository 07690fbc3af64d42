// The timer file: the units table then the events table as raw 65-byte records, no
// header, in the program directory as STEM.TIM. Version-1 event records are converted
// on loading.
#ifndef VANTOREL_CORE_TIMERFILE_H
#define VANTOREL_CORE_TIMERFILE_H

#include <optional>
#include <string>
#include <string_view>

#include "core/config.h"
#include "core/records.h"

inline constexpr std::string_view timerFileExtension = ".TIM";
// The tables of a run ended by a signal with unsaved changes: STEM.SAV beside STEM.TIM.
inline constexpr std::string_view recoveryExtension = ".SAV";

// program directory + stem + ".TIM". A stem is used as it is on disk: an existing file
// of exactly that stem wins, and only when there is none does one whose name differs
// in case stand in for it, as DOS users expect.
std::string timer_file_path(std::string_view stem);

// Whether the file of this stem was refused as "Invalid File" in this run (and is still
// there): a save over it must ask first.
bool timer_file_refused(std::string_view stem);

enum class TimerLoad {
    empty,  // missing or empty file: empty tables, nothing said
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

// ---- recovery of the tables of a run that could not ask ----
// program directory + stem + ".SAV", the stem exactly as given (an invalid stem gives
// the default stem's).
std::string recovery_file_path(std::string_view stem);
// Writes the tables there, never over the timer file. 0, or the errno of the failure.
int save_recovery_file(std::string_view stem);
// The records of the stem's recovery file when there is one that loads whole (only unit
// and event records, no more than a table holds); nullopt otherwise.
std::optional<std::string> read_recovery_file(std::string_view stem);
// Takes those records as the tables of a changed document (file_changed and
// events_changed set). The recovery file stays until the tables are saved (under any
// stem), a load replaces them, or discard_recovered_file gives the changes up.
void recover_timer_records(std::string_view stem, std::string_view bytes);
void discard_recovered_file();
// Removes the stem's recovery file: the user declined it.
void discard_recovery_file(std::string_view stem);

// Version-1 event row to version 2 (level, unit flags, freeze, tag).
EventRecord convert_version1_event(const EventRecord& v);

#endif
