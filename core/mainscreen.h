// The main screen: its frame and title line, the menu tree, the loop that runs the
// menu bar and dispatches the chosen command, and the key hook that keeps the clock,
// feeds the panes and turns the hot keys into commands while the bar waits.
#ifndef VANTOREL_CORE_MAINSCREEN_H
#define VANTOREL_CORE_MAINSCREEN_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/mainbar.h"  // main_idle, the hot-spot slots

struct Menu;
using KeyCode = std::int16_t;

// The hot letters of the chosen menu path ("FE", "FPA"); NUL-terminated.
using CommandCode = std::array<char, 4>;
extern CommandCode command_code;

// Set by a File Exit whose shutdown completed: the main loop returns.
extern bool program_ending;

// File Exit as the program face running the main screen carries it out (it saves
// what the face loaded and hands the screen back as it found it): true when the
// program may end, false when the user cancelled. Null: File Exit does nothing.
extern bool (*main_exit)();

// The menu bar of the main screen, with its pull-downs below it.
extern Menu main_menu;

// Runs until a shutdown completes; the program then ends.
void main_loop();

// The key reader's application hook while the main screen is up (see input.h).
KeyCode main_key_hook(KeyCode key);

// The frame, the two double lines and the fixed texts of the title line.
void draw_main_screen();
// The changing texts of the title line: file name stem, base house code, weekday.
void draw_title_fields();

// Puts the Choose pull-down's pair of entries for the active pane in place.
void set_choose_entries();

// Runs the command of a code as the menu or a hot key produced it; unknown codes
// (an empty one after Esc) do nothing.
void dispatch_command(std::string_view code);

// The help topic F1 opens: the first two letters of the code chosen so far, "NDX"
// when none, and for "UE" the editor topic of the active pane ("UU" or "UV").
std::string help_topic(std::string_view code);

// The code F1 asks about: in an open pull-down its bar entry's letter and the letter
// of its highlighted entry, otherwise the code chosen so far.
std::string help_code_so_far();

// Alt-R: the memory figure and its message.
std::int64_t memory_available();
std::string memory_text(std::int64_t bytes);
void show_memory();

// The About box.
void about_box();

#endif
