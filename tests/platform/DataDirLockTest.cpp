// One game per data directory: the lock file, held across processes, dropped by a kill.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "engine/platform/DataDir.h"
#include "tests/platform/TempDir.h"

namespace wm {
namespace {

TEST(DataDirLock, OneHolderAtATimeAndAKilledHolderLeavesItFree) {
    test::TempDir base;
    const std::filesystem::path dir = base.path() / "not" / "made" / "yet";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        close(fds[0]);
        DataDirLock lock(dir);
        char held = lock.state() == DataDirLock::State::Held ? 1 : 0;
        if (write(fds[1], &held, 1) != 1) _exit(3);
        for (;;) pause();  // killed with the lock held
    }
    close(fds[1]);
    char held = 0;
    ASSERT_EQ(read(fds[0], &held, 1), 1);
    close(fds[0]);
    ASSERT_EQ(held, 1);
    {
        DataDirLock second(dir);
        EXPECT_EQ(second.state(), DataDirLock::State::Busy);
        EXPECT_EQ(second.otherPid(), holder);
    }
    kill(holder, SIGKILL);
    ASSERT_EQ(waitpid(holder, nullptr, 0), holder);

    DataDirLock mine(dir);
    EXPECT_EQ(mine.state(), DataDirLock::State::Held) << mine.why();
    DataDirLock again(dir);  // a second game inside this process is refused as well
    EXPECT_EQ(again.state(), DataDirLock::State::Busy);
    EXPECT_EQ(again.otherPid(), getpid());
}

TEST(DataDirLock, ADirectoryThatCannotHoldTheFileGivesAReason) {
    test::TempDir base;
    const std::filesystem::path file = base.path() / "a-file";
    { std::ofstream(file) << "x"; }
    DataDirLock lock(file);  // a file where the directory should be
    EXPECT_EQ(lock.state(), DataDirLock::State::Failed);
    EXPECT_NE(lock.why().find(DataDirLock::kFileName), std::string::npos) << lock.why();
}

}  // namespace
}  // namespace wm
