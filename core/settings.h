// The core's Setup commands: Printer Setup (SP) and Event Display (SE) change
// configuration fields through prompt boxes; Show Setup (SS) summarises the whole
// configuration. Changes take effect at once and are saved at File Exit.
#ifndef VANTOREL_CORE_SETTINGS_H
#define VANTOREL_CORE_SETTINGS_H

#include <string>
#include <string_view>

inline constexpr std::string_view PortPrompt = "Printer Port(LPT1,LPT2,etc) or Filename: ";
inline constexpr std::string_view LinesPrompt = "Lines Per Page (0=Continuous): ";
inline constexpr std::string_view SetupPrompt = "Printer Setup String(^27 = ASCII 27): ";
inline constexpr std::string_view DescriptionColumnPrompt = "Begin Event Description in Column(1-35, 0=None): ";
inline constexpr std::string_view LocationColumnPrompt = "Begin Event Location in Column(1-35, 0=None): ";

// Lines per page the configuration may hold: 0 (continuous) or 10..199.
constexpr bool valid_lines_per_page(int n) { return n == 0 || (n >= 10 && n <= 199); }

// A number right-aligned in width columns, all blanks for 0.
std::string blank_number(int value, int width);

// "Full Transfer Mode" as the transfer mode (switches N and XX) changes it.
std::string transfer_mode_text(int mode);

void printer_setup();
// ask false: only the widths are worked out from the configured columns (start-up).
void event_display_setup(bool ask);
void show_setup();

#endif
