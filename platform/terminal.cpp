// The ncursesw presenter and the terminal's input. Only this file knows about curses and
// termios; the signal handlers are in platform/signals.cpp.
#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <curses.h>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keycodes.h"
#include "platform/keydecode.h"
#include "platform/signals.h"
#include "platform/typeahead.h"

namespace platform {
namespace {

// CGA colour number to curses colour number.
constexpr short cgaToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr const char* mouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr const char* mouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

struct Session {
    bool active = false;
    SCREEN* screen = nullptr;
    FILE* out = nullptr;
    FILE* in = nullptr;
    int inFd = 0, outFd = 1;
    termios shellModes{};  // as found
    termios progModes{};   // as we run
    bool utf8 = true;
    bool colour = true;
    bool sixteen = false;  // 16 foreground colours, else bold for the bright ones
    bool mouse = false;
    int cursorVisibility = -1;
    TextScreen last;
    bool lastValid = false;
    std::string input;
    std::int64_t lastByteMs = 0;
    std::vector<KeySequence> keys;
    int wake[2] = {-1, -1};
    TerminalStats stats;
    // Written from signal handlers, so prepared up front.
    std::string leaveSeq;
    std::string resumeSeq;
};
Session S;
std::string errorText;
bool atexitDone = false;

void writeAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= std::size_t(w);
    }
}

void wakeMain() {
    if (S.wake[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] ssize_t r = ::write(S.wake[1], &c, 1);
    }
}

// Async-signal-safe: plain writes and tcsetattr only.
void leaveTerminal() {
    if (!S.active) return;
    writeAll(S.outFd, S.leaveSeq.data(), S.leaveSeq.size());
    tcsetattr(S.inFd, TCSANOW, &S.shellModes);
}

// After a stop: async-signal-safe too; the main line repaints when it sees resumePending.
bool resumeTerminal() {
    if (!S.active) return false;
    tcsetattr(S.inFd, TCSANOW, &S.progModes);
    writeAll(S.outFd, S.resumeSeq.data(), S.resumeSeq.size());
    return true;
}

EndingHook endingHook = nullptr;
bool endingNow = false;

// The orderly end: the program's own save, the terminal given back, what the save has
// to say on standard error, and the end the signal asked for (a nonzero status).
void handleEnding() {
    if (!endingSignal || endingNow) return;
    endingNow = true;
    const int sig = endingSignal;
    const std::string said = endingHook ? endingHook(sig) : std::string();
    terminalstop();
    writeAll(2, said.data(), said.size());
    endbysignal(sig);
}

std::string capability(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
    return s;
}

void loadKeys() {
    S.keys = defaultKeySequences();
    struct Cap {
        const char* name;
        KeyCode code;
    };
    static constexpr Cap caps[] = {
        {"kf1", keyF1},         {"kf2", keyF2},         {"kf3", keyF3},         {"kf4", keyF4},
        {"kf5", keyF5},         {"kf6", keyF6},         {"kf7", keyF7},         {"kf8", keyF8},
        {"kf9", keyF9},         {"kf10", keyF10},       {"kf50", keyAltF2},     {"kcuu1", keyUp},
        {"kcud1", keyDown},     {"kcub1", keyLeft},     {"kcuf1", keyRight},    {"khome", keyHome},
        {"kend", keyEnd},       {"kpp", keyPgUp},       {"knp", keyPgDn},       {"kich1", keyIns},
        {"kdch1", keyDel},      {"kcbt", keyShiftTab},  {"kHOM5", keyCtrlHome}, {"kEND5", keyCtrlEnd},
        {"kPRV5", keyCtrlPgUp}, {"kNXT5", keyCtrlPgDn}, {"kLFT5", keyCtrlLeft}, {"kRIT5", keyCtrlRight},
    };
    for (const Cap& c : caps) {
        std::string s = capability(c.name);
        if (s.size() > 1 && s[0] == '\x1b') S.keys.push_back({std::move(s), c.code});
    }
}

bool wantMouse() {
    if (!capability("kmous").empty()) return true;
    const char* term = std::getenv("TERM");
    if (!term) return false;
    for (const char* t : {"xterm", "tmux", "screen", "rxvt", "alacritty", "kitty", "foot", "wezterm", "vte"})
        if (std::strstr(term, t)) return true;
    return false;
}

void setupColours() {
    S.colour = has_colors();
    if (!S.colour) return;
    start_color();
    S.sixteen = COLORS >= 16 && COLOR_PAIRS >= 129;
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < (S.sixteen ? 16 : 8); ++fg) {
            const int pair = S.sixteen ? 1 + bg * 16 + fg : 1 + bg * 8 + fg;
            if (pair >= COLOR_PAIRS) continue;
            init_pair(short(pair), short(cgaToCurses[fg & 7] + (fg & 8 ? 8 : 0)), cgaToCurses[bg]);
        }
}

// The curses rendition of an attribute byte.
void rendition(std::uint8_t a, attr_t& attrs, short& pair) {
    attrs = (a & 0x80) ? A_BLINK : A_NORMAL;
    pair = 0;
    const int fg = a & 0x0F, bg = (a >> 4) & 7;
    if (!S.colour) {
        // As a monochrome adapter shows it: inverse, underline, intensity, blink.
        if (bg == 7 && (fg & 7) == 0) attrs |= A_REVERSE;
        else if ((fg & 7) == 1) attrs |= A_UNDERLINE;
        else if ((fg & 7) == 0 && bg == 0) attrs |= A_INVIS;
        if (fg & 8) attrs |= A_BOLD;
        return;
    }
    if (S.sixteen) {
        pair = short(1 + bg * 16 + fg);
    } else {
        pair = short(1 + bg * 8 + (fg & 7));
        if (fg & 8) attrs |= A_BOLD;
    }
    if (pair >= COLOR_PAIRS) pair = 0;
}

// Box drawing for terminals that cannot show Unicode.
chtype asciiGlyph(std::uint8_t ch) {
    switch (ch) {
    case 179:
    case 186:
    case 180:
    case 181:
    case 182:
    case 185:
    case 195:
    case 198:
    case 199:
    case 204: return ACS_VLINE;
    case 196:
    case 205: return ACS_HLINE;
    case 218:
    case 201:
    case 213:
    case 214: return ACS_ULCORNER;
    case 191:
    case 187:
    case 183:
    case 184: return ACS_URCORNER;
    case 192:
    case 200:
    case 211:
    case 212: return ACS_LLCORNER;
    case 217:
    case 188:
    case 189:
    case 190: return ACS_LRCORNER;
    case 176:
    case 177:
    case 178: return ACS_CKBOARD;
    case 219:
    case 220:
    case 221:
    case 222:
    case 223:
    case 254: return ACS_BLOCK;
    case 30:
    case 24: return ACS_UARROW;
    case 31:
    case 25: return ACS_DARROW;
    case 16:
    case 26: return ACS_RARROW;
    case 17:
    case 27: return ACS_LARROW;
    default: return ch >= 0x20 && ch < 0x7F ? chtype(ch) : chtype('?');
    }
}

void drawCell(int row, int col, Cell c) {
    attr_t attrs;
    short pair;
    rendition(c.attr, attrs, pair);
    if (S.utf8) {
        wchar_t text[2] = {wchar_t(cp437[c.ch]), L'\0'};
        cchar_t cc;
        setcchar(&cc, text, attrs, pair, nullptr);
        mvadd_wch(row, col, &cc);
    } else {
        mvaddch(row, col, asciiGlyph(c.ch) | attrs | COLOR_PAIR(pair));
    }
}

bool tooSmall() { return LINES < screenRowsMax || COLS < screenColumnsMax; }

void handleResize() {
    resizePending = 0;
    winsize ws{};
    if (ioctl(S.outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resizeterm(ws.ws_row, ws.ws_col);
    clearok(curscr, TRUE);
    S.lastValid = false;
}

void drainWake() {
    char buf[64];
    while (::read(S.wake[0], buf, sizeof buf) > 0) {
    }
}

void handleSignals() {
    if (resumePending) {
        resumePending = 0;
        reset_prog_mode();
        clearok(curscr, TRUE);
        S.lastValid = false;
        S.cursorVisibility = -1;
        handleResize();
    }
    if (resizePending) handleResize();
}

void readAvailable();

// Input typed at a screen the user could not see: dropped, never acted on.
void dropInput() {
    readAvailable();
    S.input.clear();
}

// Nothing is drawn outside the terminal: until it holds 80 x 25 it shows one line
// asking for more room, and waits. Keys typed meanwhile were typed without the screen
// they would act on (the next dialog, unseen): they are dropped, up to the moment the
// screen is shown again.
void waitForRoom() {
    bool waited = false;
    while (S.active && tooSmall() && !endingSignal) {
        waited = true;
        erase();
        char msg[128];
        std::snprintf(msg, sizeof msg, "Please enlarge the terminal to at least %d x %d (it is %d x %d now)",
                      screenColumnsMax, screenRowsMax, COLS, LINES);
        mvaddnstr(0, 0, msg, COLS > 0 ? COLS : 0);
        curs_set(0);
        S.cursorVisibility = 0;
        refresh();
        pollfd p[2] = {{S.wake[0], POLLIN, 0}, {S.inFd, POLLIN, 0}};
        poll(p, 2, 1000);
        drainWake();
        dropInput();
        handleSignals();
        // Some terminals resize without a signal reaching us (a stopped job, a pipe).
        handleResize();
    }
    if (waited && S.active) dropInput();
}

void readAvailable() {
    char buf[512];
    for (;;) {
        pollfd p{S.inFd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) return;
        const ssize_t n = ::read(S.inFd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (n <= 0) {
            // The terminal went away: leave as a hang-up would.
            raise(SIGHUP);
            return;
        }
        S.input.append(buf, std::size_t(n));
        S.lastByteMs = monotonic_ms();
    }
}

class TerminalConsole : public Console {
  public:
    void present(const TextScreen& screen) override {
        if (!S.active) return;
        handleSignals();
        // Typed blind at the screen this present replaces.
        if (blindpresent()) dropInput();
        if (tooSmall()) waitForRoom();
        if (!S.lastValid) erase();
        for (int r = 0; r < screen.rows; ++r)
            for (int c = 0; c < screen.columns; ++c) {
                const Cell cell = screen.at(r, c);
                if (S.lastValid && S.last.at(r, c) == cell) continue;
                drawCell(r, c, cell);
                ++S.stats.cellsSent;
            }
        S.last = screen;
        S.lastValid = true;
        const bool visible = screen.cursorVisible() && screen.inside(screen.cursorRow, screen.cursorColumn);
        // A cursor that starts in the upper half of the cell is the large one.
        const int start = (screen.cursorShape >> 8) & 0x1F, end = screen.cursorShape & 0x1F;
        const int want = !visible ? 0 : (start <= end / 2 ? 2 : 1);
        if (want != S.cursorVisibility) {
            curs_set(want);
            S.cursorVisibility = want;
        }
        if (visible) move(screen.cursorRow, screen.cursorColumn);
        refresh();
        ++S.stats.presents;
    }

    void bell() override {
        if (S.active) beep();
    }
    bool colour() const override { return S.colour; }
    bool hasMouse() const override { return S.mouse; }

    bool waitInput(int timeoutMs) override {
        if (!S.active) return false;
        handleEnding();
        handleSignals();
        if (dropUnseen()) return false;
        // Bytes already read may make an event; new ones make the poll below return.
        if (interruptPending || decodable()) return true;
        int wait = timeoutMs < 0 ? 0 : timeoutMs;
        if (!S.input.empty()) {
            const int left = escDelayMs - int(monotonic_ms() - S.lastByteMs);
            wait = left < wait ? (left > 0 ? left : 0) : wait;
        }
        pollfd p[2] = {{S.inFd, POLLIN, 0}, {S.wake[0], POLLIN, 0}};
        const int n = poll(p, 2, wait);
        if (n > 0 && (p[1].revents & POLLIN)) drainWake();
        handleEnding();
        handleSignals();
        // A wait that timed out or was cut short by a signal has nothing to read.
        if (n > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) readAvailable();
        return interruptPending || decodable();
    }

    bool nextEvent(InputEvent& event) override {
        if (!S.active) return false;
        handleSignals();
        if (dropUnseen()) return false;
        // An interrupt from outside is the exit key once the screen can be seen.
        if (interruptPending) {
            interruptPending = 0;
            event = InputEvent{};
            event.kind = InputEvent::key;
            event.code = altkey('X');
            return true;
        }
        readAvailable();
        while (!S.input.empty()) {
            const int idle = int(monotonic_ms() - S.lastByteMs);
            const DecodedInput d = decodeinput(S.input, idle, S.keys);
            if (d.kind == DecodedInput::incomplete) return false;
            S.input = S.input.substr(std::size_t(d.consumed > 0 ? d.consumed : 1));
            if (d.kind == DecodedInput::event) {
                event = d.value;
                return true;
            }
        }
        return false;
    }

    void restore() override { terminalstop(); }

  private:
    // Drops what was typed blind (see platform/typeahead.h) and all input while the
    // terminal is too small to show the screen. True when the caller should read
    // nothing now: the next present asks for room and waits for it.
    static bool dropUnseen() {
        if (blindread()) dropInput();
        if (!tooSmall()) return false;
        dropInput();
        return true;
    }
    static bool decodable() {
        if (S.input.empty()) return false;
        const int idle = int(monotonic_ms() - S.lastByteMs);
        return decodeinput(S.input, idle, S.keys).kind != DecodedInput::incomplete;
    }
};
TerminalConsole terminalConsole;

bool utf8Locale() {
    if (!std::setlocale(LC_CTYPE, "")) std::setlocale(LC_CTYPE, "C");
    auto isUtf8 = [] {
        const char* cs = nl_langinfo(CODESET);
        return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
    };
    if (isUtf8()) return true;
    if (std::setlocale(LC_CTYPE, "C.UTF-8") && isUtf8()) return true;
    std::setlocale(LC_CTYPE, "");
    return false;
}

void atExit() { terminalstop(); }

// A terminal that cannot put the cursor on a given cell (TERM=dumb, a printing
// terminal) would show the screen as lines scrolling past.
bool cursorAddressable() {
    const std::string cup = capability("cup");
    return !cup.empty() && tigetflag("hc") <= 0;
}

std::string termName() {
    const char* term = std::getenv("TERM");
    return term ? term : "";
}

}  // namespace

bool terminalstart(int inFd, int outFd) {
    if (S.active) return true;
    errorText.clear();
    if (!isatty(inFd) || !isatty(outFd)) {
        errorText = "This program needs a terminal on its standard input and output.";
        return false;
    }
    S.inFd = inFd;
    S.outFd = outFd;
    if (tcgetattr(inFd, &S.shellModes) != 0) {
        errorText = "Cannot read the terminal settings.";
        return false;
    }
    S.utf8 = utf8Locale();
    if (pipe2(S.wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        errorText = "Cannot create a pipe.";
        return false;
    }
    // Cleared before the handlers go in: a request to end that comes while the terminal
    // is being set up is kept for the first wait for input, not forgotten.
    endingSignal = 0;
    interruptPending = 0;
    endingNow = false;
    // Ours first, so that curses leaves the signals to us.
    installsignals({leaveTerminal, resumeTerminal, wakeMain});
    S.out = fdopen(dup(outFd), "w");
    S.in = fdopen(dup(inFd), "r");
    S.screen = S.out && S.in ? newterm(nullptr, S.out, S.in) : nullptr;
    errorText = "Cannot use the terminal (TERM=" + termName() + ").";
    if (S.screen && !cursorAddressable()) {
        // Nothing has been sent yet; the screen goes without endwin, which would.
        delscreen(S.screen);
        S.screen = nullptr;
        errorText = "Cannot use the terminal (TERM=" + termName() + "): it cannot place the cursor.";
    }
    if (!S.screen) {
        if (S.out) std::fclose(S.out);
        if (S.in) std::fclose(S.in);
        S.out = S.in = nullptr;
        removesignals();
        ::close(S.wake[0]);
        ::close(S.wake[1]);
        S.wake[0] = S.wake[1] = -1;
        tcsetattr(inFd, TCSANOW, &S.shellModes);
        return false;
    }
    set_term(S.screen);
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);
    typeahead(-1);
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    // Ctrl-S, Ctrl-Q, Ctrl-V and Ctrl-O are keys here, not flow control or quoting.
    // Ctrl-C is a key too: it asks the File Exit questions instead of dropping unsaved
    // work (and, as no signal, it does not stop the other programs of the job either).
    // Ctrl-Z and Ctrl-\ keep their signals.
    termios t{};
    tcgetattr(inFd, &t);
    t.c_iflag &= tcflag_t(~(IXON | IXOFF | ICRNL | INLCR | IGNCR));
    t.c_lflag &= tcflag_t(~(IEXTEN | ICANON | ECHO));
    t.c_lflag |= ISIG;
    t.c_cc[VINTR] = _POSIX_VDISABLE;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(inFd, TCSANOW, &t);
    S.progModes = t;
    def_prog_mode();
    setupColours();
    loadKeys();
    S.mouse = wantMouse();
    S.leaveSeq = std::string(S.mouse ? mouseOff : "") + capability("sgr0") + capability("cnorm") + capability("rmcup");
    S.resumeSeq = capability("smcup") + (S.mouse ? mouseOn : "");
    S.input.clear();
    blindreset();
    S.lastValid = false;
    S.cursorVisibility = -1;
    S.active = true;
    erase();
    refresh();
    if (S.mouse) {
        std::fflush(S.out);
        writeAll(outFd, mouseOn, std::strlen(mouseOn));
    }
    if (!atexitDone) {
        std::atexit(atExit);
        atexitDone = true;
    }
    useConsole(&terminalConsole);
    return true;
}

void terminalstop() {
    if (!S.active) return;
    S.active = false;
    if (&console() == &terminalConsole) useConsole(nullptr);
    if (S.mouse) {
        std::fflush(S.out);
        writeAll(S.outFd, mouseOff, std::strlen(mouseOff));
    }
    curs_set(1);
    endwin();
    delscreen(S.screen);
    S.screen = nullptr;
    std::fclose(S.out);
    std::fclose(S.in);
    S.out = S.in = nullptr;
    tcsetattr(S.inFd, TCSANOW, &S.shellModes);
    removesignals();
    ::close(S.wake[0]);
    ::close(S.wake[1]);
    S.wake[0] = S.wake[1] = -1;
}

void setendinghook(EndingHook hook) { endingHook = hook; }

bool terminalactive() { return S.active; }
const char* terminalerror() { return errorText.c_str(); }
const TerminalStats& terminalstats() { return S.stats; }

}  // namespace platform
