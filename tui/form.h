// Line editor and forms. editfield edits a blank-padded buffer in place and ends on any
// key it does not handle, leaving it in lastkey. editform runs a Form of fields with a
// per-field validation hook; showform draws one; askvalue asks for one value or key.
#ifndef VANTOREL_TUI_FORM_H
#define VANTOREL_TUI_FORM_H

#include <cstdint>

// Field flags.
inline constexpr std::uint16_t fldDecimals = 0x07;
inline constexpr std::uint16_t fldNumeric = 0x08;
inline constexpr std::uint16_t fldUpper = 0x10;  // numeric: blank leading zeros
inline constexpr std::uint16_t fldLower = 0x20;  // numeric: thousands separators
inline constexpr std::uint16_t fldLeft = 0x40;   // with fldRight: centre
inline constexpr std::uint16_t fldRight = 0x80;
inline constexpr std::uint16_t fldSkip = 0x8000;  // alone: never edited; with others: Enter passes

extern std::uint8_t insertMode;  // 0 overwrite, 1 insert
extern std::int8_t caseMode;     // > 0 upper case, < 0 lower case for every field
extern char* fieldBefore;        // receives a field's text before it is edited (NUL-terminated;
                                 // at least 133 bytes: fields are at most 132 wide)

struct Form;
using FormLeaveFn = int (*)(int fieldIndex, Form* form);

struct Form {
    std::int16_t count = 0;
    char* const* fields = nullptr;              // fixed-width, blank-padded buffers
    std::uint8_t* columns = nullptr;            // null = one after another from the cursor's column
    std::uint16_t* rows = nullptr;              // high byte: further lines; null = the cursor's row
    std::uint8_t* widths = nullptr;             // null or 0 = the buffer's text length
    const std::uint16_t* flags = nullptr;       // required
    const std::uint8_t* displayAttr = nullptr;  // null = the window's normal attribute
    FormLeaveFn onLeave = nullptr;              // non-zero keeps the cursor in the field (and
                                                // drops the key that left it)
    std::int16_t position = 0;                  // field * 256 + offset
    // Redraws the button row of the screen the form belongs to, which a pick list opened
    // by onLeave may have covered; null when there is none. Set by the form's owner,
    // called by its onLeave routine.
    void (*redrawButtons)() = nullptr;
};

// Edits width x lines characters of buffer at (x, y) from offset pos. Returns -1 when the
// cursor left at the start, the field length when it left at the end, else the offset
// at which the ending key (in lastkey) was pressed.
int editfield(int pos, char* buffer, int x, int y, int width, std::uint16_t flags, std::uint8_t attr);
void fieldnum(char* buffer, std::int32_t value, int width, std::uint16_t flags);
int editform(Form& form);
void showform(Form& form);
// width > 0: edit a value in buffer with Proceed and Cancel; width <= 0: wait for one of
// the characters of buffer (null = any key). Outcome in lastkey. 1 when no box opened.
int askvalue(const char* prompt, char* buffer, int width);

#endif
