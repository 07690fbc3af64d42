// The small modal boxes the whole program talks to the user with: Yes/No questions,
// the general message box with up to six buttons, one-line messages that wait for a
// key, and wait windows with an optional progress bar.
#ifndef VANTOREL_DIALOGS_MESSAGE_H
#define VANTOREL_DIALOGS_MESSAGE_H

#include <cstdint>
#include <initializer_list>
#include <string_view>

struct Window;
using KeyCode = std::int16_t;

struct MsgButton {
    const char* label;
    KeyCode code;
};

// 1 when Yes was chosen, else 0; lastkey is 'Y', 'N' or 27 (Esc or Cancel).
int askyesno(std::string_view message, int yesFirst, int withCancel);

// The chosen button's code, 0 for Esc, -1 when the window could not be opened. At most
// six buttons are used; the box opens with its first button highlighted.
int msgbox(int placement, std::string_view message, std::initializer_list<MsgButton> buttons);

// The message over "Hit Any Key to Continue"; waits for any key.
void showmsg(std::string_view message, std::uint8_t attr);

// percent < 0 with a message: a message-only window; 0 with a message: a window with an
// empty progress bar; p with no message (empty view) advances the bar of the current
// wait window. Returns the window (null when it could not be opened). The caller closes
// it with wnclose.
Window* waitmsg(int percent, std::string_view message = {});

#endif
