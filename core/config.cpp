/*
 * Keeps the program-wide configuration as a fixed 295-byte array and reads and writes its fields
 * through typed descriptors, each of which fixes the field's width and byte order. Loading fills
 * both config and config_as_read from the file or from defaults, and then apply_config pushes the
 * fields into the date, pane, sun-time and width globals. Saving re-reads the file first and runs
 * a three-way merge against config_as_read, so changes another run made to fields this run left
 * alone survive. The immediate last-download store does the same. config_as_read must follow every
 * successful read or write, so that the next merge compares against what the file held.
 */
#include "core/config.h"

#include <algorithm>
#include <cstring>

#include "core/messages.h"
#include "core/records.h"
#include "platform/files.h"

namespace {

// A field's byte range in the record; it is the unit the tiling check walks and the unit the merge
// compares and copies.
struct Span {
    int offset;
    int size;
};
// The descriptor kind gives the size: 2 for integers, 1 for bytes, the declared width for texts, 4
// for dates, colourRoleCount for palettes.
constexpr Span span(CfgI16 f) { return {f.offset, 2}; }
constexpr Span span(CfgByte f) { return {f.offset, 1}; }
constexpr Span span(CfgText f) { return {f.offset, f.width}; }
constexpr Span span(CfgDate f) { return {f.offset, 4}; }
constexpr Span span(CfgPalette f) { return {f.offset, colourRoleCount}; }

// Every field in record order; the check below proves they tile the 295 bytes.
constexpr std::array layout{
    span(cfg::version),
    span(cfg::port),
    span(cfg::baseHouse),
    span(cfg::irq),
    span(cfg::displayKind),
    span(cfg::ownerTag),
    span(cfg::fileName),
    span(cfg::spare22),
    span(cfg::printerPort),
    span(cfg::lineTerminator),
    span(cfg::setupString),
    span(cfg::linesPerPage),
    span(cfg::dateOrder),
    span(cfg::dateSeparator),
    span(cfg::zoomed),
    span(cfg::activeView),
    span(cfg::outputMethod),
    span(cfg::cursorSize),
    span(cfg::shadows),
    span(cfg::palette),
    span(cfg::altPalette),
    span(cfg::latitude),
    span(cfg::longitude),
    span(cfg::gmtOffset),
    span(cfg::sunriseAdjust),
    span(cfg::sunsetAdjust),
    span(cfg::advanceDays),
    span(cfg::daylightSaving),
    span(cfg::eventLocationColumn),
    span(cfg::eventDescriptionColumn),
    span(cfg::lastDownloadDate),
    span(cfg::lastSunDate),
    span(cfg::lastDownloadFile),
    span(cfg::spare276),
    span(cfg::lastBatchMode),
    span(cfg::lastEventCount),
    span(cfg::spare279),
};

// Each span must start exactly where the previous one ended and be non-empty. For example, version
// covers 0..1, so port must start at 2. Any gap, overlap, reordering or short total fails the
// static_assert.
constexpr bool layout_tiles_record() {
    int next = 0;
    for (const Span& s : layout) {
        if (s.offset != next || s.size <= 0) return false;
        next += s.size;
    }
    return next == int(configSize);
}
static_assert(layout_tiles_record(), "configuration fields must tile the 295-byte record");
// This holds only when LocationDataSize is 13 (245 + 13 == 258), so getlocation and putlocation
// cover exactly latitude through daylightSaving.
static_assert(cfg::latitude.offset + LocationDataSize == cfg::daylightSaving.offset + 1u,
              "the location data is fields 245..257");

// The fields a merge takes whole. The last-download record is one fact (which file went
// to the interface, when, how many events, by whom): mixing its fields from two runs
// would describe a download nobody made.
constexpr Span lastDownloadRecord{cfg::lastDownloadDate.offset,
                                  cfg::lastEventCount.offset + 1 - cfg::lastDownloadDate.offset};

// Compares only the span's bytes; the spans come from layout or lastDownloadRecord, so they stay
// inside the record.
bool same_bytes(const ConfigRecord& a, const ConfigRecord& b, Span s) {
    return std::equal(a.bytes.begin() + s.offset, a.bytes.begin() + s.offset + s.size, b.bytes.begin() + s.offset);
}

// Overwrites just the span in to; the rest of to is left as it was.
void take_span(ConfigRecord& to, const ConfigRecord& from, Span s) {
    std::copy_n(from.bytes.begin() + s.offset, s.size, to.bytes.begin() + s.offset);
}

}  // namespace

// The lookup ignores case, so an existing file is found and rewritten under the name it already
// has.
std::string config_path() {
    return platform::resolve_name_nocase(platform::program_dir(), std::string(configFileName));
}

// These are built from a zero CalendarDate at static initialisation. load_config replaces both
// records when the read succeeds.
ConfigRecord config = default_config(CalendarDate{});
ConfigRecord config_as_read = config;
// These match what set_event_display_widths computes for the default columns 4 and 23: 23-4-1 = 18
// and 40-23 = 17.
int event_description_width = 18;
int event_location_width = 17;

// Joins the low and high bytes unsigned, then reinterprets the result as signed: bytes 0x98 0xFE
// give 0xFE98, which is -360.
std::int16_t ConfigRecord::get(CfgI16 f) const {
    return std::int16_t(std::uint16_t(bytes[f.offset] | (bytes[f.offset + 1] << 8)));
}

// Stores the two's-complement bits low byte first, the inverse of get.
void ConfigRecord::set(CfgI16 f, std::int16_t v) {
    const auto u = std::uint16_t(v);
    bytes[f.offset] = std::uint8_t(u & 0xFF);
    bytes[f.offset + 1] = std::uint8_t(u >> 8);
}

// The view points into bytes, trailing blanks and NULs included, so it must not outlive the
// record.
std::string_view ConfigRecord::get(CfgText f) const {
    return {reinterpret_cast<const char*>(bytes.data() + f.offset), f.width};
}

// Copies at most width characters and blank-fills the rest. Longer text is cut, empty text blanks
// the field, and NULs are copied as they are.
void ConfigRecord::set(CfgText f, std::string_view text) {
    for (int i = 0; i < f.width; ++i) bytes[f.offset + i] = std::uint8_t(i < int(text.size()) ? text[i] : ' ');
}

CalendarDate ConfigRecord::get(CfgDate f) const {
    return {std::int8_t(bytes[f.offset]), std::int8_t(bytes[f.offset + 1]), std::int8_t(bytes[f.offset + 2]),
            std::int8_t(bytes[f.offset + 3])};
}

void ConfigRecord::set(CfgDate f, CalendarDate d) {
    bytes[f.offset] = std::uint8_t(d.century);
    bytes[f.offset + 1] = std::uint8_t(d.year);
    bytes[f.offset + 2] = std::uint8_t(d.month);
    bytes[f.offset + 3] = std::uint8_t(d.day);
}

Palette52 ConfigRecord::get(CfgPalette f) const {
    Palette52 p;
    std::copy_n(bytes.begin() + f.offset, p.size(), p.begin());
    return p;
}

void ConfigRecord::set(CfgPalette f, const Palette52& p) { std::copy(p.begin(), p.end(), bytes.begin() + f.offset); }

LocationData ConfigRecord::location() const { return getlocation(bytes.data() + cfg::latitude.offset); }

void ConfigRecord::set_location(const LocationData& l) { putlocation(l, bytes.data() + cfg::latitude.offset); }

// Starting from blanks leaves every field not set below (setupString, lastDownloadFile, the
// spares) blank.
ConfigRecord default_config(const CalendarDate& today) {
    ConfigRecord c;
    c.bytes.fill(' ');
    c.set(cfg::version, configVersion);
    c.set(cfg::port, '1');
    c.set(cfg::baseHouse, 'A');
    c.set(cfg::irq, 4);
    c.set(cfg::displayKind, 99);
    c.set(cfg::ownerTag, "KOBLENT");
    c.set(cfg::fileName, defaultTimerStem);
    c.set(cfg::printerPort, "LPT1");
    // CR, LF and the terminating NUL; set blank-pads the remaining three bytes.
    c.set(cfg::lineTerminator, std::string_view("\r\n\0", 3));
    c.set(cfg::linesPerPage, 66);
    c.set(cfg::dateOrder, 'M');
    c.set(cfg::dateSeparator, '/');
    c.set(cfg::zoomed, 0);
    c.set(cfg::activeView, 'u');
    c.set(cfg::outputMethod, 2);
    c.set(cfg::cursorSize, 0);
    c.set(cfg::shadows, 1);
    // The built-in palette as start-up leaves it: the freeze label bright white on red.
    Palette52 builtin = defaultColourPalette;
    builtin[roleFreezeLabel] = 0x4F;
    c.set(cfg::palette, builtin);
    c.set(cfg::altPalette, builtin);
    // Per the field units: 2100 minutes is 35 degrees, 5100 is 85 degrees, and -360 is six hours
    // behind UTC.
    c.set(cfg::latitude, 2100);
    c.set(cfg::longitude, 5100);
    c.set(cfg::gmtOffset, -360);
    c.set(cfg::sunriseAdjust, 0);
    c.set(cfg::sunsetAdjust, 0);
    c.set(cfg::advanceDays, 0);
    // This is the only default that depends on the date passed in.
    c.set(cfg::daylightSaving, isdst(today) ? 'Y' : 'N');
    c.set(cfg::eventLocationColumn, 23);
    c.set(cfg::eventDescriptionColumn, 4);
    c.set(cfg::lastDownloadDate, CalendarDate{});
    c.set(cfg::lastSunDate, CalendarDate{});
    c.set(cfg::lastBatchMode, 'N');
    c.set(cfg::lastEventCount, 0);
    return c;
}

// ok and defaults fall through to an empty view.
std::string_view config_status_text(ConfigStatus s) {
    switch (s) {
    case ConfigStatus::openError: return "Open Error: CFG File";
    case ConfigStatus::readError: return "Read Error: CFG File";
    case ConfigStatus::badVersion: return "Invalid CFG file version";
    case ConfigStatus::createError: return "CFG File Open Error";
    case ConfigStatus::writeError: return "CFG File Write Error";
    case ConfigStatus::ok:
    case ConfigStatus::defaults: break;
    }
    return {};
}

// A file length of 0 goes the defaults path; a failed read is openError.
ConfigStatus read_config_file(const std::string& path, ConfigRecord& out) {
    if (platform::file_length(path) == 0) return parse_config_bytes({}, out);
    const auto bytes = platform::read_file(path, configSize);
    if (!bytes) return ConfigStatus::openError;
    return parse_config_bytes(*bytes, out);
}

// out is assigned only on defaults or ok. Integer division accepts versions 200..299 only; -200 /
// 100 is -2 and is refused.
ConfigStatus parse_config_bytes(std::string_view bytes, ConfigRecord& out) {
    if (bytes.empty()) {
        out = default_config(today());
        return ConfigStatus::defaults;
    }
    if (bytes.size() < configSize) return ConfigStatus::readError;
    ConfigRecord r;
    std::memcpy(r.bytes.data(), bytes.data(), configSize);
    if (r.get(cfg::version) / 100 != 2) return ConfigStatus::badVersion;
    out = r;
    return ConfigStatus::ok;
}

// The stage reported by the write decides the status: a failure at create gives createError, any
// other gives writeError.
ConfigStatus write_config_file(const std::string& path, const ConfigRecord& record) {
    platform::WriteStage stage = platform::WriteStage::none;
    const std::string_view bytes(reinterpret_cast<const char*>(record.bytes.data()), configSize);
    if (platform::write_file_atomic(path, bytes, &stage) == 0) return ConfigStatus::ok;
    return stage == platform::WriteStage::create ? ConfigStatus::createError : ConfigStatus::writeError;
}

// A field takes disk's bytes when ours still equals base, meaning this run did not touch it;
// otherwise ours wins, even if disk changed it too. If this run changed dateOrder and another
// changed linesPerPage, the result has both changes.
ConfigRecord merge_config(const ConfigRecord& ours, const ConfigRecord& base, const ConfigRecord& disk) {
    ConfigRecord merged = ours;
    for (const Span& s : layout) {
        // Fields starting inside 260..278 are skipped here and decided as one block below.
        if (s.offset >= lastDownloadRecord.offset && s.offset < lastDownloadRecord.offset + lastDownloadRecord.size)
            continue;
        if (same_bytes(ours, base, s)) take_span(merged, disk, s);
    }
    // The block's 19 bytes (278 + 1 - 260) come from disk only when none changed here.
    if (same_bytes(ours, base, lastDownloadRecord)) take_span(merged, disk, lastDownloadRecord);
    return merged;
}

// Returns false without touching config when the read gives defaults or an error, or when the file
// matches the base. A second call on an unchanged file therefore returns false.
bool rebase_config_on_disk(const std::string& path) {
    ConfigRecord disk;
    if (read_config_file(path, disk) != ConfigStatus::ok) return false;
    if (disk.bytes == config_as_read.bytes) return false;
    config = merge_config(config, config_as_read, disk);
    config_as_read = disk;
    return true;
}

// The rebase result is ignored, so an unreadable file is overwritten with config. The base moves
// only after a successful write.
ConfigStatus write_config_merged(const std::string& path) {
    rebase_config_on_disk(path);
    const ConfigStatus status = write_config_file(path, config);
    if (status == ConfigStatus::ok) config_as_read = config;
    return status;
}

bool take_config_from_disk() { return rebase_config_on_disk(config_path()); }

void keep_last_download_record() {
    // An unchanged download block means no disk access at all.
    if (same_bytes(config, config_as_read, lastDownloadRecord)) return;
    const std::string path = config_path();
    // Only a file that is there: the first one is made at File Exit, with the settings.
    ConfigRecord disk;
    if (read_config_file(path, disk) != ConfigStatus::ok) return;
    // Other runs' changes are folded in first, so config and its base agree with the file about to
    // be rewritten.
    if (disk.bytes != config_as_read.bytes) {
        config = merge_config(config, config_as_read, disk);
        config_as_read = disk;
    }
    // The file gets only the 19 download bytes replaced; this run's other settings wait for
    // save_config.
    ConfigRecord out = disk;
    take_span(out, config, lastDownloadRecord);
    // On failure the base stays equal to disk, so the block still differs and save_config writes
    // it later.
    if (write_config_file(path, out) == ConfigStatus::ok) config_as_read = out;
}

char ConfigRecord::link_port() const { return ch(cfg::port); }
// Going through int8_t turns a stored 0xFF into -1 rather than 255.
std::int16_t ConfigRecord::link_irq() const { return std::int16_t(std::int8_t(get(cfg::irq))); }

bool valid_timer_stem(std::string_view stem) {
    if (stem.empty() || stem.size() > 8 || stem == "." || stem == "..") return false;
    for (char c : stem) {
        const auto u = static_cast<unsigned char>(c);
        // Wildcards would turn the name into a search of the directory.
        if (u <= ' ' || u == 0x7F || c == '/' || c == '\\' || c == '*' || c == '?') return false;
    }
    return true;
}

// Only trailing blanks are removed; an all-blank field gives an empty string.
std::string current_file_stem() {
    std::string_view s = config.get(cfg::fileName);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

void set_current_file_stem(std::string_view stem) { config.set(cfg::fileName, stem); }

// Works on a 40-column line: the column that comes first gets the gap to the other less one, and
// the later one runs to column 40. Any width above 25 or below 0 becomes 25, so equal columns make
// location -1, which becomes 25.
void set_event_display_widths(int d, int c) {
    int description, location;
    if (d < c) {
        description = c - d - 1;
        location = 40 - c;
    } else {
        location = d - c - 1;
        description = 40 - d;
    }
    auto fit = [](int w) { return (w > 25 || w < 0) ? 25 : w; };
    event_description_width = fit(description);
    event_location_width = fit(location);
}

// Reads config as it now stands. zoomed is reduced to 0 or 1, and any activeView other than 'e'
// becomes 'u'.
void apply_config() {
    DateOrder = config.ch(cfg::dateOrder);
    DateSeparator = config.ch(cfg::dateSeparator);
    zoomed = config.get(cfg::zoomed) != 0 ? 1 : 0;
    active_view = config.ch(cfg::activeView) == 'e' ? 'e' : 'u';
    // A stem that would lead out of the program directory names no file; start-up
    // then asks for one.
    const std::string stem = current_file_stem();
    // Only a non-empty invalid stem is cleared, and the blank goes into config, so the next save
    // stores it.
    if (!stem.empty() && !valid_timer_stem(stem)) set_current_file_stem("");
    today_date = suntimes(config.location());
    set_event_display_widths(config.get(cfg::eventDescriptionColumn), config.get(cfg::eventLocationColumn));
}

// This is the inverse of the pane part of apply_config. save_config calls it before merging, so
// the flags are compared with the base.
void store_run_state() {
    config.set(cfg::zoomed, zoomed);
    config.set(cfg::activeView, active_view);
}

// With defaults, the base is the default record, so a file written later by another run is merged
// field by field.
ConfigStatus load_config() {
    ConfigRecord loaded;
    const ConfigStatus status = read_config_file(config_path(), loaded);
    if (status != ConfigStatus::ok && status != ConfigStatus::defaults) {
        // If core_fatal returns, config and its base keep their previous contents and nothing is
        // applied.
        core_fatal(config_status_text(status), 0);
        return status;
    }
    config = loaded;
    config_as_read = loaded;
    apply_config();
    return status;
}

ConfigStatus save_config() {
    // The wait message covers the flag copy, the merge and the write, and it closes before any
    // fatal report.
    core_waitmsg("Saving Configuration...");
    store_run_state();
    const ConfigStatus status = write_config_merged(config_path());
    core_waitclose();
    if (status != ConfigStatus::ok) core_fatal(config_status_text(status), 0);
    return status;
}
