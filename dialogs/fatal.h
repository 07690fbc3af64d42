// Last-resort error paths: fatalerror ends the program with a message; criterr answers
// device errors a person can fix.
#ifndef VANTOREL_DIALOGS_FATAL_H
#define VANTOREL_DIALOGS_FATAL_H

#include <cstdint>
#include <string_view>

// While 0, fatalerror only returns its code and the caller copes with the failure.
extern std::uint8_t fatalenabled;

// Shows "Fatal Error..." with the text (and the code's second line) and ends the
// program. Returns the code only when fatalenabled is 0.
std::int16_t fatalerror(std::string_view text, std::int16_t code);

// The exit status a fatal error with this code ends the program with. A code of 0 still
// means failure to the shell, so it leaves with 1.
int fatal_exit_status(std::int16_t code);

#endif
