/*
 * Backs the location setup screen: it turns the stored location settings into fixed-width field
 * texts, lets the user edit them in a form whose validator refuses out-of-range entries, and turns
 * the texts back into settings. locationsetup copies the field table into the per-column arrays
 * the form engine takes, then loops through an edit round that redraws the sun display from the
 * last suntimes results. F2 writes the edited settings into the configuration and recomputes the
 * sun times, so the next round shows the new events. Esc closes the window.
 */
#include "calendar/location.h"

#include <cstring>

#include "core/config.h"
#include "core/records.h"
#include "tui/button.h"
#include "tui/form.h"
#include "tui/input.h"
#include "tui/numbers.h"
#include "tui/screen.h"
#include "tui/window.h"

// Column, row, width and word for each field, in Field order. Only the high byte of each word is
// read here: location_text_valid maps it to a range or letter check, so 0x0318 gives 0..90 degrees
// and 0x0508 gives 0..59 minutes.
const std::array<LocationFieldSpec, LocationFieldCount> LocationFields = {{
    {29, 3, 2, 0x0318},
    {36, 3, 2, 0x0508},
    {45, 3, 1, 0x0610},
    {28, 4, 3, 0x0418},
    {36, 4, 2, 0x0508},
    {45, 4, 1, 0x0710},
    {37, 5, 3, 0x0818},
    {45, 5, 2, 0x0508},
    {37, 6, 3, 0x0918},
    {37, 7, 3, 0x0918},
    {37, 8, 3, 0x0918},
}};

namespace {

// Indexes into LocationFields, LocationTexts and fieldText, in screen order; each enumerator must
// stay at its field's position.
enum Field { latDeg, latMin, hemisphere, lonDeg, lonMin, side, gmtHours, gmtMin, riseAdj, setAdj, advance };

// Right-aligns value in the field's own width, so the text always matches the buffer set_text
// fills.
std::string number(int value, int field) {
    return std::string(numtostr(value, LocationFields[std::size_t(field)].width, NumBlankZeros));
}

// Reads the whole string as a number; callers pass full-width, blank-padded texts.
int value_of(const std::string& text) { return strtonum(text, int(text.size()), 0); }

// Combines a degrees text and a minutes text into one count. For example, "35" and "20" give
// 35*60+20 = 2120 minutes of arc.
std::int16_t minutes_of_arc(const std::string& degrees, const std::string& minutes) {
    return std::int16_t(timetosec(std::int16_t(value_of(degrees)), std::int16_t(value_of(minutes)), 0) / 60);
}

// ---- the screen's static descriptors ----

struct Label {
    int x, y;
    const char* text;
};
constexpr Label labels[] = {
    {4, 3, "Latitude..............:  __ Deg __ Mins  N (N/S)"},
    {4, 4, "Longitude.............: ___ Deg __ Mins  W (E/W)"},
    {4, 5, "Standard Time Variance from GMT: ___ Hrs __ Mins"},
    {4, 6, "Sunrise/Dawn Adjustment (+/-)..: ___ Minutes"},
    {4, 7, "Sunset/Dusk  Adjustment (+/-)..: ___ Minutes"},
    {4, 8, "Advance Sun Calculations by....: ___ Days"},
    {9, 10, "Sun Events for mm/dd/yy (Standard Time)"},
    {7, 11, "Sun Rise:"},
    {35, 11, "Sun Set:"},
    {5, 12, "Civil Dawn:"},
    {32, 12, "Civil Dusk:"},
    {7, 13, "Nautical:"},
    {34, 13, "Nautical:"},
    {3, 14, "Astronomical:"},
    {30, 14, "Astronomical:"},
};

// Field buffers, each NUL-terminated after its width.
char fieldText[LocationFieldCount][4];
// Fixed pointers to the buffers in the shape the Form takes; the form edits fieldText in place
// through them.
char* const fieldPtrs[LocationFieldCount] = {fieldText[0], fieldText[1], fieldText[2], fieldText[3],
                                             fieldText[4], fieldText[5], fieldText[6], fieldText[7],
                                             fieldText[8], fieldText[9], fieldText[10]};
// Filled from LocationFields at each locationsetup call, because the Form takes separate arrays of
// these element types.
std::uint8_t fieldColumns[LocationFieldCount];
std::uint16_t fieldRows[LocationFieldCount];
std::uint8_t fieldWidths[LocationFieldCount];
std::uint16_t fieldWords[LocationFieldCount];
std::uint8_t fieldAttr;

// The sun display: date, time kind, then the events by rows (rising left, setting right).
constexpr int SunFieldCount = 10;
// Each buffer holds up to 13 characters (the time-kind text) plus the NUL that set_text writes.
char sunText[SunFieldCount][14];
char* const sunPtrs[SunFieldCount] = {sunText[0], sunText[1], sunText[2], sunText[3], sunText[4],
                                      sunText[5], sunText[6], sunText[7], sunText[8], sunText[9]};
// Row 10 holds the date and the time kind; rows 11 to 14 pair a rising event at column 17 with a
// setting event at column 44.
std::uint8_t sunColumns[SunFieldCount] = {24, 34, 17, 44, 17, 44, 17, 44, 17, 44};
std::uint16_t sunRows[SunFieldCount] = {10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
std::uint8_t sunWidths[SunFieldCount] = {8, 13, 8, 8, 8, 8, 8, 8, 8, 8};
constexpr std::uint16_t sunWords[SunFieldCount] = {fldSkip, fldSkip, fldSkip, fldSkip, fldSkip,
                                                   fldSkip, fldSkip, fldSkip, fldSkip, fldSkip};
// Sun event index shown by each of the eight event fields.
constexpr int sunEventOfField[8] = {0, 4, 1, 5, 2, 6, 3, 7};

const char* const buttonLabels[] = {" Update: F2 ", " Exit: Esc "};
constexpr KeyCode buttonCodes[] = {keyF2, keyEsc};
std::uint8_t buttonColumns[2];
std::uint8_t buttonRows[2];

// Blank-fills width characters, then copies at most width of text and terminates at buffer[width],
// so the buffer must hold width+1 bytes. Longer text is cut and shorter text is padded.
void set_text(char* buffer, std::string_view text, std::size_t width) {
    std::memset(buffer, ' ', width);
    std::memcpy(buffer, text.data(), std::min(width, text.size()));
    buffer[width] = '\0';
}

// Fills every field buffer from the settings, so the form opens on the stored values.
void fill_fields(const LocationData& location) {
    const LocationTexts texts = location_texts(location);
    for (int i = 0; i < LocationFieldCount; ++i)
        set_text(fieldText[i], texts[std::size_t(i)], LocationFields[std::size_t(i)].width);
}

// Copies the texts left by the last suntimes run. sunEventOfField sends events 0..3 to the left
// column and 4..7 to the right, so sunrise and sunset share row 11.
void fill_sun_display() {
    set_text(sunText[0], sundatetext(), 8);
    set_text(sunText[1], suntimekind(), 13);
    for (int i = 0; i < 8; ++i) set_text(sunText[i + 2], suneventtext(sunEventOfField[i]), 8);
}

// Form validator: returning 0 lets the cursor leave the field, returning 1 keeps it there. Esc is
// always accepted, so a bad entry never blocks leaving the screen.
int refuse_invalid(int field, Form*) {
    if (lastkey == keyEsc) return 0;
    if (location_text_valid(field, fieldText[field])) return 0;
    // The form engine would act on a click that left the refused field and move into
    // the clicked one; the refused field keeps the cursor instead.
    if (lastkey == mouseLeftClick) lastkey = 0;
    return 1;
}

// Reads every buffer at its full field width, padding included, in the layout location_from_texts
// expects.
LocationTexts current_texts() {
    LocationTexts texts;
    for (int i = 0; i < LocationFieldCount; ++i)
        texts[std::size_t(i)] = std::string(fieldText[i], LocationFields[std::size_t(i)].width);
    return texts;
}

}  // namespace

// Signs become letters and magnitudes are split into degrees and minutes. For example, latitude
// -2130 gives "S", 35 and 30. Integer division truncates, so gmtOffset -330 gives hours -5 and
// remainder -30, shown as 30.
LocationTexts location_texts(const LocationData& l) {
    LocationTexts t;
    int latitude = l.latitude, longitude = l.longitude;
    t[hemisphere] = latitude < 0 ? "S" : "N";
    t[side] = longitude < 0 ? "E" : "W";
    if (latitude < 0) latitude = -latitude;
    if (longitude < 0) longitude = -longitude;
    t[latDeg] = number(latitude / 60, latDeg);
    t[latMin] = number(latitude % 60, latMin);
    t[lonDeg] = number(longitude / 60, lonDeg);
    t[lonMin] = number(longitude % 60, lonMin);
    t[gmtHours] = number(l.gmtOffset / 60, gmtHours);
    const int gmtMinutes = l.gmtOffset % 60;
    t[gmtMin] = number(gmtMinutes < 0 ? -gmtMinutes : gmtMinutes, gmtMin);
    t[riseAdj] = number(l.riseAdjust, riseAdj);
    t[setAdj] = number(l.setAdjust, setAdj);
    t[advance] = number(l.advanceDays, advance);
    return t;
}

// An index outside 0..LocationFieldCount-1 is refused. A letter field checks only the first
// character, and empty text is read as a blank, which fails. Kinds with no case accept any text.
bool location_text_valid(int field, std::string_view text) {
    if (field < 0 || field >= LocationFieldCount) return false;
    const int v = strtonum(text, int(text.size()), 0);
    const char c = text.empty() ? ' ' : text[0];
    switch (LocationFields[std::size_t(field)].word >> 8) {
    case 0x03: return v >= 0 && v <= 90;
    case 0x04: return v >= 0 && v <= 180;
    case 0x05: return v >= 0 && v <= 59;
    case 0x06: return c == 'N' || c == 'S';
    case 0x07: return c == 'E' || c == 'W';
    case 0x08: return v >= -13 && v <= 13;
    default: return true;
    }
}

// Starts from base so that fields the screen does not edit keep their values. Any hemisphere or
// side letter other than S or E leaves the value positive.
LocationData location_from_texts(const LocationTexts& t, const LocationData& base) {
    LocationData l = base;
    l.latitude = minutes_of_arc(t[latDeg], t[latMin]);
    if (!t[hemisphere].empty() && t[hemisphere][0] == 'S') l.latitude = std::int16_t(-l.latitude);
    l.longitude = minutes_of_arc(t[lonDeg], t[lonMin]);
    if (!t[side].empty() && t[side][0] == 'E') l.longitude = std::int16_t(-l.longitude);
    // The sign of the hours carries over to the minutes.
    l.gmtOffset = minutes_of_arc(t[gmtHours], t[gmtMin]);
    l.riseAdjust = std::int16_t(value_of(t[riseAdj]));
    l.setAdjust = std::int16_t(value_of(t[setAdj]));
    l.advanceDays = std::int16_t(value_of(t[advance]));
    return l;
}

// One edit session. It returns without drawing anything if the window cannot be opened.
void locationsetup() {
    hotsuspend(-1);
    Window* const window = wnopen2(54, 17, 2, 1, 1, "");
    if (!window) return;
    // Keeps only the high nibble of the box background colour as the window's normal attribute.
    normalAttr = std::uint8_t(Palette[roleBoxBkground] & 0xF0);
    window->attr = normalAttr;
    textattr(normalAttr);
    wclear();

    for (int i = 0; i < LocationFieldCount; ++i) {
        const LocationFieldSpec& s = LocationFields[std::size_t(i)];
        fieldColumns[i] = s.column;
        fieldRows[i] = s.row;
        fieldWidths[i] = s.width;
        fieldWords[i] = s.word;
    }
    fill_fields(config.location());
    fieldAttr = Palette[roleBoxField];
    Form fields{LocationFieldCount, fieldPtrs,  fieldColumns,   fieldRows, fieldWidths,
                fieldWords,         &fieldAttr, refuse_invalid, 0};
    Form sun{SunFieldCount, sunPtrs, sunColumns, sunRows, sunWidths, sunWords, &fieldAttr, nullptr, 0};
    buttonColumns[0] = buttonColumns[1] = 0;
    buttonRows[0] = buttonRows[1] = 16;
    ButtonBar buttons{2, 0, 0, buttonCodes, buttonColumns, buttonRows, buttonLabels, nullptr};

    const std::uint8_t border = Palette[roleBoxBorder];
    wline(1, 2, 54, lineRight, 2, border);
    wbox(2, 9, 53, 15, 1, border);
    for (const Label& l : labels) wputs(l.text, l.x, l.y, 0, Palette[roleBoxLabel]);
    showform(fields);
    wfield("Set Location Specific Data", 1, 1, 0, fieldCentre, Palette[roleBoxBkground]);
    setcursor(1, cursorNormal);

    // Each pass is one edit round, ended by Esc, by F2 or by any other key that closes editform.
    for (;;) {
        const std::uint8_t editAttr = Palette[roleEditFields];
        // The box-edit colour is used only while editform runs; the saved value is restored right
        // after it.
        Palette[roleEditFields] = Palette[roleBoxEdit];
        // Every round starts the cursor at the first field.
        fields.position = 0;
        const int slot = hotreg(window, &buttons, nullptr);
        btndraw(buttons, window);
        fill_sun_display();
        showform(sun);
        editform(fields);
        Palette[roleEditFields] = editAttr;
        // Releases the hot slot registered for the buttons in this round, when registration
        // returned one.
        if (slot >= 0) hotslots[std::size_t(slot)].state = 0;

        if (lastkey == keyEsc) {
            wnclose(window, nullptr);
            lastkey = 0;
            return;
        }
        // Other keys that end editform start a new round with the field texts left as they are.
        if (lastkey != keyF2) continue;
        lastkey = 0;
        // The configuration changes only in memory here. today_date is refreshed because suntimes
        // reads the date again.
        config.set_location(location_from_texts(current_texts(), config.location()));
        today_date = suntimes(config.location());
    }
}
