/*
 * Decodes the front of a terminal's byte stream into one key or mouse event, or says to wait for
 * more bytes or to drop some. decodeinput dispatches on the first byte: Esc goes to escape, which
 * tries SGR and X10 mouse reports, then the longest key-table match, then the Alt forms; bytes
 * from 0x80 go to utf8; any other byte is a key by itself. The caller removes `consumed` bytes and
 * calls again. An incomplete result consumes nothing, and idleMs measured against escDelayMs
 * decides when a partial sequence stops waiting.
 */
#include "platform/keydecode.h"

#include "platform/cp437.h"
#include "platform/keycodes.h"

namespace platform {
namespace {

DecodedInput keyEvent(KeyCode code, int consumed) {
    DecodedInput d;
    d.kind = DecodedInput::event;
    d.consumed = consumed;
    d.value.kind = InputEvent::key;
    d.value.code = code;
    return d;
}

DecodedInput ignoredBytes(int consumed) {
    DecodedInput d;
    d.kind = DecodedInput::ignored;
    d.consumed = consumed;
    return d;
}

DecodedInput needMore() { return DecodedInput{}; }

// An idle time of exactly escDelayMs already counts as timed out.
bool timedOut(int idleMs) { return idleMs >= escDelayMs; }

// An unfinished escape sequence: wait for the rest, or after the delay let its Esc stand alone.
DecodedInput unfinished(int idleMs) { return timedOut(idleMs) ? keyEvent(keyEsc, 1) : needMore(); }

DecodedInput mouseEvent(MouseEvent::Action action, int button, int column, int row, int consumed) {
    DecodedInput d;
    d.kind = DecodedInput::event;
    d.consumed = consumed;
    d.value.kind = InputEvent::mouse;
    d.value.pointer = MouseEvent{action, button, column, row};
    return d;
}

// Only the low two bits pick the button; 3 has none and yields -1, which callers must handle.
int buttonOf(int b) {
    switch (b & 3) {
    case 0: return mouseLeft;
    case 1: return mouseMiddle;
    case 2: return mouseRight;
    default: return -1;
    }
}

// ESC [ < b ; x ; y M (press or drag) or m (release). A malformed report is dropped up
// to its final byte, so none of it is typed as text.
DecodedInput sgrMouse(std::string_view bytes, int idleMs) {
    // Scanning starts after ESC [ <. For "\x1b[<0;10;5M" it stops on 'M' at index 10, so 11 bytes
    // are consumed: left press at column 10, row 5.
    std::size_t f = 3;
    while (f < bytes.size() && ((bytes[f] >= '0' && bytes[f] <= '9') || bytes[f] == ';')) ++f;
    if (f >= bytes.size()) {
        // More than 40 digits and semicolons with no final byte are dropped at once, without
        // waiting for the delay.
        if (timedOut(idleMs) || f > 40) return ignoredBytes(int(bytes.size()));
        return needMore();
    }
    const int consumed = int(f + 1);
    const char final = bytes[f];
    int values[3] = {0, 0, 0};
    int field = 0;
    for (std::size_t i = 3; i < f; ++i) {
        if (bytes[i] == ';') {
            if (++field > 2) return ignoredBytes(consumed);
        } else if (values[field] < 100000) {
            values[field] = values[field] * 10 + (bytes[i] - '0');
        }
    }
    if ((final != 'M' && final != 'm') || field != 2) return ignoredBytes(consumed);
    const int b = values[0], column = values[1], row = values[2];
    // Bit 64 marks wheel reports, which the program has no code for.
    if (b & 64 || column < 1 || row < 1) return ignoredBytes(consumed);  // wheel, nonsense
    // Motion keeps buttonOf's result, which is -1 when no button is held.
    if (b & 32) return mouseEvent(MouseEvent::move, buttonOf(b), column, row, consumed);
    const int button = buttonOf(b);
    if (button < 0) return ignoredBytes(consumed);
    return mouseEvent(final == 'M' ? MouseEvent::press : MouseEvent::release, button, column, row, consumed);
}

// ESC [ M b x y, each byte offset by 32 (terminals without SGR reports).
DecodedInput x10Mouse(std::string_view bytes, int idleMs) {
    // An X10 report is always exactly 6 bytes.
    if (bytes.size() < 6) return timedOut(idleMs) ? ignoredBytes(int(bytes.size())) : needMore();
    const int b = std::uint8_t(bytes[3]) - 32;
    const int column = std::uint8_t(bytes[4]) - 32, row = std::uint8_t(bytes[5]) - 32;
    if (b < 0 || b & 64 || column < 1 || row < 1) return ignoredBytes(6);
    if (b & 32) return mouseEvent(MouseEvent::move, buttonOf(b), column, row, 6);
    // X10 does not say which button was released; the release is reported as the left one.
    if ((b & 3) == 3) return mouseEvent(MouseEvent::release, mouseLeft, column, row, 6);
    return mouseEvent(MouseEvent::press, buttonOf(b), column, row, 6);
}

// The lead byte sets the length: C3 A9 gives n = 2 and cp = (3 << 6) | 0x29 = 0xE9. A stray
// continuation byte or an 0xF8+ lead is dropped alone.
DecodedInput utf8(std::string_view bytes, int idleMs) {
    const auto lead = std::uint8_t(bytes[0]);
    int n = 0;
    char32_t cp = 0;
    if ((lead & 0xE0) == 0xC0) n = 2, cp = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0) n = 3, cp = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0) n = 4, cp = lead & 0x07;
    else return ignoredBytes(1);
    for (int i = 1; i < n; ++i) {
        if (std::size_t(i) >= bytes.size()) return timedOut(idleMs) ? ignoredBytes(i) : needMore();
        const auto c = std::uint8_t(bytes[std::size_t(i)]);
        // Only the bytes before the bad one are dropped, so that byte is decoded afresh on the
        // next call.
        if ((c & 0xC0) != 0x80) return ignoredBytes(i);
        cp = (cp << 6) | (c & 0x3F);
    }
    const std::uint8_t ch = cp437from(cp);
    // A character with no code page 437 byte is dropped whole, all n bytes.
    return ch ? keyEvent(ch, n) : ignoredBytes(n);
}

// Longest table entry at the front of bytes; `longer` tells whether bytes could still
// grow into a longer entry.
const KeySequence* matchTable(std::string_view bytes, std::span<const KeySequence> table, bool& longer) {
    const KeySequence* best = nullptr;
    longer = false;
    for (const KeySequence& k : table) {
        if (k.bytes.empty()) continue;
        if (bytes.substr(0, k.bytes.size()) == k.bytes) {
            // Using >= lets a later entry of equal length replace an earlier one, which is how
            // extra entries appended to the table win.
            if (!best || k.bytes.size() >= best->bytes.size()) best = &k;
        } else if (k.bytes.size() > bytes.size() && std::string_view(k.bytes).substr(0, bytes.size()) == bytes) {
            longer = true;
        }
    }
    return best;
}

DecodedInput escape(std::string_view bytes, int idleMs, std::span<const KeySequence> table) {
    if (bytes.size() == 1) return unfinished(idleMs);
    const char second = bytes[1];
    if (second == '[' && bytes.size() >= 3 && bytes[2] == '<') return sgrMouse(bytes, idleMs);
    if (second == '[' && bytes.size() >= 3 && bytes[2] == 'M') return x10Mouse(bytes, idleMs);
    bool longer = false;
    // A complete match is taken at once, even when a longer entry also starts with these bytes.
    if (const KeySequence* k = matchTable(bytes, table, longer)) return keyEvent(k->code, int(k->bytes.size()));
    if (longer) {
        if (!timedOut(idleMs)) return needMore();
        // Esc O with nothing behind it was Alt-O, not the start of a key sequence.
        if (bytes.size() == 2 && altkey(second)) return keyEvent(altkey(second), 2);
        // Otherwise only the Esc is delivered; the bytes after it, such as "[", are decoded as
        // typed characters next time.
        return keyEvent(keyEsc, 1);
    }
    if (second == 0x1B) {
        // Esc before a key sequence: Alt with that key; only Alt-F2 means anything.
        const DecodedInput rest = escape(bytes.substr(1), idleMs, table);
        if (rest.kind == DecodedInput::incomplete) return unfinished(idleMs);
        if (rest.kind == DecodedInput::event && rest.value.kind == InputEvent::key && rest.value.code == keyF2)
            return keyEvent(keyAltF2, rest.consumed + 1);
        return keyEvent(keyEsc, 1);
    }
    if (second == '[') {
        // An unknown CSI: parameter bytes 0x20–0x3F up to a final byte 0x40–0x7E, all dropped
        // together. A byte outside those ranges, or more than 32 bytes, ends it without consuming
        // that byte.
        for (std::size_t i = 2; i < bytes.size(); ++i) {
            const auto c = std::uint8_t(bytes[i]);
            if (c >= 0x40 && c <= 0x7E) return ignoredBytes(int(i + 1));
            if (c < 0x20 || c > 0x3F || i > 32) return ignoredBytes(int(i));
        }
        return unfinished(idleMs);
    }
    if (second == 'O') {
        if (bytes.size() == 2) return timedOut(idleMs) ? keyEvent(altkey('O'), 2) : needMore();
        // Three bytes starting Esc O that the table lacks are dropped as one unit.
        return ignoredBytes(3);
    }
    if (const KeyCode alt = altkey(second)) return keyEvent(alt, 2);
    // Esc followed by a byte with no Alt code drops both bytes.
    return ignoredBytes(2);
}

}  // namespace

// Several terminals' forms map to one code. Entries of equal length are searched in order, and a
// later match replaces an earlier one.
std::vector<KeySequence> defaultKeySequences() {
    return {
        {"\x1b[A", keyUp},          {"\x1bOA", keyUp},          {"\x1b[B", keyDown},        {"\x1bOB", keyDown},
        {"\x1b[C", keyRight},       {"\x1bOC", keyRight},       {"\x1b[D", keyLeft},        {"\x1bOD", keyLeft},
        {"\x1b[H", keyHome},        {"\x1bOH", keyHome},        {"\x1b[1~", keyHome},       {"\x1b[7~", keyHome},
        {"\x1b[F", keyEnd},         {"\x1bOF", keyEnd},         {"\x1b[4~", keyEnd},        {"\x1b[8~", keyEnd},
        {"\x1b[5~", keyPgUp},       {"\x1b[6~", keyPgDn},       {"\x1b[2~", keyIns},        {"\x1b[3~", keyDel},
        {"\x1b[Z", keyShiftTab},    {"\x1bOP", keyF1},          {"\x1bOQ", keyF2},          {"\x1bOR", keyF3},
        {"\x1bOS", keyF4},          {"\x1b[11~", keyF1},        {"\x1b[12~", keyF2},        {"\x1b[13~", keyF3},
        {"\x1b[14~", keyF4},        {"\x1b[[A", keyF1},         {"\x1b[[B", keyF2},         {"\x1b[[C", keyF3},
        {"\x1b[[D", keyF4},         {"\x1b[[E", keyF5},         {"\x1b[15~", keyF5},        {"\x1b[17~", keyF6},
        {"\x1b[18~", keyF7},        {"\x1b[19~", keyF8},        {"\x1b[20~", keyF9},        {"\x1b[21~", keyF10},
        {"\x1b[1;3Q", keyAltF2},    {"\x1b[12;3~", keyAltF2},   {"\x1b[1;5H", keyCtrlHome}, {"\x1b[1;5F", keyCtrlEnd},
        {"\x1b[5;5~", keyCtrlPgUp}, {"\x1b[6;5~", keyCtrlPgDn}, {"\x1b[1;5D", keyCtrlLeft}, {"\x1b[1;5C", keyCtrlRight},
        {"\x1b[7^", keyCtrlHome},   {"\x1b[8^", keyCtrlEnd},    {"\x1b[5^", keyCtrlPgUp},   {"\x1b[6^", keyCtrlPgDn},
        {"\x1bOd", keyCtrlLeft},    {"\x1bOc", keyCtrlRight},
    };
}

DecodedInput decodeinput(std::string_view bytes, int idleMs, std::span<const KeySequence> table) {
    // An empty buffer is simply incomplete, so the caller waits.
    if (bytes.empty()) return needMore();
    const auto b = std::uint8_t(bytes[0]);
    if (b == 0x1B) {
        DecodedInput d = escape(bytes, idleMs, table);
        // A sequence the terminal defines for a key this program has no code for.
        if (d.kind == DecodedInput::event && d.value.kind == InputEvent::key && d.value.code == 0)
            d.kind = DecodedInput::ignored;
        return d;
    }
    if (b >= 0x80) return utf8(bytes, idleMs);
    if (b == 0) return ignoredBytes(1);
    // DEL (0x7F), which many terminals send for Backspace, becomes keyBackspace.
    if (b == 0x7F) return keyEvent(keyBackspace, 1);
    // Ctrl-C is how a terminal program is left: here that is Alt-X, File Exit with its
    // questions, so nothing unsaved is dropped.
    if (b == 0x03) return keyEvent(altkey('X'), 1);
    // Both CR and LF become keyEnter. Every other byte below 0x80 is its own code, so Ctrl-A
    // arrives as 1.
    if (b == '\n') return keyEvent(keyEnter, 1);
    return keyEvent(b, 1);
}

}  // namespace platform
