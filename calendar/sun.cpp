#include "calendar/sun.h"

#include <cmath>

// The method is the Almanac for Computers' sunrise/sunset method in radians. The
// results are pinned to the second by the way the arithmetic is carried out: every
// working value is stored as a float, while each expression between two stores is
// evaluated in extended precision (long double). Keep the casts where they are.

CalendarDate SunDate;
std::array<ClockTime, SunEventCount> SunTimes;
std::array<char, 8> SunDateText = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
std::array<std::array<char, 8>, SunEventCount> SunEventText = [] {
    std::array<std::array<char, 8>, SunEventCount> t{};
    for (auto& e : t) e.fill(' ');
    return t;
}();
bool SunDaylight = false;
std::array<char, 13> SunTimeKind = {'S', 't', 'a', 'n', 'd', 'a', 'r', 'd', ' ', 'T', 'i', 'm', 'e'};

namespace {

using ext = long double;

constexpr double Pi = 3.141592653589793;
constexpr double TwoPi = 6.283185307179586;
constexpr double HalfPi = 1.5707963267948966;
constexpr double ThreeHalfPi = 4.71238898038469;
constexpr float Sixty = 60.0f;
constexpr float OneEighty = 180.0f;
constexpr double HourAngle = 0.261799;
constexpr float RisingBase = float(HalfPi);  // 6 hours
constexpr float SettingFactor = 3.0f;        // 18 hours
constexpr double AnomalyRate = 0.017202;
constexpr double AnomalyOffset = 0.0574039;
constexpr double CentreTerm1 = 0.0334405;
constexpr float Two = 2.0f;
constexpr double CentreTerm2 = 0.000349066;
constexpr double Perihelion = 4.93289;
constexpr double Nudge = 4.84814e-06;
constexpr double RaFactor = 0.91746;
constexpr double DeclFactor = 0.39782;
constexpr double DaysPerYear = 365.2425;
constexpr double TimeOffset = 1.73364;
constexpr float TwentyFour = 24.0f;
constexpr float SecondsPerHour = 3600.0f;

float normalise(float x) {
    while (x < 0) x = float(ext(x) + TwoPi);
    while (x >= float(TwoPi) || ext(x) >= ext(TwoPi)) {
        float next = float(ext(x) - TwoPi);
        if (next == x) break;
        x = next;
    }
    return x;
}

std::int16_t readle(const std::uint8_t* p) { return std::int16_t(std::uint16_t(p[0] | (p[1] << 8))); }

void writele(std::uint8_t* p, std::int16_t v) {
    p[0] = std::uint8_t(std::uint16_t(v) & 0xFF);
    p[1] = std::uint8_t(std::uint16_t(v) >> 8);
}

}  // namespace

LocationData getlocation(const std::uint8_t* bytes) {
    LocationData l;
    l.latitude = readle(bytes + 0);
    l.longitude = readle(bytes + 2);
    l.gmtOffset = readle(bytes + 4);
    l.riseAdjust = readle(bytes + 6);
    l.setAdjust = readle(bytes + 8);
    l.advanceDays = readle(bytes + 10);
    l.dstFlag = char(bytes[12]);
    return l;
}

void putlocation(const LocationData& l, std::uint8_t* bytes) {
    writele(bytes + 0, l.latitude);
    writele(bytes + 2, l.longitude);
    writele(bytes + 4, l.gmtOffset);
    writele(bytes + 6, l.riseAdjust);
    writele(bytes + 8, l.setAdjust);
    writele(bytes + 10, l.advanceDays);
    bytes[12] = std::uint8_t(l.dstFlag);
}

int suncodeindex(std::string_view code) {
    if (code.size() != 2) return -1;
    for (int i = 0; i < SunEventCount; ++i)
        if (SunCodes.substr(std::size_t(i) * 3, 2) == code) return i;
    return -1;
}

std::array<std::int32_t, SunEventCount> sunevents(const CalendarDate& date, std::int16_t latitude,
                                                  std::int16_t longitude, std::int16_t offset) {
    std::array<std::int32_t, SunEventCount> result{};
    const float phi = float(ext(latitude) * Pi / Sixty / OneEighty);
    const float lambda = float(ext(longitude) * Pi / Sixty / OneEighty);
    const float omega = float(ext(offset) / Sixty * HourAngle);
    const int n = dayofyear(date);
    const ext sinphi = std::sin(ext(phi));
    const ext cosphi = std::cos(ext(phi));

    for (int pass = 0; pass < 2; ++pass) {
        const bool rising = pass == 0;
        const float base = rising ? RisingBase : float(ext(RisingBase) * SettingFactor);
        const float t = float(ext(n) + (ext(base) + lambda) / TwoPi);
        const float m = float(ext(t) * AnomalyRate - AnomalyOffset);
        float l = float(ext(m) + CentreTerm1 * std::sin(ext(m)) + CentreTerm2 * std::sin(Two * ext(m)) + Perihelion);
        l = normalise(l);
        ext whole;
        if (std::modf(ext(l) * Two / Pi, &whole) == 0) l = float(ext(l) + Nudge);
        ext q = 0;
        if (ext(l) > ThreeHalfPi) q = TwoPi;
        else if (ext(l) > HalfPi) q = Pi;
        const float ra = float(std::atan(RaFactor * std::tan(ext(l))) + q);
        const float sindecl = float(DeclFactor * std::sin(ext(l)));
        const float decl = float(std::atan(ext(sindecl) / std::sqrt(1 - ext(sindecl) * sindecl)));

        for (int k = 0; k < 4; ++k) {
            const int i = pass * 4 + k;
            const float cosh = float((ext(SunZenithCos[i]) - ext(sindecl) * sinphi) / (std::cos(ext(decl)) * cosphi));
            if (std::fabs(cosh) > 1.0f) {
                result[i] = -1;
                continue;
            }
            // At |cos H| = 1 the hour angle is 0 or pi; the arctangent form has no
            // value there.
            const ext root = std::sqrt(1 - ext(cosh) * cosh);
            float h = root == 0 ? (cosh > 0 ? 0.0f : float(Pi)) : float(HalfPi - std::atan(ext(cosh) / root));
            if (rising) h = float(TwoPi - ext(h));
            const float tm = float(ext(h) + ra - ext(t) * Two * Pi / DaysPerYear - TimeOffset);
            const float u = float(ext(lambda) + tm);
            const float a = normalise(float(ext(u) + omega));
            const float hours = float(ext(a) * TwentyFour / TwoPi);
            result[i] = std::int32_t(ext(hours) * SecondsPerHour);
        }
    }
    return result;
}

CalendarDate sundate(const CalendarDate& day, std::int16_t advanceDays) {
    CalendarDate d = day;
    for (int n = advanceDays; n > 0; --n) nextday(d);
    for (int n = advanceDays; n < 0; ++n) prevday(d);
    return d;
}

std::string_view timekindof(const CalendarDate& date) { return isdst(date) ? "Daylight Time" : "Standard Time"; }

CalendarDate suntimes(const LocationData& location) {
    const CalendarDate now = today();
    SunDate = sundate(now, location.advanceDays);

    std::string_view dt = datetext(SunDate);
    for (std::size_t i = 0; i < SunDateText.size(); ++i) SunDateText[i] = dt[i];

    // The zone's rules for the sun-calculation date decide, not the flag Time Set
    // stored: that answer may be months old, and every face (the menus, the batch
    // commands, the screens) must send and show the same times for the same house.
    SunDaylight = isdst(SunDate) != 0;
    const std::int16_t offset = std::int16_t(location.gmtOffset + (SunDaylight ? 60 : 0));
    const std::string_view kind = timekindof(SunDate);
    for (std::size_t i = 0; i < SunTimeKind.size(); ++i) SunTimeKind[i] = kind[i];

    const auto r = sunevents(SunDate, location.latitude, location.longitude, offset);
    for (int i = 0; i < SunEventCount; ++i) {
        SunTimes[i] = ClockTime{-1, 0, 0};
        SunEventText[i].fill(' ');
        if (r[i] < 0) continue;
        const std::int32_t adjust = i <= 3 ? location.riseAdjust : location.setAdjust;
        // The 30 seconds round to the nearest minute. An adjustment can push an event
        // past either end of the day; it is kept on this day's clock, as the download
        // does with event offsets, since a negative hour would read as "no event".
        std::int32_t s = r[i] + 60 * adjust + 30;
        s = ((s % 86400) + 86400) % 86400;
        SunTimes[i] = sectotime(s);
        std::string_view tt = timetext(SunTimes[i]);
        for (int c = 0; c < 5; ++c) SunEventText[i][c] = tt[c];
        SunEventText[i][5] = ' ';
        SunEventText[i][6] = tt[9];
        SunEventText[i][7] = tt[10];
    }
    return now;
}
