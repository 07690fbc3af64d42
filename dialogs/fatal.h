// Last-resort error paths: fatalerror ends the program with a message; criterr answers
// device errors a person can fix.
#ifndef VANTOREL_DIALOGS_FATAL_H
#define VANTOREL_DIALOGS_FATAL_H

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

// While 0, fatalerror only returns its code and the caller copes with the failure.
extern std::uint8_t fatalenabled;

// Shows "Fatal Error..." with the text (and the code's second line) and ends the
// program. Returns the code only when fatalenabled is 0.
std::int16_t fatalerror(std::string_view text, std::int16_t code);

// The exit status a fatal error with this code ends the program with. A code whose low
// byte is 0 (0 itself, 256 ...) still means failure to the shell, so it leaves with 1.
int fatal_exit_status(std::int16_t code);

// The second line fatalerror shows for a code: "" for 0, "Out of Memory" for 1,
// "Logic Error" for -1, else "Error Code = " and the code in two digits.
const char* fatal_second_line(std::int16_t code);

// fatalerror as the windows' fatal hook (setwindowfatalhook): `always` turns fatal
// errors on first, so that the program ends even where the caller would have coped.
std::int16_t windowfatal(std::string_view text, std::int16_t code, bool always);

// fatalerror's screen without the exit: windows closed, screen cleared, cursor shown,
// the two lines on rows 1 and 2 in the Errors colour.
void fatalscreen(std::string_view text, std::int16_t code);

// criterr answers with platform::DeviceAnswer; bit 15 of the device word
// (platform::deviceCharacter) says the failing device is the printer.
// The exit status of a program aborted from the critical error box.
inline constexpr int critAbortStatus = 3;

// The message of a critical error code 0..12 (10 depends on the device word).
const char* criterrmessage(int errorCode, std::uint16_t deviceWord);

// Run by Abort before the program ends: keeps what it can of the user's work (the
// program's recovery file) and returns what it did, one line per '\n'-ended line.
using CritAbortHook = std::string (*)();
void setcritaborthook(CritAbortHook hook);  // nullptr: Abort keeps nothing

// The critical error box: asks Abort, Retry, Ignore or Cancel. Abort runs the abort
// hook, leaves the message, "Program Aborted." and the hook's lines on a cleared screen
// (and on standard error) and ends the program; the other answers return (Cancel with
// lastkey 27, so the failing call reports its error).
int criterr(int errorCode, std::uint16_t deviceWord);

#endif
