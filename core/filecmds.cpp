#include "core/filecmds.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>

#include "core/config.h"
#include "core/records.h"
#include "core/timerfile.h"
#include "dialogs/filepicker.h"
#include "dialogs/message.h"
#include "platform/filelock.h"
#include "platform/files.h"
#include "tui/form.h"
#include "tui/input.h"
#include "tui/screen.h"

bool timer_file_first_time = true;

namespace {

constexpr int stemWidth = 8;

std::string_view trim(std::string_view s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The name part of a path: no directory, no extension.
std::string_view stem_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    const std::size_t dot = path.rfind('.');
    if (dot != std::string_view::npos) path = path.substr(0, dot);
    return trim(path);
}

// The timer file as this run last read or wrote it. Another file found there at save
// time was put there by someone else (a second copy, a batch upload) since.
struct KnownTimerFile {
    std::string path;                                // empty: none yet
    std::optional<platform::FileIdentity> identity;  // nullopt: there was no file
};
KnownTimerFile knownFile;

// This run's hold on the timer file it has open: another copy that opens the same file
// sees it and says so.
platform::SharedFileLock openHold;

// Beside the timer file, hidden, and never the timer file itself: a save replaces the
// timer file by a rename, which would take a lock on it away with the old file.
std::string lock_path_of(const std::string& path) {
    const std::string dir = platform::dir_of(path);
    return dir + "." + path.substr(dir.size()) + ".lck";
}

// Notes the file as read or written and holds it; true when another copy holds it too.
bool keep_hold(const std::string& path, std::optional<platform::FileIdentity> identity) {
    knownFile = {path, identity};
    openHold = platform::SharedFileLock();
    openHold = platform::SharedFileLock(lock_path_of(path));
    return openHold.others() || openHold.refused();
}

}  // namespace

bool timer_file_changed_on_disk(std::string_view stem) {
    if (!valid_timer_stem(stem)) return false;
    const std::string path = timer_file_path(stem);
    if (path != knownFile.path) return false;
    // Only a file holds anything to lose: a name removed since, or a directory or
    // device put there, is no one's saved work.
    const std::optional<platform::FileIdentity> now = platform::file_identity(path);
    return now && now->regular && now != knownFile.identity;
}

void forget_timer_file() {
    knownFile = {};
    openHold = platform::SharedFileLock();
}

bool choose_timer_file(std::string_view prompt, bool loading) {
    const bool first = timer_file_first_time;
    std::array<char, stemWidth + 1> text{};
    const std::string_view current = config.get(cfg::fileName);
    std::fill_n(text.begin(), stemWidth, ' ');
    std::copy_n(current.begin(), std::min<std::size_t>(current.size(), stemWidth), text.begin());
    // A stem that cannot name a file (wildcards, a path) is no stem: ask for one.
    const bool unusable = !valid_timer_stem(trim(std::string_view(text.data(), stemWidth)));
    if (unusable || (!first && loading)) std::fill_n(text.begin(), stemWidth, '*');
    const std::array<char, stemWidth + 1> offered = text;

    if (text[0] == '*' || !first) {
        const std::string promptText(prompt);
        if (askvalue(promptText.c_str(), text.data(), stemWidth) != 0) return false;
        if (lastkey == keyEsc) return false;
    }

    // Names the user types are upper case, as DOS made them; a stem offered unchanged
    // keeps the case it has on disk.
    if (text != offered)
        for (int i = 0; i < stemWidth; ++i)
            text[std::size_t(i)] = char(std::toupper(static_cast<unsigned char>(text[std::size_t(i)])));
    const std::string_view typed = trim(std::string_view(text.data(), stemWidth));
    std::string path = platform::program_dir() + (typed.empty() ? std::string("*") : std::string(typed));
    if (!pickfile(path, timerFileExtension, 1, 20, 0)) return false;
    if (path.empty() || lastkey == keyEsc) return false;

    // The directory part is dropped on purpose: timer files live in the program
    // directory. The "** END **" line gives a blank name, and a typed name may hold
    // characters no stem can have; neither names a file to use.
    // A name picked from the list is kept as it is on disk, so that of HOUSE.TIM and
    // house.tim the one picked is the one loaded and saved.
    const std::string stem(stem_of(path));
    if (!valid_timer_stem(stem)) return false;
    set_current_file_stem(stem);
    if (loading && !first) events_changed = 1;
    return true;
}

void file_load() {
    if (!timer_file_first_time && file_changed) {
        // Loading replaces the tables: changes not saved first would be gone.
        if (askyesno("File Changed, Save before Load?", 1, 1) && !file_save()) return;
        if (lastkey == keyEsc) return;
    }
    const bool chosen = choose_timer_file(loadPrompt, true);
    timer_file_first_time = false;
    if (!chosen) return;
    const std::string stem = current_file_stem();
    // Taken before the file is read: a change made while it is read then shows at the
    // next save, rather than passing unnoticed.
    const std::string path = valid_timer_stem(stem) ? timer_file_path(stem) : std::string();
    const std::optional<platform::FileIdentity> identity = platform::file_identity(path);
    load_timer_file(stem);
    if (!path.empty() && keep_hold(path, identity)) showmsg(openElsewhereNote, Palette[roleMessages]);
    redraw = 1;
}

bool file_save() {
    if (!choose_timer_file(savePrompt, false)) return false;
    // The tables hold nothing of a file refused as invalid: writing them over it would
    // lose what it holds, so that takes a deliberate Yes.
    const std::string stem = current_file_stem();
    const bool refused = timer_file_refused(stem);
    if (refused && !askyesno(replaceInvalidQuestion, 0, 0)) {
        lastkey = keyEsc;
        return false;
    }
    // Another copy or a batch run wrote the file since this run read or saved it:
    // replacing it unasked would throw that work away.
    if (!refused && timer_file_changed_on_disk(stem) && !askyesno(replaceChangedQuestion, 0, 0)) {
        lastkey = keyEsc;
        return false;
    }
    const bool saved = save_timer_file(stem);
    if (saved) {
        const std::string path = timer_file_path(stem);
        keep_hold(path, platform::file_identity(path));
    }
    redraw = 1;
    return saved;
}
