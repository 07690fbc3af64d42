#include "core/mainscreen.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string>

#include "calendar/datetime.h"
#include "calendar/location.h"
#include "core/config.h"
#include "core/cp290setup.h"
#include "core/editor.h"
#include "core/fieldrules.h"
#include "core/filecmds.h"
#include "core/instantcmds.h"
#include "core/mainbar.h"
#include "core/panes.h"
#include "core/records.h"
#include "core/settings.h"
#include "core/tablecmds.h"
#include "core/tableops.h"
#include "core/transfercmds.h"
#include "dialogs/message.h"
#include "help/help.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "reports/print.h"
#include "tui/button.h"
#include "tui/input.h"
#include "tui/menu.h"
#include "tui/numbers.h"
#include "tui/screen.h"
#include "tui/window.h"
#include "video/videoconfig.h"

CommandCode command_code{};
bool program_ending = false;
bool (*main_exit)() = nullptr;

namespace {

// ---- the menu tree ----

const KeyCode barExcluded[] = {keyUp,   keyDown, keyHome,     keyEnd,      keyCtrlHome,     keyCtrlEnd,
                               keyPgUp, keyPgDn, keyCtrlPgUp, keyCtrlPgDn, keyThumbDragged, 0};

const char* const barLabels[] = {"~File", "~Window", "~Choose", "~Instant", "~Update", "~Setup", "~Help", "~About"};
const char* const fileLabels[] = {"~Load    ", "~Save   Alt-F2", "~Print   ",    "~Download",
                                  "~Upload ",  "~Info   ",       "~Exit   Alt-X"};
const char* const printLabels[] = {" ~Print All ", " Print ~Units ", " Print ~Events"};
const char* const windowLabels[] = {"~Switch    F6", "~Zoom      F5"};
const char* const unitChoices[] = {"~Select", "~Clear All"};
const char* const eventChoices[] = {"~Freeze", "~Un-Freeze"};
const char* const instantLabels[] = {"~On    ", "O~ff   ", "~Dim   "};
const char* const updateLabels[] = {"~Insert        Alt-N", "~Copy Events",      "~Move          Alt-M",
                                    "~Delete        Alt-D", "~Purge Old Events", "~Edit          F10"};
const char* const setupLabels[] = {"~Time Set ",     "~Base Set ",     "~Location Set",  "~Comm Port ",
                                   "~Printer Setup", "~Video Options", "~Event Display", "~Show Setup"};

// The Choose pull-down swaps one pair of entries for the other with the active pane.
static_assert(std::size(unitChoices) == std::size(eventChoices));

// Every count and every row and column array follows the label arrays: an entry added
// to a pull-down cannot outgrow the rows the menu writes, nor leave one unreachable.
constexpr std::size_t longestPulldown =
    std::max({std::size(fileLabels), std::size(printLabels), std::size(windowLabels), std::size(unitChoices),
              std::size(instantLabels), std::size(updateLabels), std::size(setupLabels)});

std::uint8_t barColumns[std::size(barLabels)] = {0};
std::uint8_t pullRows[longestPulldown] = {0};  // shared by every pull-down, computed on each run

// A pull-down of leaves, or one with a pull-down of its own for some of its entries.
template <std::size_t N>
constexpr Menu pulldown(const char* const (&labels)[N], Menu* const (*subs)[N] = nullptr) {
    static_assert(N <= longestPulldown, "a pull-down longer than the rows it shares");
    return Menu{.count = std::uint8_t(N),
                .orientation = 'v',
                .altMode = 'P',
                .mouseMode = 'Y',
                .labels = labels,
                .rows = pullRows,
                .maskBits = 4,
                .submenus = subs ? *subs : nullptr,
                .frameType = 2,
                .windowMode = 2};
}

// Entries left out at the end of a submenu array are leaves.
Menu printMenu = pulldown(printLabels);
Menu* const fileSubs[std::size(fileLabels)] = {nullptr, nullptr, &printMenu};
Menu fileMenu = pulldown(fileLabels, &fileSubs);
Menu windowMenu = pulldown(windowLabels);
Menu chooseMenu = pulldown(unitChoices);
Menu instantMenu = pulldown(instantLabels);
Menu updateMenu = pulldown(updateLabels);
Menu setupMenu = pulldown(setupLabels);
Menu* const barSubs[std::size(barLabels)] = {&fileMenu,    &windowMenu, &chooseMenu,
                                             &instantMenu, &updateMenu, &setupMenu};

char hot_letter(const char* label) {
    const char* t = label ? std::strchr(label, '~') : nullptr;
    return t && t[1] ? char(std::toupper(static_cast<unsigned char>(t[1]))) : '\0';
}

bool submenu_open(const Menu& m) {
    for (int i = 0; m.submenus && i < m.count; ++i)
        if (m.submenus[i] && m.submenus[i]->window) return true;
    return false;
}

// The bar keeps the letter of a pull-down that was closed with Esc until the next key
// it acts on; only an open pull-down means a command is on its way.
bool pulldown_open() {
    for (const Menu* m : barSubs) {
        if (m && m->window) return true;
    }
    return false;
}

// ---- the clock on the title line ----

bool clockShown = false;
std::uint32_t clockTick = 0;
constexpr std::uint32_t clockInterval = 90;  // ticks, about five seconds
// When the minute on the title line ends (monotonic ms). Between refreshes nothing on
// the main screen changes by itself, so the idle program sleeps until then.
std::int64_t minuteEnds = 0;
// What the title line showed at the last refresh: another refresh (the clock set's)
// starts a new minute of its own.
std::array<char, 8> clockDrawn{};
// The day changed while a pull-down covered the panes: redraw them once it is closed.
bool dayPending = false;

void redraw_day_texts() {
    if (pulldown_open()) {
        dayPending = true;
        redraw = 1;  // and the loop redraws them anyway once the menu returns
        return;
    }
    dayPending = false;
    draw_events_pane();
}

// Past midnight the weekday, Today/Tomorrow and everything else judged by the day
// must follow the calendar, not the day the program was started.
void follow_the_day() {
    if (today() != today_date) {
        set_today();
        draw_title_fields();
        redraw_day_texts();
    } else if (dayPending && !pulldown_open()) {
        redraw_day_texts();
    }
}

void tick_clock() {
    const std::uint32_t now = platform::ticks();
    const std::int64_t ms = platform::monotonic_ms();
    if (clockShown && now - clockTick <= clockInterval && ms < minuteEnds && clockDrawn == mainclocktext) {
        if (dayPending) follow_the_day();
        return;
    }
    refreshclock();
    clockTick = now;
    clockShown = true;
    clockDrawn = mainclocktext;
    const platform::DateTime t = platform::now();
    // A minute that ended between the two readings is refreshed at the next call.
    minuteEnds =
        t.minute != mainclock.minute || t.hour != mainclock.hour ? ms : ms + (60 - t.second) * 1000 - t.hundredths * 10;
    follow_the_day();
}

// How long the idle program may sleep: until the title line's minute ends, or as
// long as getkey allows when the menu bar is not waiting (nothing of the hook's runs
// then).
std::int32_t idle_time() {
    if (!main_idle) return idleSleepMax;
    const std::int64_t left = minuteEnds - platform::monotonic_ms();
    return std::int32_t(std::clamp<std::int64_t>(left, 0, idleSleepMax));
}

// ---- commands ----

void upload_command() {
    if (file_changed && askyesno("File Changed, Save before Upload?", 1, 1)) {
        // The upload replaces the events: when the save asked for did not happen, the
        // unsaved ones would be gone.
        if (!file_save()) return;
    }
    if (lastkey == keyEsc) return;
    upload();
}

void switch_pane() {
    active_view = active_view == 'e' ? 'u' : 'e';
    redraw = 1;
}

void toggle_zoom() {
    zoomed = zoomed ? 0 : 1;
    redraw = 1;
}

struct Command {
    std::string_view code;
    void (*run)();
};

constexpr Command commands[] = {
    {"FL", [] { file_load(); }},
    {"FS", [] { file_save(); }},
    // The Print All entry's hot letter is its first P, so the menu yields FPP for it.
    {"FPP", [] { print_report('P'); }},
    {"FPA", [] { print_report('P'); }},
    {"FPU", [] { print_report('U'); }},
    {"FPE", [] { print_report('E'); }},
    {"FD", download},
    {"FU", upload_command},
    {"FI", lastdownloadinfo},
    {"FE", [] { program_ending = main_exit && main_exit(); }},
    {"WS", switch_pane},
    {"WZ", toggle_zoom},
    {"CS", toggle_mark},
    {"CC", clear_marks},
    {"CF", [] { set_freeze(true); }},
    {"CU", [] { set_freeze(false); }},
    {"IO", [] { instant('O'); }},
    {"IF", [] { instant('F'); }},
    {"ID", [] { instant('D'); }},
    {"UI", insert_row},
    {"UC", copy_event},
    {"UM", move_row},
    {"UD", [] { delete_row(); }},
    {"UP", purge_old_events},
    {"UE", edit_rows},
    {"ST", setclock},
    {"SB", setbase},
    {"SL", locationsetup},
    {"SC", portsetup},
    {"SP", printer_setup},
    {"SV", videooptions},
    {"SE", [] { event_display_setup(true); }},
    {"SS", show_setup},
    {"H", [] { showhelp(help_file_path(), "NDX"); }},
    {"A", about_box},
};

// Hot keys that become commands while the bar waits.
struct HotKey {
    KeyCode key;
    std::string_view code;
};
constexpr HotKey hotkeys[] = {
    {keyF5, "WZ"},       {keyF6, "WS"},       {keyF10, "UE"},      {altkey('N'), "UI"},
    {altkey('D'), "UD"}, {altkey('M'), "UM"}, {altkey('X'), "FE"},
};

void set_code(std::string_view code) {
    command_code.fill(0);
    std::copy_n(code.begin(), std::min(code.size(), command_code.size() - 1), command_code.begin());
}

void put_main(std::string_view text, int x, int y, int width, ColourRole role) {
    Window* const was = currentWindow;
    if (was) wnselect(nullptr);
    wfield(text, x, y, width, 0, Palette[role]);
    if (was) wnselect(was);
}

}  // namespace

Menu main_menu{.count = std::uint8_t(std::size(barLabels)),
               .orientation = 'H',
               .altMode = 'Y',
               .mouseMode = 'Y',
               .labels = barLabels,
               .columns = barColumns,
               .excluded = barExcluded,
               .submenus = barSubs,
               .x = 3,
               .y = 4,
               .right = 78,
               .bottom = 4};

void draw_main_screen() {
    wnselect(nullptr);
    scrfill(' ', Palette[roleBackground]);
    textattr(Palette[roleBackground]);
    const std::uint8_t border = Palette[roleMainBorders];
    wbox(2, 1, 79, 25, 2, border);
    box3d = 1;
    for (int y : {3, 5}) {
        wline(3, y, 76, lineRight, 2, border);
        wputc(0xCC, 2, y, border);
        wputc(0xB9, 79, y, border);
    }
    wfield(" Vantorel by Koblent", 3, 2, 76, 0, Palette[roleTitles]);
    wputs("File:", 32, 2, 0, Palette[roleLabels]);
    wputs("Base:", 50, 2, 0, Palette[roleLabels]);
    clockShown = false;
}

void draw_title_fields() {
    put_main(config.get(cfg::fileName), 38, 2, 8, roleFields);
    const char base = char(config.get(cfg::baseHouse));
    put_main(std::string_view(&base, 1), 56, 2, 1, roleFields);
    const int day = today_weekday >= 0 && today_weekday < 7 ? today_weekday : 0;
    put_main(WeekdayNames[std::size_t(day)], 60, 2, 9, roleFields);
}

void set_choose_entries() { chooseMenu.labels = active_view == 'e' ? eventChoices : unitChoices; }

std::string help_topic(std::string_view code) {
    if (code.empty() || code[0] == 0) return "NDX";
    if (code.substr(0, 2) == "UE") return active_view == 'e' ? "UV" : "UU";
    std::string topic(code.substr(0, 2));
    topic.erase(std::find(topic.begin(), topic.end(), '\0'), topic.end());
    return topic;
}

std::string help_code_so_far() {
    for (std::size_t i = 0; i < std::size(barSubs); ++i) {
        const Menu* const pull = barSubs[i];
        if (!pull || !pull->window || pull->current >= pull->count) continue;
        // The entry that opened a pull-down of its own has written its letter; the
        // highlighted entry of the innermost one has not yet.
        const char entry = submenu_open(*pull) ? command_code[1] : hot_letter(pull->labels[pull->current]);
        return {hot_letter(main_menu.labels[i]), entry};
    }
    return std::string(command_code.data());
}

void dispatch_command(std::string_view code) {
    const std::size_t end = code.find('\0');
    if (end != std::string_view::npos) code = code.substr(0, end);
    for (const Command& c : commands) {
        if (c.code == code) {
            c.run();
            return;
        }
    }
}

std::int64_t memory_available() {
    const auto text = platform::read_file("/proc/meminfo", 4096);
    if (!text) return 0;
    const std::string_view s = *text;
    const std::size_t at = s.find("MemAvailable:");
    if (at == std::string_view::npos) return 0;
    std::size_t p = at + std::strlen("MemAvailable:");
    while (p < s.size() && s[p] == ' ') ++p;
    std::int64_t kb = 0;
    std::from_chars(s.data() + p, s.data() + s.size(), kb);
    return kb * 1024;
}

std::string memory_text(std::int64_t bytes) {
    // Six columns is all the message has room for: a larger figure shows as 999999.
    const std::int32_t shown = std::int32_t(std::clamp<std::int64_t>(bytes, 0, 999999));
    return "Memory Available = " + std::string(numtostr(shown, 6, NumBlankZeros));
}

void show_memory() { showmsg(memory_text(memory_available()), Palette[roleMessages]); }

void about_box() {
    Window* const before = currentWindow;
    Window* const box = wnopen2(57, 12, 2, 1, 1, "");
    if (!box) return;
    const std::uint8_t text = Palette[roleBoxBkground];
    wfield("Vantorel by Koblent", 1, 2, 0, fieldCentre, Palette[roleBoxTitle]);
    wfield("Version 2.0", 1, 4, 0, fieldCentre, text);
    wfield("for use with the", 1, 6, 0, fieldCentre, text);
    wfield("X-10 Model CP290 Computer Interface", 1, 7, 0, fieldCentre, text);
    wfield("- - -", 1, 9, 0, fieldCentre, text);

    static const char* const labels[] = {" ~Continue "};
    static constexpr KeyCode codes[] = {'C'};
    std::uint8_t columns[] = {0};
    std::uint8_t rows[] = {11};
    ButtonBar bar{1, 1, 1, codes, columns, rows, labels, nullptr};
    btndraw(bar, box);
    setcursor(0, 0);
    for (;;) {
        KeyCode k = getkey();
        if (k == keyEsc) break;
        if (k == 'c' || k == 'C') break;
        if (btnkey(&k, bar, box) == 'C') break;
    }
    wnclose(box, before);
    lastkey = 0;
}

// Runs a dialog from inside the hook. The bar is not waiting while it is up: keys
// typed into the dialog must not move the panes or become commands.
template <typename Fn>
void hook_dialog(Fn run) {
    const std::int16_t idle = main_idle;
    main_idle = 0;
    run();
    main_idle = idle;
}

KeyCode main_key_hook(KeyCode key) {
    if (main_idle) tick_clock();
    if (key == 0) idlesleep = idle_time();
    if (main_idle && command_code[0] != 0 && !pulldown_open()) command_code.fill(0);
    if (main_idle && command_code[0] == 0 && key != 0) key = pane_key(key);
    if (key == keyF1) {
        const std::string topic = help_topic(help_code_so_far());
        hook_dialog([&topic] { showhelp(help_file_path(), topic); });
        return 0;
    }
    if (key == mouseRightClick) return keyF4;
    if (key == altkey('R')) {
        hook_dialog(show_memory);
        return 0;
    }
    if (key == keyAltF2) {
        hook_dialog([] { file_save(); });
        draw_title_fields();
        return 0;
    }
    if (main_idle) {
        for (const HotKey& h : hotkeys) {
            if (h.key == key) {
                set_code(h.code);
                return keyLeaveMenu;
            }
        }
    }
    return key;
}

void main_loop() {
    program_ending = false;
    for (;;) {
        draw_main_screen();
        keyhook = main_key_hook;
        redraw = 1;
        do {
            main_idle = 1;
            hotsuspend(-1);
            lastkey = 0;
            if (redraw) {
                draw_title_fields();
                draw_units_pane();
                draw_events_pane();
                mark_event_units(0);
                redraw = 0;
            }
            set_choose_entries();
            draw_title_fields();
            wnselect(nullptr);

            command_code.fill(0);
            if (main_hot_slot >= 0) hotslots[std::size_t(main_hot_slot)].state = 1;
            menu(main_menu, command_code.data());
            if (main_hot_slot >= 0) hotslots[std::size_t(main_hot_slot)].state = -1;
            main_idle = 0;
            reset_field_list();

            dispatch_command(command_code.data());
            if (program_ending) return;
        } while (redraw != 9);
    }
}
