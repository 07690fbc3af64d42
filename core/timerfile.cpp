#include "core/timerfile.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "core/config.h"
#include "core/messages.h"
#include "platform/files.h"

namespace {

constexpr std::string_view fileOpenError = "File Open Error";
constexpr std::string_view invalidFile = "Invalid File";
constexpr std::string_view convertedNote = " Version 1 File Converted to 2.0 Format ";
// A save refused before anything was written, for a reason "File Open Error" would hide:
// the name is there, and the user may well be able to write where it leads.
constexpr std::string_view foreignLinkNote = "Not Saved: Link Made by Another User";

// A file that loads holds at most 255 records of each kind; anything longer is refused
// anyway, so there is no reason to read more of it than this.
constexpr std::size_t maxLoadableBytes = std::size_t(2 * maxRows + 1) * recordSize;

bool has_version2_tag(const Record& r) { return field(r, eventf::tag) == formatTag; }

// The stem compared the way the configuration stores it: 8 characters, blank-padded.
std::string padded_stem(std::string_view stem) {
    std::string s(stem.substr(0, 8));
    s.resize(8, ' ');
    return s;
}

// Files refused as "Invalid File" in this run: saving over one asks first, since the
// tables hold nothing of what is in it.
std::set<std::string> refusedFiles;

// The stem whose recovery file was taken into the tables; it goes once the changes are
// saved (under any name) or given up: left behind, it would be offered again as unsaved
// changes at a later start, over whatever was saved since.
std::string recoveredStem;

// program directory + stem + extension, as the file is named on disk: the name as
// given, else one that differs only in the extension's case, else one that differs in
// case anywhere. So HOUSE and house name HOUSE.TIM and house.tim when both exist, and
// either finds the only one there is.
std::string resolve_in_program_dir(std::string_view stem, std::string_view extension) {
    const std::string& dir = platform::program_dir();
    const std::string wanted = std::string(stem) + std::string(extension);
    if (!valid_timer_stem(stem) || platform::file_exists(dir + wanted)) return dir + wanted;
    std::string best;
    int bestRank = 0;
    for (const platform::DirEntry& e : platform::find_files(dir, wanted)) {
        const int rank = e.name.compare(0, stem.size(), stem) == 0 ? 2 : 1;
        if (rank > bestRank || (rank == bestRank && e.name < best)) {
            best = e.name;
            bestRank = rank;
        }
    }
    return dir + (best.empty() ? wanted : best);
}

// The program's own words first, so the message stays the one users know, then what
// the write ran into.
std::string write_failure_text(std::string_view message, int err) {
    std::string text(message);
    if (err != 0) text += ": " + platform::write_error_reason(err);
    return text;
}

}  // namespace

std::string timer_file_path(std::string_view stem) { return resolve_in_program_dir(stem, timerFileExtension); }

bool timer_file_refused(std::string_view stem) {
    if (!valid_timer_stem(stem)) return false;
    const std::string path = timer_file_path(stem);
    return refusedFiles.count(path) != 0 && platform::file_exists(path);
}

EventRecord convert_version1_event(const EventRecord& v) {
    EventRecord r = v;
    r[15] = ' ';
    r[19] = ' ';
    r[20] = ' ';
    set_field(r, eventf::level, "   ");
    if (v[15] == 'D') {
        r[16] = v[19];
        r[17] = v[20];
        r[18] = '%';
        if (v[18] == '1') set_field(r, eventf::level, "100");
    } else {
        r[16] = v[15];
        r[17] = v[16];
        r[18] = v[17];
    }
    std::fill(r.begin() + 28, r.begin() + 61, ' ');
    for (int i = 0; i < 16; ++i)
        if (v[28 + 2 * i] != ' ') r[eventf::units.offset + i] = 'Y';
    if (v[60] == '9') r[eventf::freeze.offset] = 'Y';
    set_field(r, eventf::tag, formatTag);
    return r;
}

TimerLoad load_timer_file(std::string_view stem) {
    // The tables that held recovered changes are replaced: they were given up.
    discard_recovered_file();
    file_changed = 0;
    redraw = 1;
    if (padded_stem(stem) != config.get(cfg::lastDownloadFile)) events_changed = 1;
    clear_tables();

    if (!valid_timer_stem(stem)) {
        // Only a name that stays inside the program directory is ever opened.
        core_showmsg(fileOpenError, roleErrors);
        relink_events();
        return TimerLoad::openError;
    }
    const std::string path = timer_file_path(stem);
    // A directory, FIFO or device has no length and would pass for a new, empty
    // document: a download of that would erase the interface's programme.
    if (platform::file_exists(path) && !platform::is_regular_file(path)) {
        refusedFiles.insert(path);
        core_showmsg(invalidFile, roleErrors);
        relink_events();
        return TimerLoad::invalid;
    }
    const std::int64_t records = platform::file_length(path) / std::int64_t(recordSize);
    if (records == 0) {
        relink_events();
        return TimerLoad::empty;
    }
    const auto bytes = platform::read_file(path, maxLoadableBytes);
    if (!bytes) {
        core_showmsg(fileOpenError, roleErrors);
        relink_events();
        return TimerLoad::openError;
    }

    // The length said how many records there are; the file may have shrunk since, and
    // only whole records are taken.
    const TimerLoad result = load_timer_records(std::string_view(*bytes).substr(
        0, std::min<std::size_t>(std::size_t(records), bytes->size() / recordSize) * recordSize));
    if (result == TimerLoad::invalid) refusedFiles.insert(path);
    else refusedFiles.erase(path);
    return result;
}

TimerLoad load_timer_records(std::string_view bytes) {
    clear_tables();
    const std::size_t n = bytes.size() / recordSize;
    bool converted = false;
    bool invalid = false;
    for (std::size_t i = 0; i < n && !invalid; ++i) {
        Record r;
        std::copy_n(bytes.data() + i * recordSize, recordSize, r.begin());
        if (r[unitf::kind.offset] == 'u' && unit_cursor.count < maxRows) {
            if (r[unitf::tag.offset] == ' ') set_field(r, unitf::tag, formatTag);
            unit_table[unit_cursor.count++] = r;
        } else if (r[eventf::kind.offset] == 'e' && event_cursor.count < maxRows) {
            if (!has_version2_tag(r)) {
                r = convert_version1_event(r);
                file_changed = 1;
                converted = true;
            }
            event_table[event_cursor.count++] = r;
        } else {
            // An unknown kind, or a 256th row of one kind: this program never wrote it,
            // and keeping part of it would lose the rest at the next save unannounced.
            invalid = true;
        }
    }
    if (invalid) {
        // Nothing of the file is held, so nothing is changed: the empty tables must not
        // be offered for saving over it at exit.
        clear_tables();
        converted = false;
        file_changed = 0;
    }
    relink_events();
    if (invalid) {
        core_showmsg(invalidFile, roleErrors);
        return TimerLoad::invalid;
    }
    if (converted) {
        core_showmsg(convertedNote, roleMessages);
        return TimerLoad::converted;
    }
    return n == 0 ? TimerLoad::empty : TimerLoad::loaded;
}

std::string timer_file_bytes() {
    const int units = std::clamp<int>(unit_cursor.count, 0, maxRows);
    const int events = std::clamp<int>(event_cursor.count, 0, maxRows);
    std::string bytes;
    bytes.reserve(std::size_t(units + events) * recordSize);
    for (int i = 0; i < units; ++i) bytes.append(unit_table[i].data(), recordSize);
    for (int i = 0; i < events; ++i) bytes.append(event_table[i].data(), recordSize);
    return bytes;
}

bool save_timer_file(std::string_view stem) {
    core_waitmsg(" Saving File... ");
    const std::string bytes = timer_file_bytes();

    const std::string path = valid_timer_stem(stem) ? timer_file_path(stem) : std::string();
    platform::WriteStage stage = platform::WriteStage::none;
    const int err = path.empty() ? 0 : platform::write_file_atomic(path, bytes, &stage);
    const bool ok = !path.empty() && err == 0;
    if (ok) {
        file_changed = 0;
        refusedFiles.erase(path);
        discard_recovered_file();
    } else if (stage == platform::WriteStage::foreignLink) {
        core_showmsg(foreignLinkNote, roleErrors);
    } else {
        // A directory, FIFO or device at the name is refused before anything is written.
        const std::string why = stage == platform::WriteStage::notRegular
                                    ? std::string(fileOpenError) + ": not a regular file"
                                    : write_failure_text(fileOpenError, err);
        core_showmsg(why, roleErrors);
    }
    redraw = 1;
    core_waitclose();
    return ok;
}

// Only this program writes these, always under the stem exactly: a name that differs
// in case is the recovery file of another document (house.tim beside HOUSE.TIM).
std::string recovery_file_path(std::string_view stem) {
    return platform::program_dir() + std::string(valid_timer_stem(stem) ? stem : defaultTimerStem) +
           std::string(recoveryExtension);
}

int save_recovery_file(std::string_view stem) {
    return platform::write_file_atomic(recovery_file_path(stem), timer_file_bytes());
}

std::optional<std::string> read_recovery_file(std::string_view stem) {
    // Only the user's own file, named directly: one another user put in a shared
    // directory (or a link to one) would put a stranger's events into the tables.
    auto bytes = platform::read_own_file(recovery_file_path(stem), maxLoadableBytes);
    if (!bytes || bytes->size() < recordSize) return std::nullopt;
    bytes->resize(bytes->size() / recordSize * recordSize);
    // Only what this program wrote is offered: whole unit and event records that fit.
    int units = 0, events = 0;
    for (std::size_t at = 0; at < bytes->size(); at += recordSize) {
        const char kind = (*bytes)[at];
        if (kind == 'u') ++units;
        else if (kind == 'e') ++events;
        else return std::nullopt;
    }
    if (units > maxRows || events > maxRows) return std::nullopt;
    return bytes;
}

void recover_timer_records(std::string_view stem, std::string_view bytes) {
    load_timer_records(bytes);
    file_changed = 1;
    events_changed = 1;
    redraw = 1;
    recoveredStem = std::string(stem);
}

void discard_recovered_file() {
    if (recoveredStem.empty()) return;
    ::platform::remove_file(recovery_file_path(recoveredStem));
    recoveredStem.clear();
}

void discard_recovery_file(std::string_view stem) { platform::remove_file(recovery_file_path(stem)); }
