// The 52 colour roles: their names as the colour editor shows them and the built-in
// colour and monochrome attributes. Every drawing call takes Palette[role].
#ifndef VANTOREL_VIDEO_ROLES_H
#define VANTOREL_VIDEO_ROLES_H

#include <array>
#include <cstdint>
#include <string_view>

enum ColourRole : int {
    roleBackground = 0,
    roleMainBorders = 1,
    roleTitles = 2,
    roleLabels = 3,
    roleFields = 4,
    roleEditFields = 5,
    roleMessages = 6,
    roleErrors = 7,
    roleWaitPrompt = 8,
    roleBoxBkground = 9,
    roleBoxBorder = 10,
    roleBoxTitle = 11,
    roleBoxLabel = 12,
    roleBoxField = 13,
    roleBoxEdit = 14,
    roleBoxMessage = 15,
    roleBoxError = 16,
    roleBoxWaitPrompt = 17,
    roleBoxInactive = 18,
    roleMenuItem = 19,
    roleMenuItemOff = 20,
    roleMenuBorder = 21,
    roleMenuBar = 22,
    roleMenuHotkey = 23,
    roleMenuBarHotkey = 24,
    roleMenuInactive = 25,
    roleButtonText = 26,
    roleButtonOff = 27,
    roleButtonBorder = 28,
    roleButtonSelect = 29,
    roleButtonHotkey = 30,
    roleBtnSelHotkey = 31,
    roleButtonShadow = 32,
    roleButtnInactive = 33,
    rolePicklistText = 34,
    rolePicklistBorder = 35,
    rolePicklistTitle = 36,
    rolePicklistBar = 37,
    roleFreezeLabel = 38,
    roleScrollBar = 39,
    roleScrollBarPtr = 40,
    roleScrollBarEnd = 41,
    roleProgressBar = 42,
    roleThreeDTop = 43,
    roleThreeDBottom = 44,
    roleShadows = 45,
    roleText = 46,
    roleTextBorder = 47,
    roleTextTitle = 48,
    roleTextHighlight = 49,
    roleHypertext = 50,
    roleHyptxtSelect = 51,
    colourRoleCount = 52,
};

using Palette52 = std::array<std::uint8_t, colourRoleCount>;

// Role names in role order; role 38 is stored as "Pick Inactv Bdr" and shown as
// "Freeze Label" on the colour editor, since the events pane uses it for the freeze mark.
inline constexpr std::array<std::string_view, colourRoleCount> colourRoleNames = {
    "Background",      "Main Borders",   "Titles",          "Labels",         "Fields",         "Edit Fields",
    "Messages",        "Errors",         "Wait Prompt",     "Box Bkground",   "Box Border",     "Box Title",
    "Box Label",       "Box Field",      "Box Edit",        "Box Message",    "Box Error",      "Box Wait Prompt",
    "Box Inactive",    "Menu Item",      "Menu Item Off",   "Menu Border",    "Menu Bar",       "Menu Hotkey",
    "Menu Bar Hotkey", "Menu Inactive",  "Button Text",     "Button Off",     "Button Border",  "Button Select",
    "Button Hotkey",   "Btn Sel Hotkey", "Button Shadow",   "Buttn Inactive", "Picklist Text",  "Picklist Border",
    "Picklist Title",  "Picklist Bar",   "Pick Inactv Bdr", "Scroll Bar",     "Scroll Bar Ptr", "Scroll Bar End",
    "Progress Bar",    "3-D Top",        "3-D Bottom",      "Shadows",        "Text",           "Text Border",
    "Text Title",      "Text Highlight", "Hypertext",       "Hyptxt Select",
};

// The built-in colour palette (role 38 holds 0x78 here; start-up makes it 0x4F).
inline constexpr Palette52 defaultColourPalette = {
    0x07, 0x17, 0x1F, 0x1E, 0x17, 0x6F, 0x0F, 0xCF, 0x8F, 0x30, 0x3F, 0x3F, 0x3E, 0x30, 0x6F, 0x3F, 0xCF, 0xBF,
    0x30, 0x17, 0x18, 0x1F, 0x28, 0x1F, 0x2F, 0x17, 0x70, 0x78, 0x7F, 0x7F, 0x7F, 0x7F, 0x08, 0x17, 0x70, 0x4F,
    0x4F, 0x2F, 0x78, 0x71, 0x70, 0x07, 0x76, 0x0F, 0x70, 0x08, 0x70, 0x7F, 0x7E, 0x71, 0x17, 0x2F,
};

// What a monochrome display shows for each role.
inline constexpr Palette52 monochromePalette = {
    0x07, 0x0F, 0x07, 0x07, 0x07, 0x70, 0x0F, 0x8F, 0x8F, 0x07, 0x0F, 0x07, 0x07, 0x07, 0x07, 0x0F, 0x8F, 0x8F,
    0x07, 0x07, 0x07, 0x07, 0x70, 0x0F, 0x70, 0x07, 0x07, 0x07, 0x07, 0x70, 0x0F, 0x70, 0x07, 0x07, 0x07, 0x07,
    0x07, 0x70, 0x07, 0x07, 0x07, 0x70, 0x70, 0x0F, 0x07, 0x07, 0x07, 0x0F, 0x07, 0x0F, 0x0F, 0x70,
};

#endif
