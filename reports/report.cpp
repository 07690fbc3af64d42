/*
 * Builds the printed report as one string. report_text() writes the decoded setup string when
 * needed, then a Report writes the page header, the units section and the events section. Every
 * line goes through report_line(), which matches a layout of 's' and 'b' items against a list of
 * texts. Report counts lines on the current page and, once the count reaches the page length less
 * three, starts a new page with a form feed, a header and the section headings again. A page
 * length of 0 turns page breaks off.
 */
#include "reports/report.h"

#include <string_view>

#include "core/config.h"
#include "core/eventtext.h"
#include "core/records.h"

namespace {

// Fields from fixed-width records may hold a NUL, and everything from it on is dropped. Without a
// NUL the whole view is kept.
std::string_view up_to_nul(std::string_view s) {
    const std::size_t nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr std::string_view rule20 = "====================";

// The state of one report being written: the output, the line end, the page length
// and the lines counted on the current page.
class Report {
  public:
    explicit Report(std::string& out) : out_(out) {
        lineEnd_ = up_to_nul(config.get(cfg::lineTerminator));
        const int perPage = config.get(cfg::linesPerPage);
        breaks_ = perPage != 0;
        // For example, 66 lines per page gives a limit of 63, so a page counts as full once 63
        // lines are counted.
        limit_ = perPage - 3;
    }

    void page_header() {
        // The form feed goes only before the second and later pages, so the first page follows the
        // setup bytes directly.
        if (pages_ > 0) report_line(out_, "s0", {"\f"});
        ++pages_;
        report_line(out_, "s0 s0s8 b9 s0 b10 s0s8 s0",
                    {lineEnd_, "File: ", config.get(cfg::fileName), "X-10 Computer Interface Settings",
                     "Date: ", std::string_view(today_text.data(), today_text.size()), lineEnd_});
        // The header is two lines: a line end, then the title line ended by a line end.
        counter_ = 2;
    }

    void units() {
        report_line(out_, "s0 b32s0s0", {lineEnd_, "=== UNITS ===", lineEnd_});
        counter_ += 2;
        unit_headings();
        for (int i = 0; i < unit_cursor.count; ++i) {
            // The check comes before each row, so a row that starts a new page follows fresh
            // headings.
            if (page_full()) {
                page_header();
                unit_headings();
            }
            const UnitRecord& u = unit_table[std::size_t(i)];
            report_line(out_, "b3 s25b2 s25b3 s1b1s2 b6 s7 s0",
                        {field(u, unitf::description), field(u, unitf::location), field(u, unitf::house),
                         field(u, unitf::unit), field(u, unitf::groups), lineEnd_});
            ++counter_;
        }
    }

    void events() {
        // The events section moves to a new page unless six more lines fit. With limit 63, a
        // counter of 58 breaks (63 < 64) and 57 does not.
        if (breaks_ && limit_ < counter_ + 6) page_header();
        report_line(out_, "s0b31s0s0", {lineEnd_, "=== EVENTS ===", lineEnd_});
        counter_ += 2;
        event_headings();
        for (int i = 0; i < event_cursor.count; ++i) {
            const EventRecord& e = event_table[std::size_t(i)];
            if (page_full()) {
                page_header();
                event_headings();
            }
            // A frozen event prints "Freeze" in place of its mode field.
            const std::string_view mode = e[eventf::freeze.offset] == 'Y' ? "Freeze" : field(e, eventf::mode);
            // day_text hands back a buffer of its own: keep the text before the units
            // text is made.
            const std::string days(day_text(e));
            const TimeText time = time_text(e);
            report_line(out_, "b1 s8 b2 s2s1s2b1s2 b2s3 b3s6 b3s1 b2",
                        {days, time.hour, time.separator, time.minute, time.meridiem, level_text(e), mode,
                         field(e, eventf::house)});
            std::string_view units = event_units_text(i);
            while (!units.empty() && units.back() == ' ') units.remove_suffix(1);
            // The first line of the event has no line end, so the units text continues the same
            // printed line, and one event counts as one line.
            report_line(out_, "b1s0s0", {units, lineEnd_});
            ++counter_;
        }
    }

  private:
    bool page_full() const { return breaks_ && counter_ >= limit_; }

    // Four rule pieces of 20, 20, 20 and 19 give a rule of 79 '=' characters.
    void rule() { report_line(out_, "s20s20s20s19s0", {rule20, rule20, rule20, rule20, lineEnd_}); }

    void unit_headings() {
        report_line(out_, "s0b7 s0 b17s0 b15s0 b3s0 s0",
                    {lineEnd_, "Description", "Location", "Code", "Unit Groups", lineEnd_});
        rule();
        counter_ += 3;
    }

    void event_headings() {
        report_line(out_, "s0b3s0 b6s0 b3s0 b3s0 b2s0 b2s0 s0",
                    {lineEnd_, "Days", "Time", "Level", "Mode", "House", "Units...", lineEnd_});
        rule();
        counter_ += 3;
    }

    std::string& out_;
    std::string_view lineEnd_;
    bool breaks_ = false;
    int limit_ = 0;
    int counter_ = 0;
    int pages_ = 0;
};

}  // namespace

int report_line(std::string& out, std::string_view layout, std::initializer_list<std::string_view> texts) {
    auto next = texts.begin();
    int items = 0;
    std::size_t i = 0;
    while (i < layout.size()) {
        const char c = layout[i++];
        // Any other layout character, including the blanks between items, is skipped.
        if (c != 's' && c != 'b') continue;
        std::size_t n = 0;
        while (i < layout.size() && is_digit(layout[i])) n = n * 10 + std::size_t(layout[i++] - '0');
        if (c == 'b') {
            out.append(n, ' ');
        } else {
            // A layout asking for more texts than it was given writes nothing more.
            if (next == texts.end()) break;
            const std::string_view s = up_to_nul(*next++);
            if (n == 0) n = s.size();
            out.append(s.substr(0, std::min(n, s.size())));
            // With "s5", "Hello world" gives "Hello" and "Hi" gives "Hi" plus three blanks.
            if (s.size() < n) out.append(n - s.size(), ' ');
        }
        // Both 's' and 'b' items are counted.
        ++items;
    }
    return items;
}

std::string setup_bytes(std::string_view setup) {
    std::string out;
    std::size_t i = 0;
    while (i < setup.size()) {
        const char c = setup[i++];
        // A '^' at the very end, like any other character, is copied as it is.
        if (c != '^' || i >= setup.size()) {
            out += c;
            continue;
        }
        // '^' before a non-digit yields that character, so "^^" gives a single '^'.
        if (!is_digit(setup[i])) {
            out += setup[i++];
            continue;
        }
        unsigned value = 0;
        while (i < setup.size() && is_digit(setup[i])) value = (value * 10 + unsigned(setup[i++] - '0')) & 0xFFFF;
        out += char(value & 0xFF);
    }
    return std::string(up_to_nul(out));
}

std::string report_text(char which) {
    std::string out;
    const std::string_view setup = config.get(cfg::setupString);
    // The setup string is left out when its first two characters are both blanks.
    if (setup[0] != ' ' || setup[1] != ' ') report_line(out, "s0", {setup_bytes(setup)});
    Report report(out);
    report.page_header();
    // 'P' writes both sections. Any other letter besides 'U' and 'E' writes only the page header.
    if (which == 'U' || which == 'P') report.units();
    if (which == 'E' || which == 'P') report.events();
    return out;
}
