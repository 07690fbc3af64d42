#include "core/startup.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>

#include "calendar/sun.h"
#include "core/config.h"
#include "core/cp290setup.h"
#include "core/filecmds.h"
#include "core/mainbar.h"
#include "core/mainscreen.h"
#include "core/messages.h"
#include "core/panes.h"
#include "core/prelude.h"
#include "core/records.h"
#include "core/timerfile.h"
#include "core/transfercmds.h"
#include "cp290/link.h"
#include "cp290/serial.h"
#include "dialogs/fatal.h"
#include "dialogs/message.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/serial_port.h"
#include "platform/terminal.h"
#include "tui/controls.h"
#include "tui/form.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"
#include "video/video.h"

int display_kind_request = 8;
std::string serial_device_override;
std::uint8_t exit_attribute = 0x07;
int exit_status = 0;

namespace {

// The line editor's copy of a field before it is edited (fields are at most 132 wide).
std::array<char, 133> fieldBeforeBuffer{};

// The wait box the core opens through core_waitmsg, and the window to go back to.
Window* coreWaitBox = nullptr;
Window* coreWaitBefore = nullptr;

void dialog_showmsg(std::string_view text, ColourRole role) { showmsg(text, Palette[role]); }

void dialog_waitmsg(std::string_view text) {
    if (coreWaitBox) return;
    coreWaitBefore = currentWindow;
    coreWaitBox = waitmsg(-1, text);
}

void dialog_waitclose() {
    if (coreWaitBox && wnexists(coreWaitBox)) wnclose(coreWaitBox, coreWaitBefore);
    coreWaitBox = nullptr;
}

// The pointer goes away for a CP290 exchange and comes back after it, but only if it
// was there before. The screen goes out first: the exchange may block on the line.
// Hiding it does not forget that it is shown: mouse input stays on.
bool pointerHiddenForLink = false;
void link_pointer(bool visible) {
    if (!visible) {
        platform::flushscreen();
        if (mouseShown) {
            mouse(2);
            mouseShown = 1;
            pointerHiddenForLink = true;
        }
    } else if (pointerHiddenForLink) {
        mouse(1);
        pointerHiddenForLink = false;
    }
}

// Whether the configuration in memory came from VNTRL.CFG (or its absence): a damaged
// file that ended the start-up is never overwritten by an emergency save.
bool configurationLoaded = false;

std::string file_name_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string keep_before_abort();

}  // namespace

void install_hooks() {
    core_showmsg = dialog_showmsg;
    core_waitmsg = dialog_waitmsg;
    core_waitclose = dialog_waitclose;
    core_fatal = fatalerror;
    setlinkpointerhook(link_pointer);
    setserdevice(serial_device_override);
    main_exit = shutdown;
}

void load_configuration() {
    const ConfigStatus status = load_config();
    // Only a record that was read (or defaulted for want of a file) may be written back.
    configurationLoaded = status == ConfigStatus::ok || status == ConfigStatus::defaults;
    if (configurationLoaded) {
        linkPort = config.link_port();
        linkIrq = config.link_irq();
    }
    // A record last saved on a colour display gets monochrome attributes here; one
    // saved on this monochrome display keeps its own.
    int kind = displayKind;
    if (displayKind == kindMono && config.get(cfg::displayKind) != kindMono) kind = kindMono + kindMonoPalette;
    Palette = config.get(cfg::palette);
    setvideo(config.get(cfg::outputMethod), kind);
    config.set(cfg::palette, Palette);
    config.set(cfg::displayKind, std::uint8_t(displayKind));
    shadowSetting = config.get(cfg::shadows) ? 1 : 0;
    largeCursor = config.get(cfg::cursorSize) ? 1 : 0;
    if (mouse(0) > 0) {
        mouse(1);
        mouseColumn = screenState.columns;
        mouseRow = 1;
        mouse(4);
    }
}

void start_up() {
    platform::set_device_error_hook(criterr);
    setwindowfatalhook(windowfatal);
    usetoolkitcontrols();
    setcritaborthook(keep_before_abort);
    install_hooks();
    setvideo(0, display_kind_request + kindMonoPalette);
    std::uint8_t attr = 0x07;
    wreadca(&attr);
    exit_attribute = attr;
    fieldBefore = fieldBeforeBuffer.data();
    Palette[roleFreezeLabel] = 0x4F;
    load_configuration();
    set_today();
    // The desktop is what start-up's own boxes (a file prompt, the interface test, a
    // load error) stand on. It reaches the terminal only with one of them: when none
    // comes, the main screen covers it before the first frame is shown.
    wnselect(nullptr);
    scrfill(0xB2, Palette[roleBackground]);
    box3d = 1;
    // What a save interrupted by a crash or a kill left in the program directory.
    platform::remove_stale_temp_files(platform::program_dir());
    timer_file_first_time = true;
    file_load();
    offer_recovery();
    testinterface();
    claim_hot_slots();
}

void offer_recovery() {
    // Without a stem (the first load was cancelled) there is no document to recover into.
    const std::string stem = current_file_stem();
    if (!valid_timer_stem(stem)) return;
    const std::optional<std::string> records = read_recovery_file(stem);
    if (!records) return;
    const std::string question =
        "Unsaved Changes Kept in " + file_name_of(recovery_file_path(stem)) + ", Recover Them?";
    // Esc answers nothing: the changes stay on disk and are offered again next time.
    if (askyesno(question, 1, 0)) recover_timer_records(stem, *records);
    else if (lastkey != keyEsc) discard_recovery_file(stem);
    lastkey = 0;
}

namespace {

ConfigStatus write_configuration() {
    core_waitmsg("Saving Configuration...");
    store_run_state();
    const ConfigStatus saved = write_config_merged(config_path());
    core_waitclose();
    // Losing the settings is no reason to lose the tables as well: say so, and go on.
    if (saved != ConfigStatus::ok) showmsg(config_status_text(saved), Palette[roleErrors]);
    return saved;
}

}  // namespace

bool shutdown() {
    ConfigStatus saved = write_configuration();
    const ConfigRecord written = config;
    lastkey = 0;

    bool going = true;
    if (file_changed && askyesno("Save Changes to File?", 1, 1)) {
        // A save that did not happen (cancelled prompt, no name, a write error) keeps
        // the program running: ending now would throw the changes away.
        if (!file_save()) going = false;
    }
    if (going && lastkey != keyEsc && events_changed && transfer_mode != 1) {
        if (askyesno("Transfer Changes to Interface?", 1, 1)) download();
    }
    if (lastkey == keyEsc) going = false;
    // A save under another name or a download made by the questions changed the record
    // written above: the next start must load that file and know of that download.
    store_run_state();
    if (config.bytes != written.bytes) {
        const KeyCode answer = lastkey;
        saved = write_configuration();
        lastkey = answer;
    }
    if (!going) return false;

    discard_recovered_file();
    exit_status = saved == ConfigStatus::ok ? 0 : 1;
    // The screen is left cleared in the attribute found at start, but not presented:
    // ending the terminal session gives the shell's own screen back, so blanks sent to
    // the terminal first would only be thrown away.
    wnselect(nullptr);
    textattr(exit_attribute);
    platform::screenBuffer.fill(platform::Cell{' ', exit_attribute});
    wgotoxy(1, 1);
    setcursor(1, 0);
    if (mouseShown) mouse(2);
    linkclose();
    return true;
}

namespace {

// What an end that cannot ask keeps: the settings, and changed tables in the recovery
// file. why says what ended the program.
std::string keep_before_ending(const std::string& why) {
    // Nobody can answer a device error box now.
    platform::set_device_error_hook(nullptr);
    std::string said;
    store_run_state();
    if (configurationLoaded && write_config_merged(config_path()) != ConfigStatus::ok)
        said += "vantorel: the configuration could not be written to " + config_path() + "\n";
    if (file_changed) {
        const std::string path = recovery_file_path(current_file_stem());
        const int err = save_recovery_file(current_file_stem());
        if (err == 0)
            said += why + "the unsaved changes were written to " + path + " and will be offered at the next start\n";
        else said += why + "the unsaved changes could not be written to " + path + ": " + std::strerror(err) + "\n";
    }
    return said;
}

// Abort in the device-error box, which ends the program at once.
std::string keep_before_abort() { return keep_before_ending("vantorel: aborted; "); }

}  // namespace

std::string emergency_save(int signal) {
    // The process ends by the signal once this returns: the port goes back as found now.
    platform::release_serial_devices();
    return keep_before_ending("vantorel: ended by signal " + std::to_string(signal) + "; ");
}

int run_full_screen() {
    exit_status = 0;
    platform::setendinghook(emergency_save);
    start_up();
    main_loop();
    return exit_status;
}

std::string sun_report() {
    std::string out = "Sun times for " + std::string(sundatetext()) + " (" + std::string(suntimekind()) + ")\n";
    for (int i = 0; i < SunEventCount; ++i) {
        char line[64];
        const std::string_view code = SunCodes.substr(std::size_t(i) * 3, 2);
        const std::string time = SunTimes[i].hour == -1 ? std::string("none") : std::string(suneventtext(i));
        std::snprintf(line, sizeof line, "%.*s %-17.*s %s\n", int(code.size()), code.data(),
                      int(SunEventNames[i].size()), SunEventNames[i].data(), time.c_str());
        out += line;
    }
    return out;
}

int vantorel_main(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    const CommandLine line = parse_command_line(argc, argv);
    if (!line.error.empty()) {
        err << "vantorel: " << line.error << '\n' << usage_line() << '\n';
        return 2;
    }
    if (line.help) {
        out << help_text();
        return 0;
    }
    if (line.version) {
        out << version_text() << '\n';
        return 0;
    }

    switch (choose_program_dir(line.dir, argc > 0 ? argv[0] : "", err)) {
    case ProgramDirOutcome::chosen: break;
    case ProgramDirOutcome::notADirectory: return 2;
    case ProgramDirOutcome::notFound: return 1;
    }
    transfer_mode = line.transferMode;
    display_kind_request = line.displayRequest;
    serial_device_override = line.device.value_or("");

    // --sun=DATE takes that day as today: everything that reads the clock sees it.
    const DayOverride day(line.sunDate);

    if (line.sun) {
        core_fatal = fatalerror;
        load_config();
        set_today();
        out << sun_report();
        return 0;
    }

    // Caught at the open as well; said here, before the screen is taken, in words.
    if (line.device && platform::is_own_terminal(*line.device)) {
        err << "vantorel: " << *line.device << ": " << platform::serial_error_text(platform::serialOwnTerminal) << '\n';
        return 2;
    }
    if (!platform::terminalstart()) {
        err << "vantorel: " << platform::terminalerror() << '\n';
        return 1;
    }
    const int status = run_full_screen();
    platform::terminalstop();
    return status;
}
