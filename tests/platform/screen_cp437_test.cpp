// Spot checks of the code page 437 glyph table against the chart, and its inverse.
#include <gtest/gtest.h>

#include "platform/cp437.h"

namespace {

// Each case pairs a byte with the character the table must hold for it; bytes 0x00 and 0x20 both
// hold a blank.
TEST(Cp437, GlyphsMatchTheChart) {
    struct Case {
        int byte;
        char32_t glyph;
    } cases[] = {
        {0x00, U' '}, {0x01, U'☺'}, {0x10, U'►'}, {0x11, U'◄'}, {0x1E, U'▲'}, {0x1F, U'▼'}, {0x20, U' '}, {0x41, U'A'},
        {0x7E, U'~'}, {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x82, U'é'}, {0x9C, U'£'}, {0xA8, U'¿'}, {0xB0, U'░'}, {0xB1, U'▒'},
        {0xB2, U'▓'}, {0xB3, U'│'}, {0xBA, U'║'}, {0xBB, U'╗'}, {0xBC, U'╝'}, {0xBF, U'┐'}, {0xC0, U'└'}, {0xC4, U'─'},
        {0xC8, U'╚'}, {0xC9, U'╔'}, {0xCD, U'═'}, {0xD9, U'┘'}, {0xDA, U'┌'}, {0xDB, U'█'}, {0xDC, U'▄'}, {0xDF, U'▀'},
        {0xE1, U'ß'}, {0xE3, U'π'}, {0xF8, U'°'}, {0xFE, U'■'},
    };
    // The failure message prints the byte in hexadecimal, the same form the cases are written in.
    for (const Case& c : cases) EXPECT_EQ(platform::cp437[std::size_t(c.byte)], c.glyph) << std::hex << c.byte;
}

TEST(Cp437, EveryGlyphOfTheUpperHalfIsDistinctAndMapsBack) {
    // Runs from 0x80 through 0xFE, and each glyph must map back to its own byte, so two bytes
    // sharing a glyph would fail here.
    for (int b = 0x80; b < 0xFF; ++b)
        EXPECT_EQ(platform::cp437from(platform::cp437[std::size_t(b)]), b) << std::hex << b;
    EXPECT_EQ(platform::cp437from(U'a'), 'a');
    // A character with no byte in the table maps to 0, and the static_assert below shows that
    // cp437from can be evaluated at compile time.
    EXPECT_EQ(platform::cp437from(U'€'), 0);
    static_assert(platform::cp437from(U'═') == 0xCD);
}

}  // namespace
