// What the program needs to share its directory with a second copy or a cron run: a
// file's identity, to notice that someone replaced it, and a lock that tells a copy
// another one has the same timer file open. The lock is never waited for and dies with
// the process that held it, so a copy that crashed never stands in anyone's way.
#ifndef VANTOREL_PLATFORM_FILELOCK_H
#define VANTOREL_PLATFORM_FILELOCK_H

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Which file a name stands for and the state it was in. A save replaces the file by a
// rename, so a new inode says "replaced" even when size and time happen to agree.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    bool regular = false;  // a regular file, not a directory, device or FIFO
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file the path names (links followed); nullopt when there is none.
std::optional<FileIdentity> file_identity(const std::string& path);
// Whether both paths name one existing file (a link or a second hard link included).
bool same_file(const std::string& a, const std::string& b);

// A shared hold on a small lock file: any number of copies hold it at once, and each can
// ask whether another one does. Open file description locks are used so that two holds
// within one process see each other too. The lock file is never removed (removing it
// would let two copies lock two different files of one name); it is created when
// missing, never through a link, and only a regular file is used.
class SharedFileLock {
  public:
    SharedFileLock() = default;
    explicit SharedFileLock(const std::string& lockPath);
    ~SharedFileLock();
    SharedFileLock(SharedFileLock&& other) noexcept;
    SharedFileLock& operator=(SharedFileLock&& other) noexcept;
    SharedFileLock(const SharedFileLock&) = delete;
    SharedFileLock& operator=(const SharedFileLock&) = delete;

    bool held() const { return fd_ >= 0; }
    // Whether another holder has the lock now. False when this one holds nothing.
    bool others() const;
    // True when the lock could not be taken because someone holds it exclusively.
    bool refused() const { return refused_; }

  private:
    int fd_ = -1;
    bool refused_ = false;
};

}  // namespace platform

#endif
