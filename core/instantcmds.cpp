#include "core/instantcmds.h"

#include <algorithm>
#include <array>

#include "core/fieldrules.h"
#include "core/mainbar.h"
#include "core/transfercmds.h"
#include "cp290/download.h"
#include "cp290/instant.h"
#include "cp290/link.h"
#include "dialogs/message.h"
#include "tui/form.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"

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

// The level code of a DIM, or false when the user gave up.
bool asklevel(std::uint8_t& levelCode) {
    std::array<char, 5> text = {' ', '4', '0', ' ', '\0'};
    for (;;) {
        levelprompt(text);
        if (lastkey == keyF4) {
            // The event editor's level list: every entry reads as a level of 0..100.
            lastkey = 0;
            char chosen[3];
            if (!pick_dim_level(chosen)) return false;
            std::copy_n(chosen, 3, text.begin());
            text[3] = ' ';
        }
        if (lastkey == keyEsc) return false;
        if (dimlevel({text.data(), 4}, levelCode)) return true;
    }
}

}  // namespace

void instant(char command) {
    main_idle = 0;  // the main screen's key hook stays out of the level prompt
    if (!linktransferring()) return;
    const std::uint8_t function = command == 'O' ? FunctionOn : command == 'D' ? FunctionDim : FunctionOff;
    std::uint8_t level = 0;
    if (function == FunctionDim && !asklevel(level)) return;

    for (char house = 'A'; house <= 'P'; ++house) {
        const HouseUnits units = markedunits(house);
        if (units.empty()) continue;
        std::array<char, SendingFor.size()> message{};
        std::copy(SendingFor.begin(), SendingFor.end(), message.begin());
        message.back() = house;

        Window* const before = currentWindow;
        Window* const wait = waitmsg(-1, {message.data(), message.size()});
        const bool sent = sendinstant(function, level, house, units);
        wnclose(wait, before);
        if (!sent) {
            showmsg(linkerrortext(TransferError), Palette[roleErrors]);
            return;
        }
    }
}
