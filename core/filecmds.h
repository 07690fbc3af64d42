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

// Asks for (or, at the first load, takes) a timer file name and makes its stem the
// current one (configuration field 14). False when the user cancelled or nothing
// usable was chosen; the current stem is then unchanged.
bool choose_timer_file(std::string_view prompt, bool loading);

// File Load (FL), and at start-up its first-time form. Changed tables are offered for
// saving first; Cancel, or a save that did not happen, stops the load.
void file_load();
// File Save (FS, Alt-F2). True when the tables were written. Saving over a file that
// was refused as invalid asks first (No first); anything but Yes is a cancel (lastkey
// Esc), so a File Exit goes back to the main screen.
bool file_save();

#endif
