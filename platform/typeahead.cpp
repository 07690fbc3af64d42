#include "platform/typeahead.h"

#include "platform/console.h"

namespace platform {
namespace {
bool blind = false;
bool (*workGoesOn)() = nullptr;
}  // namespace

void blindbegin(bool (*working)()) {
    // A stretch still going (two waits with no read between) ends here as at a read.
    pumpinput();
    blind = true;
    workGoesOn = working;
}

bool blindpresent() {
    if (!blind) return false;
    if (workGoesOn && !workGoesOn()) blindreset();
    return true;
}

bool blindended() { return blind && workGoesOn && !workGoesOn(); }

bool blindread() {
    const bool was = blind;
    blindreset();
    return was;
}

void blindreset() {
    blind = false;
    workGoesOn = nullptr;
}

}  // namespace platform
