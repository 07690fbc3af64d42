#include "help/help.h"

#include <array>
#include <vector>

#include "dialogs/fatal.h"
#include "dialogs/message.h"
#include "help/helpfile.h"
#include "platform/datadir.h"
#include "platform/files.h"
#include "tui/button.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"

TextView helpView;

namespace {

// A file this large does not fit the viewer's 16-bit text.
constexpr std::uint16_t helpTooLarge = 65519;
constexpr std::size_t maxHistory = 15;
constexpr KeyCode firstLinkCode = 901;

// F1 inside the viewer would run a second viewer over the one on the screen.
bool viewerRunning = false;

// Gives two colour roles the attributes of two others for a scope.
class RoleColours {
  public:
    RoleColours(ColourRole a, std::uint8_t forA, ColourRole b, std::uint8_t forB)
        : roleA(a), roleB(b), keptA(Palette[a]), keptB(Palette[b]) {
        Palette[a] = forA;
        Palette[b] = forB;
    }
    ~RoleColours() {
        Palette[roleB] = keptB;
        Palette[roleA] = keptA;
    }
    RoleColours(const RoleColours&) = delete;
    RoleColours& operator=(const RoleColours&) = delete;

  private:
    ColourRole roleA, roleB;
    std::uint8_t keptA, keptB;
};

// Links are buttons drawn in the hypertext colours.
RoleColours link_colours() {
    return RoleColours(roleButtonText, Palette[roleHypertext], roleButtonSelect, Palette[roleHyptxtSelect]);
}

Window* open_viewer(const TextView& view, std::string_view title) {
    Window* w = nullptr;
    {
        const RoleColours frame(roleBoxBorder, Palette[roleTextBorder], roleBoxTitle, Palette[roleTextBorder]);
        // Too little memory for the window is reported by showhelp, not fatal.
        const std::uint8_t fatal = fatalenabled;
        fatalenabled = 0;
        w = wnopen2(view.width, view.height, view.frame, view.placement, view.saveUnder, title);
        fatalenabled = fatal;
    }
    if (w) setcursor(0, 0);
    return w;
}

void draw_page(const HelpPage& page) {
    for (std::size_t r = 0; r < page.chars.size(); ++r) {
        const std::string& chars = page.chars[r];
        const std::vector<std::uint8_t>& attrs = page.attrs[r];
        std::size_t from = 0;
        while (from < chars.size()) {
            std::size_t to = from + 1;
            while (to < chars.size() && attrs[to] == attrs[from]) ++to;
            wputs(std::string_view(chars).substr(from, to - from), int(from) + 1, int(r) + 1, int(to - from),
                  attrs[from]);
            from = to;
        }
    }
}

enum class PagesEnd { stop, follow };

// The page cycle of one topic: draws a page, then reads keys until one moves the page,
// follows a link (code then holds its target) or leaves.
PagesEnd run_pages(const TextView& view, const HelpTopic& topic, Window* win, std::string& code) {
    const std::string_view text = *view.text;
    std::size_t pos = topic.begin;
    for (;;) {
        if (pos >= topic.end && topic.end > topic.begin) pos = help_last_page(text, topic, view.height);
        const HelpPage page = help_page(text, topic, pos, view.width, view.height, view.textAttr, Palette);

        const bool pointer = mouseShown != 0;
        if (pointer) mouse(2);
        draw_page(page);
        const int count = int(page.links.size());
        std::array<KeyCode, helpMaxLinks> codes{};
        std::array<std::uint8_t, helpMaxLinks> columns{};
        std::array<std::uint8_t, helpMaxLinks> rows{};
        std::array<const char*, helpMaxLinks> labels{};
        for (int i = 0; i < count; ++i) {
            const HelpLink& link = page.links[std::size_t(i)];
            codes[std::size_t(i)] = KeyCode(firstLinkCode + i);
            columns[std::size_t(i)] = std::uint8_t(link.column);
            rows[std::size_t(i)] = std::uint8_t(link.row);
            labels[std::size_t(i)] = link.label.c_str();
        }
        ButtonBar bar{std::uint8_t(count),
                      std::uint8_t(page.highlight + 1),
                      0,
                      codes.data(),
                      columns.data(),
                      rows.data(),
                      labels.data(),
                      nullptr};
        if (count > 0) {
            const RoleColours colours = link_colours();
            btndraw(bar, win);
        }
        if (pointer) mouse(1);

        bool moved = false;
        while (!moved) {
            KeyCode key = getkey();
            lastkey = key;
            if (count > 0) {
                const RoleColours colours = link_colours();
                btnkey(&key, bar, win);
            }
            if (key >= firstLinkCode && key < firstLinkCode + count) {
                code = help_code(topic.target(page.links[std::size_t(key - firstLinkCode)].index));
                return PagesEnd::follow;
            }
            moved = true;
            switch (key) {
            case keyEsc: return PagesEnd::stop;
            case keyHome: pos = topic.begin; break;
            case keyEnd: pos = help_last_page(text, topic, view.height); break;
            case keyPgDn: pos = page.next; break;
            case keyPgUp: pos = help_page_up(text, topic, pos, view.height); break;
            case keyCtrlEnd:
            case keyCtrlPgDn:
                if (pos < topic.end) pos = help_next_break(text, topic, pos);
                break;
            case keyCtrlHome:
            case keyCtrlPgUp: pos = help_prev_break(text, topic, pos); break;
            default: moved = false; break;
            }
        }
    }
}

}  // namespace

void helpload(TextView& view) {
    view.text.reset();
    view.size = 0;
    const std::int64_t length = platform::file_length(view.source);
    if (length <= 1) return;
    if (length >= helpTooLarge) {
        view.size = helpTooLarge;
        return;
    }
    const std::uint8_t shadow = shadowSetting;
    const std::uint8_t fatal = fatalenabled;
    Window* const before = currentWindow;
    shadowSetting = 1;
    fatalenabled = 0;
    Window* const wait = waitmsg(-1, "Loading File...");
    fatalenabled = fatal;

    // The file may have changed since its length was taken: what is read decides.
    const std::optional<std::string> raw = platform::read_file(view.source, helpTooLarge);
    if (raw && raw->size() >= helpTooLarge) {
        view.size = helpTooLarge;
    } else if (raw && raw->size() > 1) {
        std::string lines;  // text mode: CR LF becomes LF
        lines.reserve(raw->size());
        for (std::size_t i = 0; i < raw->size(); ++i)
            if (!((*raw)[i] == '\r' && i + 1 < raw->size() && (*raw)[i + 1] == '\n')) lines += (*raw)[i];
        view.text = help_convert(lines);
        view.size = std::uint16_t(view.text->size());
    }

    if (wait) wnclose(wait, before);
    shadowSetting = shadow;
}

void helpview(TextView& view) {
    const std::uint8_t style = buttonStyle;
    Window* const before = currentWindow;
    Window* win = nullptr;
    bool windowFailed = false;
    std::vector<std::size_t> history;  // headers of the topics shown, the current last
    view.topicMissing = false;

    if (!view.text) helpload(view);
    if (!view.text) return;
    const std::string_view text = *view.text;

    std::string code = view.topic.substr(0, 3);
    std::string pending = view.topic;  // aliases serve the requested name only
    for (;;) {
        code = help_code(code);
        std::optional<std::size_t> header;
        if (code == "RET") {
            if (history.size() <= 1) break;
            history.pop_back();
            header = history.back();
            history.pop_back();
        } else {
            if (!pending.empty()) {
                if (const auto alias = help_alias(text, pending)) code = *alias;
                pending.clear();
            }
            header = help_find(text, code);
        }
        const HelpTopic topic = header ? help_topic_at(text, *header) : HelpTopic{};
        // A link to a topic that is not there just closes the viewer; the topic asked
        // for at first is reported by showhelp.
        if (!header || !topic.hasText) break;
        buttonStyle = help_button_style(topic.style(), style);
        if (!topic.keepsHistory()) history.clear();
        // A full history forgets its oldest topic, so that RET still goes back to the
        // topic shown before this one.
        if (history.size() == maxHistory) history.erase(history.begin());
        history.push_back(topic.header);

        if (!win) {
            win = open_viewer(view, help_title(text));
            if (!win) {
                windowFailed = true;
                break;
            }
        }
        if (run_pages(view, topic, win, code) == PagesEnd::stop) break;
    }

    buttonStyle = style;
    if (win) {
        wnclose(win, before);
    } else if (windowFailed) {
        view.text.reset();  // the size stays: showhelp reports the lack of memory
    } else {
        view.topicMissing = true;
    }
}

void showhelp(std::string_view path, std::string_view topic) {
    if (viewerRunning) return;
    viewerRunning = true;
    const std::uint8_t shadow = shadowSetting;
    shadowSetting = 0;
    // No hot spot or hook of the windows underneath may act while the viewer is up.
    const std::array<HotSlot, 8> slots = hotslots;
    hotslots.fill(HotSlot{});

    if (helpView.source != path) {
        helpView.text.reset();
        helpView.size = 0;
    }
    helpView.source = std::string(path);
    helpView.textAttr = Palette[roleText];
    helpView.topic = std::string(topic);
    lastkey = 0;
    helpview(helpView);

    shadowSetting = shadow;
    if (!helpView.text) showmsg(helpView.size != 0 ? "Insufficient Memory" : "File Not Found", Palette[roleErrors]);
    else if (helpView.topicMissing) showmsg("Help Topic Not Found", Palette[roleErrors]);
    lastkey = 0;
    hotslots = slots;
    viewerRunning = false;
}

std::string help_file_path() { return platform::help_file_path(); }
