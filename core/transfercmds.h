// The File menu's CP290 commands: Download (FD, and the exit path's "Transfer Changes
// to Interface?"), Upload (FU) and Info (FI). Each wraps the steps of cp290/download.h
// or cp290/upload.h with its question, wait window and messages.
#ifndef VANTOREL_CORE_TRANSFERCMDS_H
#define VANTOREL_CORE_TRANSFERCMDS_H

#include <string_view>

inline constexpr std::string_view NoFileName = " -None- ";
// Shown beside the count of a download that failed on the way.
inline constexpr std::string_view FailedMark = "(failed)";

void download();
void upload();
void lastdownloadinfo();

#endif
