// The terminal's bytes to key codes and mouse events, as a table: each case is what a
// terminal sends and what the program must see.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "platform/keycodes.h"
#include "platform/keydecode.h"
#include "support/key_name.h"

using platform::DecodedInput;
using platform::InputEvent;
using platform::MouseEvent;
using testsupport::keyname;
using testsupport::keynames;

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

// Alt keys carry the PC scan code of their key (256 + code), the digits their own row;
// the blanks of the letter rows are no key at all.
TEST(KeyCodes, AltKeysFollowTheScanCodes) {
    struct Case {
        char c;
        int code;
    } cases[] = {
        {'Q', 256 + 0x10}, {'P', 256 + 0x19}, {'A', 256 + 0x1E}, {'L', 256 + 0x26}, {'Z', 256 + 0x2C},
        {'M', 256 + 0x32}, {'x', 256 + 0x2D}, {'1', 256 + 0x78}, {'9', 256 + 0x80}, {'0', 256 + 0x81},
        {' ', 0},          {'-', 0},          {'[', 0},          {'@', 0},
    };
    for (const Case& c : cases) EXPECT_EQ(altkey(c.c), c.code) << "Alt-" << c.c << ": want " << keyname(c.code);
}

// Failure messages name keys through this table, so it must know every constant the
// header defines, under the header's own name and value.
TEST(KeyCodes, EveryNamedConstantHasItsName) {
    std::ifstream header(VANTOREL_SOURCE_DIR "/platform/keycodes.h");
    ASSERT_TRUE(header) << "platform/keycodes.h not found";
    const std::string text{std::istreambuf_iterator<char>(header), std::istreambuf_iterator<char>()};
    const std::regex constant(R"(\b((?:key|mouse)[A-Z]\w*)\s*=\s*(\d+))");
    int found = 0;
    for (std::sregex_iterator m(text.begin(), text.end(), constant), end; m != end; ++m, ++found) {
        const std::string name = (*m)[1];
        const int code = std::stoi((*m)[2]);
        bool named = false;
        for (const testsupport::KeyName& k : testsupport::keyNames)
            if (k.name == name) {
                named = true;
                EXPECT_EQ(k.code, code) << name;
            }
        EXPECT_TRUE(named) << name << " = " << code << " has no entry in testsupport::keyNames";
    }
    EXPECT_EQ(std::size_t(found), std::size(testsupport::keyNames)) << "the table names only the header's constants";
    EXPECT_EQ(keyname(keyCtrlHome), "keyCtrlHome");
    EXPECT_EQ(keyname(altkey('X')), "altkey('X')");
    EXPECT_EQ(keyname(altkey('7')), "altkey('7')");
    EXPECT_EQ(keyname('a'), "'a'");
    EXPECT_EQ(keyname(0x82), "130");
}

TEST(KeyDecode, SequencesGiveTheirCodes) {
    struct Case {
        const char* bytes;
        std::vector<int> codes;
    } cases[] = {
        {"a", {'a'}},
        {"\r", {keyEnter}},
        {"\n", {keyEnter}},
        {"\t", {keyTab}},
        {"\x7f", {keyBackspace}},
        {"\x08", {keyBackspace}},
        {"\x19", {keyCtrlY}},
        {"\x01", {keyCtrlA}},
        {"\x03", {altkey('X')}},
        {"\x1bOP", {keyF1}},
        {"\x1b[11~", {keyF1}},
        {"\x1bOQ", {keyF2}},
        {"\x1b[15~", {keyF5}},
        {"\x1b[21~", {keyF10}},
        {"\x1b[[A", {keyF1}},
        {"\x1b[A", {keyUp}},
        {"\x1bOB", {keyDown}},
        {"\x1b[D", {keyLeft}},
        {"\x1b[C", {keyRight}},
        {"\x1b[H", {keyHome}},
        {"\x1b[1~", {keyHome}},
        {"\x1b[F", {keyEnd}},
        {"\x1b[4~", {keyEnd}},
        {"\x1b[5~", {keyPgUp}},
        {"\x1b[6~", {keyPgDn}},
        {"\x1b[2~", {keyIns}},
        {"\x1b[3~", {keyDel}},
        {"\x1b[Z", {keyShiftTab}},
        {"\x1b[1;5H", {keyCtrlHome}},
        {"\x1b[1;5F", {keyCtrlEnd}},
        {"\x1b[5;5~", {keyCtrlPgUp}},
        {"\x1b[6;5~", {keyCtrlPgDn}},
        {"\x1b[1;5D", {keyCtrlLeft}},
        {"\x1b[1;5C", {keyCtrlRight}},
        {"\x1b[7^", {keyCtrlHome}},
        {"\x1bOd", {keyCtrlLeft}},
        {"\x1bq", {altkey('Q')}},
        {"\x1bQ", {altkey('Q')}},
        {"\x1bx", {altkey('X')}},
        {"\x1bm", {altkey('M')}},
        {"\x1b"
         "a",
         {altkey('A')}},
        {"\x1bl", {altkey('L')}},
        {"\x1bz", {altkey('Z')}},
        {"\x1b"
         "1",
         {altkey('1')}},
        {"\x1b"
         "9",
         {altkey('9')}},
        {"\x1b"
         "0",
         {keyAlt0}},
        {"\x1b[1;3Q", {keyAltF2}},
        {"\x1b\x1bOQ", {keyAltF2}},
        {"\x1b\x1b[12~", {keyAltF2}},
        {"\x1b", {keyEsc}},
        {"\x1b\x1b", {keyEsc, keyEsc}},
        {"\x1b\x1bOP", {keyEsc, keyF1}},
        // Unknown sequences are swallowed whole, never typed as text.
        {"\x1b[1;5P", {}},
        {"\x1b[99x", {}},
        {"\x1bOx", {}},
        {"x\x1b[24~y", {'x', 'y'}},
        // UTF-8 text arrives as its code page 437 byte; what 437 lacks is dropped.
        {"\xc3\xa9", {0x82}},
        {"\xc2\xb0", {0xF8}},
        {"\xe2\x82\xac", {}},
        {"\xff", {}},
        {"ab\x1b[Bc", {'a', 'b', keyDown, 'c'}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeAll(c.bytes).keys, c.codes)
            << "bytes: " << testing::PrintToString(std::string(c.bytes)) << " want " << keynames(c.codes) << " got "
            << keynames(decodeAll(c.bytes).keys);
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
    EXPECT_EQ(late.value.code, keyEsc);
    EXPECT_EQ(late.consumed, 1);
    // A half sequence that never finishes: its Esc counts, the rest is typed after it.
    EXPECT_EQ(decodeAll("\x1b[").keys, (std::vector<int>{keyEsc, '['}));
    // Esc O alone after the delay is Alt-O.
    EXPECT_EQ(decodeAll("\x1bO").keys, (std::vector<int>{altkey('O')}));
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
        {"\x1b[<32;12;7M", MouseEvent::move, platform::mouseLeft, 12, 7},  // drag
        {"\x1b[<16;3;4M", MouseEvent::press, platform::mouseLeft, 3, 4},   // with Ctrl
        {"\x1b[M !'", MouseEvent::press, platform::mouseLeft, 1, 7},       // legacy report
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
    t.push_back({"\x1b[1;5J", keyCtrlHome});  // a terminal's own Ctrl-Home
    const DecodedInput d = platform::decodeinput("\x1b[1;5J", 0, t);
    EXPECT_EQ(d.kind, DecodedInput::event);
    EXPECT_EQ(d.value.code, keyCtrlHome);
    EXPECT_EQ(d.consumed, 6);
}

}  // namespace
