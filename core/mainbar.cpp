/*
 * Holds the menu bar's idle flag and both hot-spot slots; claim_hot_slots fills the slots from
 * hotreg.
 */
#include "core/mainbar.h"

#include "tui/input.h"

std::int16_t main_idle = 0;
int main_hot_slot = -1;
int editor_hot_slot = -1;

void claim_hot_slots() {
    editor_hot_slot = hotreg(nullptr, nullptr, nullptr);
    main_hot_slot = hotreg(nullptr, nullptr, nullptr);
}
