#include "dialogs/message.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/console.h"
#include "platform/typeahead.h"
#include "tui/button.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

// The message box's bar lives for the whole run, but every box opens on its own first
// button: a highlight carried over from an earlier box turned a second Enter into that
// box's answer ("No" to "Save Changes to File?" after an earlier No).
constexpr int maxButtons = 6;
std::array<KeyCode, maxButtons> boxCodes{};
std::array<std::uint8_t, maxButtons> boxColumns{};
std::array<std::uint8_t, maxButtons> boxRows{};
std::array<const char*, maxButtons> boxLabels{};
ButtonBar boxBar{0, 1, 3, boxCodes.data(), boxColumns.data(), boxRows.data(), boxLabels.data(), nullptr};

constexpr std::string_view hitAnyKey = "Hit Any Key to Continue";

int progressNext = 2;  // the column the wait window's bar continues from

// The last wait window opened: while it is open, keys typed are typed blind.
Window* waitBox = nullptr;
bool waiting() { return waitBox && wnexists(waitBox); }

}  // namespace

int msgbox(int placement, std::string_view message, std::initializer_list<MsgButton> buttons) {
    int count = 0;
    for (const MsgButton& b : buttons) {
        if (count == maxButtons) break;
        boxLabels[std::size_t(count)] = b.label;
        boxCodes[std::size_t(count)] = b.code;
        boxColumns[std::size_t(count)] = 0;
        boxRows[std::size_t(count)] = 3;
        ++count;
    }
    boxBar.count = std::uint8_t(count);
    boxBar.current = 1;

    int width = 3;
    for (int i = 0; i < count; ++i) width += int(std::string_view(boxLabels[std::size_t(i)]).size()) + 3;
    width = std::max(width, int(message.size()) + 2);

    Window* prev = currentWindow;
    Window* box = wnopen2(width, 4, 2, placement, 1, "");
    if (!box) return -1;
    setcursor(0, 0);
    wfield(message, 1, 1, 0, fieldCentre, Palette[roleBoxWaitPrompt]);
    btndraw(boxBar, box);

    int result = 0;
    KeyCode key = 0;
    for (;;) {
        KeyCode code = btnkey(&key, boxBar, box);
        if (code) {
            result = code;
            break;
        }
        if (key == keyEsc) {
            result = 0;
            break;
        }
        key = getkey();
        if (key >= 'a' && key <= 'z') key = KeyCode(key - 'a' + 'A');
    }
    wnclose(box, prev);
    return result;
}

int askyesno(std::string_view message, int yesFirst, int withCancel) {
    const std::uint16_t savedMask = hotmask;
    hotmask = 0;
    const MsgButton yes{"  ~Yes  ", 'Y'}, no{"  ~No  ", 'N'}, cancel{" ~Cancel ", 'C'};
    const MsgButton first = yesFirst ? yes : no;
    const MsgButton second = yesFirst ? no : yes;
    int r = withCancel ? msgbox(1, message, {first, second, cancel}) : msgbox(1, message, {first, second});
    lastkey = KeyCode(r);
    if (r == 0 || r == 'C') lastkey = keyEsc;
    hotmask = savedMask;
    return r == 'Y' ? 1 : 0;
}

void showmsg(std::string_view message, std::uint8_t attr) {
    // No hot spot or hook of another window may act while the message waits.
    const std::array<HotSlot, 8> saved = hotslots;
    hotslots.fill(HotSlot{});
    int width = std::max(int(message.size()), int(hitAnyKey.size())) + 2;
    Window* prev = currentWindow;
    Window* box = wnopen2(width, 2, 2, 1, 1, "");
    if (box) {
        wfield(message, 1, 1, 0, fieldCentre, attr);
        wfield(hitAnyKey, 1, 2, 0, fieldCentre | fieldWaitKey, Palette[roleBoxBkground]);
        wnclose(box, prev);
    }
    hotslots = saved;
}

// The caller blocks on the serial line (or the disk) as soon as this returns, with no
// input wait to show the screen: the box and each step of its bar go to the terminal
// here, or the user would look at the previous screen (a question already answered)
// for as long as the work takes.
Window* waitmsg(int percent, std::string_view message) {
    Window* win = currentWindow;
    const bool opened = !message.empty();
    if (opened) {
        win = wnopen2(int(message.size()) + 2, percent < 0 ? 1 : 2, 2, 1, 1, "");
        if (!win) return nullptr;
        setcursor(0, 0);
        wputs(message, 2, 1, 0, Palette[roleBoxWaitPrompt]);
        progressNext = 2;
        waitBox = win;
        platform::blindbegin(waiting);
    }
    if (percent < 0 || !win) {
        if (opened) platform::flushscreen();
        return win;
    }
    percent = std::min(percent, 100);
    const std::int16_t w = std::int16_t(win->x2 - win->x1 - 1);
    const std::int16_t a = std::int16_t(percent * w / 100 + 1);
    // The bar ends at the interior's last column: one further would be the frame.
    const int last = std::min<int>(opened ? w + 1 : a, w);
    const std::uint8_t ch = opened ? 0xB1 : 0xDB;
    for (int col = progressNext; col <= last; ++col) wputc(ch, col, 2, Palette[roleProgressBar]);
    if (opened || last >= progressNext) platform::flushscreen();
    progressNext = a + 1;
    return win;
}
