// The master against a port that keeps coming and going on another thread: alias changes reach
// the master on the refreshing thread while the host thread opens and closes projects and shuts
// down. Nothing may deadlock, and no port may open once shutdown has begun.
#include "MasterFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

TEST(TCVMasterThreadsTest, HotPlugDuringProjectChangesAndShutdown) {
    Platform::FakeMidiSystem system;
    Platform::FakeFileSystem files;
    Platform::FakeProcessLauncher launcher;
    files.setFile("/p/song.crvp", "[Project]\nVersion=2\nDefaultInPorts=MIDA00010004Keys\n"
                                  "[Preset.0]\nName=Main\nActive=1\n");
    Tr::MIDIAliasManager aliases;
    Tr::MidiManager manager{Tr::MidiManager::Options{&aliases, false}};
    Tr::MidiSystemFactory factory{system};
    manager.addFactory(&factory);
    Tr::MIDIRouter router{Tr::MIDIRouter::Options{&aliases, &manager, true}};
    TestSupport::TempConsole console;
    auto master = std::make_unique<Tr::TCVMaster>(
        MasterTest::fakeMasterOptions(manager, router, files, launcher, console.get()));
    master->advanceTo(6);

    const std::string keys = system.addPort(true, "Keys");
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread plugging([&] {
        while (!stop.load()) {
            system.removePort(keys);
            manager.refresh(true);
            system.addPort(true, "Keys");
            manager.refresh(true);
            rounds.fetch_add(1);
        }
    });
    // Until both sides have done a fair share of their work.
    for (int i = 0; i < 30 || rounds.load() < 30; ++i) {
        ASSERT_TRUE(master->openProjectFile("/p/song.crvp", false, true));
        master->closeProject();
    }
    ASSERT_TRUE(master->openProjectFile("/p/song.crvp", false, true));
    master->shutdown();
    const int opensAtShutdown = system.openCount(keys);
    const int roundsAtShutdown = rounds.load();
    while (rounds.load() < roundsAtShutdown + 20)
        std::this_thread::yield();
    stop.store(true);
    plugging.join();
    EXPECT_GT(roundsAtShutdown, 0);
    EXPECT_EQ(system.openCount(keys), opensAtShutdown);
    EXPECT_FALSE(system.isOpen(keys));
    master.reset();
}

} // namespace
