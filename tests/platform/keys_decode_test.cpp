// The terminal's bytes to key codes and mouse events, as a table: each case is what a
// terminal sends and what the program must see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keydecode.h"

using platform::DecodedInput;
using platform::InputEvent;
using platform::MouseEvent;

namespace {

const std::vector<platform::KeySequence>& table() {
    static const auto t = platform::defaultKeySequences();
    return t;
}

// Decodes everything in bytes as if it all arrived long ago: the keys and the mouse
// events, each kind in the order it came.
struct Out {
    std::vector<int> keys;
    std::vector<MouseEvent> mice;
};

Out decodeAll(std::string bytes, int idle = 1000) {
    Out out;
    while (!bytes.empty()) {
        const DecodedInput d = platform::decodeinput(bytes, idle, table());
        if (d.kind == DecodedInput::incomplete) {
            ADD_FAILURE() << "incomplete after the delay";
            break;
        }
        if (d.kind == DecodedInput::event) {
            if (d.value.kind == InputEvent::key) out.keys.push_back(d.value.code);
            else out.mice.push_back(d.value.pointer);
        }
        bytes.erase(0, std::size_t(d.consumed));
    }
    return out;
}

TEST(KeyDecode, SequencesGiveTheirCodes) {
    struct Case {
        const char* bytes;
        std::vector<int> codes;
    } cases[] = {
        {"a", {'a'}}, {"\r", {13}}, {"\n", {13}}, {"\t", {9}}, {"\x7f", {8}}, {"\x08", {8}},
        {"\x19", {25}}, {"\x01", {1}}, {"\x03", {301}},
        {"\x1bOP", {315}}, {"\x1b[11~", {315}}, {"\x1bOQ", {316}}, {"\x1b[15~", {319}},
        {"\x1b[21~", {324}}, {"\x1b[[A", {315}},
        {"\x1b[A", {328}}, {"\x1bOB", {336}}, {"\x1b[D", {331}}, {"\x1b[C", {333}},
        {"\x1b[H", {327}}, {"\x1b[1~", {327}}, {"\x1b[F", {335}}, {"\x1b[4~", {335}},
        {"\x1b[5~", {329}}, {"\x1b[6~", {337}}, {"\x1b[2~", {338}}, {"\x1b[3~", {339}},
        {"\x1b[Z", {271}},
        {"\x1b[1;5H", {375}}, {"\x1b[1;5F", {373}}, {"\x1b[5;5~", {388}}, {"\x1b[6;5~", {374}},
        {"\x1b[1;5D", {371}}, {"\x1b[1;5C", {372}}, {"\x1b[7^", {375}}, {"\x1bOd", {371}},
        {"\x1bq", {272}}, {"\x1bQ", {272}}, {"\x1bx", {301}}, {"\x1bm", {306}}, {"\x1b" "a", {286}},
        {"\x1bl", {294}}, {"\x1bz", {300}}, {"\x1b" "1", {376}}, {"\x1b" "9", {384}}, {"\x1b" "0", {385}},
        {"\x1b[1;3Q", {361}}, {"\x1b\x1bOQ", {361}}, {"\x1b\x1b[12~", {361}},
        {"\x1b", {27}}, {"\x1b\x1b", {27, 27}}, {"\x1b\x1bOP", {27, 315}},
        // Unknown sequences are swallowed whole, never typed as text.
        {"\x1b[1;5P", {}}, {"\x1b[99x", {}}, {"\x1bOx", {}}, {"x\x1b[24~y", {'x', 'y'}},
        // UTF-8 text arrives as its code page 437 byte; what 437 lacks is dropped.
        {"\xc3\xa9", {0x82}}, {"\xc2\xb0", {0xF8}}, {"\xe2\x82\xac", {}}, {"\xff", {}},
        {"ab\x1b[Bc", {'a', 'b', 336, 'c'}},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeAll(c.bytes).keys, c.codes) << "bytes: " << testing::PrintToString(std::string(c.bytes));
}

TEST(KeyDecode, LoneEscWaitsForTheDelay) {
    // Within the delay an Esc may still be the start of a sequence or an Alt prefix.
    EXPECT_EQ(platform::decodeinput("\x1b", 0, table()).kind, DecodedInput::incomplete);
    EXPECT_EQ(platform::decodeinput("\x1b", platform::escDelayMs - 1, table()).kind, DecodedInput::incomplete);
    EXPECT_EQ(platform::decodeinput("\x1b[", 5, table()).kind, DecodedInput::incomplete);
    EXPECT_EQ(platform::decodeinput("\x1b[1;5", 5, table()).kind, DecodedInput::incomplete);
    EXPECT_EQ(platform::decodeinput("\x1bO", 5, table()).kind, DecodedInput::incomplete);
    const DecodedInput late = platform::decodeinput("\x1b", platform::escDelayMs, table());
    EXPECT_EQ(late.kind, DecodedInput::event);
    EXPECT_EQ(late.value.code, 27);
    EXPECT_EQ(late.consumed, 1);
    // A half sequence that never finishes: its Esc counts, the rest is typed after it.
    EXPECT_EQ(decodeAll("\x1b[").keys, (std::vector<int>{27, '['}));
    // Esc O alone after the delay is Alt-O.
    EXPECT_EQ(decodeAll("\x1bO").keys, (std::vector<int>{280}));
    // Half a UTF-8 character waits, then is dropped.
    EXPECT_EQ(platform::decodeinput("\xc3", 0, table()).kind, DecodedInput::incomplete);
    EXPECT_TRUE(decodeAll("\xc3").keys.empty());
}

TEST(KeyDecode, SgrMouseReports) {
    struct Case {
        const char* bytes;
        MouseEvent::Action action;
        int button, column, row;
    } cases[] = {
        {"\x1b[<0;10;5M", MouseEvent::press, platform::mouseLeft, 10, 5},
        {"\x1b[<0;10;5m", MouseEvent::release, platform::mouseLeft, 10, 5},
        {"\x1b[<1;1;1M", MouseEvent::press, platform::mouseMiddle, 1, 1},
        {"\x1b[<2;80;25M", MouseEvent::press, platform::mouseRight, 80, 25},
        {"\x1b[<2;80;25m", MouseEvent::release, platform::mouseRight, 80, 25},
        {"\x1b[<32;12;7M", MouseEvent::move, platform::mouseLeft, 12, 7},   // drag
        {"\x1b[<16;3;4M", MouseEvent::press, platform::mouseLeft, 3, 4},    // with Ctrl
        {"\x1b[M !'", MouseEvent::press, platform::mouseLeft, 1, 7},        // legacy report
        {"\x1b[M#!'", MouseEvent::release, platform::mouseLeft, 1, 7},
    };
    for (const Case& c : cases) {
        const Out out = decodeAll(c.bytes);
        ASSERT_EQ(out.mice.size(), 1u) << c.bytes + 1;
        EXPECT_TRUE(out.keys.empty());
        EXPECT_EQ(out.mice[0].action, c.action) << c.bytes + 1;
        if (c.action != MouseEvent::move) {
            EXPECT_EQ(out.mice[0].button, c.button) << c.bytes + 1;
        }
        EXPECT_EQ(out.mice[0].column, c.column) << c.bytes + 1;
        EXPECT_EQ(out.mice[0].row, c.row) << c.bytes + 1;
    }
    // Wheel turns, nonsense and a report cut short are dropped without typing anything.
    for (const char* junk : {"\x1b[<64;5;5M", "\x1b[<0;0;5M", "\x1b[<0;5M", "\x1b[<0;5;5;6M", "\x1b[<0;5;"}) {
        const Out out = decodeAll(junk);
        EXPECT_TRUE(out.keys.empty() && out.mice.empty()) << junk + 1;
    }
    EXPECT_EQ(platform::decodeinput("\x1b[<0;10;", 0, table()).kind, DecodedInput::incomplete);
}

TEST(KeyDecode, TerminfoEntriesExtendTheTable) {
    auto t = platform::defaultKeySequences();
    t.push_back({"\x1b[1;5J", 375});  // a terminal's own Ctrl-Home
    const DecodedInput d = platform::decodeinput("\x1b[1;5J", 0, t);
    EXPECT_EQ(d.kind, DecodedInput::event);
    EXPECT_EQ(d.value.code, 375);
    EXPECT_EQ(d.consumed, 6);
}

}  // namespace
