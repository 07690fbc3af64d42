// The CP290 command layer: opens the serial port for one exchange, frames each command
// with its synchronisation run and checksum, reads the answers under fixed time-outs and
// leaves the outcome in linkstatus. It also owns the code tables of every CP290 byte.
//
// Every exchange follows one pattern, which linkexchange() spells:
//
//     linkopen();
//     if (linkstatus == 0) {
//         cpsetbase('A');                 // one or more commands
//         ...                             // check linkstatus after each (< 0 = failed)
//         cpsettle();                     // the last acknowledgement really was one
//     }
//     linkclose();                        // on every path, so the port is never left open
//     if (linkstatus < 0) ...             // the caller's failure message
//
// Commands never hang: a missing status byte fails after at most 40 waits of 250 ms, a
// missing data byte after one wait of 500 ms, and a device that vanishes mid-exchange
// fails the command at once.
//
// Nothing the interface sends is believed unchecked. Every answer is a run of 0xFF, a
// status byte and its data; a status byte that no 0xFF precedes is line noise. The
// interface also sends, unprompted and at any moment, a 12-byte report whenever one of
// its timer events fires (six 0xFF, a status byte, four data bytes and their sum). An
// acknowledgement is a status byte after which the line goes quiet or a new run of
// 0xFF begins; a status byte followed by four bytes and their sum is such a report and
// is passed over (the next message, or the end of the exchange, tells which it was),
// however many come, within the command's own bound. The clock and event-memory
// answers end with the sum of their data and must hold values the interface can hold;
// whole reports before, inside or right behind them are set aside. An answer that
// still does not check (noise, or one that reads two ways) is asked for once more, and
// fails the command when the second answer does not check either.
//
// transfer_mode (core/records.h) is applied by the operations themselves, before they
// call this layer: 1 -> do nothing at all; -1 -> show the wait message, then call
// linktestpause(), which waits one second and sets linkstatus to 0 without touching
// the port; 0 -> the exchange above. linktransferring() and linktestpause() spell it.
#ifndef VANTOREL_CP290_LINK_H
#define VANTOREL_CP290_LINK_H

#include <array>
#include <cstdint>
#include <string_view>

// ---- link settings (set by the configuration load and the port setup) ----
extern char linkPort;         // COM port digit '1'..'4'; initially '1'
extern std::int16_t linkIrq;  // 0..15, or -1 for the port's default line; initially -1

// ---- link state ----
// Outcome of the last link step: -1 failure (port not opened, a byte missing in time,
// device gone); 0 after a successful linkopen; else the last answer's status byte.
extern std::int16_t linkstatus;
// Running sum of bytes sent; its low 8 bits are a command's checksum.
extern std::uint16_t cpsum;
// The event memory as last read by cpgetevents; an empty slot reads as 8 zero bytes.
// A failed cpgetevents leaves it as it was.
using EventSlot = std::array<std::uint8_t, 8>;
extern std::array<EventSlot, 128> EventImage;
// 1 when the last failure was an answer that did not check (noise, a cut-up report,
// a wrong sum), 0 when it was silence or the port.
extern std::int16_t linkgarbled;
// 1 when the last failure came after the status taken for the previous command's
// acknowledgement proved to be a report's: that command was not acknowledged either.
// 0 otherwise.
extern std::int16_t linkowed;
// After a failure by silence: how many bytes of the answer came before it stopped (0:
// no answer at all).
extern std::int16_t linkanswerbytes;

// ---- code tables ----
// X-10 house code of 'A'..'P' (index 0..15), in the high nibble.
inline constexpr std::array<std::uint8_t, 16> HouseCode = {0x60, 0xE0, 0x20, 0xA0, 0x10, 0x90, 0x50, 0xD0,
                                                           0x70, 0xF0, 0x30, 0xB0, 0x00, 0x80, 0x40, 0xC0};
// CP290 day bit of a weekday, index 0 = Sunday .. 6 = Saturday.
inline constexpr std::array<std::uint8_t, 7> DayBit = {0x40, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20};

// Function codes (low nibble of a function byte).
inline constexpr std::uint8_t FunctionOn = 2;
inline constexpr std::uint8_t FunctionOff = 3;
inline constexpr std::uint8_t FunctionDim = 5;
// Event mode bytes.
inline constexpr std::uint8_t ModeNormal = 8;
inline constexpr std::uint8_t ModeRandom = 9;
inline constexpr std::uint8_t ModeToday = 4;
inline constexpr std::uint8_t ModeTomorrow = 2;

// HouseCode byte of a letter 'A'..'P'; any other letter gives 0 (the code of 'M' is
// also 0, so callers pass only valid letters).
std::uint8_t housecode(char letter);
// Letter of a whole house byte: 'A' + index of the first equal entry, 'Q' when none.
char houseletter(std::uint8_t code);
// Index 0..6 of a day byte holding exactly one day bit, 7 otherwise.
std::int16_t dayindex(std::uint8_t daybyte);
// Unit n (1..16) as its bit in its byte: 0x80 >> ((n - 1) mod 8). Units 1..8 live in
// one byte, units 9..16 in another.
constexpr std::uint8_t unitbit(int n) { return std::uint8_t(0x80 >> ((n - 1) & 7)); }

// Per cent 0..100 as the nearest level code, 0 the brightest .. 15 the dimmest. Rounding
// gives each of the sixteen levels of the pick list its own code, and every per cent an
// upload shows comes back to the code it was read from. The instant DIM and the
// download both send through here.
constexpr std::uint8_t levelcode(int percent) { return std::uint8_t(((100 - percent) * 15 + 50) / 100); }
// A dim level as typed or stored: a number 0..100 with blanks around it, optionally
// followed by '%' ("40", " 7%", "100"). -1 for anything else.
int levelvalue(std::string_view text);
// Whether an event slot as read back holds what the interface can hold: a known mode,
// day bits, an hour 0..23, a minute 0..59 and a house code. Any function passes: the
// interface keeps codes other software stored (the upload passes over what it cannot
// show). A slot whose mode's low nibble is 0 is an empty one and always passes.
bool slotvalid(const EventSlot& slot);

// ---- link control ----
// Hides the mouse pointer (see setlinkpointerhook), closes a port left open, opens the
// port at 600 8N1 and discards every byte received before this exchange began, waiting
// for the line to go quiet, so that a late answer of an earlier exchange or the tail
// of a report is never taken for this one's status byte. linkstatus := 0 or -1.
void linkopen();
// Closes the port if open (after the queued bytes have left the line, bounded), then
// shows the mouse pointer again. After every linkopen, whether it opened or not, and
// once at program exit.
void linkclose();
// linkopen, the commands when the port opened (then cpsettle), and linkclose on every
// path.
template <class Commands>
void linkexchange(Commands commands);

// The mouse pointer is hidden around an exchange. The input layer installs a hook that
// gets false before the port opens and true after it closes; it decides from its own
// mouseShown whether anything needs hiding or showing. nullptr removes it.
using LinkPointerHook = void (*)(bool visible);
void setlinkpointerhook(LinkPointerHook hook);

// transfer_mode helpers. linktransferring(): false in non-transfer mode (the operation
// stops). linktestpause(): in test mode waits one second, sets linkstatus to 0 and
// returns true (the operation skips its exchange); in full mode returns false at once.
bool linktransferring();

// A port another program holds (another copy, a monitor) is no transfer error: the user
// must know to close that program, not to check the cable.
inline constexpr std::string_view PortInUse = "Port in Use by Another Program";
// PortInUse when the last opening of the port found it held, else the usual message.
std::string_view linkerrortext(std::string_view usual);
bool linktestpause();

// ---- primitives ----
void cpsend(std::uint8_t byte);  // cpsum += byte, then serput
void cpsync();                   // sixteen 0xFF
// An acknowledgement's status byte -> linkstatus (reports before it passed over), or -1
// after 40 x 250 ms, or -1 with linkgarbled when noise came instead. Whether the status
// was an acknowledgement and not a report's is settled by the next message's first
// byte, or by cpsettle.
void cpwaitack();
// Ends an exchange's commands: waits ReportGapMs for what follows the last
// acknowledgement, and when that shows it was a report's status, for the real one
// (linkstatus -1 when that does not come).
void cpsettle();
std::uint8_t cpbyte();  // next data byte; 500 ms wait; -1 status and 0 on time-out
// Throws away what the interface is still sending, until the line has been quiet for
// ReportGapMs, or for at most maxMs.
void cpflush(int maxMs);

// ---- commands (outcome in linkstatus; outputs are written as their bytes arrive) ----
void cpsetbase(char house);
// Settles its acknowledgement before returning: the report that follows is read as an
// answer, and a missing one is no failure.
void cpdirect(std::uint8_t function, std::uint8_t level, char house, std::uint8_t units9to16, std::uint8_t units1to8);
void cpsetclock(std::int16_t day, std::int16_t hour, std::int16_t minute);
// Sends nothing and leaves linkstatus alone for a slot outside 0..127.
void cpputevent(std::int16_t slot, std::uint8_t daybyte, std::int16_t hour, std::int16_t minute, std::uint8_t function,
                std::uint8_t level, std::uint8_t mode, char house, std::uint8_t units9to16, std::uint8_t units1to8);
// The outputs are written only when the whole answer checked.
void cpgetclock(std::int16_t& day, std::int16_t& hour, std::int16_t& minute, char& base);
void cpgetevents();
// The report the interface sends after executing a direct command (or after one of its
// events fired). The outputs are written only when its sum is right.
void cpreport(std::uint8_t& function, char& house, char& base, std::uint8_t& units9to16, std::uint8_t& units1to8);

// ---- timing of the waits (bounds never change; exposed for tests and documentation) ----
inline constexpr int AckPolls = 40;       // waits the status byte may take in all...
inline constexpr int AckPollMs = 250;     // ...of this long each: 10 s of waiting
inline constexpr int ByteWaitMs = 500;    // one wait for a missing data byte
inline constexpr int TestPauseMs = 1000;  // test transfer mode's stand-in for an exchange
// A pause this long ends whatever the interface was sending: three byte times at 600
// baud, with room for a USB adapter's latency timer.
inline constexpr int ReportGapMs = 50;
// How long after the get-clock command starts the line must be quiet behind a clock
// answer: the command's seventeen bytes at 600 baud (283 ms) and half a second for the
// interface to begin its answer.
inline constexpr int ClockSettleMs = 17 * 10 * 1000 / 600 + 500;
// The longest the interface talks without a pause is its event-memory answer, 1161
// bytes or about 19.4 s: what is left of a spoilt one is waited out for at most
// AnswerFlushMs before it is asked for again. linkopen, and a spoilt clock answer, wait
// at most OpenFlushMs for the tail of a report or of a late answer to end.
inline constexpr int AnswerFlushMs = 20000;
inline constexpr int OpenFlushMs = 1000;

template <class Commands>
void linkexchange(Commands commands) {
    linkopen();
    if (linkstatus == 0) {
        commands();
        cpsettle();
    }
    linkclose();
}

#endif
