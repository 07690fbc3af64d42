#include "dialogs/fatal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "tui/button.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"

std::uint8_t fatalenabled = 1;

// The shell sees only the low byte: a code that would read as success there leaves with 1.
int fatal_exit_status(std::int16_t code) { return (code & 0xFF) == 0 ? 1 : (code & 0xFF); }

const char* fatal_second_line(std::int16_t code) {
    static char buf[32];
    if (code == 0) return "";
    if (code == 1) return "Out of Memory";
    if (code == -1) return "Logic Error";
    std::snprintf(buf, sizeof buf, "Error Code = %02d", int(code));
    return buf;
}

namespace {

// Clears the whole screen, shows the two lines in the Errors colour.
void twolines(std::string_view first, std::string_view firstTail, std::string_view second) {
    wnselect(nullptr);
    setwindowrect(1, 1, screenState.columns, screenState.rows);
    scrfill(' ', 0x07);
    normalAttr = 0x07;
    textattr(0x07);
    std::uint8_t attr = Palette[roleErrors];
    wputs(first, 1, 1, 0, attr);
    if (!firstTail.empty()) wputs(firstTail, int(first.size()) + 1, 1, 0, attr);
    if (!second.empty()) wputs(second, 1, 2, 0, attr);
    wgotoxy(1, 3);
}

// Leaves the program with the screen as it stands. The terminal is given back first,
// and since that takes the full-screen picture away, the same lines go to stderr.
[[noreturn]] void leave(std::string_view first, std::string_view second, int status, std::string_view more = {}) {
    platform::flushscreen();
    platform::restore();
    std::fprintf(stderr, "%.*s\n", int(first.size()), first.data());
    if (!second.empty()) std::fprintf(stderr, "%.*s\n", int(second.size()), second.data());
    std::fprintf(stderr, "%.*s", int(more.size()), more.data());
    std::exit(status);
}

// Lines from row 3 down, each broken at the screen's width.
void morelines(std::string_view text) {
    const int width = screenState.columns;
    int row = 3;
    for (std::size_t at = 0; at < text.size() && row <= screenState.rows;) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, std::min<std::size_t>(end - at, std::size_t(width)));
        wputs(line, 1, row++, 0, Palette[roleErrors]);
        at += line.size();
        if (at == end) ++at;
    }
    wgotoxy(1, row);
}

CritAbortHook critAbortHook = nullptr;

bool closingForFatal = false;

}  // namespace

void fatalscreen(std::string_view text, std::int16_t code) {
    // A corrupt window record can raise a fatal error from inside wnclose itself; the
    // second time round the windows are left as they are.
    if (!closingForFatal && currentWindow) {
        closingForFatal = true;
        wnclose(currentWindow, nullptr);
    }
    closingForFatal = false;
    if (mouseShown) mouse(2);
    twolines("Fatal Error...", text, fatal_second_line(code));
    setcursor(1, 0);
}

std::int16_t fatalerror(std::string_view text, std::int16_t code) {
    if (!fatalenabled) return code;
    static bool inFatal = false;
    if (!inFatal) {
        inFatal = true;
        fatalscreen(text, code);
    }
    std::string first = "Fatal Error...";
    first.append(text);
    leave(first, fatal_second_line(code), fatal_exit_status(code));
}

std::int16_t windowfatal(std::string_view text, std::int16_t code, bool always) {
    if (always) fatalenabled = 1;
    return fatalerror(text, code);
}

const char* criterrmessage(int errorCode, std::uint16_t deviceWord) {
    static constexpr const char* messages[13] = {
        "Write Protected Disk", "Unknown Unit",     "Drive not Ready",       "Unknown Command",  "CRC Error in Data",
        "Drive-request Error",  "Seek Error",       "Unknown Media Type",    "Sector Not Found", "Out of Paper",
        "Disk Write Error",     "Read Fault Error", "General Failure Error",
    };
    if (errorCode == 10) return (deviceWord & platform::deviceCharacter) ? "Printer Error" : "Disk Write Error";
    if (errorCode < 0 || errorCode > 12) return messages[12];
    return messages[errorCode];
}

namespace {

const char* const critLabels[4] = {" Abort ", " Retry ", " Ignore ", " Cancel "};
constexpr KeyCode critCodes[4] = {'A', 'R', 'I', 'C'};

// Keys come straight from the keyboard, past the key hook and the hot spots: the
// program is in the middle of a device request and must not run anything else.
KeyCode rawkey() {
    while (!platform::keywaiting()) platform::inputwait(tickMs);
    return platform::keyread();
}

}  // namespace

void setcritaborthook(CritAbortHook hook) { critAbortHook = hook; }

int criterr(int errorCode, std::uint16_t deviceWord) {
    const char* message = criterrmessage(errorCode, deviceWord);
    int savedState = cursorState;
    std::uint16_t savedMode = outputMode;
    if (outputMode == 0) outputMode = 1;
    Window* prev = currentWindow;

    std::uint8_t cols[4] = {0, 0, 0, 0};
    std::uint8_t rows[4] = {3, 3, 3, 3};
    ButtonBar bar{4, 0, 3, critCodes, cols, rows, critLabels, nullptr};
    Window* box = wnopen2(40, 5, 1, 1, 1, message);
    setcursor(0, 0);
    if (box) btndraw(bar, box);
    KeyCode answer = 0;
    while (answer == 0) {
        KeyCode k = rawkey();
        if (k > 0 && k < 256) {
            int up = std::toupper(k);
            if (up == 'A' || up == 'R' || up == 'I' || up == 'C') answer = KeyCode(up);
        }
    }
    if (box) wnclose(box, prev);

    if (answer == 'A') {
        // The user's work is kept first: ending at once would lose every unsaved change.
        const std::string kept = critAbortHook ? critAbortHook() : std::string();
        twolines(message, "", "Program Aborted.");
        morelines(kept);
        leave(message, "Program Aborted.", critAbortStatus, kept);
    }
    outputMode = savedMode;
    setcursor(savedState, 0);
    if (answer == 'R') return platform::deviceRetry;
    if (answer == 'I') return platform::deviceIgnore;
    lastkey = keyEsc;
    return platform::deviceFail;
}
