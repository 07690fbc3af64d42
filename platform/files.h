// File services: the program directory, whole-file reads and writes, and the DOS-style
// directory search the file picker needs. Names passed in are full paths unless said.
#ifndef VANTOREL_PLATFORM_FILES_H
#define VANTOREL_PLATFORM_FILES_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The directory every program file lives in, ending in '/' (or empty for the current
// directory). Found from /proc/self/exe unless --dir=DIR set it.
const std::string& program_dir();
void set_program_dir(std::string dir);  // adds the trailing '/' when missing
// The directory part of a path, slash kept; empty when the path holds no slash.
std::string dir_of(std::string_view path);
// Where the running executable lives, from /proc/self/exe (argv0 as a fallback).
std::string executable_dir(std::string_view argv0);

// Device errors a person can fix (a read-only medium, a full disk, an I/O error) are put
// to the critical-error handler the program installs; its answer decides what happens.
// The answers and error codes are those of the critical-error box.
enum DeviceAnswer : int { deviceIgnore = 0, deviceRetry = 1, deviceAbort = 2, deviceFail = 3 };
inline constexpr std::uint16_t deviceCharacter = 0x8000;  // device word: a printer, not a disk
using DeviceErrorHook = int (*)(int errorCode, std::uint16_t deviceWord);
void set_device_error_hook(DeviceErrorHook hook);  // nullptr: every such error fails
// The critical error code of an errno, or -1 when it is not a device error.
int device_error_code(int err, bool writing);
// Asks the handler about err; deviceFail when err is no device error or no handler is set.
int report_device_error(int err, bool writing, std::uint16_t deviceWord = 0);

// Length in bytes; 0 when the file cannot be opened (as the callers expect).
std::int64_t file_length(const std::string& path);
bool file_exists(const std::string& path);
// Removes the name of a regular file or of a symbolic link (the link itself, never what
// it points to); false when there was none or it stayed.
bool remove_file(const std::string& path);
bool is_directory(const std::string& path);
// Whether path names (through links) a regular file: not a directory, FIFO or device.
bool is_regular_file(const std::string& path);

// Binary read of the whole file, or of its first max_bytes; nullopt when it cannot be
// opened or read, or is no regular file (a FIFO or a device would never end).
std::optional<std::string> read_file(const std::string& path, std::size_t max_bytes = std::string::npos);
// As read_file, but only for a regular file of the user's own, named directly: a link or
// a file someone else put in a shared directory gives nullopt.
std::optional<std::string> read_own_file(const std::string& path, std::size_t max_bytes = std::string::npos);
// Text-mode read: CR LF becomes LF.
std::optional<std::string> read_text_file(const std::string& path);

// Which step of write_file_atomic failed: the file may not be written or the temporary
// file could not be created, or writing, flushing or renaming it failed. The last two
// are refusals before anything was written: the name is a symbolic link (or passes
// through one) made by another user (EACCES), or it names a directory, FIFO or device
// (EISDIR, EEXIST), which a save must never replace by a regular file.
enum class WriteStage { none, create, write, foreignLink, notRegular };

// Follows the symbolic links of path, every one of them, the way a save may: a link is
// followed only when it belongs to the user (the effective user) or to root, as the
// kernel's protected-symlinks rule has it. A link anyone else could plant in a shared
// directory would otherwise steer the user's save over any file the user may write.
// 0 and resolved = path without links (a missing last part stays as named), else
// EACCES (a link of another user) or ELOOP.
int resolve_own_links(const std::string& path, std::string& resolved);

// Writes the bytes to a temporary file in the same directory (a file-size limit fails
// the write instead of ending the process), checks every write, the
// flush and the close, then renames it over path (over the target of a symbolic link
// of the user's own; see resolve_own_links). The file replaced keeps its owner, group
// and mode; a new file that root makes in another user's directory is that user's.
// The old file is untouched on failure. Returns 0 on success, else the errno of the
// first failure; failed_at (when given) tells which step it was. A device error goes to
// the critical-error handler first: Retry writes again; Ignore fails like Cancel, since
// the file was not written and saying otherwise would lose the user's data.
int write_file_atomic(const std::string& path, std::string_view bytes, WriteStage* failed_at = nullptr);

// What a failed write ran into, in a few words for the end of a message ("disk full",
// "permission denied", "read-only filesystem", else the system's text).
std::string write_error_reason(int err);

// Whether name is a temporary file of a save (".vantorel-PID-XXXXXX") whose process no
// longer runs: what a save interrupted by a crash or a kill leaves behind.
bool is_stale_temp_name(std::string_view name);
// Removes such files from dir (regular files only, never another name), and those of
// earlier builds (".vantorel-XXXXXX") not touched for an hour; the number removed.
// write_file_atomic does it in the directory it writes to.
int remove_stale_temp_files(const std::string& dir);

// dir + the name of an existing entry of dir equal to name ignoring case (an exact
// match preferred), or dir + name when there is none.
std::string resolve_name_nocase(const std::string& dir, std::string_view name);

// Case-insensitive DOS wildcard match ('*' any run, '?' one character).
bool wildcard_match(std::string_view pattern, std::string_view name);

struct DirEntry {
    std::string name;  // as stored on disk
    std::int64_t size = 0;
    std::int64_t mtime = 0;  // seconds since the epoch
    bool is_dir = false;
};
// Regular files (and directories when asked) in dir whose names match the pattern,
// case-insensitively, in directory order. An unreadable directory gives an empty list.
std::vector<DirEntry> find_files(const std::string& dir, std::string_view pattern, bool include_dirs = false);

}  // namespace platform

#endif
