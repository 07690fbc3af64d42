/*
 * Tests the start-up helpers. choose_program_dir takes a directory option, picks the program
 * directory and its configuration file, or writes a usage error. DayOverride makes platform::now()
 * report a given date while the override object is alive. KeepProgramDir saves the process-wide
 * program directory when it is built and restores it when destroyed, so a test that changes the
 * directory does not affect tests that run after it.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/cmdline.h"
#include "core/config.h"
#include "core/prelude.h"
#include "core_fixture.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

using coretest::TempDir;
using coretest::write_bytes;

// Puts back the program directory a test changed.
class KeepProgramDir {
  public:
    KeepProgramDir() : dir_(platform::program_dir()) {}
    ~KeepProgramDir() { platform::set_program_dir(dir_); }
    // Copying is deleted so that only one object restores the saved directory.
    KeepProgramDir(const KeepProgramDir&) = delete;
    KeepProgramDir& operator=(const KeepProgramDir&) = delete;

  private:
    std::string dir_;
};

TEST(Prelude, DirOptionChoosesTheProgramDirectoryAndItsConfiguration) {
    KeepProgramDir keep;
    TempDir d;
    write_bytes(d.file("vntrl.cfg"), "");
    std::ostringstream err;
    EXPECT_EQ(choose_program_dir(d.str(), "/nowhere/vantorel", err), ProgramDirOutcome::chosen);
    // On success nothing is written to the error stream.
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(platform::program_dir(), d.str());
    // The file as it was written, whatever its case.
    EXPECT_EQ(config_path(), d.file("vntrl.cfg"));
}

TEST(Prelude, DirOptionThatIsNoDirectoryIsAUsageMistake) {
    KeepProgramDir keep;
    TempDir d;
    const std::string notDir = d.file("plain");
    write_bytes(notDir, "x");
    std::ostringstream err;
    EXPECT_EQ(choose_program_dir(notDir, "", err), ProgramDirOutcome::notADirectory);
    // The error line names the program and the quoted path, and the usage line follows it.
    EXPECT_EQ(err.str(), "vantorel: '" + notDir + "' is not a directory\n" + std::string(usage_line()) + "\n");
    EXPECT_NE(platform::program_dir(), d.str());
}

TEST(Prelude, ADateGivenIsTodayWhileTheOverrideLives) {
    const platform::DateTime before = platform::now();
    {
        // The fields are century, year in century, month and day, so {20, 24, 2, 29} is February
        // 29th, 2024, and the time reported is 12 o'clock.
        const DayOverride day(CalendarDate{20, 24, 2, 29});
        const platform::DateTime t = platform::now();
        EXPECT_EQ(t.year, 2024);
        EXPECT_EQ(t.month, 2);
        EXPECT_EQ(t.day, 29);
        EXPECT_EQ(t.hour, 12);
    }
    {
        // An empty override leaves platform::now() on the real clock.
        const DayOverride none(std::nullopt);
        EXPECT_EQ(platform::now().year, before.year);
    }
    EXPECT_NE(platform::now().year, 2024);
}

}  // namespace
