/*
 * Runs the Setup menu's interface commands: choosing weekday and time, the base letter, and the
 * serial port and interrupt line. When the link is transferring, each choice is then sent to the
 * interface inside a wait window, and a failed exchange is reported. Choices go into config and
 * the link globals. Base changes also store the download record in the file at once. refreshclock
 * keeps mainclock and its eight-character text together, and setclock and testinterface call it
 * before reading them.
 */
#include "core/cp290setup.h"

#include <algorithm>
#include <string>

#include "core/config.h"
#include "core/records.h"
#include "cp290/download.h"
#include "cp290/link.h"
#include "dialogs/message.h"
#include "platform/clock.h"
#include "tui/form.h"
#include "tui/input.h"
#include "tui/picklist.h"
#include "tui/screen.h"
#include "tui/window.h"

// Eight blanks, so the title line shows nothing until the first refreshclock.
ClockTime mainclock{};
std::array<char, 8> mainclocktext = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

namespace {

// Draws on the main screen itself, then gives the drawing area back to the window that
// had it (the title line lies outside every dialog box).
void drawmain(std::string_view text, int x, int y) {
    // With no window selected, wputs draws on the main screen; the saved pointer puts the dialog's
    // window back afterwards.
    Window* const was = currentWindow;
    if (was) wnselect(nullptr);
    wputs(text, x, y, int(text.size()), Palette[roleFields]);
    if (was) wnselect(was);
}

// Pick-list items are fixed-width records in static storage.
std::array<char, 7 * 9> weekdayitems() {
    // Exactly nine characters of each name are copied, forming seven fixed-width records.
    std::array<char, 7 * 9> items{};
    for (std::size_t i = 0; i < 7; ++i) std::copy_n(WeekdayNames[i].begin(), 9, items.begin() + i * 9);
    return items;
}

// Three blanks then the letter: item 0 is "   A" and item 15 is "   P".
std::array<char, 16 * 4> baseitems() {
    std::array<char, 16 * 4> items{};
    for (std::size_t i = 0; i < 16; ++i) {
        std::fill_n(items.begin() + i * 4, 3, ' ');
        items[i * 4 + 3] = char('A' + i);
    }
    return items;
}

// For "Day of Week" or "Select Base" (11 characters each), the width is max(itemSize, 13) = 13.
// Height equals count, so every item shows at once.
PickList choicelist(char* items, int count, int itemSize, const char* title, int placement) {
    PickList list;
    list.items = items;
    list.count = std::int16_t(count);
    list.itemSize = std::uint8_t(itemSize);
    // Wide enough for the title to show in the frame.
    list.width = std::uint8_t(std::max<int>(itemSize, int(std::string_view(title).size()) + 2));
    list.height = std::uint8_t(count);
    list.frameFlags = 0x802;
    list.placement = std::uint8_t(placement);
    list.windowMode = 2;
    list.title = title;
    list.maskBits = 255;
    return list;
}

// A wait window stands in for the exchange the steps run inside it.
template <class Steps>
void waiting(std::string_view message, Steps steps) {
    // The steps run while the wait window is up, and closing it returns focus to the window saved
    // first.
    Window* const before = currentWindow;
    Window* const wait = waitmsg(-1, message);
    steps();
    wnclose(wait, before);
}

constexpr int EntryWidth = 7;
constexpr std::string_view PortEntries = " COM-1  COM-2  COM-3  COM-4 ";
constexpr std::string_view IrqEntries =
    " IRQ-0  IRQ-1  IRQ-2  IRQ-3  IRQ-4  IRQ-5  IRQ-6  IRQ-7 "
    " IRQ-8  IRQ-9  IRQ10  IRQ11  IRQ12  IRQ13  IRQ14  IRQ15 ";
static_assert(PortEntries.size() == 4 * EntryWidth && IrqEntries.size() == 16 * EntryWidth);

// One of the two "Port" lists; the chosen index, or -1 when left with Esc.
int pickport(std::string_view entries, int current) {
    // Shared by both lists and sized for the longer; count limits each list to the entries just
    // copied in.
    static std::array<char, IrqEntries.size()> items{};
    std::copy(entries.begin(), entries.end(), items.begin());
    PickList list;
    list.items = items.data();
    // 28 / 7 gives 4 port items; 112 / 7 gives 16 IRQ items.
    list.count = std::int16_t(entries.size() / EntryWidth);
    list.itemSize = EntryWidth;
    list.width = EntryWidth;
    list.height = std::uint8_t(list.count);
    list.current = std::int16_t(current);
    list.frameFlags = 0x802;
    list.placement = 1;
    list.windowMode = 2;
    list.title = "Port";
    list.maskBits = 255;
    // Cleared so an Esc left from an earlier prompt is not read as leaving this list.
    lastkey = 0;
    const int chosen = picklist(list, pickSelect | pickRedraw | pickNoEnd);
    if (lastkey == keyEsc || chosen < 0 || chosen >= list.count) return -1;
    return chosen;
}

}  // namespace

// Keeps "hh:mm" and the last three characters, so "09:41:07 PM" becomes "09:41 PM".
void refreshclock() {
    mainclock = timenow();
    const std::string_view t = timetext(mainclock);  // "hh:mm:ss AM"
    std::copy_n(t.begin(), 5, mainclocktext.begin());
    std::copy_n(t.end() - 3, 3, mainclocktext.begin() + 5);
    drawmain(mainclockview(), 70, 2);
}

void setclock() {
    static std::array<char, 7 * 9> items = weekdayitems();
    PickList list = choicelist(items.data(), 7, 9, "Day of Week", 4);
    // An out-of-range weekday starts the list at the nearest end.
    list.current = std::int16_t(std::clamp<int>(today_weekday, 0, 6));
    wgotoxy(45, 6);
    lastkey = 0;
    const int day = picklist(list, pickSelect | pickRedraw | pickNoEnd);
    if (lastkey == keyEsc || day < 0 || day > 6) return;
    // The date the daylight-saving question and the sun times go by is today's, also
    // when the program has been running since yesterday; the weekday is the one chosen.
    set_today();
    today_weekday = std::int16_t(day);
    drawmain(WeekdayNames[std::size_t(day)], 60, 2);

    // The text typed stays in the field when it is refused, so the user can mend it.
    std::array<char, 10> text{};
    std::fill_n(text.begin(), 9, ' ');
    std::copy_n(mainclocktext.begin(), 8, text.begin());
    int hour = 0, minute = 0;
    // Repeats until the nine characters parse or Esc leaves; nothing is applied before the time
    // parses.
    for (;;) {
        askvalue(TimePrompt.data(), text.data(), 9);
        if (lastkey == keyEsc) return;
        if (parseclocktext({text.data(), 9}, hour, minute)) break;
    }

    char dst = 'Y';
    // The default answer is today's own daylight-saving state; a No and an Esc are told apart
    // through lastkey.
    if (!askyesno(DstQuestion, isdst(today_date), 1)) {
        if (lastkey == keyEsc) return;
        dst = 'N';
    }
    // The clock is applied locally even without a link; only the send needs one.
    applyclock(dst, hour, minute);
    refreshclock();
    if (!linktransferring()) return;

    waiting(SettingTime, [&] { sendclock(day, hour, minute); });
    // A negative linkstatus after the exchange counts as a failure.
    if (linkstatus < 0) showmsg(linkerrortext(TransferError), Palette[roleErrors]);
}

void setbase() {
    static std::array<char, 16 * 4> items = baseitems();
    PickList list = choicelist(items.data(), 16, 4, "Select Base", 1);
    const char current = char(config.get(cfg::baseHouse));
    // A stored letter outside A..P starts the list on A.
    list.current = std::int16_t(current >= 'A' && current <= 'P' ? current - 'A' : 0);
    lastkey = 0;
    const int chosen = picklist(list, pickSelect | pickRedraw | pickNoEnd);
    if (lastkey == keyEsc || chosen < 0 || chosen > 15) return;
    const char letter = char('A' + chosen);
    config.set(cfg::baseHouse, std::uint8_t(letter));
    if (!linktransferring()) return;

    bool sent = false;
    waiting(SettingBase, [&] { sent = sendbase(letter); });
    // Runs after the exchange whatever its outcome, before any error message; it does nothing when
    // the download block is unchanged.
    keep_last_download_record();
    if (!sent) showmsg(linkerrortext(TransferError), Palette[roleErrors]);
}

void testinterface() {
    // Without a transferring link, nothing is shown.
    if (!linktransferring()) return;
    Window* const before = currentWindow;
    Window* const box = wnopen2(60, 6, 2, 1, 1, " Testing Interface ");
    // A window that fails to open ends the test silently.
    if (!box) return;
    // Refreshed first, so the computer row and the values handed to readinterface match the title
    // line.
    refreshclock();

    const std::uint8_t label = Palette[roleBoxLabel];
    const std::uint8_t value = Palette[roleBoxBkground];
    const char base = char(config.get(cfg::baseHouse));
    const int weekday = std::clamp<int>(today_weekday, 0, 6);
    wputs("Computer Base: ", 5, 2, 0, label);
    wputs(std::string_view(&base, 1), 20, 2, 0, value);
    wputs("Day: ", 27, 2, 0, label);
    wputs(WeekdayNames[std::size_t(weekday)], 0, 0, 0, value);
    wputs("Time: ", 45, 2, 0, label);
    wputs(mainclockview(), 0, 0, 0, value);

    // Starts with the computer's own values; the interface row prints what readinterface leaves in
    // it.
    InterfaceClock interface { std::int16_t(weekday), mainclock.hour, mainclock.minute, base };
    if (!readinterface(interface)) {
        wfield(" " + std::string(linkerrortext("Transfer Error")) + " ", 1, 4, 0, fieldCentre, Palette[roleErrors]);
    } else {
        const std::array<char, 8> t = clock12(interface.hour, interface.minute);
        wputs("Interface Base: ", 4, 4, 0, label);
        wputs(std::string_view(&interface.base, 1), 0, 0, 0, value);
        wputs("Day: ", 27, 4, 0, label);
        wputs(WeekdayNames[std::size_t(std::clamp<int>(interface.day, 0, 7))], 0, 0, 0, value);
        wputs("Time: ", 45, 4, 0, label);
        wputs(std::string_view(t.data(), t.size()), 0, 0, 0, value);
        // The interface answers 0 instead of 1 once it has lost power: its clock and
        // events are gone, whatever the row above seems to say.
        if (transfer_mode == 0 && linkstatus == 0)
            wfield(InterfaceLostPower, 1, 5, 0, fieldCentre, Palette[roleErrors]);
    }
    // Shown in both outcomes; the key pressed is kept in lastkey.
    wfield("Hit Any Key to Continue", 1, 6, 0, fieldCentre, Palette[roleBoxMessage]);
    lastkey = getkey();
    wnclose(box, before);
}

void portsetup() {
    const char configuredPort = char(config.get(cfg::port));
    // The raw byte is 0..255, so a stored -1 compares as 255 here.
    const int configuredIrq = config.get(cfg::irq);
    const int portIndex = configuredPort >= '1' && configuredPort <= '4' ? configuredPort - '1' : 0;

    const int chosenPort = pickport(PortEntries, portIndex);
    if (chosenPort < 0) return;
    const char port = char('1' + chosenPort);
    // The IRQ list opens on the chosen port's standard line, not the configured one.
    const std::int16_t standard = standardirq(port);
    const int irq = pickport(IrqEntries, standard);
    if (irq < 0) return;

    // Outside transfer mode 1, changing the port or the line asks first; repeating the current
    // pair does not.
    if (transfer_mode != 1 && (port != configuredPort || irq != configuredIrq) && !askyesno(TransferModeQuestion, 0, 0))
        return;
    // A non-standard line needs its own confirmation, even when it is the configured one.
    if (irq != standard && !askyesno(NonStandardIrqQuestion, 0, 0)) return;

    // config reaches the file only through save_config; the link globals take effect before the
    // test below.
    config.set(cfg::port, std::uint8_t(port));
    config.set(cfg::irq, std::uint8_t(irq));
    linkPort = port;
    linkIrq = std::int16_t(irq);
    testinterface();
}
