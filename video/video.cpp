#include "video/video.h"

#include <cstdlib>

#include "platform/console.h"
#include "tui/screen.h"
#include "video/roles.h"

std::int16_t displayKind = kindColour;
std::int16_t videoMode = kindColour;
std::uint16_t screenSegment = 0xB800;

namespace {

// A terminal that shows colours plays the part of an EGA/VGA colour display; one that
// does not is the monochrome adapter.
DisplayInfo askterminal() {
    bool colour = platform::console().colour();
    return DisplayInfo{colour ? 2 : 3, colour};
}

DisplayProbe probe = askterminal;

// What the BIOS mode set does to the display: a blank screen, the cursor home and the
// mode's own cursor shape.
void setmode(int mode) {
    platform::screenBuffer.fill(platform::Cell{' ', 0x07});
    platform::screenBuffer.cursorRow = 0;
    platform::screenBuffer.cursorColumn = 0;
    platform::screenBuffer.cursorShape = mode == kindMono ? 0x0B0C : 0x0607;
}

}  // namespace

void setdisplayprobe(DisplayProbe p) { probe = p ? p : askterminal; }

void setvideo(int method, int kind) {
    bool keepMode = method < 0;
    int m = std::abs(method);
    if (m == 3) m = 0;
    outputMode = std::uint16_t(m);

    bool mono = (kind & kindMonoPalette) != 0;
    kind &= ~kindMonoPalette;
    if (kind == kindDetect) {
        DisplayInfo info = probe();
        kind = kindColour;
        if (info.equipmentMode == 3) kind = kindMono;
        if (info.ega) kind = kindEga;
    }
    if (kind == kindMono) {
        screenSegment = 0xB000;
    } else {
        screenSegment = 0xB800;
        mono = false;
    }
    if (mono) Palette = monochromePalette;
    displayKind = std::int16_t(kind);
    if (kind == kindEga) kind = kindColour;
    videoMode = std::int16_t(kind == kindMono ? kindMono : kindColour);
    if (!keepMode) setmode(videoMode);
    screenState.rows = std::uint8_t(platform::screenBuffer.rows);
    cursorShape = platform::screenBuffer.cursorShape;
}
