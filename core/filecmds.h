// File Load and File Save: choosing the timer file name (typed, or picked from the
// .TIM files of the program directory) and loading or saving the tables under it.
#ifndef VANTOREL_CORE_FILECMDS_H
#define VANTOREL_CORE_FILECMDS_H

#include <string_view>

// True from program start until the first load has run: that load takes the file the
// configuration names without asking.
extern bool timer_file_first_time;

inline constexpr std::string_view loadPrompt = "File to Load: ";
inline constexpr std::string_view savePrompt = "Save File To: ";
inline constexpr std::string_view replaceInvalidQuestion = "Invalid File, Overwrite Anyway?";
inline constexpr std::string_view replaceChangedQuestion = "File Changed on Disk, Overwrite Anyway?";
inline constexpr std::string_view openElsewhereNote = " File Also Open in Another Copy of the Program ";

// Asks for (or, at the first load, takes) a timer file name and makes its stem the
// current one (configuration field 14). False when the user cancelled or nothing
// usable was chosen; the current stem is then unchanged.
bool choose_timer_file(std::string_view prompt, bool loading);

// File Load (FL), and at start-up its first-time form. Changed tables are offered for
// saving first; Cancel, or a save that did not happen, stops the load.
void file_load();
// File Save (FS, Alt-F2). True when the tables were written. Saving over a file that
// was refused as invalid, or over one that changed on disk since this run loaded or
// saved it, asks first (No first); anything but Yes is a cancel (lastkey Esc), so a
// File Exit goes back to the main screen.
bool file_save();

// Whether the stem's timer file is the one this run last loaded or saved and a regular
// file is there now that this run did not leave there (replaced, written, or created
// where there was none).
bool timer_file_changed_on_disk(std::string_view stem);
// Lets go of the timer file this run holds and forgets its state.
void forget_timer_file();

#endif
