// File Info (FI): what the CP290 was last given, from the last-download fields of the
// configuration that the download and the base set write.
#ifndef VANTOREL_CP290_LASTDOWNLOAD_H
#define VANTOREL_CP290_LASTDOWNLOAD_H

#include <string_view>

inline constexpr std::string_view NoFileName = " -None- ";

void lastdownloadinfo();

#endif
