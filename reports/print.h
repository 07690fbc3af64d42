// File Print (FPA, FPU, FPE): the report of the tables to the configured printer port
// or file, after the user confirms.
#ifndef VANTOREL_REPORTS_PRINT_H
#define VANTOREL_REPORTS_PRINT_H

#include <string>
#include <string_view>

inline constexpr std::string_view PrintQuestion = "Confirm: Print File?";
inline constexpr std::string_view PrinterNotReady = "Printer not ready";
inline constexpr std::string_view CantAccessPrinter = "Can't Access Printer";

// The printer port field as a name: trailing blanks dropped, empty when it starts with
// a blank.
std::string printer_name();

// which: 'P' (Print All), 'U' (Print Units) or 'E' (Print Events).
void print_report(char which);

#endif
