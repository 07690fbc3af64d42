#include "platform/termcheck.h"

#include <curses.h>
#include <term.h>

namespace platform {

bool termaddressable(int outFd) {
    int err = 0;
    // Reads the description only; nothing goes to the terminal.
    if (setupterm(nullptr, outFd, &err) != OK) return true;
    const char* cup = tigetstr("cup");
    const bool ok = cup != nullptr && cup != reinterpret_cast<char*>(-1) && *cup != '\0' && tigetflag("hc") <= 0;
    del_curterm(cur_term);
    return ok;
}

}  // namespace platform
