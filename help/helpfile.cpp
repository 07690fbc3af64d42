#include "help/helpfile.h"

#include <algorithm>
#include <cctype>

namespace {

bool printable(unsigned char c) { return c >= 32 && c <= 126; }

// A '~' and the character after it form a colour marker when that character is a
// printable one other than '~'. A '~' before a line end or at the end of the text is
// shown as it is: a marker must never swallow the line structure.
bool is_marker(std::string_view text, std::size_t i, std::size_t end) {
    if (text[i] != '~' || i + 1 >= end) return false;
    const unsigned char next = static_cast<unsigned char>(text[i + 1]);
    return next != '~' && printable(next);
}

bool is_link_marker(char m) { return m == 'y' || m == 'z'; }

// The colour a marker selects; markers that are no letter leave the colour as it is.
std::uint8_t marker_colour(char m, std::uint8_t current, const Palette52& palette) {
    if (m >= 'A' && m <= 'Z') return palette[std::size_t(m - 'A')];
    if (m >= 'a' && m <= 'z') return palette[std::size_t(26 + (m - 'a'))];
    return current;
}

// The first record after the preamble, or the text's size when there is none.
std::size_t after_preamble(std::string_view text) {
    if (text.size() <= 1) return text.size();
    const std::size_t end = help_record_end(text, 1);
    return end < text.size() ? end + 1 : text.size();
}

bool is_alias(std::string_view text, std::size_t record) { return record < text.size() && text[record] == '+'; }

// The first topic record: past the preamble and the aliases.
std::size_t first_topic(std::string_view text) {
    std::size_t r = after_preamble(text);
    while (is_alias(text, r)) {
        const std::size_t end = help_record_end(text, r);
        r = end < text.size() ? end + 1 : text.size();
    }
    return r;
}

std::size_t line_end(std::string_view text, std::size_t pos, std::size_t limit) {
    const std::size_t lf = text.find(helpLineEnd, pos);
    return lf == std::string_view::npos ? limit : std::min(lf, limit);
}

std::string padded(std::string_view code) {
    std::string c(code.substr(0, 3));
    c.resize(3, ' ');
    return c;
}

// Back from q over up to height line ends (lines counts those already passed), stopping
// at a page break or the text's start.
std::size_t back_over_lines(std::string_view text, std::size_t start, std::size_t q, int height, int lines) {
    while (q > start) {
        const char c = text[q - 1];
        if (c == helpPageBreak) break;
        if (c == helpLineEnd) {
            if (lines == height) break;
            ++lines;
        }
        --q;
    }
    return q;
}

}  // namespace

std::string help_convert(std::string_view raw) {
    std::string t;
    t.reserve(raw.size() + 1);
    t.push_back('\0');
    for (const char ch : raw) {
        unsigned char c = static_cast<unsigned char>(ch);
        const char prev = t.back();
        if (c == '\t') c = ' ';
        else if (!printable(c) && c != '\f') c = '\n';
        // Every 0 in the text is a separator (the first one or an '@' turned into one):
        // a stray NUL byte of the file became a line end above.
        if (c == '^' && prev == helpLineEnd) c = '\f';
        else if (c == '@' && (prev == '\0' || prev == helpLineEnd || prev == helpPageBreak)) c = '\0';
        t.push_back(char(c));
    }
    while (t.size() > 1 && !printable(static_cast<unsigned char>(t.back()))) t.pop_back();
    return t;
}

std::string_view help_title(std::string_view text) {
    if (text.size() <= 1) return {};
    std::size_t end = 1;
    while (end < text.size() && printable(static_cast<unsigned char>(text[end]))) ++end;
    return text.substr(1, end - 1);
}

std::size_t help_record_end(std::string_view text, std::size_t pos) {
    const std::size_t end = text.find('\0', pos);
    return end == std::string_view::npos ? text.size() : end;
}

std::string help_code(std::string_view code) {
    std::string c(code.substr(0, std::min(code.find('\0'), std::size_t(3))));
    for (char& ch : c) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return c;
}

std::optional<std::string> help_alias(std::string_view text, std::string_view name) {
    if (name.empty()) return std::nullopt;
    std::size_t r = after_preamble(text);
    while (is_alias(text, r)) {
        const std::size_t end = help_record_end(text, r);
        const std::string_view record = text.substr(r, end - r);
        if (record.size() >= 5 && record.substr(5, name.size()) == name) return std::string(record.substr(1, 3));
        r = end < text.size() ? end + 1 : text.size();
    }
    return std::nullopt;
}

HelpTopic help_topic_at(std::string_view text, std::size_t header) {
    HelpTopic t;
    t.header = header;
    const std::size_t recordEnd = help_record_end(text, header);
    const std::size_t lineEnd = line_end(text, header, recordEnd);
    t.line = text.substr(header, lineEnd - header);
    t.begin = lineEnd < recordEnd ? lineEnd + 1 : recordEnd;
    t.end = recordEnd;
    t.hasText = lineEnd < text.size();
    return t;
}

std::string_view HelpTopic::target(int n) const {
    const std::size_t at = 5 + 4 * std::size_t(n);
    if (n < 0 || at >= line.size()) return {};
    return line.substr(at, 3);
}

std::vector<HelpTopic> help_topics(std::string_view text) {
    std::vector<HelpTopic> out;
    for (std::size_t r = first_topic(text); r < text.size();) {
        out.push_back(help_topic_at(text, r));
        const std::size_t end = out.back().end;
        r = end < text.size() ? end + 1 : text.size();
    }
    return out;
}

std::optional<std::size_t> help_find(std::string_view text, std::string_view code) {
    const std::string want = padded(help_code(code));
    for (std::size_t r = first_topic(text); r < text.size();) {
        const std::size_t end = help_record_end(text, r);
        const std::size_t lineEnd = line_end(text, r, end);
        if (padded(text.substr(r, std::min<std::size_t>(lineEnd - r, 3))) == want) return r;
        r = end < text.size() ? end + 1 : text.size();
    }
    return std::nullopt;
}

std::uint8_t help_button_style(char style, std::uint8_t keep) {
    switch (style) {
    case 'p': return 0;
    case '1': return 1;
    case '2': return 2;
    case 's': return 4;
    default: return keep;
    }
}

HelpPage help_page(std::string_view text, const HelpTopic& topic, std::size_t pos, int width, int height,
                   std::uint8_t textAttr, const Palette52& palette) {
    HelpPage page;
    page.chars.assign(std::size_t(height), std::string(std::size_t(width), ' '));
    page.attrs.assign(std::size_t(height), std::vector<std::uint8_t>(std::size_t(width), textAttr));
    page.cut.assign(std::size_t(height), false);
    const std::size_t s = topic.begin, e = topic.end;
    pos = std::clamp(pos, s, e);

    // The text before the page decides the colour the page starts in and the number of
    // its first link.
    std::uint8_t colour = textAttr;
    int linkNumber = 0;
    std::size_t i = s;
    while (i < pos) {
        if (is_marker(text, i, e)) {
            colour = marker_colour(text[i + 1], colour, palette);
            if (is_link_marker(text[i + 1])) {
                colour = palette[roleHypertext];
                ++linkNumber;
            }
            i += 2;
        } else {
            ++i;
        }
    }
    i = std::max(i, pos);

    std::size_t used = 0;  // bytes of the link text buffer, each text with its end byte
    for (int r = 0; r < height; ++r) {
        std::string& chars = page.chars[std::size_t(r)];
        std::vector<std::uint8_t>& attrs = page.attrs[std::size_t(r)];
        int col = 0;
        int open = -1;  // the link whose text is being collected; it ends with its row
        while (i < e && text[i] != helpLineEnd && text[i] != helpPageBreak) {
            if (is_marker(text, i, e)) {
                const char m = text[i + 1];
                open = -1;
                colour = marker_colour(m, colour, palette);
                if (is_link_marker(m)) {
                    colour = palette[roleHypertext];
                    const int number = linkNumber++;
                    if (col < width && int(page.links.size()) < helpMaxLinks && used < helpLinkBuffer) {
                        page.links.push_back(HelpLink{col + 1, r + 1, number, {}});
                        ++used;
                        open = int(page.links.size()) - 1;
                        const std::string_view target = topic.target(number);
                        if (page.highlight < 0 && !target.empty() &&
                            std::isupper(static_cast<unsigned char>(target[0])))
                            page.highlight = open;
                    }
                }
                i += 2;
                continue;
            }
            if (col < width) {
                chars[std::size_t(col)] = text[i];
                attrs[std::size_t(col)] = colour;
                ++col;
                if (open >= 0 && used < helpLinkBuffer) {
                    page.links[std::size_t(open)].label += text[i];
                    ++used;
                }
            } else {
                page.cut[std::size_t(r)] = true;
            }
            ++i;
        }
        for (int c = col; c < width; ++c) attrs[std::size_t(c)] = colour;
        if (i < e && text[i] == helpLineEnd && r < height - 1) ++i;
    }
    page.next = i + 1;
    return page;
}

std::size_t help_last_page(std::string_view text, const HelpTopic& topic, int height) {
    const std::size_t s = topic.begin, e = topic.end;
    if (e <= s) return s;
    // A last line without a line end of its own still takes a row.
    if (text[e - 1] == helpLineEnd) return back_over_lines(text, s, e, height, 0);
    if (text[e - 1] == helpPageBreak) return back_over_lines(text, s, e - 1, height, 1);
    return back_over_lines(text, s, e, height, 1);
}

std::size_t help_page_up(std::string_view text, const HelpTopic& topic, std::size_t pos, int height) {
    const std::size_t s = topic.begin;
    std::size_t q = std::clamp(pos, s, topic.end);
    // On the first page after a break, go back into the page before it.
    if (q > s && text[q - 1] == helpPageBreak) --q;
    return back_over_lines(text, s, q, height, 0);
}

std::size_t help_prev_break(std::string_view text, const HelpTopic& topic, std::size_t pos) {
    const std::size_t s = topic.begin;
    std::size_t q = std::clamp(pos, s, topic.end);
    if (q > s && text[q - 1] == helpPageBreak) --q;
    while (q > s && text[q - 1] != helpPageBreak) --q;
    return q;
}

std::size_t help_next_break(std::string_view text, const HelpTopic& topic, std::size_t pos) {
    const std::size_t e = topic.end;
    std::size_t q = std::clamp(pos, topic.begin, e);
    while (q < e && text[q] != helpPageBreak) ++q;
    return q < e ? q + 1 : e;
}
