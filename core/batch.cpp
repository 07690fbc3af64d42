/*
 * Runs one command-line command without a screen: download, upload, clock set, status, schedule,
 * or an instant on/off/dim. prepare chooses the program directory, sends the core's message hooks
 * to standard error, loads the configuration, takes daylight saving from the system zone for today
 * and computes the sun times. run_command then dispatches, and each command returns one of the
 * batch status codes. Failures are reported as single lines starting with "vantorel:", naming the
 * device or file. run_batch always closes the link and restores the message hooks afterwards,
 * whatever the outcome.
 */
#include "core/batch.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <vector>

#include "calendar/datetime.h"
#include "calendar/sun.h"
#include "core/config.h"
#include "core/eventtext.h"
#include "core/messages.h"
#include "core/prelude.h"
#include "core/timerfile.h"
#include "cp290/clockset.h"
#include "cp290/download.h"
#include "cp290/instant.h"
#include "cp290/link.h"
#include "cp290/serial.h"
#include "cp290/upload.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/serial_port.h"

namespace {

// Where the core's messages go during a batch run, and what they are about: the core
// says "File Open Error", the line on standard error also names the file.
std::ostream* batchErr = nullptr;
// Set around a timer-file load or save so that a core message such as "File Open Error" also names
// the path. It is cleared right after each call.
std::string messageSubject;

// Replaces the core's message window. The colour role is ignored, and nothing is written while
// batchErr is null, which is before prepare and after run_batch.
void batch_showmsg(std::string_view text, ColourRole) {
    if (!batchErr) return;
    *batchErr << "vantorel: ";
    if (!messageSubject.empty()) *batchErr << messageSubject << ": ";
    *batchErr << text << '\n';
}
// There is no wait window in a batch run, so opening and closing one do nothing.
void batch_waitmsg(std::string_view) {}
void batch_waitclose() {}
// Swapped in while the configured timer file is loaded for an upload, so that a failure of that
// optional load prints nothing.
void quiet_showmsg(std::string_view, ColourRole) {}
// A batch run has no screen to end on: the failure is one line, and the caller returns
// its status.
std::int16_t batch_fatal(std::string_view text, std::int16_t code) {
    batch_showmsg(text, roleErrors);
    return code;
}

// Strips trailing blanks only, as used for the padded weekday names.
std::string trimmed(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// The serial device path for the configured link port, used to prefix interface messages.
std::string device_name() { return serdevicepath(linkPort); }

// One line for a failed exchange, naming the device; the interface-error status.
int interface_failure(std::ostream& err, std::string_view during) {
    // Checked in order: an OS error from opening the port, with busy reported separately; then an
    // answer that failed its check; then one cut short; then silence. The status is always
    // batchInterfaceError.
    err << "vantorel: " << device_name() << ": ";
    const int e = serlasterror();
    if (e == EBUSY) err << "busy: the port is in use by another program";
    else if (e != 0) err << "cannot open: " << platform::serial_error_text(e);
    else if (linkgarbled) err << during << ": transfer error (an answer did not check)";
    else if (linkanswerbytes > 0) err << during << ": answer cut short after " << linkanswerbytes << " bytes";
    else err << during << ": no answer from the interface";
    err << '\n';
    return batchInterfaceError;
}

int save_config_file(std::ostream& err) {
    // Merges this run's changes into the file on disk. On failure it prints the reason and returns
    // batchFileError.
    const ConfigStatus s = write_config_merged(config_path());
    if (s == ConfigStatus::ok) return batchOk;
    err << "vantorel: " << config_path() << ": " << config_status_text(s) << '\n';
    return batchFileError;
}

// Lists the units set in the two bytes in ascending order. For example, units 1 and 3 in units1to8
// plus unit 10 in units9to16 give "1,3,10". No units give an empty string.
std::string units_text(std::uint8_t units9to16, std::uint8_t units1to8) {
    std::string t;
    for (int n = 1; n <= 16; ++n) {
        const std::uint8_t byte = n <= 8 ? units1to8 : units9to16;
        if (!(byte & unitbit(n))) continue;
        if (!t.empty()) t += ',';
        t += std::to_string(n);
    }
    return t;
}

std::string function_text(std::uint8_t function, std::uint8_t level) {
    if (function == FunctionOn) return "ON";
    if (function == FunctionOff) return "OFF";
    // Any function other than on or off is shown as a dim, with its level converted to a
    // percentage.
    return "DIM " + std::to_string(levelpercent(level)) + "%";
}

std::string days_text(const Cp290Event& ev) {
    if (ev.mode == ModeToday) return "today";
    if (ev.mode == ModeTomorrow) return "tomorrow";
    // One letter per week position, with "-" where DayBit[k] is clear. A day byte with only
    // DayBit[1] and DayBit[5] set gives "-M---F-".
    static constexpr std::string_view letters = "SMTWRFS";
    std::string t(7, '-');
    for (std::size_t k = 0; k < 7; ++k)
        if (ev.daybyte & DayBit[k]) t[k] = letters[k];
    return t;
}

std::string_view mode_text(std::uint8_t mode) {
    // Every mode other than Random and Normal is reported as one-shot.
    return mode == ModeRandom ? "Random" : mode == ModeNormal ? "Normal" : "One-shot";
}

// The day is clamped to 0..7 before indexing, so a bad value from the interface names index 0 or 7
// instead of reading past the table.
std::string weekday_name(int day) { return trimmed(WeekdayNames[std::size_t(std::clamp(day, 0, 7))]); }

// The eight bytes of one interface slot, for comparing with the read-back image. The level's low
// four bits move to the high nibble: level 3 gives 0x30 plus the function code.
EventSlot slotbytes(const Cp290Event& ev) {
    return {ev.mode,      ev.daybyte,    std::uint8_t(ev.hour), std::uint8_t(ev.minute),
            ev.units1to8, ev.units9to16, housecode(ev.house),   std::uint8_t(((ev.level << 4) & 0xF0) + ev.function)};
}

// The slots a download of the rows as they stand fills, in order, beyond 128 included.
std::vector<Cp290Event> planned_events() {
    std::vector<Cp290Event> events;
    // The row count is clamped to 0..maxRows. One row may produce several events, so the vector
    // can be longer than the row count.
    const int count = std::clamp<int>(event_cursor.count, 0, maxRows);
    for (int i = 0; i < count; ++i) {
        const Cp290Events produced = convertevent(event_table[std::size_t(i)]);
        for (int k = 0; k < produced.count; ++k) events.push_back(produced.items[std::size_t(k)]);
    }
    return events;
}

// The timer file of a command: loaded into the tables, or the file-error status with
// its line said.
int load_stem(const std::string& stem, std::ostream& err) {
    const std::string path = timer_file_path(stem);
    // A missing file is reported before loading, with its own message. Any load outcome other than
    // openError or invalid counts as loaded.
    if (!platform::file_exists(path)) {
        err << "vantorel: " << path << ": no such timer file\n";
        return batchFileError;
    }
    messageSubject = path;
    const TimerLoad loaded = load_timer_file(stem);
    messageSubject.clear();
    if (loaded == TimerLoad::openError || loaded == TimerLoad::invalid) return batchFileError;
    return batchOk;
}

// The stem a command names, or the configured one.
int pick_stem(const CommandLine& line, std::string& stem, std::ostream& err) {
    // A stem given on the command line wins over the configured one. No stem at all is a file
    // error, while a malformed stem is a usage error.
    stem = line.stem ? *line.stem : current_file_stem();
    if (stem.empty()) {
        err << "vantorel: no timer file is configured in " << config_path() << "; name one (--download=STEM)\n";
        return batchFileError;
    }
    if (!valid_timer_stem(stem)) {
        err << "vantorel: '" << stem << "' cannot name a timer file (1 to 8 characters, no '/')\n";
        return batchUsageError;
    }
    return batchOk;
}

int verify_download(std::ostream& out, std::ostream& err, int stored) {
    // Reads all the events back into EventImage, then compares all 128 slots. Slots at or past
    // stored must read back as an all-default EventSlot.
    linkexchange([] { cpgetevents(); });
    if (linkstatus < 0) return interface_failure(err, "verify");
    const std::vector<Cp290Event> planned = planned_events();
    std::string differing;
    int bad = 0;
    for (int s = 0; s < 128; ++s) {
        const EventSlot expected = s < stored ? slotbytes(planned[std::size_t(s)]) : EventSlot{};
        if (EventImage[std::size_t(s)] == expected) continue;
        // The first difference adds no comma. Slots 3 and 7 differing gives "slots 3,7 differ".
        if (bad++) differing += ',';
        differing += std::to_string(s);
    }
    if (bad) {
        err << "vantorel: " << device_name() << ": verify: " << (bad == 1 ? "slot " : "slots ") << differing
            << (bad == 1 ? " differs" : " differ") << " from what was sent\n";
        return batchInterfaceError;
    }
    out << "verified: the interface holds the " << stored << " events sent\n";
    return batchOk;
}

int batch_download(const CommandLine& line, std::ostream& out, std::ostream& err) {
    std::string stem;
    if (int s = pick_stem(line, stem, err)) return s;
    if (int s = load_stem(stem, err)) return s;

    // The download records the file it sent; the configured current file stays.
    const std::string configured = current_file_stem();
    // The stem is swapped only for the duration of downloadevents and then restored, whether or
    // not the download succeeded.
    set_current_file_stem(stem);
    const DownloadResult result = downloadevents();
    set_current_file_stem(configured);
    if (!result.opened) return interface_failure(err, "download");

    const bool failed = linkstatus < 0;
    // The batch-mode mark is set and the configuration saved even after a transfer error.
    config.set(cfg::lastBatchMode, std::uint8_t('Y'));
    int status = batchOk;
    if (failed) {
        err << "vantorel: " << device_name() << ": transfer error " << downloadstopped(result) << "\n";
        status = batchInterfaceError;
    }
    // A failed save sets the status only when nothing worse has already been set, so a transfer
    // error keeps batchInterfaceError.
    if (int s = save_config_file(err); s && !status) status = s;
    if (failed) return status;

    out << stem << ".TIM: " << result.stored << " events downloaded to " << device_name() << " (base house "
        << char(config.get(cfg::baseHouse)) << ", sun times of " << sundatetext() << ", daylight saving "
        << (SunDaylight ? 'Y' : 'N') << ")\n";
    // Sending only the first 128 events is reported as batchPartial. Verification still runs and
    // can replace that status with its own failure.
    if (result.toomany()) {
        err << "vantorel: " << TooManyEvents << " " << stem << ".TIM gives " << result.counted
            << " events; the interface holds 128, the rest were not sent\n";
        status = batchPartial;
    }
    if (line.verify) {
        if (int s = verify_download(out, err, result.stored)) return s;
    }
    return status;
}

int batch_upload(const CommandLine& line, std::ostream& out, std::ostream& err) {
    std::string stem;
    if (int s = pick_stem(line, stem, err)) return s;
    const std::string path = timer_file_path(stem);
    // An existing timer file is replaced only with --force.
    if (platform::file_exists(path) && !line.force) {
        err << "vantorel: " << path << ": exists; --force replaces it\n";
        return batchFileError;
    }
    // The units of the configured timer file go with the events, as in File Upload; a
    // file that is missing or cannot be read just gives no units.
    const std::string configured = current_file_stem();
    if (!configured.empty() && valid_timer_stem(configured) && platform::file_exists(timer_file_path(configured))) {
        core_showmsg = quiet_showmsg;
        const TimerLoad loaded = load_timer_file(configured);
        core_showmsg = batch_showmsg;
        // A configured file that failed to load leaves no rows, so the upload carries no units.
        if (loaded == TimerLoad::openError || loaded == TimerLoad::invalid) {
            unit_cursor.count = 0;
            event_cursor.count = 0;
        }
    }
    // The upload fills the tables from the interface, and save_timer_file writes them under the
    // chosen stem with messages naming its path.
    if (!uploadevents()) return interface_failure(err, "upload");
    messageSubject = path;
    const bool saved = save_timer_file(stem);
    messageSubject.clear();
    if (!saved) return batchFileError;
    out << uploadheld << " events uploaded from " << device_name() << " into " << path << '\n';
    return save_config_file(err);
}

int batch_setclock(std::ostream& out, std::ostream& err) {
    // today_weekday is refreshed before the clock is read, so the interface gets the current
    // weekday together with the current time.
    set_today();
    const ClockTime now = timenow();
    sendclock(today_weekday, now.hour, now.minute);
    if (linkstatus < 0) return interface_failure(err, "clock set");
    const std::array<char, 8> t = clock12(now.hour, now.minute);
    out << "interface clock set to " << weekday_name(today_weekday) << ' ' << std::string_view(t.data(), t.size())
        << " on " << device_name() << '\n';
    return save_config_file(err);
}

int batch_status(std::ostream& out, std::ostream& err) {
    set_today();
    const ClockTime now = timenow();
    InterfaceClock c;
    if (!readinterface(c)) return interface_failure(err, "interface test");
    // The link status of the read is kept so that the power check below looks at the interface's
    // answer to this request.
    const int answer = linkstatus;
    auto line = [&](std::string_view who, char base, int day, int hour, int minute) {
        const std::array<char, 8> t = clock12(hour, minute);
        char buf[80];
        // One aligned line per clock. The %.8s limits the 12-hour time to its 8 characters, since
        // the array holds no NUL.
        std::snprintf(buf, sizeof buf, "%-10s base %c  %-9s  %.8s\n", std::string(who).c_str(), base,
                      weekday_name(day).c_str(), t.data());
        out << buf;
    };
    line("computer:", char(config.get(cfg::baseHouse)), today_weekday, now.hour, now.minute);
    line("interface:", c.base, c.day, c.hour, c.minute);
    // The interface answers 0 instead of 1 once it has lost power: its clock and events
    // are gone and need setting and downloading again.
    if (answer == 0) {
        out << "power:     lost\n";
        err << "vantorel: " << device_name() << ": the interface lost power; set its clock and download again\n";
        return batchLostPower;
    }
    out << "power:     kept\n";
    return batchOk;
}

int batch_instant(const CommandLine& line, std::ostream& out, std::ostream& err) {
    const UnitTarget& t = line.target;
    // The wire's unit order: bit 0x80 is unit 1 (or 9).
    HouseUnits units;
    // Bit n-1 of the target mask is unit n. A mask of 0x0005 selects units 1 and 3, both placed in
    // units1to8 through unitbit.
    for (int n = 1; n <= 16; ++n) {
        if (!(t.units & (1u << (n - 1)))) continue;
        if (n <= 8) units.units1to8 |= unitbit(n);
        else units.units9to16 |= unitbit(n);
    }
    const std::uint8_t function = line.batch == BatchCommand::on    ? FunctionOn
                                  : line.batch == BatchCommand::off ? FunctionOff
                                                                    : FunctionDim;
    // The level is sent only with a dim command; on and off send 0.
    const std::uint8_t level = function == FunctionDim ? levelcode(t.percent) : 0;
    bool reported = false;
    if (!sendinstant(function, level, t.house, units, &reported)) return interface_failure(err, "instant command");
    // The command may still have gone out: only its report is missing.
    if (!reported)
        err << "vantorel: " << device_name() << ": warning: the interface did not report the command for house "
            << t.house << "; check that the units switched\n";
    out << "house " << t.house << " units " << units_text(units.units9to16, units.units1to8) << ": "
        << function_text(function, level) << '\n';
    return batchOk;
}

int batch_schedule(const CommandLine& line, std::ostream& out, std::ostream& err) {
    std::string stem;
    if (int s = pick_stem(line, stem, err)) return s;
    if (int s = load_stem(stem, err)) return s;
    // The date and the sun times are refreshed after the file is loaded, so the report shows the
    // events as a download made now would resolve them.
    set_today();
    suntimes(config.location());
    out << schedule_report(stem);
    return batchOk;
}

// Program directory, message hooks, configuration with the system's daylight saving.
int prepare(const CommandLine& line, std::string_view argv0, std::ostream& err) {
    // The program directory is chosen first, because config_path and the timer-file paths depend
    // on it. A path that is not a directory is a usage error, and a missing one is a file error.
    switch (choose_program_dir(line.dir, argv0, err)) {
    case ProgramDirOutcome::chosen: break;
    case ProgramDirOutcome::notADirectory: return batchUsageError;
    case ProgramDirOutcome::notFound: return batchFileError;
    }
    batchErr = &err;
    // The hooks are installed before the configuration is read, so any core message goes to err as
    // one line.
    core_showmsg = batch_showmsg;
    core_waitmsg = batch_waitmsg;
    core_waitclose = batch_waitclose;
    core_fatal = batch_fatal;
    transfer_mode = 0;
    setserdevice(line.device.value_or(""));

    ConfigRecord loaded;
    const ConfigStatus s = read_config_file(config_path(), loaded);
    // A file read as defaults is accepted, while every other non-ok status stops the run.
    if (s != ConfigStatus::ok && s != ConfigStatus::defaults) {
        err << "vantorel: " << config_path() << ": " << config_status_text(s) << '\n';
        return batchFileError;
    }
    config = loaded;
    // config_as_read keeps the file's contents as read; config receives the changes this run may
    // make.
    config_as_read = loaded;
    apply_config();
    linkPort = config.link_port();
    linkIrq = config.link_irq();
    // Run from cron on a change-over day, nobody is there to answer the question of
    // Time Set: the system's zone rules answer it.
    set_today();
    // The stored daylight flag is overwritten from the zone rules for today_date before the sun
    // times are computed.
    config.set(cfg::daylightSaving, std::uint8_t(isdst(today_date) ? 'Y' : 'N'));
    suntimes(config.location());
    return batchOk;
}

}  // namespace

// The header names today and the date the sun times were computed for. Each following line is one
// slot.
std::string schedule_report(std::string_view stem) {
    std::string t = "Schedule of " + std::string(stem) + ".TIM for " + weekday_name(today_weekday) + " " +
                    std::string(datetext(today_date)) + " (sun times of " + std::string(sundatetext()) +
                    ", daylight saving " + (SunDaylight ? 'Y' : 'N') + ")\n";
    t += "slot days     time   function  mode      house units            from row\n";
    const std::vector<PlannedRow> plan = planned_rows();
    // The slot total is the last row's first slot plus its event count. A last row at slot 126
    // with 4 events gives 130.
    const int slots = plan.empty() ? 0 : plan.back().firstSlot + plan.back().events.count;
    char buf[160];
    for (const PlannedRow& p : plan) {
        const std::string timefield(stored_time_text(event_table[std::size_t(p.row)]));
        for (int k = 0; k < p.events.count; ++k) {
            const Cp290Event& ev = p.events.items[std::size_t(k)];
            const int slot = p.firstSlot + k;
            // Events past slot 127 are left out of the listing but still counted in the total
            // below. With 130 slots the line reads "128 events to send, 2 beyond the 128 slots".
            if (slot >= 128) continue;
            std::snprintf(buf, sizeof buf, "%4d %-8s %02d:%02d  %-9s %-9s %c     %-16s row %3d %s\n", slot,
                          days_text(ev).c_str(), ev.hour, ev.minute, function_text(ev.function, ev.level).c_str(),
                          std::string(mode_text(ev.mode)).c_str(), ev.house,
                          units_text(ev.units9to16, ev.units1to8).c_str(), p.row + 1, timefield.c_str());
            t += buf;
        }
    }
    for (const std::string& line : skipped_rows()) t += "skip " + line + '\n';
    t += std::to_string(std::min(slots, 128)) + " events to send";
    if (slots > 128) t += ", " + std::to_string(slots - 128) + " beyond the 128 slots";
    t += '\n';
    return t;
}

namespace {

int run_command(const CommandLine& line, std::ostream& out, std::ostream& err) {
    switch (line.batch) {
    case BatchCommand::download: return batch_download(line, out, err);
    case BatchCommand::upload: return batch_upload(line, out, err);
    case BatchCommand::setClock: return batch_setclock(out, err);
    case BatchCommand::status: return batch_status(out, err);
    case BatchCommand::schedule: return batch_schedule(line, out, err);
    case BatchCommand::on:
    case BatchCommand::off:
    case BatchCommand::dim: return batch_instant(line, out, err);
    case BatchCommand::none: break;
    }
    // BatchCommand::none and any value without a case end as a usage error.
    return batchUsageError;
}

}  // namespace

int run_batch(const CommandLine& line, std::string_view argv0, std::ostream& out, std::ostream& err) {
    // --schedule=DATE takes that day as today, as --sun does.
    const DayOverride day(line.scheduleDate);
    int status = prepare(line, argv0, err);
    if (status == batchOk) status = run_command(line, out, err);
    // Cleanup runs even when prepare failed, so the link is closed and the core's message hooks
    // are restored for any later caller.
    linkclose();
    reset_core_messages();
    batchErr = nullptr;
    return status;
}
