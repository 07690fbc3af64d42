// The key codes every layer speaks: what the terminal decoder produces, what getkey
// hands out and what the toolkit adds for the mouse and its own signals. A code is the
// character for plain keys and 256 + the PC scan code for extended ones, so that each
// key has one number whatever terminal sent it. They sit outside namespace platform
// because they are the program's vocabulary, not a platform service.
#ifndef VANTOREL_PLATFORM_KEYCODES_H
#define VANTOREL_PLATFORM_KEYCODES_H

#include <cstdint>

using KeyCode = std::int16_t;

// Characters and control keys
inline constexpr KeyCode keyCtrlA = 1;
inline constexpr KeyCode keyBackspace = 8;
inline constexpr KeyCode keyTab = 9;
inline constexpr KeyCode keyEnter = 13;
inline constexpr KeyCode keyCtrlY = 25;
inline constexpr KeyCode keyEsc = 27;
// Extended keys: 256 + scan code
inline constexpr KeyCode keyShiftTab = 271;
inline constexpr KeyCode keyF1 = 315, keyF2 = 316, keyF3 = 317, keyF4 = 318, keyF5 = 319, keyF6 = 320, keyF7 = 321,
                         keyF8 = 322, keyF9 = 323, keyF10 = 324;
inline constexpr KeyCode keyHome = 327, keyUp = 328, keyPgUp = 329, keyLeft = 331, keyRight = 333, keyEnd = 335,
                         keyDown = 336, keyPgDn = 337, keyIns = 338, keyDel = 339;
inline constexpr KeyCode keyAltF2 = 361;
inline constexpr KeyCode keyCtrlLeft = 371, keyCtrlRight = 372, keyCtrlEnd = 373, keyCtrlPgDn = 374, keyCtrlHome = 375,
                         keyCtrlPgUp = 388;
inline constexpr KeyCode keyAlt1 = 376, keyAlt0 = 385;  // Alt-1..Alt-9 are 376..384
// Mouse and control codes
inline constexpr KeyCode mouseRightHeld = 994, mouseMiddleHeld = 995, mouseLeftHeld = 996;
inline constexpr KeyCode mouseRightClick = 997, mouseMiddleClick = 998, mouseLeftClick = 999;
inline constexpr KeyCode keyThumbDragged = 1000;
inline constexpr KeyCode keyScrollRedraw = 2000;
inline constexpr KeyCode keyLeaveMenu = 800;
inline constexpr KeyCode keyExcluded = 801;

// Alt-letter table: one character per scan code 16..50, blank where no letter.
inline constexpr char altLetters[] = "QWERTYUIOP    ASDFGHJKL     ZXCVBNM";
// The code of Alt with a letter or digit, 0 for other characters.
constexpr KeyCode altkey(char c) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c >= '1' && c <= '9') return KeyCode(keyAlt1 + (c - '1'));
    if (c == '0') return keyAlt0;
    for (int i = 0; i < 35; ++i)
        if (c >= 'A' && c <= 'Z' && altLetters[i] == c) return KeyCode(256 + 16 + i);
    return 0;
}
// F1..F10
constexpr KeyCode fkey(int n) { return KeyCode(keyF1 + n - 1); }

#endif
