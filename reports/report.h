// The printed report of the units and events tables: plain text with the configured
// line end, an optional printer setup string first and form feeds between pages. Every
// line comes from one small formatter driven by a layout string.
#ifndef VANTOREL_REPORTS_REPORT_H
#define VANTOREL_REPORTS_REPORT_H

#include <initializer_list>
#include <string>
#include <string_view>

// Appends the texts to out as the layout says, read left to right: 's' and a number n
// takes the next text, up to its first NUL, cut or blank-padded to n characters (n 0 or
// missing: the text whole); 'b' and n writes n blanks; everything else is skipped.
// Returns the number of items written.
int report_line(std::string& out, std::string_view layout, std::initializer_list<std::string_view> texts);

// The 25-character setup string with its escapes resolved: '^' and a decimal number is
// that byte (low 8 bits), '^' and another character is that character. The result ends
// at its first NUL, so "^0" cuts it short.
std::string setup_bytes(std::string_view setup);

// The whole report of the tables as it goes to the printer. which: 'P' units and events,
// 'U' units, 'E' events.
std::string report_text(char which);

#endif
