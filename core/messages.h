// How the core tells the user things before (and without) the dialogs: the message box
// and the wait box go through these hooks, which the toolkit points at showmsg and
// waitmsg once the screen exists. Until then messages go to stderr and wait boxes are
// not shown. A failure the core cannot go on from goes through core_fatal, which the
// full-screen face points at fatalerror and the batch face at its own report.
#ifndef VANTOREL_CORE_MESSAGES_H
#define VANTOREL_CORE_MESSAGES_H

#include <cstdint>
#include <string_view>

#include "video/roles.h"

using ShowMsgHook = void (*)(std::string_view text, ColourRole role);
using WaitMsgHook = void (*)(std::string_view text);  // opens the wait box
using WaitCloseHook = void (*)();
// Ends the program with text (code as fatalerror takes it), or returns code when the
// face lets the caller cope.
using FatalHook = std::int16_t (*)(std::string_view text, std::int16_t code);

extern ShowMsgHook core_showmsg;
extern WaitMsgHook core_waitmsg;
extern WaitCloseHook core_waitclose;
// Unset, the text goes to stderr and the code comes back.
extern FatalHook core_fatal;

// Restores the stderr/no-op defaults (tests).
void reset_core_messages();

#endif
