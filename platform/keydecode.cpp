#include "platform/keydecode.h"

#include "platform/cp437.h"

namespace platform {
namespace {

// Key codes (256 + scan code) this layer produces.
enum : std::int16_t {
    kShiftTab = 271, kF1 = 315, kF2 = 316, kF3 = 317, kF4 = 318, kF5 = 319, kF6 = 320,
    kF7 = 321, kF8 = 322, kF9 = 323, kF10 = 324, kHome = 327, kUp = 328, kPgUp = 329,
    kLeft = 331, kRight = 333, kEnd = 335, kDown = 336, kPgDn = 337, kIns = 338, kDel = 339,
    kAltF2 = 361, kCtrlLeft = 371, kCtrlRight = 372, kCtrlEnd = 373, kCtrlPgDn = 374,
    kCtrlHome = 375, kCtrlPgUp = 388, kAlt1 = 376, kAlt0 = 385,
};

constexpr char altLetterTable[] = "QWERTYUIOP    ASDFGHJKL     ZXCVBNM";

std::int16_t altcode(char c) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c >= '1' && c <= '9') return std::int16_t(kAlt1 + (c - '1'));
    if (c == '0') return kAlt0;
    if (c < 'A' || c > 'Z') return 0;
    for (int i = 0; i < 35; ++i)
        if (altLetterTable[i] == c) return std::int16_t(256 + 16 + i);
    return 0;
}

DecodedInput keyEvent(std::int16_t code, int consumed) {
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

bool timedOut(int idleMs) { return idleMs >= escDelayMs; }

// An unfinished escape sequence: wait for the rest, or after the delay let its Esc stand alone.
DecodedInput unfinished(int idleMs) { return timedOut(idleMs) ? keyEvent(27, 1) : needMore(); }

DecodedInput mouseEvent(MouseEvent::Action action, int button, int column, int row, int consumed) {
    DecodedInput d;
    d.kind = DecodedInput::event;
    d.consumed = consumed;
    d.value.kind = InputEvent::mouse;
    d.value.pointer = MouseEvent{action, button, column, row};
    return d;
}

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
    std::size_t f = 3;
    while (f < bytes.size() && ((bytes[f] >= '0' && bytes[f] <= '9') || bytes[f] == ';')) ++f;
    if (f >= bytes.size()) {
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
    if (b & 64 || column < 1 || row < 1) return ignoredBytes(consumed);  // wheel, nonsense
    if (b & 32) return mouseEvent(MouseEvent::move, buttonOf(b), column, row, consumed);
    const int button = buttonOf(b);
    if (button < 0) return ignoredBytes(consumed);
    return mouseEvent(final == 'M' ? MouseEvent::press : MouseEvent::release, button, column, row, consumed);
}

// ESC [ M b x y, each byte offset by 32 (terminals without SGR reports).
DecodedInput x10Mouse(std::string_view bytes, int idleMs) {
    if (bytes.size() < 6) return timedOut(idleMs) ? ignoredBytes(int(bytes.size())) : needMore();
    const int b = std::uint8_t(bytes[3]) - 32;
    const int column = std::uint8_t(bytes[4]) - 32, row = std::uint8_t(bytes[5]) - 32;
    if (b < 0 || b & 64 || column < 1 || row < 1) return ignoredBytes(6);
    if (b & 32) return mouseEvent(MouseEvent::move, buttonOf(b), column, row, 6);
    if ((b & 3) == 3) return mouseEvent(MouseEvent::release, mouseLeft, column, row, 6);
    return mouseEvent(MouseEvent::press, buttonOf(b), column, row, 6);
}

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
        if ((c & 0xC0) != 0x80) return ignoredBytes(i);
        cp = (cp << 6) | (c & 0x3F);
    }
    const std::uint8_t ch = cp437from(cp);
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
    if (const KeySequence* k = matchTable(bytes, table, longer)) return keyEvent(k->code, int(k->bytes.size()));
    if (longer) {
        if (!timedOut(idleMs)) return needMore();
        // Esc O with nothing behind it was Alt-O, not the start of a key sequence.
        if (bytes.size() == 2 && altcode(second)) return keyEvent(altcode(second), 2);
        return keyEvent(27, 1);
    }
    if (second == 0x1B) {
        // Esc before a key sequence: Alt with that key; only Alt-F2 means anything.
        const DecodedInput rest = escape(bytes.substr(1), idleMs, table);
        if (rest.kind == DecodedInput::incomplete) return unfinished(idleMs);
        if (rest.kind == DecodedInput::event && rest.value.kind == InputEvent::key && rest.value.code == kF2)
            return keyEvent(kAltF2, rest.consumed + 1);
        return keyEvent(27, 1);
    }
    if (second == '[') {
        for (std::size_t i = 2; i < bytes.size(); ++i) {
            const auto c = std::uint8_t(bytes[i]);
            if (c >= 0x40 && c <= 0x7E) return ignoredBytes(int(i + 1));
            if (c < 0x20 || c > 0x3F || i > 32) return ignoredBytes(int(i));
        }
        return unfinished(idleMs);
    }
    if (second == 'O') {
        if (bytes.size() == 2) return timedOut(idleMs) ? keyEvent(altcode('O'), 2) : needMore();
        return ignoredBytes(3);
    }
    if (const std::int16_t alt = altcode(second)) return keyEvent(alt, 2);
    return ignoredBytes(2);
}

}  // namespace

std::vector<KeySequence> defaultKeySequences() {
    return {
        {"\x1b[A", kUp}, {"\x1bOA", kUp}, {"\x1b[B", kDown}, {"\x1bOB", kDown},
        {"\x1b[C", kRight}, {"\x1bOC", kRight}, {"\x1b[D", kLeft}, {"\x1bOD", kLeft},
        {"\x1b[H", kHome}, {"\x1bOH", kHome}, {"\x1b[1~", kHome}, {"\x1b[7~", kHome},
        {"\x1b[F", kEnd}, {"\x1bOF", kEnd}, {"\x1b[4~", kEnd}, {"\x1b[8~", kEnd},
        {"\x1b[5~", kPgUp}, {"\x1b[6~", kPgDn}, {"\x1b[2~", kIns}, {"\x1b[3~", kDel},
        {"\x1b[Z", kShiftTab},
        {"\x1bOP", kF1}, {"\x1bOQ", kF2}, {"\x1bOR", kF3}, {"\x1bOS", kF4},
        {"\x1b[11~", kF1}, {"\x1b[12~", kF2}, {"\x1b[13~", kF3}, {"\x1b[14~", kF4},
        {"\x1b[[A", kF1}, {"\x1b[[B", kF2}, {"\x1b[[C", kF3}, {"\x1b[[D", kF4}, {"\x1b[[E", kF5},
        {"\x1b[15~", kF5}, {"\x1b[17~", kF6}, {"\x1b[18~", kF7}, {"\x1b[19~", kF8},
        {"\x1b[20~", kF9}, {"\x1b[21~", kF10},
        {"\x1b[1;3Q", kAltF2}, {"\x1b[12;3~", kAltF2},
        {"\x1b[1;5H", kCtrlHome}, {"\x1b[1;5F", kCtrlEnd}, {"\x1b[5;5~", kCtrlPgUp},
        {"\x1b[6;5~", kCtrlPgDn}, {"\x1b[1;5D", kCtrlLeft}, {"\x1b[1;5C", kCtrlRight},
        {"\x1b[7^", kCtrlHome}, {"\x1b[8^", kCtrlEnd}, {"\x1b[5^", kCtrlPgUp},
        {"\x1b[6^", kCtrlPgDn}, {"\x1bOd", kCtrlLeft}, {"\x1bOc", kCtrlRight},
    };
}

DecodedInput decodeinput(std::string_view bytes, int idleMs, std::span<const KeySequence> table) {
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
    if (b == 0x7F) return keyEvent(8, 1);
    // Ctrl-C is how a terminal program is left: here that is Alt-X, File Exit with its
    // questions, so nothing unsaved is dropped.
    if (b == 0x03) return keyEvent(altcode('X'), 1);
    if (b == '\n') return keyEvent(13, 1);
    return keyEvent(b, 1);
}

}  // namespace platform
