/*
 * Points the four message hooks at their fallbacks: the message box and the fatal text each print
 * one line on stderr, the wait box opens and closes as nothing, and the fatal hook hands its code
 * back.
 */
#include "core/messages.h"

#include <cstdio>

namespace {

void stderr_showmsg(std::string_view text, ColourRole) {
    std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
}
void no_waitmsg(std::string_view) {}
void no_waitclose() {}
std::int16_t stderr_fatal(std::string_view text, std::int16_t code) {
    std::fprintf(stderr, "Fatal Error...%.*s\n", int(text.size()), text.data());
    return code;
}

}  // namespace

ShowMsgHook core_showmsg = stderr_showmsg;
WaitMsgHook core_waitmsg = no_waitmsg;
WaitCloseHook core_waitclose = no_waitclose;
FatalHook core_fatal = stderr_fatal;

void reset_core_messages() {
    core_showmsg = stderr_showmsg;
    core_waitmsg = no_waitmsg;
    core_waitclose = no_waitclose;
    core_fatal = stderr_fatal;
}
