#include "cp290/instant.h"

#include <algorithm>

#include "core/records.h"
#include "cp290/download.h"
#include "cp290/link.h"
#include "dialogs/message.h"
#include "tui/form.h"
#include "tui/input.h"
#include "tui/numbers.h"
#include "tui/picklist.h"
#include "tui/screen.h"
#include "tui/window.h"

std::int16_t* instantidleflag = nullptr;

namespace {

// The level prompt: a one-line box around the line editor, left with Enter (or F2),
// Esc or F4 (the list of levels).
void levelprompt(std::array<char, 5>& text) {
    Window* const before = currentWindow;
    const int L = int(LevelPrompt.size());
    Window* const box = wnopen2(std::max(L + 4 + 2, 19), 1, 2, 1, 1, "");
    if (!box) {
        lastkey = keyEsc;
        return;
    }
    wputs(LevelPrompt, 2, 1, 0, Palette[roleBoxLabel]);
    setcursor(1, 0);
    for (;;) {
        editfield(0, text.data(), L + 2, 1, 4, 0, Palette[roleBoxEdit]);
        if (lastkey == keyF2) lastkey = keyEnter;
        if (lastkey == keyEnter || lastkey == keyEsc || lastkey == keyF4) break;
    }
    wnclose(box, before);
}

std::array<char, LevelChoices.size() * 3> levelitems() {
    std::array<char, LevelChoices.size() * 3> items{};
    for (std::size_t i = 0; i < LevelChoices.size(); ++i) std::copy_n(LevelChoices[i].begin(), 3, items.begin() + i * 3);
    return items;
}

// The level code of a DIM, or false when the user gave up.
bool asklevel(std::uint8_t& levelCode) {
    std::array<char, 5> text = {' ', '4', '0', ' ', '\0'};
    for (;;) {
        levelprompt(text);
        if (lastkey == keyF4) {
            static std::array<char, LevelChoices.size() * 3> items = levelitems();
            PickList list;
            list.items = items.data();
            list.count = std::int16_t(LevelChoices.size());
            list.itemSize = 3;
            list.width = 6;
            list.height = std::uint8_t(LevelChoices.size());
            list.frameFlags = 0x802;
            list.placement = 1;
            list.windowMode = 2;
            list.maskBits = 255;
            lastkey = 0;
            const int chosen = picklist(list, pickSelect | pickRedraw | pickNoEnd);
            if (lastkey == keyEsc || chosen < 0) return false;
            std::copy_n(LevelChoices[std::size_t(chosen)].begin(), 3, text.begin());
            text[3] = ' ';
        }
        if (lastkey == keyEsc) return false;
        if (dimlevel({text.data(), 4}, levelCode)) return true;
    }
}

}  // namespace

HouseUnits markedunits(char house) {
    HouseUnits u;
    const int count = std::clamp<int>(unit_cursor.count, 0, maxRows);
    for (int i = 0; i < count; ++i) {
        const UnitRecord& r = unit_table[std::size_t(i)];
        if (!unit_marks[std::size_t(i)] || r[unitf::house.offset] != house) continue;
        const int n = strtonum(field(r, unitf::unit), 2, 0);
        if (n >= 1 && n <= 8) u.units1to8 |= unitbit(n);
        else if (n >= 9 && n <= 16) u.units9to16 |= unitbit(n);
    }
    return u;
}

bool dimlevel(std::string_view text, std::uint8_t& levelCode) {
    const std::int32_t level = strtonum(text, int(text.size()), 0);
    if (level < 0 || level > 100) return false;
    levelCode = levelcode(level);
    return true;
}

void instant(char command) {
    if (instantidleflag) *instantidleflag = 0;
    if (!linktransferring()) return;
    std::uint8_t function = command == 'O' ? FunctionOn : command == 'D' ? FunctionDim : FunctionOff;
    std::uint8_t level = 0;
    if (function == FunctionDim && !asklevel(level)) return;

    for (char house = 'A'; house <= 'P'; ++house) {
        const HouseUnits u = markedunits(house);
        if (u.units9to16 == 0 && u.units1to8 == 0) continue;
        std::array<char, SendingFor.size()> message{};
        std::copy(SendingFor.begin(), SendingFor.end(), message.begin());
        message.back() = house;

        Window* const before = currentWindow;
        Window* const wait = waitmsg(-1, {message.data(), message.size()});
        if (!linktestpause()) {
            linkopen();
            if (linkstatus == 0) {
                cpdirect(function, level, house, u.units9to16, u.units1to8);
                if (linkstatus >= 0) {
                    // The report only confirms the command; it does not steer what the
                    // remaining houses are sent.
                    std::uint8_t reportFunction = 0, report9to16 = 0, report1to8 = 0;
                    char reportHouse = ' ', reportBase = ' ';
                    cpreport(reportFunction, reportHouse, reportBase, report9to16, report1to8);
                    if (linkstatus < 0) linkstatus = 1;  // a missing report is not a failure
                }
                linkclose();
            }
        }
        wnclose(wait, before);
        if (linkstatus < 0) {
            showmsg(TransferError, Palette[roleErrors]);
            return;
        }
    }
}
