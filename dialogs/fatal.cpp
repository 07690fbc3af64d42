#include "dialogs/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

std::uint8_t fatalenabled = 1;

int fatal_exit_status(std::int16_t code) { return code == 0 ? 1 : (code & 0xFF); }

// Until the screen is up, the message goes to stderr in the same two lines the screen shows.
std::int16_t fatalerror(std::string_view text, std::int16_t code) {
    if (!fatalenabled) return code;
    std::string second;
    if (code == -1) second = "Logic Error";
    else if (code == 1) second = "Out of Memory";
    else if (code != 0) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "Error Code = %02d", int(code));
        second = buf;
    }
    std::fprintf(stderr, "Fatal Error...%.*s\n", int(text.size()), text.data());
    if (!second.empty()) std::fprintf(stderr, "%s\n", second.c_str());
    std::exit(fatal_exit_status(code));
}
