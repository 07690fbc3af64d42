/*
 * Lets the user choose a file from a directory listing that only offers DOS-shaped names. pickfile
 * splits the path into directory, name and extension, can force an extension, and returns at once
 * when neither name nor extension holds a wildcard. Otherwise it lists the matching entries as
 * 13-byte records, sorts them and hands them to picklist with draw_file_line as the line drawer.
 * namesOnly is set on each call before the list is shown, so the drawer knows whether to draw
 * names alone. Enter on a directory moves into it and lists again with the same pattern.
 */
#include "dialogs/filepicker.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "tui/input.h"
#include "tui/picklist.h"
#include "tui/screen.h"

namespace {

// One list entry: 'D' or 'X', the 8-character name, the 4-character extension.
using Entry = std::array<char, 13>;
// A drawn line is 15 columns: name and extension at 1 to 12 and a directory's 'D' at 13, or the
// name alone at 3 to 10.
constexpr int nameWidth = 8, extWidth = 4, lineWidth = 15;

struct SplitPath {
    std::string dir;  // with its trailing '/'
    std::string name;
    std::string ext;  // with its dot
};

// "data/foo.evt" splits into "data/", "foo" and ".evt"; "foo" gives an empty dir and ext; "a.b.c"
// gives name "a.b" because the last dot is taken.
SplitPath split(std::string_view path) {
    SplitPath s;
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    s.dir = std::string(path.substr(0, start));
    const std::string_view file = path.substr(start);
    const std::size_t dot = file.rfind('.');
    s.name = std::string(file.substr(0, dot));
    if (dot != std::string_view::npos) s.ext = std::string(file.substr(dot));
    return s;
}

bool has_wildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

std::string trimmed(std::string_view s) {
    const std::size_t b = s.find_first_not_of(' ');
    // A string of blanks only, or an empty one, trims to the empty string.
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

// The list can only show DOS-shaped names (8 + dot + 3, no blanks); a longer name
// would come back cut and name another file, so it is not offered; nor is a hidden
// file, whose name part is empty.
bool fits_list(std::string_view name) {
    // "EVENTS.EVT" fits; "LONGNAME1.TXT" has its dot past column 8, "A.HTML" has a 5-character
    // extension with its dot, and "a.b.c" has a second dot, so all three are left out.
    if (name.empty() || name[0] == '.' || name.find(' ') != std::string_view::npos) return false;
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return name.size() <= std::size_t(nameWidth);
    return dot <= std::size_t(nameWidth) && name.size() - dot <= std::size_t(extWidth) &&
           name.find('.', dot + 1) == std::string_view::npos;
}

// DOS matching: the name and the extension are matched apart, so "*.*" also takes a
// name without an extension.
bool dos_match(std::string_view pattern, std::string_view name) {
    const std::size_t pdot = pattern.rfind('.');
    const std::string_view pn = pattern.substr(0, pdot);
    const std::string_view pe = pdot == std::string_view::npos ? "" : pattern.substr(pdot + 1);
    const std::size_t dot = name.find('.');
    const std::string_view n = name.substr(0, dot);
    const std::string_view e = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    return platform::wildcard_match(pn, n) && platform::wildcard_match(pe, e);
}

// "EVENTS.EVT" becomes "XEVENTS  .EVT": the name blank-padded to 8 from index 1, the extension
// with its dot from index 9. Names have passed fits_list, so nothing is cut.
Entry make_entry(const platform::DirEntry& d) {
    Entry e;
    e.fill(' ');
    e[0] = d.is_dir ? 'D' : 'X';
    const std::string_view name = d.name;
    const std::size_t dot = name.find('.');
    const std::string_view stem = name.substr(0, dot);
    std::copy_n(stem.begin(), std::min<std::size_t>(stem.size(), nameWidth), e.begin() + 1);
    if (dot != std::string_view::npos && dot < 12) {
        const std::string_view ext = name.substr(dot);
        std::copy_n(ext.begin(), std::min<std::size_t>(ext.size(), extWidth), e.begin() + 9);
    }
    return e;
}

// The line drawer needs the display mode of the call in hand.
bool namesOnly = false;

void draw_file_line(int index, int row, const char* lineText, PickList* list) {
    // The current entry is drawn in the bar colour, every other line in the text colour.
    const std::uint8_t attr = index == list->current ? Palette[rolePicklistBar] : Palette[rolePicklistText];
    std::string line(std::size_t(lineWidth), ' ');
    if (index >= 0 && index < list->count) {
        const char* e = list->items + std::size_t(index) * list->itemSize;
        if (namesOnly) {
            line.replace(3, nameWidth, e + 1, nameWidth);
        } else {
            line.replace(1, nameWidth + extWidth, e + 1, nameWidth + extWidth);
            if (e[0] == 'D') line[13] = 'D';
        }
    } else {
        // Lines without an entry draw the text picklist passes in, cut to 15 characters.
        line.assign(lineText, std::min<std::size_t>(std::strlen(lineText), std::size_t(lineWidth)));
    }
    wputs(line, 1, row, list->width, attr);
}

}  // namespace

bool pickfile(std::string& path, std::string_view extension, int placement, int maxHeight, int attributes) {
    // An empty path lists everything in the current directory.
    if (path.empty()) path = "*.*";
    SplitPath s = split(path);
    const bool wild = has_wildcard(s.name) || has_wildcard(s.ext);
    namesOnly = false;
    // A forced extension replaces the typed one, cut to 4 characters with its dot; names are shown
    // alone only when no attributes were asked for.
    if (!extension.empty()) {
        namesOnly = attributes == 0;
        s.ext = std::string(extension.substr(0, 4));
    }
    path = s.dir + s.name + s.ext;
    // wild was judged on the typed name and extension, before any forced extension, and the caller
    // sees this as Enter on the rebuilt path.
    if (!wild) {
        lastkey = keyEnter;
        return true;
    }
    const std::string pattern = s.name + s.ext;
    const bool dirs = (attributes & pickFileDirectories) != 0;

    for (;;) {
        std::vector<Entry> entries;
        entries.reserve(pickFileMaxEntries);
        // Every name is read and filtered here, and the list stops at pickFileMaxEntries kept
        // entries.
        for (const platform::DirEntry& d : platform::find_files(s.dir, "*", dirs)) {
            if (int(entries.size()) >= pickFileMaxEntries) break;
            if (d.name == "." || !fits_list(d.name) || !dos_match(pattern, d.name)) continue;
            entries.push_back(make_entry(d));
        }
        // No match clears the path yet still returns true, so the caller must check for an empty
        // path.
        if (entries.empty()) {
            path.clear();
            return true;
        }
        // 'D' sorts before 'X', so directories come first, each group by padded name, then
        // extension.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return std::memcmp(a.data(), b.data(), a.size()) < 0;  // unsigned bytes
        });

        PickList list;
        // items points into entries, which lives until the next pass of the loop, past the
        // picklist call.
        list.items = entries.front().data();
        list.count = std::int16_t(entries.size());
        list.mouseMode = 'Y';
        list.itemSize = std::uint8_t(sizeof(Entry));
        list.width = lineWidth;
        // Three entries with maxHeight 10 give a height of 4.
        list.height = std::uint8_t(list.count + 1 < maxHeight ? list.count + 1 : maxHeight);
        list.top = 0;
        list.current = 0;
        list.frameFlags = 0x802;
        list.placement = std::uint8_t(placement);
        list.windowMode = 2;
        list.title = "Select File";
        list.maskBits = 0;
        list.drawLine = draw_file_line;
        lastkey = 0;
        const int r = picklist(list, pickSelect);
        // On cancel path keeps the rebuilt form set above.
        if (r < 0) return false;

        std::string name, ext;
        // An index past the entries gives 8 + 4 blanks, so the path ends in twelve spaces.
        if (r >= list.count) {
            name.assign(nameWidth, ' ');
            ext.assign(extWidth, ' ');
        } else {
            const Entry& e = entries[std::size_t(r)];
            name = trimmed({e.data() + 1, nameWidth});
            ext = trimmed({e.data() + 9, extWidth});
        }
        path = s.dir + name + ext;
        // Only Enter on a directory moves into it; choosing a directory any other way returns its
        // path.
        if (r < list.count && entries[std::size_t(r)][0] == 'D' && lastkey == keyEnter) {
            s.dir = path + "/";
            path = s.dir + pattern;
            continue;
        }
        return true;
    }
}
