// How the core tells the user things before (and without) the dialogs: the message box
// and the wait box go through these hooks, which the toolkit points at showmsg and
// waitmsg once the screen exists. Until then messages go to stderr and wait boxes are
// not shown.
#ifndef VANTOREL_CORE_MESSAGES_H
#define VANTOREL_CORE_MESSAGES_H

#include <string_view>

#include "video/roles.h"

using ShowMsgHook = void (*)(std::string_view text, ColourRole role);
using WaitMsgHook = void (*)(std::string_view text);  // opens the wait box
using WaitCloseHook = void (*)();

extern ShowMsgHook core_showmsg;
extern WaitMsgHook core_waitmsg;
extern WaitCloseHook core_waitclose;

// Restores the stderr/no-op defaults (tests).
void reset_core_messages();

#endif
