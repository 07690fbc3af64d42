// The hypertext help viewer: VNTRL.HLP shown full screen by topic, in the colours its
// markers choose, with links drawn as buttons, a way back, paging and a history of 15
// topics. The file is read on first use and kept for the rest of the run.
#ifndef VANTOREL_HELP_HELP_H
#define VANTOREL_HELP_HELP_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view helpFileName = "VNTRL.HLP";

struct TextView {
    std::uint8_t width = 78, height = 23;  // interior; the frame makes it 80 x 25
    std::uint8_t frame = 2;
    std::uint8_t placement = 1;  // centred
    std::uint8_t saveUnder = 1;
    std::uint8_t scrollMode = 1;  // the arrow keys move between links
    std::uint8_t textAttr = 0;
    std::string topic;                // the requested topic name or code
    std::string source;               // the help file's path
    std::optional<std::string> text;  // the prepared text (see helpfile.h), or none
    std::uint16_t size = 0;           // its length; 65519 when the file was too big
    bool topicMissing = false;        // the last request named no topic of the file
};

// The one viewer of the program.
extern TextView helpView;

// Opens the viewer on a topic of the help file at path; reports a file that cannot be
// shown with "File Not Found" or "Insufficient Memory".
void showhelp(std::string_view path, std::string_view topic);

// Runs the viewer: the requested topic, then wherever its links lead, until Esc.
void helpview(TextView& view);

// Reads and prepares the file named in the view, with a "Loading File..." box.
void helpload(TextView& view);

// Where the program's help file is: VNTRL.HLP in the program directory, else the one
// installed with the program (share/vantorel beside its bin directory); the program
// directory's name when neither exists.
std::string help_file_path();

#endif
