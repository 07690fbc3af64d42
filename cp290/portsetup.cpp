/*
 * Lets the user pick a COM port and then an IRQ line from two pick lists, asks for confirmation in
 * the cases below, then stores both in the configuration and the link settings and calls
 * testinterface. Leaving either list with Esc changes nothing.
 */
#include "cp290/portsetup.h"

#include <array>

#include "core/config.h"
#include "core/records.h"
#include "cp290/clockset.h"
#include "cp290/link.h"
#include "dialogs/message.h"
#include "tui/input.h"
#include "tui/picklist.h"

namespace {

// Each list entry is exactly this many characters; the static_assert below checks both tables
// against it.
constexpr int EntryWidth = 7;
constexpr std::string_view PortEntries = " COM-1  COM-2  COM-3  COM-4 ";
constexpr std::string_view IrqEntries =
    " IRQ-0  IRQ-1  IRQ-2  IRQ-3  IRQ-4  IRQ-5  IRQ-6  IRQ-7 "
    " IRQ-8  IRQ-9  IRQ10  IRQ11  IRQ12  IRQ13  IRQ14  IRQ15 ";
static_assert(PortEntries.size() == 4 * EntryWidth && IrqEntries.size() == 16 * EntryWidth);

// One of the two "Port" lists; the chosen index, or -1 when left with Esc.
int pickport(std::string_view entries, int current) {
    // Sized for the longer IRQ table so both lists fit; the port list fills only its first 28
    // characters, and count keeps the rest out of view.
    static std::array<char, IrqEntries.size()> items{};
    std::copy(entries.begin(), entries.end(), items.begin());
    PickList list;
    list.items = items.data();
    list.count = std::int16_t(entries.size() / EntryWidth);
    list.itemSize = EntryWidth;
    list.width = EntryWidth;
    list.height = std::uint8_t(list.count);
    list.current = std::int16_t(current);
    list.frameFlags = 0x802;
    list.placement = 1;
    list.windowMode = 2;
    list.title = "Port";
    list.maskBits = 255;
    lastkey = 0;
    const int chosen = picklist(list, pickSelect | pickRedraw | pickNoEnd);
    if (lastkey == keyEsc || chosen < 0 || chosen >= list.count) return -1;
    return chosen;
}

}  // namespace

void portsetup() {
    const char configuredPort = char(config.get(cfg::port));
    const int configuredIrq = config.get(cfg::irq);
    // A stored port outside '1'..'4' preselects COM-1.
    const int portIndex = configuredPort >= '1' && configuredPort <= '4' ? configuredPort - '1' : 0;

    const int chosenPort = pickport(PortEntries, portIndex);
    if (chosenPort < 0) return;
    const char port = char('1' + chosenPort);
    const std::int16_t standard = standardirq(port);
    // The IRQ list opens on the chosen port's standard line, not on the stored IRQ.
    const int irq = pickport(IrqEntries, standard);
    if (irq < 0) return;

    // Asked only when transfer_mode is not 1 and the port or IRQ differs from the stored one;
    // answering no keeps the old settings.
    if (transfer_mode != 1 && (port != configuredPort || irq != configuredIrq) &&
        !askyesno(TransferModeQuestion, 0, 0))
        return;
    if (irq != standard && !askyesno(NonStandardIrqQuestion, 0, 0)) return;

    config.set(cfg::port, std::uint8_t(port));
    config.set(cfg::irq, std::uint8_t(irq));
    linkPort = port;
    linkIrq = std::int16_t(irq);
    testinterface();
}
