// cp290sim: a simulated CP290 on a pseudo-terminal. Prints the slave path to open as
// the serial device, then serves until SIGTERM or SIGINT.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "sim/device.h"
#include "sim/pty_peer.h"

namespace {

// Points to the peer only while run() is serving, so a signal that comes before the
// pseudo-terminal is open or after serving ends does nothing.
cp290sim::PtyPeer* running = nullptr;

// Handles SIGTERM and SIGINT by asking the running peer to stop, so that run() returns and main
// can save state before exiting.
void on_signal(int) {
    if (running) running->stop();
}

constexpr std::string_view Usage =
    "Usage: cp290sim [OPTION]...\n"
    "Simulates an X-10 CP290 interface on a pseudo-terminal and prints its path.\n"
    "Its clock starts at the computer's local time. When the clock reaches a stored\n"
    "event, the event runs: the addresses it names change state and the interface\n"
    "reports it on the line, as the box does. Direct commands are reported when their\n"
    "powerline transmission is over (about 417 ms per unit addressed, plus 417 ms).\n"
    "Random-mode (security) events run at a time varied each day within 30 minutes\n"
    "either side of their stated time (a one-hour window), as the CP290 does.\n"
    "Commands other than the six the interface serves (0 to 5) are logged as\n"
    "UNSUPPORTED, with their name where the CP290 has one, and are not answered.\n"
    "\n"
    "  --fast              no line pacing: answers go out at once and the computer's\n"
    "                      bytes count as arrived at once (default: 600 baud\n"
    "                      both ways)\n"
    "  --no-fire           never run stored events (a quiet line for tests)\n"
    "  --random-on-time    run random-mode events at their stated time (for\n"
    "                      predictable tests)\n"
    "  --seed=N            pick the random-mode times from N, so that runs repeat\n"
    "                      (default: a new choice every start)\n"
    "  --clock-rate=N      run the clock N times faster than real time, 1 to 86400\n"
    "                      (default 1; 1440 makes a day pass in a minute)\n"
    "  --state=FILE        keep clock, base house code and events in FILE\n"
    "  --log=FILE          append one line per command, per event run and per change\n"
    "                      of an address (\"B3 ON at 17:32\") to FILE (default: stderr)\n"
    "  --path-file=FILE    also write the pseudo-terminal's path to FILE\n"
    "  --ff-run=N          0xFF bytes ahead of each answer's status byte (default 6)\n"
    "  --status=N          the status byte of every answer, 0 to 254 (default 1)\n"
    "Faults:\n"
    "  --silent            hear nothing and answer nothing\n"
    "  --cut=N             end every answer after N bytes (0: acknowledge nothing)\n"
    "  --garbage=N         send N bytes of garbage before every answer\n"
    "  --late-ack=MS       answer every command MS milliseconds late\n"
    "  --late-report=MS    send every report (of a direct command or of an event run)\n"
    "                      MS milliseconds late\n"
    "  --no-report         execute direct commands and events without reporting them\n"
    "  --fault-on=C        apply the faults to command C only (0..5, or 'report')\n"
    "  --fault-times=N     apply the faults to the first N matching answers only\n"
    "  --help              show this help and exit\n";

// Accepts only plain decimal digits, with no sign or spaces; empty text or any other character
// fails and leaves out unchanged. Because the bound is checked before each multiply, v*10+9 stays
// within int. For example, "100000009" passes, since v is exactly 10000000 before the last digit,
// but "999999999" fails at its ninth digit.
bool number(std::string_view text, int& out) {
    if (text.empty()) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || v > 10000000) return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

// Gives wall-clock seconds, which load_state and save_state get alongside the millisecond time
// from PtyPeer::now_ms.
std::int64_t epoch_now() { return std::int64_t(std::time(nullptr)); }

}  // namespace

int main(int argc, char** argv) {
    cp290sim::Options options;
    options.fire = true;
    std::string stateFile, logFile, pathFile;
    bool seeded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Matches an option written as its name directly followed by the value, and puts the
        // remainder in out. "--seed=" alone gives an empty value, which number() rejects, while
        // "--state=" alone leaves the file name empty, the same as not giving the option.
        auto value = [&](std::string_view name, std::string_view& out) {
            if (a.substr(0, name.size()) != name) return false;
            out = a.substr(name.size());
            return true;
        };
        std::string_view v;
        int n = 0;
        bool ok = true;
        if (a == "--help") {
            std::cout << Usage;
            return 0;
        } else if (a == "--fast") {
            options.fast = true;
        } else if (a == "--no-fire") {
            options.fire = false;
        } else if (a == "--random-on-time") {
            options.randomOnTime = true;
        } else if (value("--seed=", v)) {
            ok = number(v, n);
            // The seed is stored even when parsing failed; the bad-option exit below follows in
            // that case.
            options.seed = std::uint64_t(n);
            seeded = true;
        } else if (a == "--silent") {
            options.faults.silent = true;
        } else if (a == "--no-report") {
            options.faults.noReport = true;
        } else if (value("--state=", v)) {
            stateFile = v;
        } else if (value("--log=", v)) {
            logFile = v;
        } else if (value("--path-file=", v)) {
            pathFile = v;
        } else if (value("--clock-rate=", v)) {
            // The rate must be from 1 to 86400, so at most one simulated day passes per real
            // second.
            ok = number(v, options.clockRate) && options.clockRate >= 1 && options.clockRate <= 86400;
        } else if (value("--ff-run=", v)) {
            ok = number(v, options.ffRun);
        } else if (value("--status=", v)) {
            // Status 255 is refused: answers begin with a run of 0xFF bytes, and a 0xFF status
            // would be indistinguishable from that run.
            ok = number(v, n) && n < 255;
            options.status = std::uint8_t(n);
        } else if (value("--cut=", v)) {
            ok = number(v, options.faults.cutAfter);
        } else if (value("--garbage=", v)) {
            ok = number(v, options.faults.garbage);
        } else if (value("--late-ack=", v)) {
            ok = number(v, options.faults.lateAckMs);
        } else if (value("--late-report=", v)) {
            ok = number(v, options.faults.lateReportMs);
        } else if (value("--fault-on=", v)) {
            if (v == "report") {
                options.faults.onlyCommand = cp290sim::FaultOnReport;
            } else {
                // Only commands with a handler (0 to 5) are accepted; 6 to 8 have names in the
                // command table but are not served, so they fail here.
                ok = number(v, n) && cp290sim::served(n);
                options.faults.onlyCommand = n;
            }
        } else if (value("--fault-times=", v)) {
            ok = number(v, options.faults.times);
        } else {
            // Anything else fails, including a value option given without its '=' sign.
            ok = false;
        }
        if (!ok) {
            std::cerr << "cp290sim: bad option '" << a << "'\n" << Usage;
            return 2;
        }
    }

    // Input pacing is set after the loop, so it follows --fast wherever that option appears.
    options.paceInput = !options.fast;
    // The pid is shifted into the upper 32 bits, so two simulators started in the same second
    // still get different random-mode times.
    if (!seeded) options.seed = std::uint64_t(epoch_now()) ^ (std::uint64_t(getpid()) << 32);
    cp290sim::Device device(options);
    // A single start time serves set_clock and load_state, so the local-time clock and any loaded
    // state count from the same instant.
    std::int64_t start = cp290sim::PtyPeer::now_ms();
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // DayBits is indexed by tm_wday, where 0 is Sunday; seconds are kept so the first minute
    // boundary comes at the real one.
    device.set_clock(cp290sim::DayBits[std::size_t(local.tm_wday)], local.tm_hour, local.tm_min, start, local.tm_sec);
    // A failed load is fatal only if the file can be opened; a missing file counts as a first run,
    // and the local-time clock stays.
    if (!stateFile.empty() && !cp290sim::load_state(device, stateFile, start, epoch_now())) {
        std::ifstream probe(stateFile);
        if (probe) {
            std::cerr << "cp290sim: cannot read state file " << stateFile << "\n";
            return 1;
        }
    }

    std::ofstream logOut;
    if (!logFile.empty()) {
        logOut.open(logFile, std::ios::app);
        if (!logOut) {
            std::cerr << "cp290sim: cannot open log " << logFile << "\n";
            return 1;
        }
    }
    device.on_log([&](const std::string& line) {
        // Without --log, lines go to stderr; std::endl flushes every line, so a reader following
        // the log sees each command at once.
        std::ostream& o = logOut.is_open() ? static_cast<std::ostream&>(logOut) : std::cerr;
        o << line << std::endl;
    });
    if (!stateFile.empty()) {
        // State is saved after every change the device reports. A failed write is only reported,
        // and serving goes on.
        device.on_change([&] {
            if (!cp290sim::save_state(device, stateFile, cp290sim::PtyPeer::now_ms(), epoch_now()))
                std::cerr << "cp290sim: cannot write state file " << stateFile << "\n";
        });
    }

    cp290sim::PtyPeer peer(device);
    std::string error;
    if (!peer.open(error)) {
        std::cerr << "cp290sim: " << error << "\n";
        return 1;
    }
    if (!pathFile.empty()) {
        // The path is written to a temporary file and then renamed, so a reader waiting for
        // pathFile never finds a half-written path.
        std::string tmp = pathFile + ".tmp";
        std::ofstream f(tmp, std::ios::trunc);
        f << peer.slave_path() << "\n";
        f.close();
        if (!f || std::rename(tmp.c_str(), pathFile.c_str()) != 0) {
            std::cerr << "cp290sim: cannot write " << pathFile << "\n";
            return 1;
        }
    }
    // The path is flushed to stdout so a parent reading this process's output can open the device
    // at once.
    std::cout << peer.slave_path() << std::endl;

    running = &peer;
    // The struct is zero-initialised, so sa_flags holds no SA_RESTART: a blocking call interrupted
    // by these signals is not restarted automatically.
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // With SIGPIPE ignored, a write to a closed reader returns an error instead of ending the
    // process before the final save.
    std::signal(SIGPIPE, SIG_IGN);
    peer.run();
    running = nullptr;
    // Saves once more after serving ends, so the clock position and events at shutdown carry over
    // to the next start.
    if (!stateFile.empty()) cp290sim::save_state(device, stateFile, cp290sim::PtyPeer::now_ms(), epoch_now());
    return 0;
}
