// The help file the program ships, data/VNTRL.HLP, against the program as built: a
// topic for every code F1 and the Help menu can ask for (taken from the menu tree the
// main screen runs), every link leading somewhere, pages that fit the window, and a
// way back from every topic.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/mainscreen.h"
#include "core/records.h"
#include "help/help.h"
#include "help/helpfile.h"
#include "platform/files.h"
#include "support/headless.h"
#include "support/screen_shots.h"
#include "tui/input.h"
#include "tui/menu.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

const std::string shipped = std::string(VANTOREL_SOURCE_DIR) + "/data/VNTRL.HLP";
constexpr int viewWidth = 78, viewHeight = 23;

char hot(const char* label) {
    const std::string_view l = label ? label : "";
    const std::size_t t = l.find('~');
    return t == std::string_view::npos || t + 1 >= l.size() ? 0 : char(std::toupper(l[t + 1]));
}

// What F1 can ask for: every entry of every pull-down (with either pair of Choose
// entries), the entries of the bar without a pull-down, "UE" in either pane, and the
// Help menu's index.
std::set<std::string> requested_topics() {
    std::set<std::string> out{"NDX"};
    const char saved = active_view;
    for (char view : {'u', 'e'}) {
        active_view = view;
        set_choose_entries();
        for (int i = 0; i < main_menu.count; ++i) {
            const char bar = hot(main_menu.labels[i]);
            const Menu* pull = main_menu.submenus ? main_menu.submenus[i] : nullptr;
            if (!pull) {
                out.insert(help_topic(std::string(1, bar)));
                continue;
            }
            for (int j = 0; j < pull->count; ++j) out.insert(help_topic(std::string{bar, hot(pull->labels[j])}));
        }
    }
    active_view = saved;
    set_choose_entries();
    return out;
}

std::string prepared() {
    const auto raw = platform::read_file(shipped);
    return raw ? help_convert(*raw) : std::string();
}

// The header a request leads to, as the viewer finds it.
std::optional<std::size_t> resolve(std::string_view text, const std::string& request) {
    const std::optional<std::string> alias = help_alias(text, request);
    return help_find(text, alias ? *alias : request);
}

std::string visible(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '~' && i + 1 < s.size() && s[i + 1] != '~') {
            ++i;
            continue;
        }
        out += s[i];
    }
    return out;
}

TEST(ShippedHelp, IsPlainTextTheLoaderKeepsAsItIs) {
    const auto raw = platform::read_file(shipped);
    ASSERT_TRUE(raw) << shipped;
    ASSERT_GT(raw->size(), 1u);
    ASSERT_LT(raw->size(), 65519u);
    // Anything else would silently become a line end (or a blank) in the viewer.
    for (std::size_t i = 0; i < raw->size(); ++i) {
        const unsigned char c = static_cast<unsigned char>((*raw)[i]);
        ASSERT_TRUE(c == '\n' || (c >= 32 && c <= 126)) << "byte " << int(c) << " at " << i;
    }
    EXPECT_FALSE(help_title(prepared()).empty());
}

TEST(ShippedHelp, EveryTopicTheProgramAsksForExists) {
    const std::string text = prepared();
    const std::set<std::string> asked = requested_topics();
    for (const char* must : {"NDX", "UU", "UV", "FD", "SV", "FP"}) EXPECT_TRUE(asked.count(must)) << must;
    for (const std::string& code : asked) {
        const auto header = resolve(text, code);
        ASSERT_TRUE(header) << "no topic for " << code;
        EXPECT_TRUE(help_topic_at(text, *header).hasText) << code;
    }
}

TEST(ShippedHelp, LinksPagesAndTheWayBack) {
    const std::string text = prepared();
    const std::vector<HelpTopic> topics = help_topics(text);
    ASSERT_GT(topics.size(), 40u);
    std::set<std::string> codes, fromIndex;
    // Link text stands out by a colour nothing else uses.
    Palette52 palette{};
    palette[roleHypertext] = 0xEE;
    for (const HelpTopic& t : topics) {
        const std::string code(t.line.substr(0, 3));
        EXPECT_TRUE(codes.insert(code).second) << "two topics " << code;
    }
    for (const HelpTopic& t : topics) {
        const std::string code(t.line.substr(0, 3));
        SCOPED_TRACE(code);
        // Walk the topic page by page as PgDn does, from the start and from each break.
        int links = 0;
        std::set<std::string> targets;
        std::size_t pos = t.begin;
        for (int page = 0; page < 100 && pos < t.end; ++page) {
            const HelpPage p = help_page(text, t, pos, viewWidth, viewHeight, 0x70, palette);
            for (int r = 0; r < viewHeight; ++r) EXPECT_FALSE(p.cut[std::size_t(r)]) << p.chars[std::size_t(r)];
            EXPECT_LT(p.links.size(), std::size_t(helpMaxLinks) + 1);
            for (const HelpLink& l : p.links) {
                const std::string target = help_code(t.target(l.index));
                // The whole link text is the button: none was shortened for lack of room.
                const auto& attrs = p.attrs[std::size_t(l.row - 1)];
                std::size_t span = 0;
                while (std::size_t(l.column - 1) + span < attrs.size() &&
                       attrs[std::size_t(l.column - 1) + span] == palette[roleHypertext])
                    ++span;
                EXPECT_FALSE(l.label.empty());
                EXPECT_EQ(l.label.size(), span) << l.label;
                EXPECT_TRUE(target == "RET" || resolve(text, target)) << l.label << " -> '" << target << "'";
                targets.insert(target);
                links = std::max(links, l.index + 1);
            }
            pos = p.next;
        }
        // A page holds what lies between two breaks: nothing is left for PgDn alone.
        std::size_t start = t.begin;
        while (start < t.end) {
            std::size_t end = text.find(helpPageBreak, start);
            if (end == std::string::npos || end > t.end) end = t.end;
            const std::string_view section(text.data() + start, end - start);
            int rows = 1;
            for (char c : section) rows += c == helpLineEnd;
            if (!section.empty() && section.back() == helpLineEnd) --rows;
            EXPECT_LE(rows, viewHeight) << "a page too long to see at once";
            start = end + 1;
        }
        if (code == "NDX") {
            fromIndex = targets;
            EXPECT_FALSE(t.keepsHistory()) << "the index starts the history afresh";
        } else {
            EXPECT_TRUE(t.keepsHistory());
            EXPECT_TRUE(targets.count("RET")) << "no way back";
        }
        EXPECT_GT(links, 0);
    }
    for (const std::string& code : codes)
        if (code != "NDX") {
            EXPECT_TRUE(fromIndex.count(code)) << "the index does not lead to " << code;
        }
}

using testsupport::shots;
using testsupport::shotScreen;
using testsupport::snapshot;

TEST(ShippedHelp, TheViewerShowsEveryRequestedTopicWithoutAMessage) {
    Headless h;
    shotScreen = &h;
    keyhook = snapshot;
    helpView.text.reset();
    const std::string text = prepared();
    for (const std::string& code : requested_topics()) {
        shots.clear();
        h.keys({keyF9, keyEsc});
        showhelp(shipped, code);
        ASSERT_EQ(shots.size(), 1u) << code;
        const HelpTopic t = help_topic_at(text, *resolve(text, code));
        std::string heading = visible(text.substr(t.begin, text.find(helpLineEnd, t.begin) - t.begin));
        while (!heading.empty() && heading.back() == ' ') heading.pop_back();
        EXPECT_NE(shots[0].find(heading), std::string::npos) << code << "\n" << shots[0];
        EXPECT_NE(shots[0].find("Vantorel Help"), std::string::npos);
        EXPECT_TRUE(h.scriptDone()) << code;
        EXPECT_EQ(wncount(), 0);
    }
    keyhook = nullptr;
    helpView.text.reset();
    helpView.source.clear();
}

}  // namespace
