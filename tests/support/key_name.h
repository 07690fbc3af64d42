// Key codes by the names the program gives them, so that a failing key table says
// "keyCtrlHome" or "altkey('X')" where it would say 375 or 301.
//
//   EXPECT_EQ(getkey(), c.key) << keyname(c.key);
#ifndef VANTOREL_TESTS_SUPPORT_KEY_NAME_H
#define VANTOREL_TESTS_SUPPORT_KEY_NAME_H

#include <string>
#include <string_view>
#include <vector>

#include "platform/keycodes.h"

namespace testsupport {

struct KeyName {
    KeyCode code;
    std::string_view name;
};

// Every named constant of platform/keycodes.h; a test reads that header and holds this
// table to it, so a new constant without a name here fails.
inline constexpr KeyName keyNames[] = {
    {keyCtrlA, "keyCtrlA"},
    {keyBackspace, "keyBackspace"},
    {keyTab, "keyTab"},
    {keyEnter, "keyEnter"},
    {keyCtrlY, "keyCtrlY"},
    {keyEsc, "keyEsc"},
    {keyShiftTab, "keyShiftTab"},
    {keyF1, "keyF1"},
    {keyF2, "keyF2"},
    {keyF3, "keyF3"},
    {keyF4, "keyF4"},
    {keyF5, "keyF5"},
    {keyF6, "keyF6"},
    {keyF7, "keyF7"},
    {keyF8, "keyF8"},
    {keyF9, "keyF9"},
    {keyF10, "keyF10"},
    {keyHome, "keyHome"},
    {keyUp, "keyUp"},
    {keyPgUp, "keyPgUp"},
    {keyLeft, "keyLeft"},
    {keyRight, "keyRight"},
    {keyEnd, "keyEnd"},
    {keyDown, "keyDown"},
    {keyPgDn, "keyPgDn"},
    {keyIns, "keyIns"},
    {keyDel, "keyDel"},
    {keyAltF2, "keyAltF2"},
    {keyCtrlLeft, "keyCtrlLeft"},
    {keyCtrlRight, "keyCtrlRight"},
    {keyCtrlEnd, "keyCtrlEnd"},
    {keyCtrlPgDn, "keyCtrlPgDn"},
    {keyCtrlHome, "keyCtrlHome"},
    {keyCtrlPgUp, "keyCtrlPgUp"},
    {keyAlt1, "keyAlt1"},
    {keyAlt0, "keyAlt0"},
    {mouseRightHeld, "mouseRightHeld"},
    {mouseMiddleHeld, "mouseMiddleHeld"},
    {mouseLeftHeld, "mouseLeftHeld"},
    {mouseRightClick, "mouseRightClick"},
    {mouseMiddleClick, "mouseMiddleClick"},
    {mouseLeftClick, "mouseLeftClick"},
    {keyThumbDragged, "keyThumbDragged"},
    {keyScrollRedraw, "keyScrollRedraw"},
    {keyLeaveMenu, "keyLeaveMenu"},
    {keyExcluded, "keyExcluded"},
};

// The constant's name, else altkey('X') for Alt with a letter or digit, else the
// character in quotes, else the number.
inline std::string keyname(int code) {
    for (const KeyName& k : keyNames)
        if (k.code == code) return std::string(k.name);
    if (code != 0) {
        for (char c = 'A'; c <= 'Z'; ++c)
            if (altkey(c) == code) return std::string("altkey('") + c + "')";
        for (char c = '0'; c <= '9'; ++c)
            if (altkey(c) == code) return std::string("altkey('") + c + "')";
    }
    if (code >= 32 && code < 127) return std::string("'") + char(code) + "'";
    return std::to_string(code);
}

// A list of codes as names, for the message of a failed comparison of key sequences.
template <class Code>
std::string keynames(const std::vector<Code>& codes) {
    std::string out = "{";
    for (std::size_t i = 0; i < codes.size(); ++i) out += (i ? ", " : "") + keyname(int(codes[i]));
    return out + "}";
}

}  // namespace testsupport

#endif
