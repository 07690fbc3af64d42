/*
 * Hooks the scroll bars and btnkey into getkey's controls and makes fields wait on getkey.
 */
#include "tui/controls.h"

#include "tui/button.h"
#include "tui/input.h"
#include "tui/picklist.h"
#include "tui/screen.h"

namespace {

KeyCode scrollbars(KeyCode code) { return hscroll(vscroll(code)); }

void readlastkey() { lastkey = getkey(); }

}  // namespace

void usetoolkitcontrols() {
    setkeycontrols(KeyControls{scrollbars, btnkey});
    setfieldkeywait(readlastkey);
}
