// Whether the terminal named by TERM can show a full screen at all, asked of terminfo
// alone, before curses starts (term.h's capability macros stay out of the presenter).
#ifndef VANTOREL_PLATFORM_TERMCHECK_H
#define VANTOREL_PLATFORM_TERMCHECK_H

namespace platform {

// False for a terminal that cannot put the cursor on a given cell (TERM=dumb, a
// printing terminal): a screen sent there would scroll past as lines. True when the
// terminal is addressable, and also when terminfo does not know it (newterm then says so).
bool termaddressable(int outFd);

}  // namespace platform

#endif
