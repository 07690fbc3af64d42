// The colour editor, "Video Configuration Options": every colour role's attribute, the
// output method and the cursor size, with the alternate palette a key away; and the
// Setup menu's Video Options command that keeps the results in the configuration.
#ifndef VANTOREL_VIDEO_VIDEOCONFIG_H
#define VANTOREL_VIDEO_VIDEOCONFIG_H

#include <array>
#include <cstdint>
#include <string_view>

#include "video/roles.h"

// The role names as the editor shows them, in role order.
extern std::array<std::string_view, colourRoleCount> videoRoleNames;

// Shown after " Video Mode: " (by output method) and " Cursor Size: " (by size).
inline constexpr std::array<std::string_view, 3> videoModeNames = {" BIAS  ", "DIRECT ", " FAST  "};
inline constexpr std::array<std::string_view, 2> cursorSizeNames = {"NORMAL", "LARGE "};

// Where the editor draws role r's name: window column and row.
int rolecolumn(int role);
int rolerow(int role);

// Edits the live Palette, outputMode and largeCursor. palette: 52 bytes (the record's
// palette) that receive the live palette when the user keeps the edits and are loaded
// back into it either way. alternate: 52 bytes exchanged with palette by " ~Alternate ",
// or null for an editor without that button.
void videoconfig(std::uint8_t* palette, std::uint8_t* alternate);

// Setup Video Options: the editor on the configuration's two palettes, then the output
// method, cursor size and shadow setting into the configuration, and the main screen
// rebuilt in the new colours.
void videooptions();

#endif
