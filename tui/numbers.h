// Fixed-width number texts for numeric fields, and in-place justification of
// blank-padded fixed-width texts.
#ifndef VANTOREL_TUI_NUMBERS_H
#define VANTOREL_TUI_NUMBERS_H

#include <cstdint>
#include <string_view>

// Decimal point of number texts; the thousands separator is ',' unless this is ','.
extern char decimalChar;  // initially '.'
char thousandschar();

// numtostr flags: the low three bits are the number of decimals.
inline constexpr int NumDecimalsMask = 0x07;
inline constexpr int NumBlankZeros = 0x10;  // leading zeros become blanks
inline constexpr int NumSeparators = 0x20;  // thousands separators in the integer part
inline constexpr int NumMaxWidth = 132;     // widest field a text can fill

// value as a width-character text (zero-filled, sign in the first character).
// Returns a view of a static buffer that the next call overwrites.
std::string_view numtostr(std::int32_t value, int width, int flags);

// The first len characters of text (0 = all of it) as a value scaled by
// 10^decimals. Blanks and separators are skipped; a '-' anywhere makes it negative.
std::int32_t strtonum(std::string_view text, int len, int decimals);

// The two passes of numtostr, usable alone on a zero-filled number text.
char* addseparators(char* buf, int len);
char* blankzeros(char* buf, int len);

// Justify the first len bytes of buf in place (len 0 = strlen). Return buf.
char* justleft(char* buf, int len);
char* justright(char* buf, int len);
char* justcentre(char* buf, int len);
// Replace the trailing run of blanks and NULs of the first len bytes by ch. Returns buf.
char* padtrail(char* buf, char ch, int len);

#endif
