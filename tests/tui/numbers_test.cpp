/*
 * Tests the number-formatting helpers against exact expected text. numtostr writes a 32-bit value
 * into a field of a given width. strtonum reads such text back into a scaled integer.
 * addseparators and blankzeros are single passes that can run alone, and justleft, justright,
 * justcentre and padtrail rework text inside a buffer. decimalChar is global state shared by all
 * of them: numtostr and strtonum read it, and thousandschar derives the other separator from it,
 * so every test starts and ends with '.'.
 */
#include "tui/numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Resets decimalChar both before and after each test, so a test that switches to ',' cannot leak
// the comma into a later test's numbers.
class Numbers : public ::testing::Test {
  protected:
    void SetUp() override { decimalChar = '.'; }
    void TearDown() override { decimalChar = '.'; }
};

// One numtostr call, given as value, width and flags, with the exact text it must produce.
struct NumCase {
    std::int32_t value;
    int width, flags;
    const char* want;
};

TEST_F(Numbers, NumToStr) {
    // Reading the cases: the flags' low nibble is the number of decimal places, so {12345, 8, 2}
    // gives "00123.45". 0x10 blanks leading zeros, and 0x20 adds thousands separators. A value
    // wider than the field keeps only its rightmost digits, so 123456789 in 5 gives "56789".
    const NumCase cases[] = {
        {0, 5, 0x10, "    0"},
        {-5, 5, 0x10, "   -5"},
        {12345, 8, 2, "00123.45"},
        {1234567, 10, 0x30, " 1,234,567"},
        {1234567, 10, 0x20, "01,234,567"},
        {-1234567, 10, 0x30, "-1,234,567"},
        {-1234, 8, 0x30, "  -1,234"},
        {42, 6, 0, "000042"},
        {-42, 3, 0x10, "-42"},
        {7, 2, 0x10, " 7"},
        {123456789, 5, 0, "56789"},
        {INT32_MIN, 11, 0, "-2147483648"},
        {INT32_MAX, 13, 0x30, "2,147,483,647"},
        {5, 6, 0x12, "   .05"},
        {-5, 6, 0x12, "  -.05"},
        {123456, 10, 0x32, "  1,234.56"},
        {0, 0, 0, ""},
        {12345, 3, 5, "345"},
        // A one-character field still shows zero as its digit; a field of decimals
        // only gets no separators among them.
        {0, 1, 0x10, "0"},
        {0, 1, 0x30, "0"},
        {1234567, 8, 0x27, ".1234567"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numtostr(c.value, c.width, c.flags), c.want) << c.value << " w" << c.width << " f" << c.flags;
}

// Setting decimalChar to ',' makes thousandschar return '.', so the two marks swap in numtostr's
// output.
TEST_F(Numbers, NumToStrWithCommaAsDecimalPoint) {
    decimalChar = ',';
    EXPECT_EQ(thousandschar(), '.');
    const NumCase cases[] = {
        {1234567, 10, 0x20, "01.234.567"}, {1234567, 10, 0x30, " 1.234.567"},
        {123, 10, 0x30, "       123"},     {5, 6, 0x12, "   ,05"},
        {12345, 8, 2, "00123,45"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numtostr(c.value, c.width, c.flags), c.want) << c.value << " w" << c.width << " f" << c.flags;
}

// A width of 500 is cut to NumMaxWidth, giving zeros and then the 7 in the last cell. A negative
// width gives empty text.
TEST_F(Numbers, NumToStrClampsTheWidthToItsBuffer) {
    std::string_view s = numtostr(7, 500, 0);
    ASSERT_EQ(s.size(), std::size_t(NumMaxWidth));
    EXPECT_EQ(s.back(), '7');
    EXPECT_EQ(s.find_first_not_of('0'), std::size_t(NumMaxWidth - 1));
    EXPECT_EQ(numtostr(7, -3, 0), "");
}

// The decimals argument scales only digits after a point: "12.5" becomes 1250, "12.567" is cut to
// 1256, and "12" with no point stays 12. A minus sign anywhere negates, commas are skipped, and a
// nonzero len limits how many bytes are read.
TEST_F(Numbers, StrToNum) {
    struct Case {
        const char* text;
        int len, decimals;
        std::int32_t want;
    };
    const Case cases[] = {
        {"12.5", 0, 2, 1250},
        {"12.567", 0, 2, 1256},
        {"12", 0, 2, 12},
        {"  -42", 0, 0, -42},
        {"4-2", 0, 0, -42},
        {"1,234,567", 0, 0, 1234567},
        {"1.2.3", 0, 2, 123},
        {"", 0, 0, 0},
        {"12.5", 2, 2, 12},
        {"-.5", 0, 1, -5},
        {"  .05", 0, 2, 5},
        {"0.", 0, 3, 0},
        {"2147483647", 0, 0, INT32_MAX},
        {"12.5", 40, 1, 125},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strtonum(c.text, c.len, c.decimals), c.want) << '"' << c.text << "\" " << c.decimals;
}

// Text from numtostr with separators and blanking must parse back to the same value. With ',' as
// the decimal mark, the '.' separators are skipped.
TEST_F(Numbers, StrToNumReadsWhatNumToStrWrote) {
    const std::int32_t values[] = {0, 5, -5, 1234567, -1234567, 100000, -99};
    for (std::int32_t v : values) {
        std::string text(numtostr(v, 12, 0x32));
        EXPECT_EQ(strtonum(text, 0, 2), v) << text;
    }
    decimalChar = ',';
    std::string text(numtostr(-1234567, 12, 0x31));
    EXPECT_EQ(text, "  -123.456,7");
    EXPECT_EQ(strtonum(text, 0, 1), -1234567);
}

TEST_F(Numbers, StrToNumWrapsInsteadOfOverflowing) {
    // More digits than 32 bits hold: the value wraps like the 32-bit accumulator it
    // is, with no undefined arithmetic on the way.
    EXPECT_EQ(strtonum("99999999999", 0, 0), std::int32_t(99999999999LL % 4294967296LL));
}

// addseparators fits the commas into the room of the leading zeros, so its length stays 10.
// blankzeros also blanks commas among those zeros and moves a minus sign up against the first
// digit. With 4, the fifth zero is kept.
TEST_F(Numbers, SeparatorAndBlankingPassesAlone) {
    char a[] = "0001234567";
    EXPECT_STREQ(addseparators(a, 0), "01,234,567");
    char b[] = "000,123";
    EXPECT_STREQ(blankzeros(b, 0), "    123");
    char c[] = "-00012";
    EXPECT_STREQ(blankzeros(c, 0), "   -12");
    char d[] = "00000";
    EXPECT_STREQ(blankzeros(d, 4), "    0");
    char e[] = "12,345";
    EXPECT_STREQ(blankzeros(e, 0), "12,345");
}

// Each function returns its buffer, and len 0 means the whole string. With len 4, justright only
// reworks "ab  " and leaves "XY". justcentre puts the odd space on the right: "abc" in 8 cells
// gets 2 spaces before it and 3 after.
TEST_F(Numbers, Justification) {
    struct Case {
        char* (*fn)(char*, int);
        const char* name;
        const char* in;
        int len;
        const char* want;
    };
    const Case cases[] = {
        {justleft, "left", "  ab  ", 0, "ab    "},       {justleft, "left", "ab  ", 0, "ab  "},
        {justleft, "left", "    ", 0, "    "},           {justright, "right", "ab    ", 0, "    ab"},
        {justright, "right", " a b  ", 0, "   a b"},     {justright, "right", "abc", 0, "abc"},
        {justright, "right", "ab  XY", 4, "  abXY"},     {justright, "right", "    ", 0, "    "},
        {justcentre, "centre", "ab    ", 0, "  ab  "},   {justcentre, "centre", " abc    ", 0, "  abc   "},
        {justcentre, "centre", "    abc", 0, "  abc  "}, {justcentre, "centre", "   ", 0, "   "},
    };
    for (const auto& c : cases) {
        std::string buf(c.in);
        EXPECT_EQ(c.fn(buf.data(), c.len), buf.data());
        EXPECT_EQ(buf, c.want) << c.name << " \"" << c.in << '"';
    }
}

// padtrail replaces trailing blanks within len with the pad character; case a shows NUL bytes
// count as blanks. Spaces between words stay.
TEST_F(Numbers, PadTrail) {
    char a[] = {'a', 'b', ' ', ' ', '\0', '\0'};
    padtrail(a, '_', 6);
    EXPECT_EQ(std::string(a, 6), "ab____");
    char b[] = "a b ";
    padtrail(b, '.', 4);
    EXPECT_STREQ(b, "a b.");
    char c[] = "   ";
    padtrail(c, '.', 3);
    EXPECT_STREQ(c, "...");
    char d[] = "abc  ";
    padtrail(d, '.', 4);  // only the first len bytes are looked at
    EXPECT_STREQ(d, "abc. ");
}

}  // namespace
