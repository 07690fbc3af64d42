// Where the program keeps its files when no --dir names the place: a build tree or a
// portable copy keeps them beside the executable, an installed copy in the user's own
// data directory, since /usr/bin is nobody's to write. The help file, which a user
// rarely has a copy of, also comes from the installed share directory.
#ifndef VANTOREL_PLATFORM_DATADIR_H
#define VANTOREL_PLATFORM_DATADIR_H

#include <string>
#include <string_view>

namespace platform {

struct ProgramDirChoice {
    std::string dir;    // ends in '/'; empty when error is set
    std::string error;  // one line naming the directory that could not be used
};

// The directory rule without --dir: $VANTOREL_DIR (which must be a directory), else
// the executable's directory when it holds VNTRL.CFG or a timer file (*.TIM, any
// case), else $XDG_DATA_HOME/vantorel ($XDG_DATA_HOME only when absolute, by default
// ~/.local/share/vantorel), created with its missing parents (mode 0700) on first use.
ProgramDirChoice find_program_dir(std::string_view argv0);

// The pieces of the rule, apart so that tests can give them their own environment.
// user_data_dir: the XDG directory the rule falls back to, not created.
std::string user_data_dir();
// Whether a directory holds VNTRL.CFG or a timer file.
bool holds_program_files(const std::string& dir);
// mkdir -p with mode 0700 for what it creates; 0 or the errno of the failing step.
int make_directories(const std::string& dir);

// The installed share directory: ../share/vantorel/ beside the executable's directory
// when there is one, else the one fixed when the program was built.
std::string installed_data_dir();

// VNTRL.HLP in the program directory (any case), else the installed one; the
// program directory's name when neither exists, so that a message names where it was
// looked for first.
std::string help_file_path();

}  // namespace platform

#endif
