// The file picker: a name with wildcards becomes a sorted list of the matching files
// in a "Select File" window to choose from; a plain name comes back at once.
#ifndef VANTOREL_DIALOGS_FILEPICKER_H
#define VANTOREL_DIALOGS_FILEPICKER_H

#include <string>
#include <string_view>

inline constexpr int pickFileMaxEntries = 250;
// Search attribute that lists directories too (the program itself asks for files only).
inline constexpr int pickFileDirectories = 0x10;

// path is changed in place. A given extension replaces the path's own (names-only
// list when attributes is 0). On return lastkey says how it ended:
// - Enter: the chosen file's path, or the path itself when it held no wildcard;
// - Esc (27): the path of the entry that was current;
// - the "** END **" line: the directory followed by 8 + 4 blanks.
// No matching file gives the empty path. Returns false only when the list window
// could not be opened.
bool pickfile(std::string& path, std::string_view extension, int placement, int maxHeight, int attributes);

#endif
