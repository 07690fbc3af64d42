/*
 * Holds the Setup commands that change or show the configuration. The prompt helpers refill an
 * askvalue box from the current configuration value, and they treat a nonzero askvalue result or
 * Esc in lastkey as a cancel. Printer and event-display setup ask their fields in a fixed order,
 * and the first cancel stops the rest. show_setup opens its own saved window over the current one,
 * draws four boxed groups from config, waits for one key and goes back to the window it found.
 */
#include "core/settings.h"

#include <array>

#include "calendar/location.h"
#include "calendar/sun.h"
#include "core/config.h"
#include "core/records.h"
#include "tui/form.h"
#include "tui/input.h"
#include "tui/numbers.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

// Asks for a number in a width-column box until it passes; false on Esc.
template <typename Valid>
bool ask_number(std::string_view prompt, int width, int& value, Valid valid) {
    // An answer that fails valid leaves value unchanged, so the box comes back showing the last
    // accepted number.
    for (;;) {
        std::array<char, 8> text{};
        const std::string shown = blank_number(value, width);
        std::copy(shown.begin(), shown.end(), text.begin());
        if (askvalue(std::string(prompt).c_str(), text.data(), width) != 0) return false;
        if (lastkey == keyEsc) return false;
        // Exactly width bytes of the box are read, whatever the user left after the digits.
        const int answer = strtonum(std::string_view(text.data(), std::size_t(width)), width, 0);
        if (valid(answer)) {
            value = answer;
            return true;
        }
    }
}

// Asks for a text field of the configuration; stores it unless Esc. False on Esc.
bool ask_text(std::string_view prompt, CfgText f) {
    std::array<char, 32> text{};
    const std::string_view now = config.get(f);
    std::copy(now.begin(), now.end(), text.begin());
    // The buffer is zero-filled and then given the stored text, so the box opens on the current
    // value; the full field width is written back.
    if (askvalue(std::string(prompt).c_str(), text.data(), f.width) != 0) return false;
    if (lastkey == keyEsc) return false;
    config.set(f, std::string_view(text.data(), f.width));
    return true;
}

void put_label(std::string_view text, int x, int y) { wputs(text, x, y, 0, Palette[roleBoxLabel]); }
void put_value(std::string_view text, int x, int y, int width = 0) {
    wputs(text, x, y, width ? width : int(text.size()), Palette[roleBoxField]);
}

}  // namespace

std::string blank_number(int value, int width) {
    // A zero shows as blanks: a linesPerPage of 0 (continuous) appears as three blanks, both in
    // the prompt and in Show Setup.
    if (value == 0) return std::string(std::size_t(width), ' ');
    return std::string(numtostr(value, width, NumBlankZeros));
}

std::string transfer_mode_text(int mode) {
    std::string text = "Full Transfer Mode";
    // Mode -1 replaces "Full" with "Test", giving "Test Transfer Mode"; mode 1 replaces "Full "
    // with " Non-", giving " Non-Transfer Mode".
    if (mode == -1) text.replace(0, 4, "Test");
    if (mode == 1) text.replace(0, 5, " Non-");
    return text;
}

void printer_setup() {
    // Port and file names are upper case, as the names the program creates are; the
    // setup string keeps its case, since printer codes need lower-case letters too.
    caseMode = 1;
    const bool port = ask_text(PortPrompt, cfg::printerPort);
    // caseMode is reset before the Esc check, so a cancelled port prompt does not leave
    // upper-casing on for the setup string or later prompts.
    caseMode = 0;
    if (!port) return;
    int lines = config.get(cfg::linesPerPage);
    // Esc here keeps the old line count and skips the setup-string prompt, although a new port has
    // already been stored.
    if (!ask_number(LinesPrompt, 3, lines, valid_lines_per_page)) return;
    config.set(cfg::linesPerPage, std::uint8_t(lines));
    ask_text(SetupPrompt, cfg::setupString);
}

void event_display_setup(bool ask) {
    int d = config.get(cfg::eventDescriptionColumn);
    int c = config.get(cfg::eventLocationColumn);
    if (ask) {
        const auto column = [](int n) { return n >= 0 && n <= 35; };
        if (!ask_number(DescriptionColumnPrompt, 2, d, column)) return;
        if (!ask_number(LocationColumnPrompt, 2, c, column)) return;
        // Both columns are stored only after both answers, so Esc on the second prompt keeps the
        // first column unchanged as well.
        config.set(cfg::eventDescriptionColumn, std::uint8_t(d));
        config.set(cfg::eventLocationColumn, std::uint8_t(c));
    }
    // The widths are worked out even when nothing was asked, which is the start-up path; redraw 1
    // then rebuilds the panes.
    set_event_display_widths(d, c);
    redraw = 1;
}

void show_setup() {
    Window* const before = currentWindow;
    Window* const w = wnopen(12, 4, 12 + 55, 4 + 19, 2 | wnSave, Palette[roleBoxBorder], Palette[roleBoxTitle],
                             "Current System Setup");
    if (!w) return;
    // Only the background nibble of the box colour is kept, which gives black text on that
    // background.
    normalAttr = std::uint8_t(Palette[roleBoxBkground] & 0xF0);
    w->attr = normalAttr;
    textattr(normalAttr);
    wclear();
    const std::uint8_t border = Palette[roleBoxBorder];
    const std::uint8_t title = Palette[roleBoxTitle];

    wbox(3, 1, 26, 5, 1, border);
    wputs("--Communications--", 6, 2, 0, title);
    put_label("Port:", 6, 3);
    put_label("IRQ:", 18, 3);
    put_value(std::string("COM") + config.ch(cfg::port), 12, 3);
    put_value(numtostr(config.get(cfg::irq), 2, NumBlankZeros), 22, 3);
    put_value(transfer_mode_text(transfer_mode), 6, 4);

    wbox(29, 1, 52, 5, 1, border);
    wputs("---Video---", 36, 2, 0, title);
    put_label("   Mode:", 34, 3);
    put_label("Monitor:", 34, 4);
    static constexpr std::array<std::string_view, 3> methods = {" BIAS  ", "DIRECT ", " FAST  "};
    const int method = config.get(cfg::outputMethod);
    // A method outside 0..2 is shown as FAST.
    put_value(methods[std::size_t(method >= 0 && method <= 2 ? method : 2)], 43, 3, 6);
    put_value(config.get(cfg::displayKind) == 7 ? "MONO " : "COLOR", 43, 4);

    wbox(4, 6, 51, 10, 1, border);
    wputs("--- Printer ---", 21, 7, 0, title);
    put_label("  Port/File:", 8, 8);
    put_label("Lines/Page:", 34, 8);
    put_label("Setup Codes:", 8, 9);
    put_value(config.get(cfg::printerPort), 21, 8);
    put_value(blank_number(config.get(cfg::linesPerPage), 3), 46, 8);
    put_value(config.get(cfg::setupString), 21, 9);

    wbox(4, 11, 51, 17, 1, border);
    wputs("--- Location Data ---", 18, 12, 0, title);
    put_label(" Latitude:     Degs    Mins N", 15, 13);
    put_label("Longitude:     Degs    Mins E", 15, 14);
    put_label("Std Time Variance from GMT:     Hrs    Mins", 7, 15);
    put_label("Current Time Mode:", 10, 16);
    const LocationData location = config.location();
    const LocationTexts t = location_texts(location);
    put_value(t[0], 27, 13);
    put_value(t[1], 35, 13);
    put_value(t[2], 43, 13);
    put_value(t[3], 26, 14);
    put_value(t[4], 35, 14);
    put_value(t[5], 43, 14);
    put_value(t[6], 35, 15);
    put_value(t[7], 43, 15);
    // The time kind the sun times are given in, as the location screen shows it.
    put_value(timekindof(sundate(today_date, location.advanceDays)), 29, 16);

    wfield("Hit Any Key to Continue", 1, 18, 0, fieldCentre, Palette[roleBoxBkground]);
    setcursor(0, 0);
    getkey();
    wnclose(w, before);
    // The key that dismissed the box is cleared so that the caller does not act on it.
    lastkey = 0;
}
