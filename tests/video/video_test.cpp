// setvideo: display detection, output method and the monochrome palette.
#include <gtest/gtest.h>

#include "support/headless.h"
#include "tui/screen.h"
#include "video/roles.h"
#include "video/video.h"

namespace {

DisplayInfo monoAdapter() { return {3, false}; }
DisplayInfo monoEga() { return {3, true}; }
DisplayInfo colourCga() { return {2, false}; }

// Each test ends with the probe unset and the colour set-up back in force, so the next test starts
// from the same globals whatever it changed.
class VideoTest : public ::testing::Test {
  protected:
    Headless h;
    void TearDown() override {
        setdisplayprobe(nullptr);
        setvideo(2, kindColour);
    }
};

// A kind 16 above a display kind asks for the monochrome palette if the display turns out
// monochrome. kindDetect leaves the choice to the probe, and any other kind overrides it, as the
// MM and MC cases show. The plain kindMono case gets the mono segment without the palette.
TEST_F(VideoTest, DetectsTheDisplay) {
    struct Case {
        const char* name;
        DisplayProbe probe;
        int kind;  // as passed by start-up
        int displayKind, videoMode;
        std::uint16_t segment;
        bool monoPalette;
    } cases[] = {
        {"mono adapter, detect", monoAdapter, kindDetect + 16, kindMono, kindMono, 0xB000, true},
        {"EGA wins over the mono bits", monoEga, kindDetect + 16, kindEga, kindColour, 0xB800, false},
        {"CGA colour", colourCga, kindDetect + 16, kindColour, kindColour, 0xB800, false},
        {"MM switch", colourCga, kindMono + 16, kindMono, kindMono, 0xB000, true},
        {"MC switch", monoAdapter, kindColour + 16, kindColour, kindColour, 0xB800, false},
        {"mono without the palette request", monoAdapter, kindMono, kindMono, kindMono, 0xB000, false},
        {"EGA given", colourCga, kindEga, kindEga, kindColour, 0xB800, false},
    };
    for (const Case& c : cases) {
        // Reset on each pass: a monochrome case replaces the live palette, and each colour case
        // checks that the palette was not touched at all.
        Palette = defaultColourPalette;
        setdisplayprobe(c.probe);
        setvideo(0, c.kind);
        EXPECT_EQ(displayKind, c.displayKind) << c.name;
        EXPECT_EQ(videoMode, c.videoMode) << c.name;
        EXPECT_EQ(screenSegment, c.segment) << c.name;
        EXPECT_EQ(Palette == monochromePalette, c.monoPalette) << c.name;
        if (!c.monoPalette) {
            EXPECT_EQ(Palette, defaultColourPalette) << c.name;
        }
    }
}

TEST_F(VideoTest, TerminalWithoutColourIsTheMonochromeDisplay) {
    // Here the headless console's colour flag decides the display. Off gives monochrome with its
    // palette, and on gives EGA with the palette left alone.
    h.con.colourDisplay = false;
    setvideo(0, kindDetect + 16);
    EXPECT_EQ(displayKind, kindMono);
    EXPECT_EQ(Palette, monochromePalette);
    h.con.colourDisplay = true;
    Palette = defaultColourPalette;
    setvideo(0, kindDetect + 16);
    EXPECT_EQ(displayKind, kindEga);
    EXPECT_EQ(Palette, defaultColourPalette);
}

TEST_F(VideoTest, OutputMethodAndModeSet) {
    struct Case {
        int method;
        std::uint16_t outputMode;
        bool clears;
    } cases[] = {{0, 0, true},   {1, 1, true},   {2, 2, true},  {3, 0, true},
                 {-1, 1, false}, {-2, 2, false}, {-3, 0, false}};
    for (const auto& c : cases) {
        // Fresh text before each call shows whether that method value clears the screen.
        // Non-negative values do and negative ones keep it; 3 and -3 select the same output mode
        // as 0.
        wputs("text", 1, 1, 0, 0x1F);
        setvideo(c.method, kindColour);
        EXPECT_EQ(outputMode, c.outputMode) << c.method;
        EXPECT_EQ(h.text(1, 1, 4), c.clears ? "    " : "text") << c.method;
        EXPECT_EQ(screenState.rows, 25);
    }
    // Each display kind sets its own cursor shape, so going back to colour must also bring back
    // the colour shape.
    setvideo(1, kindMono);
    EXPECT_EQ(cursorShape, 0x0B0C) << "the monochrome mode's own cursor";
    setvideo(1, kindColour);
    EXPECT_EQ(cursorShape, 0x0607);
}

}  // namespace
