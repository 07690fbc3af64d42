// Screens as they were while a program waited for keys. F9 is a key none of the screens
// under test uses: a script puts one where it wants to see the screen, and the hook keeps
// a dump of it and swallows the key. Other keys go on to shotPassOn, when set.
//
//   shots.clear();
//   shotScreen = &h;
//   keyhook = snapshot;
//   h.keys({keyF9, keyEsc});
#ifndef VANTOREL_TESTS_SUPPORT_SCREEN_SHOTS_H
#define VANTOREL_TESTS_SUPPORT_SCREEN_SHOTS_H

#include <string>
#include <vector>

#include "support/headless.h"
#include "tui/input.h"

namespace testsupport {

inline std::vector<std::string> shots;
inline const Headless* shotScreen = nullptr;
inline KeyHook shotPassOn = nullptr;

inline KeyCode snapshot(KeyCode key) {
    if (key != keyF9) return shotPassOn ? shotPassOn(key) : key;
    shots.push_back(shotScreen->dump());
    return 0;
}

}  // namespace testsupport

#endif
