// The help file as the viewer works on it: the loader's conversions, the records (the
// title line, aliases, topics with their headers and link targets) and the layout of one
// page of a topic with its colours and links. Nothing here draws; the viewer (help.h)
// puts pages on the screen and reads the keys.
//
// A prepared text begins with a record separator (0) of its own; every other 0 in it is
// a line that began with '@'. Positions are indexes into the prepared text.
#ifndef VANTOREL_HELP_HELPFILE_H
#define VANTOREL_HELP_HELPFILE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "video/roles.h"

inline constexpr char helpLineEnd = '\n';
inline constexpr char helpPageBreak = '\f';

// The file's bytes (CR LF already turned into LF) as the viewer reads them: TAB a blank,
// other bytes outside 32..126 but form feed a line end, '^' at a line start a page
// break, '@' at a line start a record separator; the end stripped of line ends and
// other non-printing bytes.
std::string help_convert(std::string_view raw);

// The window title: the first line of the preamble (empty when the file starts with a
// record).
std::string_view help_title(std::string_view text);

// One past the last byte of the record that holds pos: the next separator or the end.
std::size_t help_record_end(std::string_view text, std::size_t pos);

// A topic code as looked up: upper case, at most three characters.
std::string help_code(std::string_view code);

// The code of the alias whose name begins with the requested name, if there is one.
std::optional<std::string> help_alias(std::string_view text, std::string_view name);

// The position of the header of the first topic whose code is code (compared in upper
// case; a code shorter than three characters matches a header padded with blanks).
std::optional<std::size_t> help_find(std::string_view text, std::string_view code);

// A topic as its header describes it.
struct HelpTopic {
    std::size_t header = 0;  // the header line's first character
    std::string_view line;   // the header line without its line end
    std::size_t begin = 0;   // the text: after the header line ...
    std::size_t end = 0;     // ... up to the record's end
    bool hasText = false;    // false: the header line is the end of the file
    char style() const { return line.size() > 3 ? line[3] : ' '; }
    bool keepsHistory() const { return line.find("RET") != std::string_view::npos; }
    // The target of link n (0-based) as written: up to three characters, may be empty.
    std::string_view target(int n) const;
};
HelpTopic help_topic_at(std::string_view text, std::size_t header);

// Every topic record after the preamble and the aliases, in file order.
std::vector<HelpTopic> help_topics(std::string_view text);

// The button style a header's style character selects, or keep when it names none.
std::uint8_t help_button_style(char style, std::uint8_t keep);

// ---- one page of a topic ----

inline constexpr int helpMaxLinks = 20;
inline constexpr std::size_t helpLinkBuffer = 250;  // bytes for all link texts of a page

struct HelpLink {
    int column = 0, row = 0;  // where its text begins in the window (1-based)
    int index = 0;            // the link's number in the topic: its target in the header
    std::string label;
};

struct HelpPage {
    std::vector<std::string> chars;  // one row of width characters each
    std::vector<std::vector<std::uint8_t>> attrs;
    std::vector<bool> cut;        // the row's line went past the right edge
    std::vector<HelpLink> links;  // at most helpMaxLinks
    int highlight = -1;           // the link highlighted first, -1 for none
    std::size_t next = 0;         // where the page after this one starts
};

// Lays out the page of the topic that starts at pos. Colours and link numbers are those
// of the text from the topic's start, so a page looks the same however it was reached.
HelpPage help_page(std::string_view text, const HelpTopic& topic, std::size_t pos, int width, int height,
                   std::uint8_t textAttr, const Palette52& palette);

// Where the keys move the page start to (see the viewer for which key runs which).
std::size_t help_last_page(std::string_view text, const HelpTopic& topic, int height);
std::size_t help_page_up(std::string_view text, const HelpTopic& topic, std::size_t pos, int height);
std::size_t help_prev_break(std::string_view text, const HelpTopic& topic, std::size_t pos);
std::size_t help_next_break(std::string_view text, const HelpTopic& topic, std::size_t pos);

#endif
