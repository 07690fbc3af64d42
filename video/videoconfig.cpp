/*
 * Runs a full-screen colour editor and keeps its results. The editor lists every colour role's
 * name in its own attribute, in four framed columns of 13 rows, with a marker on the selected
 * role, the output method, the cursor size and two button bars. Each key edits the live Palette,
 * outputMode and largeCursor directly. Update copies Palette into the caller's buffer, Cancel
 * restores the method and cursor, and either way Palette is then reloaded from that buffer.
 * videooptions runs the editor on the configuration's palette bytes, writes the other settings
 * back and restores the hot slots and hot mask it saved.
 */
#include "video/videoconfig.h"

#include <algorithm>
#include <cstring>

#include "core/config.h"
#include "core/records.h"
#include "tui/button.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"

std::array<std::string_view, colourRoleCount> videoRoleNames = colourRoleNames;

namespace {

// Roles fill columns top to bottom: role 27 is in column index 27/13 = 2 (window column 42), row 5
// + 27%13 = 6.
constexpr int rolesPerColumn = 13;
constexpr int nameColumns[] = {4, 23, 42, 61};

// The arrow keys move the selection on the screen, never a button's highlight.
const KeyCode arrowKeys[] = {keyLeft, keyRight, keyUp, keyDown, 0};

// Each label's letter after ~ is the hot key, and it matches the code at the same index in
// attributeCodes.
const char* const attributeLabels[] = {" ~Foregrnd ", " ~Backgrnd ", " ~Intensity ",
                                       " Blin~k ",    " ~Mode ",     " Cur~sor "};
const KeyCode attributeCodes[] = {'F', 'B', 'I', 'K', 'M', 'S'};
std::uint8_t attributeColumns[] = {5, 18, 31, 45, 59, 68};
std::uint8_t attributeRows[] = {21, 21, 21, 21, 21, 21};

const char* actionLabels[] = {" ~Update: F2 ", " ~Redraw: F4 ", " ~Alternate ", " ~Cancel: Esc "};
const KeyCode actionCodes[] = {'U', 'R', 'A', 'C'};
std::uint8_t actionColumns[] = {0, 0, 0, 0};
std::uint8_t actionRows[] = {23, 23, 23, 23};

ButtonBar attributeBar{6, 0, 3, attributeCodes, attributeColumns, attributeRows, attributeLabels, arrowKeys};
ButtonBar actionBar{4, 0, 3, actionCodes, actionColumns, actionRows, actionLabels, arrowKeys};

class Editor {
  public:
    Editor(std::uint8_t* palette, std::uint8_t* alternate) : palette_(palette), alternate_(alternate) {}

    void run();

  private:
    void draw_all();
    // A name is drawn in its own role's attribute, so the user sees the colour being edited.
    void draw_name(int role) {
        wputs(videoRoleNames[std::size_t(role)], rolecolumn(role), rolerow(role), 0, Palette[role]);
    }
    void draw_marker();
    void draw_settings();
    void change_attribute(char key);
    void click();
    void exchange_palettes();

    std::uint8_t* palette_;
    std::uint8_t* alternate_;
    Window* window_ = nullptr;
    int role_ = 0;
    int marked_ = -1;  // the role the marker stands at, -1 when not drawn
};

// The window is reopened with shadowSetting forced to 0 and then restored; marked_ is reset
// because the new window has no marker to erase.
void Editor::draw_all() {
    if (window_) wnclose(window_, nullptr);
    const std::uint8_t shadows = shadowSetting;
    shadowSetting = 0;
    wnselect(nullptr);
    wgotoxy(2, 1);
    window_ = wnopen2(76, 23, 2, 0, 1, "");
    shadowSetting = shadows;
    if (!window_) return;
    const std::uint8_t border = Palette[roleBoxBorder];
    // The rule under the title takes the box border's background and the 3D-top role's foreground.
    wline(1, 2, 76, lineRight, 1, std::uint8_t((border & 0xF0) | (Palette[roleThreeDTop] & 0x0F)));
    for (int x : {1, 20, 39, 58}) wbox(x, 4, x + 18, 18, 1, border);
    wfield("Video Configuration Options", 1, 1, 0, fieldCentre, Palette[roleBoxTitle]);
    for (int r = 0; r < colourRoleCount; ++r) draw_name(r);
    marked_ = -1;
}

void Editor::draw_marker() {
    if (marked_ >= 0) {
        // Blanks the old marker two cells left of the name and redraws the name.
        wputs("  ", rolecolumn(marked_) - 2, rolerow(marked_), 2, Palette[roleBoxBkground]);
        draw_name(marked_);
    }
    static constexpr char marker[] = {char(0xCD), char(0x10)};
    wputs(std::string_view(marker, 2), rolecolumn(role_) - 2, rolerow(role_), 2, Palette[roleBoxMessage]);
    draw_name(role_);
    marked_ = role_;
}

void Editor::draw_settings() {
    wputs(" Video Mode: ", 15, 3, 0, Palette[roleBoxLabel]);
    // An outputMode above 2 is shown with the last name.
    wputs(videoModeNames[std::min<std::size_t>(outputMode, 2)], 0, 0, 0, Palette[roleBoxField]);
    wputs(" Cursor Size: ", 47, 3, 0, Palette[roleBoxLabel]);
    wputs(cursorSizeNames[largeCursor ? 1 : 0], 0, 0, 0, Palette[roleBoxField]);
}

void Editor::change_attribute(char key) {
    const std::uint8_t a = Palette[std::size_t(role_)];
    // Bits 0-2 are foreground, 3 intensity, 4-6 background and 7 blink. For 0x1E, 'F' takes fg 6
    // to 7 and gives 0x1F; fg 7 wraps to 0.
    int fg = a & 7, intensity = (a >> 3) & 1, bg = (a >> 4) & 7, blink = (a >> 7) & 1;
    switch (key) {
    case 'F': fg = (fg + 1) & 7; break;
    case 'B': bg = (bg + 1) & 7; break;
    case 'I': intensity ^= 1; break;
    case 'K': blink ^= 1; break;
    // 'M' and 'S' are handled in run; here they leave the attribute unchanged.
    default: return;
    }
    Palette[std::size_t(role_)] = std::uint8_t(blink * 128 + bg * 16 + intensity * 8 + fg);
}

// A click on a role's name (anywhere inside its column's frame) selects that role.
void Editor::click() {
    const WindowRect in = wninterior(window_);
    // These are 1-based window coordinates. The click at c=25, t=7 falls in the second frame and
    // gives role 15, whose row is 5 + 15%13 = 7.
    const int c = mouseColumn - in.left + 1, t = mouseRow - in.top + 1;
    if (t < 5 || t > 17) return;
    if (c >= 2 && c <= 18) role_ = t - 5;
    else if (c >= 21 && c <= 37) role_ = t + 8;
    else if (c >= 40 && c <= 56) role_ = t + 21;
    else if (c >= 59 && c <= 75) role_ = t + 34;
}

// What was edited before is dropped; the exchange itself stays, whichever way the
// screen is left.
void Editor::exchange_palettes() {
    std::swap_ranges(palette_, palette_ + colourRoleCount, alternate_);
    std::copy_n(palette_, colourRoleCount, Palette.begin());
    draw_all();
}

void Editor::run() {
    // Kept so that closing the editor selects the previous window again.
    Window* const before = currentWindow;
    setcursor(0, 0);
    lastkey = 0;
    hotsuspend(-1);
    const int attributeSlot = hotreg(nullptr, &attributeBar, nullptr);
    const int actionSlot = hotreg(nullptr, &actionBar, nullptr);
    const std::uint16_t method = outputMode;
    const std::uint8_t cursor = largeCursor;
    // A null label drops the Alternate button when there is no alternate buffer.
    actionLabels[2] = alternate_ ? " ~Alternate " : nullptr;
    actionColumns[0] = 0;  // laid out afresh: the bar may have lost its Alternate button
    role_ = 0;

    draw_all();
    bool keep = false;
    for (;;) {
        // Up from role 0 wraps to the last role, and down from the last wraps to 0.
        if (role_ < 0) role_ = colourRoleCount - 1;
        if (role_ >= colourRoleCount) role_ = 0;
        // If the window fails to open, the loop ends as a cancel.
        if (!window_) break;
        wnselect(window_);
        draw_marker();
        draw_settings();
        btndraw(attributeBar, nullptr);
        btndraw(actionBar, nullptr);
        lastkey = getkey();
        KeyCode k = lastkey;
        // Upper-casing lets either case trigger a hot letter.
        if (k >= 'a' && k <= 'z') k = KeyCode(k - 'a' + 'A');
        if (k == keyF2 || k == 'U') {
            keep = true;
            break;
        }
        if (k == keyEsc || k == 'C') break;
        switch (k) {
        case 'F':
        case 'B':
        case 'I':
        case 'K': change_attribute(char(k)); break;
        case 'M': outputMode = std::uint16_t(outputMode >= 2 ? 0 : outputMode + 1); break;
        case 'S': largeCursor = largeCursor ? 0 : 1; break;
        case keyUp: --role_; break;
        case keyDown: ++role_; break;
        case keyLeft:
            // Left in the first column leaves the selection where it is.
            if (role_ >= rolesPerColumn) role_ -= rolesPerColumn;
            break;
        case keyRight:
            // Right from the last column goes to role 0, not to the same row.
            role_ += rolesPerColumn;
            if (role_ >= colourRoleCount) role_ = 0;
            break;
        case mouseLeftClick: click(); break;
        case 'R':
        case keyF4: draw_all(); break;
        case 'A':
            if (alternate_) exchange_palettes();
            break;
        default: break;
        }
    }

    if (keep) {
        std::copy(Palette.begin(), Palette.end(), palette_);
    } else {
        outputMode = method;
        largeCursor = cursor;
    }
    // After Cancel this discards the palette edits; after Update it reloads the same bytes.
    std::copy_n(palette_, colourRoleCount, Palette.begin());
    if (window_) wnclose(window_, before);
    setcursor(1, 0);
    // A slot is cleared only if hotreg returned one.
    for (int slot : {attributeSlot, actionSlot})
        if (slot >= 0) hotslots[std::size_t(slot)] = HotSlot{};
}

}  // namespace

// Clamping places out-of-range roles at the first or last position.
int rolecolumn(int role) { return nameColumns[std::clamp(role, 0, colourRoleCount - 1) / rolesPerColumn]; }
int rolerow(int role) { return 5 + std::clamp(role, 0, colourRoleCount - 1) % rolesPerColumn; }

void videoconfig(std::uint8_t* palette, std::uint8_t* alternate) {
    if (!palette) return;
    Editor(palette, alternate).run();
}

void videooptions() {
    // The editor registers its own hot slots, so the caller's slots and mask are saved and put
    // back afterwards.
    const std::array<HotSlot, 8> slots = hotslots;
    const std::uint16_t mask = hotmask;
    hotmask = 1;
    // The events pane shows its freeze mark in this role.
    videoRoleNames[roleFreezeLabel] = "Freeze Label";
    // The editor works in place on the configuration bytes, so Update lands directly in the
    // record.
    videoconfig(config.bytes.data() + cfg::palette.offset, config.bytes.data() + cfg::altPalette.offset);
    // These are written whether the user updated or cancelled; after Cancel they hold the restored
    // values.
    config.set(cfg::cursorSize, largeCursor);
    config.set(cfg::shadows, shadowSetting);
    config.set(cfg::outputMethod, std::uint8_t(outputMode));
    hotslots = slots;
    hotmask = mask;
    redraw = 9;
}
