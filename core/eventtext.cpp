#include "core/eventtext.h"

#include <algorithm>

#include "core/config.h"
#include "core/records.h"

std::array<char, unitsTextWidth + 1> units_text_buffer{};

namespace {

struct DayPattern {
    std::string_view days;
    std::string_view text;
};
constexpr std::array<DayPattern, 10> dayPatterns{{
    {"S     S", "Weekends"},
    {" MTWRF ", "Weekdays"},
    {"SMTWRFS", " Daily  "},
    {"S      ", " Sunday "},
    {" M     ", " Monday "},
    {"  T    ", "Tuesday "},
    {"   W   ", "Wednsday"},
    {"    R  ", "Thursday"},  // the day letters are "SMTWRFS": Thursday is R
    {"     F ", " Friday "},
    {"      S", "Saturday"},
}};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Copies text into the units buffer from a 1-based column, cut at its end.
void overlay(int column, std::string_view text) {
    if (column < 1) return;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t at = std::size_t(column - 1) + i;
        if (at >= std::size_t(unitsTextWidth)) break;
        units_text_buffer[at] = text[i];
    }
}

}  // namespace

std::string_view day_text(std::string_view days) {
    static std::array<char, 8> text;
    text.fill(' ');
    std::copy_n(days.begin(), std::min<std::size_t>(days.size(), text.size()), text.begin());
    const std::string_view stored(text.data(), text.size());
    if (!is_digit(text[0])) {
        for (const DayPattern& p : dayPatterns)
            if (stored.substr(0, 7) == p.days) {
                std::copy(p.text.begin(), p.text.end(), text.begin());
                break;
            }
        return stored;
    }
    // A one-shot event remembers the date it was set on ("mm/dd"); it says Today or
    // Tomorrow for as long as it is sent as such (a Tomorrow row set yesterday is today's).
    // A stale or later one is shown by its date in the configured order, with what
    // follows it as stored.
    EventRecord e = blank_record();
    std::copy(text.begin(), text.end(), e.begin() + eventf::days.offset);
    const OneShot meaning = resolve_oneshot(e, today_date);
    if (meaning == OneShot::today || meaning == OneShot::tomorrow) {
        const std::string_view shown = meaning == OneShot::tomorrow ? "Tomorrow" : " Today  ";
        std::copy(shown.begin(), shown.end(), text.begin());
    } else if (DateOrder == 'D') {
        std::swap(text[0], text[3]);
        std::swap(text[1], text[4]);
        text[2] = DateSeparator;
    } else {
        text[2] = DateSeparator;
    }
    return stored;
}

std::string_view day_text(const EventRecord& e) {
    return day_text(std::string_view(e.data() + eventf::days.offset, eventf::days.width + eventf::daysPad.width));
}

TimeText time_text(const EventRecord& e) {
    const bool hasTime = e[eventf::hourLast.offset] != ' ';
    return {field(e, eventf::hour), hasTime ? ":" : " ", field(e, eventf::minute), field(e, eventf::meridiem)};
}

std::string_view stored_time_text(const EventRecord& e) { return field(e, eventf::time); }

std::string_view level_text(const EventRecord& e) { return field(e, eventf::level); }

int format_units(const EventRecord& e) {
    return format_units(e[eventf::house.offset], e.data() + eventf::units.offset);
}

int format_units(char house, const char* unitFlags) {
    auto& b = units_text_buffer;
    b.fill('\0');
    int count = 0;
    std::size_t len = 0;
    if (house == '*') {
        b[0] = ' ';
        b[1] = unitFlags[eventf::groupLetter.offset - eventf::units.offset];
        len = 2;
        count = 1;
    } else {
        for (int n = 1; n <= 16; ++n) {
            if (unitFlags[n - 1] == ' ') continue;
            if (len > 0) b[len++] = ',';
            if (n >= 10) b[len++] = '1';
            b[len++] = char('0' + n % 10);
            ++count;
        }
    }
    std::fill(b.begin() + std::ptrdiff_t(len), b.begin() + unitsTextWidth, ' ');
    b[unitsTextWidth] = '\0';
    // One digit or a group letter reads better right-aligned in the first two columns.
    if (b[1] == ' ') {
        b[1] = b[0];
        b[0] = ' ';
    }
    return count;
}

int parse_units(char house, char* unitFlags) {
    std::fill_n(unitFlags, 16, ' ');
    const auto& b = units_text_buffer;
    int count = 0;
    if (house == '*') {
        unitFlags[eventf::groupLetter.offset - eventf::units.offset] = b[1];
        count = 1;
    } else {
        int p = 0;
        while (p < unitsTextWidth) {
            // A number as atoi reads it: blanks, an optional sign, digits.
            int q = p;
            while (q < unitsTextWidth && b[q] == ' ') ++q;
            bool negative = false;
            if (q < unitsTextWidth && (b[q] == '+' || b[q] == '-')) negative = b[q++] == '-';
            long value = 0;
            bool digits = false;
            while (q < unitsTextWidth && is_digit(b[q])) {
                if (value < 1000) value = value * 10 + (b[q] - '0');
                digits = true;
                ++q;
            }
            if (digits && !negative && value >= 1 && value <= 16) {
                unitFlags[value - 1] = 'Y';
                ++count;
            }
            // Anything that is not a digit separates numbers: "1-3" is two units, no range.
            p = digits ? q : p;
            while (p < unitsTextWidth && !is_digit(b[p])) ++p;
        }
    }
    format_units(house, unitFlags);
    return count;
}

void overlay_unit_text(int eventIndex) {
    if (eventIndex < 0 || eventIndex >= maxRows) return;
    const int link = event_unit_link[std::size_t(eventIndex)];
    if (link < 0 || link >= maxRows) return;
    const UnitRecord& u = unit_table[std::size_t(link)];
    const int d = config.get(cfg::eventDescriptionColumn);
    const int c = config.get(cfg::eventLocationColumn);
    const auto width = [](int w) { return std::size_t(std::clamp(w, 0, 25)); };
    if (d != 0) overlay(d, field(u, unitf::description).substr(0, width(event_description_width)));
    if (c != 0) overlay(c, field(u, unitf::location).substr(0, width(event_location_width)));
}

std::string_view event_units_text(int eventIndex) {
    if (eventIndex < 0 || eventIndex >= tableSlots) {
        units_text_buffer.fill(' ');
        units_text_buffer[unitsTextWidth] = '\0';
    } else if (format_units(event_table[std::size_t(eventIndex)]) < 2) {
        overlay_unit_text(eventIndex);
    }
    return {units_text_buffer.data(), std::size_t(unitsTextWidth)};
}
