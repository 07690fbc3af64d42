#include "tui/numbers.h"

#include <algorithm>
#include <array>
#include <cstring>

char decimalChar = '.';

char thousandschar() { return decimalChar == ',' ? '.' : ','; }

namespace {

int textlength(const char* buf, int len) { return len > 0 ? len : int(std::strlen(buf)); }

bool isdigitchar(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string_view numtostr(std::int32_t value, int width, int flags) {
    static std::array<char, NumMaxWidth + 1> buf;
    width = std::clamp(width, 0, NumMaxWidth);
    const int d = flags & NumDecimalsMask;
    std::fill_n(buf.begin(), width, '0');
    buf[width] = '\0';

    // Digits of the magnitude, rightmost first; the 64-bit magnitude keeps the most
    // negative value representable.
    std::uint64_t mag = value < 0 ? std::uint64_t(-std::int64_t(value)) : std::uint64_t(value);
    for (int pos = width - 1; pos >= 0 && mag > 0; --pos, mag /= 10) buf[pos] = char('0' + mag % 10);

    const int intpart = width - 1 - d;
    if (d > 0 && intpart >= 0) {
        std::memmove(buf.data(), buf.data() + 1, std::size_t(intpart));
        buf[intpart] = decimalChar;
    }
    if (value < 0 && width > 0) buf[0] = '-';
    // Both passes read a length of 0 as "up to the NUL", so an empty integer part or
    // a one-character field must not reach them: they would work on the decimals or
    // blank the only digit.
    const int seplen = d > 0 && intpart >= 0 ? intpart : width;
    if ((flags & NumSeparators) && seplen > 0) addseparators(buf.data(), seplen);
    if ((flags & NumBlankZeros) && width > 1) blankzeros(buf.data(), width - 1);
    return {buf.data(), std::size_t(width)};
}

std::int32_t strtonum(std::string_view text, int len, int decimals) {
    std::size_t n = len > 0 ? std::min(std::size_t(len), text.size()) : text.size();
    // Unsigned, so that a longer run of digits than 32 bits hold wraps instead of
    // overflowing.
    std::uint32_t v = 0;
    bool negative = false;
    bool point = false;
    int places = 0;
    for (std::size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c == '-') {
            negative = true;
        } else if (c == decimalChar && !point) {
            point = true;
        } else if (isdigitchar(c)) {
            if (point) {
                ++places;
                if (places > decimals) continue;
            }
            v = v * 10u + std::uint32_t(c - '0');
        }
    }
    if (point)
        for (; places < decimals; ++places) v *= 10u;
    if (negative) v = 0u - v;
    return std::int32_t(v);
}

char* addseparators(char* buf, int len) {
    len = textlength(buf, len);
    const int start = buf[0] == '-' ? 1 : 0;
    const char sep = thousandschar();
    for (int p = len - 4; p > 0 && isdigitchar(buf[p]); p -= 4) {
        if (p > start) std::memmove(buf + start, buf + start + 1, std::size_t(p - start));
        buf[p] = sep;
    }
    return buf;
}

char* blankzeros(char* buf, int len) {
    len = textlength(buf, len);
    // The thousands separator is blanked with the zeros, never the decimal point:
    // "0.05" keeps its point and, with ',' as the point, "00.000.123" loses its
    // leading dot.
    const char sep = thousandschar();
    bool minus = false;
    int last = -1;
    for (int i = 0; i < len; ++i) {
        char c = buf[i];
        if (c != '0' && c != sep && c != ' ' && c != '-') break;
        if (c == '-') minus = true;
        buf[i] = ' ';
        last = i;
    }
    if (minus && last >= 0) buf[last] = '-';
    return buf;
}

char* justleft(char* buf, int len) {
    len = textlength(buf, len);
    int n = 0;
    while (n < len && buf[n] == ' ') ++n;
    if (n > 0 && n < len) {
        std::memmove(buf, buf + n, std::size_t(len - n));
        std::memset(buf + len - n, ' ', std::size_t(n));
    }
    return buf;
}

char* justright(char* buf, int len) {
    len = textlength(buf, len);
    int last = len - 1;
    while (last >= 0 && buf[last] == ' ') --last;
    const int shift = len - 1 - last;
    if (last >= 0 && shift > 0) {
        std::memmove(buf + shift, buf, std::size_t(last + 1));
        std::memset(buf, ' ', std::size_t(shift));
    }
    return buf;
}

char* justcentre(char* buf, int len) {
    len = textlength(buf, len);
    justleft(buf, len);
    int t = 0;
    while (t < len && buf[len - 1 - t] == ' ') ++t;
    const int shift = t / 2;
    if (shift > 0 && t < len) {
        std::memmove(buf + shift, buf, std::size_t(len - shift));
        std::memset(buf, ' ', std::size_t(shift));
    }
    return buf;
}

char* padtrail(char* buf, char ch, int len) {
    for (int i = len - 1; i >= 0 && (buf[i] == ' ' || buf[i] == '\0'); --i) buf[i] = ch;
    return buf;
}
