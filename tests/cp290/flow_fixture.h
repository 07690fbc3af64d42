// What the tests of the CP290 operations share: a key hook that keeps every screen shown
// while an operation waits for a key, and a fixture base that puts the link on COM1 with
// a headless screen and restores the link state afterwards.
#ifndef VANTOREL_TESTS_CP290_FLOW_FIXTURE_H
#define VANTOREL_TESTS_CP290_FLOW_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "cp290/link.h"
#include "cp290/serial.h"
#include "support/headless.h"
#include "tui/input.h"

namespace flowtest {

// Each screen a key was read on: as one text (Headless::dump) and as raw CP437 rows.
inline std::vector<std::string> screens;
inline std::vector<std::vector<std::string>> screenRows;
inline Headless* shown = nullptr;

inline KeyCode record(KeyCode k) {
    if (k && shown) {
        screens.push_back(shown->dump());
        std::vector<std::string> rows;
        for (int y = 1; y <= 25; ++y) rows.push_back(shown->rowBytes(y));
        screenRows.push_back(std::move(rows));
    }
    return k;
}

inline void clearscreens() {
    screens.clear();
    screenRows.clear();
}

// How many of the recorded screens show the text.
inline int countscreens(std::string_view text) {
    return int(std::count_if(screens.begin(), screens.end(),
                             [&](const std::string& s) { return s.find(text) != std::string::npos; }));
}
inline bool anyscreen(std::string_view text) { return countscreens(text) > 0; }

// Starts recording the screens of h, on COM1 in full transfer mode.
inline void startflow(Headless& h) {
    serreset();
    linkPort = '1';
    linkIrq = -1;
    transfer_mode = 0;
    clearscreens();
    shown = &h;
    keyhook = record;
}

inline void endflow() {
    keyhook = nullptr;
    shown = nullptr;
    linkclose();
    serreset();
    transfer_mode = 0;
}

class Flow : public ::testing::Test {
  protected:
    void SetUp() override { startflow(h); }
    void TearDown() override { endflow(); }
    Headless h;
};

}  // namespace flowtest

#endif
