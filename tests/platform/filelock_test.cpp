// The lock that tells a copy another one has the same timer file open: holders see each
// other, a holder that ended (even by SIGKILL) is gone at once, and a name planted as a
// link or a FIFO is never used.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/core_fixture.h"
#include "platform/filelock.h"

namespace {
using coretest::TempDir;
using platform::SharedFileLock;

TEST(SharedFileLock, HoldersSeeEachOtherUntilOneLetsGo) {
    TempDir dir;
    const std::string name = dir.file(".VNTRL.TIM.lck");
    SharedFileLock first(name);
    ASSERT_TRUE(first.held());
    EXPECT_FALSE(first.others());
    {
        SharedFileLock second(name);
        ASSERT_TRUE(second.held());
        EXPECT_TRUE(second.others());
        EXPECT_TRUE(first.others());
    }
    EXPECT_FALSE(first.others());
    // Moving the hold keeps it one hold.
    SharedFileLock moved = std::move(first);
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(first.held());
    EXPECT_FALSE(SharedFileLock(name).refused());
}

TEST(SharedFileLock, ACopyThatWasKilledHoldsNothing) {
    TempDir dir;
    const std::string name = dir.file(".HOUSE.TIM.lck");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SharedFileLock hold(name);
        const char c = hold.held() ? 'h' : 'x';
        (void)!::write(ready[1], &c, 1);
        for (;;) ::pause();
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'h');
    {
        SharedFileLock mine(name);
        EXPECT_TRUE(mine.others()) << "the running copy is seen";
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(ready[0]);
    ::close(ready[1]);
    SharedFileLock mine(name);
    EXPECT_TRUE(mine.held());
    EXPECT_FALSE(mine.others()) << "a killed copy must not be taken for a running one";
}

TEST(SharedFileLock, APlantedLinkOrFifoIsNotUsed) {
    TempDir dir;
    const std::string target = dir.file("target");
    coretest::write_bytes(target, "keep");
    std::filesystem::create_symlink(target, dir.file(".LINK.TIM.lck"));
    EXPECT_FALSE(SharedFileLock(dir.file(".LINK.TIM.lck")).held());
    EXPECT_EQ(coretest::read_bytes(target), "keep");
    ASSERT_EQ(::mkfifo(dir.file(".FIFO.TIM.lck").c_str(), 0600), 0);
    EXPECT_FALSE(SharedFileLock(dir.file(".FIFO.TIM.lck")).held());
}

TEST(FileIdentity, AReplacedOrRewrittenFileIsNotTheSame) {
    TempDir dir;
    const std::string path = dir.file("VNTRL.TIM");
    EXPECT_FALSE(platform::file_identity(path));
    coretest::write_bytes(path, "one");
    const auto first = platform::file_identity(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(platform::file_identity(path), first);
    // Replaced by a rename, as every save does: same size, maybe the same time.
    coretest::write_bytes(dir.file("new"), "two");
    std::filesystem::rename(dir.file("new"), path);
    EXPECT_NE(platform::file_identity(path), first);
    EXPECT_FALSE(platform::same_file(path, dir.file("other")));
    std::filesystem::create_hard_link(path, dir.file("other"));
    EXPECT_TRUE(platform::same_file(path, dir.file("other")));
}

}  // namespace
