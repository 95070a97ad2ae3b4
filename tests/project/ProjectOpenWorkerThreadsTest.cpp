// Opening projects for actions on a thread of its own: the poster never waits, the latest
// request wins, and stopping waits for an open in progress.
#include "project/ProjectOpenWorker.h"

#include "MasterFixture.h"

#include "../support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Vorn::VString;

TEST(ProjectOpenWorkerThreadsTest, PostsReturnAtOnceAndOnlyTheLatestWaitingRequestIsOpened) {
    std::mutex lock;
    std::condition_variable released;
    bool release = false;
    std::vector<std::string> opened;
    std::thread::id openingThread;
    Tr::ProjectOpenWorker worker([&](const VString& fileName) {
        std::unique_lock<std::mutex> hold(lock);
        opened.emplace_back(fileName.view());
        openingThread = std::this_thread::get_id();
        released.wait(hold, [&] { return release; });
    });

    ASSERT_TRUE(worker.post("/p/a.crvp")); // the open blocks until released
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        std::lock_guard<std::mutex> hold(lock);
        return opened.size() == 1;
    }));
    EXPECT_TRUE(worker.post("/p/b.crvp"));
    EXPECT_TRUE(worker.post("/p/c.crvp"));
    {
        std::lock_guard<std::mutex> hold(lock);
        release = true;
    }
    released.notify_all();
    worker.waitIdle();
    EXPECT_EQ(opened, (std::vector<std::string>{"/p/a.crvp", "/p/c.crvp"}));
    EXPECT_NE(openingThread, std::this_thread::get_id());

    worker.stop();
    EXPECT_FALSE(worker.post("/p/d.crvp"));
    EXPECT_EQ(opened.size(), 2u);
}

TEST(ProjectOpenWorkerThreadsTest, StopWaitsForTheOpenInProgressAndDropsTheWaitingOne) {
    std::atomic<bool> inOpen{false};
    std::atomic<bool> finished{false};
    std::vector<std::string> opened;
    Tr::ProjectOpenWorker worker([&](const VString& fileName) {
        opened.emplace_back(fileName.view());
        inOpen.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        finished.store(true);
    });
    worker.post("/p/a.crvp");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return inOpen.load(); }));
    worker.post("/p/b.crvp");
    worker.stop();
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(opened, std::vector<std::string>{"/p/a.crvp"});
}

// The master as the execute-file action reaches it from the dispatcher: the request returns at
// once, the project opens on the opener thread, and shutdown ends that thread.
class MasterActionOpenTest : public MasterTest::MasterFixture {};

TEST_F(MasterActionOpenTest, TheMasterOpensTheProjectAnActionAskedFor) {
    files.setFile("/p/a.crvp", "[Project]\nVersion=2\n[Preset.0]\nName=A\nActive=1\n");
    files.setFile("/p/b.crvp", "[Project]\nVersion=2\n[Preset.0]\nName=B\nActive=1\n");
    ASSERT_TRUE(master->openProjectFile("/p/a.crvp", false, true));
    std::thread dispatcher([&] { EXPECT_TRUE(master->openProjectFromAction("/p/b.crvp")); });
    dispatcher.join();
    master->waitForActionOpens();
    EXPECT_EQ(master->currentProjectFile(), VString("/p/b.crvp"));
    EXPECT_EQ(master->stage(), 6);
    EXPECT_NE(consoleText().find("Loaded Project file: b.crvp"), std::string::npos);
    master->shutdown();
    EXPECT_FALSE(master->openProjectFromAction("/p/a.crvp"));
}

} // namespace
