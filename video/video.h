// Video set-up: the display kind, the output method and, on a monochrome display, the
// monochrome palette.
#ifndef VANTOREL_VIDEO_VIDEO_H
#define VANTOREL_VIDEO_VIDEO_H

#include <cstdint>

// Display kinds.
inline constexpr int kindColour = 3;
inline constexpr int kindEga = 4;  // colour display on an EGA/VGA: runs as 3
inline constexpr int kindMono = 7;
inline constexpr int kindDetect = 8;
inline constexpr int kindMonoPalette = 16;  // added to a kind: install the mono palette

// The kind setvideo settled on (3, 4 or 7): what start-up and the configuration
// load pass on later, and what the configuration record keeps.
extern std::int16_t displayKind;
// The text mode in use: 3 colour, 7 monochrome (buttons are bracketed in 7).
extern std::int16_t videoMode;
// Where the cell array of the text mode lives on the PC (0xB800 colour, 0xB000 mono).
// Here both are the one virtual screen; the value is kept for the set-up screens.
extern std::uint16_t screenSegment;

// What the display reports about itself.
struct DisplayInfo {
    int equipmentMode = 2;  // initial video mode bits of the equipment list; 3 = monochrome
    bool ega = false;       // an EGA or VGA class display is present
};
// The probe setvideo uses to detect the display. Tests replace it; null restores the
// one that asks the terminal.
using DisplayProbe = DisplayInfo (*)();
void setdisplayprobe(DisplayProbe probe);

// method: output method (negative: |method| without setting the video mode; 3 counts
// as 0). kind: 3, 4, 7 or 8 (detect), plus 16 for the monochrome palette.
void setvideo(int method, int kind);

#endif
