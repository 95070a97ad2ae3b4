#include "platform/linux/ChildReaper.h"

#include "../support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

pid_t start(const char* seconds) {
    const char* argv[] = {"sleep", seconds, nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawnp(&pid, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    return pid;
}

int threadCount() {
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    while (const dirent* entry = readdir(tasks))
        count += entry->d_name[0] != '.';
    closedir(tasks);
    return count;
}

// Many children, one thread: each is reaped when it ends, and none is left a zombie.
TEST(ChildReaperThreadsTest, OneThreadReapsEveryChildItAdopted) {
    // A sanitizer's runtime starts a helper thread of its own with the first thread made.
    std::thread([] {}).join();
    const int before = threadCount();
    std::vector<pid_t> children;
    {
        Platform::ChildReaper reaper;
        for (int i = 0; i < 12; ++i) {
            children.push_back(start(i % 2 ? "0.05" : "0"));
            reaper.adopt(children.back());
        }
        EXPECT_EQ(threadCount(), before + 1);
        EXPECT_TRUE(TestSupport::waitUntil([&] { return reaper.pending() == 0; }));
        // Still alive when the reaper goes: it is neither waited for nor killed.
        const pid_t late = start("0.2");
        reaper.adopt(late);
        children.push_back(late);
    }
    EXPECT_EQ(threadCount(), before);
    for (size_t i = 0; i + 1 < children.size(); ++i) {
        errno = 0;
        EXPECT_EQ(waitpid(children[i], nullptr, WNOHANG), -1) << "child " << i;
        EXPECT_EQ(errno, ECHILD);
    }
    int status = 0;
    EXPECT_EQ(waitpid(children.back(), &status, 0), children.back());
}

} // namespace
