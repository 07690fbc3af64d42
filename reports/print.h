// File Print (FPA, FPU, FPE): the report of the tables to the configured printer port
// or file, after the user confirms.
#ifndef VANTOREL_REPORTS_PRINT_H
#define VANTOREL_REPORTS_PRINT_H

#include <string>
#include <string_view>

inline constexpr std::string_view PrintQuestion = "Confirm: Print File?";
inline constexpr std::string_view PrinterNotReady = "Printer not ready";
inline constexpr std::string_view CantAccessPrinter = "Can't Access Printer";
// Follows "Can't Access Printer: NAME" when the name is one of the program's own files.
inline constexpr std::string_view ProgramFileReason = " Is a Program File";

// The printer port field as a name: trailing blanks dropped, empty when it starts with
// a blank.
std::string printer_name();

// Whether a printer file name is one of the program's own files in the program
// directory (a timer or recovery file, the configuration, the help), by its name
// compared without case, or as another name for one of them.
bool is_program_file(std::string_view name);

// which: 'P' (Print All), 'U' (Print Units) or 'E' (Print Events).
void print_report(char which);

#endif
