/*
 * Drives the facade from four threads at once while another thread plays twenty later program
 * starts over the single-instance pipe, then deletes the facade. Each Access is a scoped handle on
 * the shared facade and evaluates false once the facade is gone. The first scope starts and
 * initialises the facade and its devices and confirms it is the only instance. The later starts
 * expect the pipe to open by then.
 */
#include "host/CVHighLevel.h"

#include "engine/TPresetHandler.h"
#include "foundation/VNamedPipe.h"
#include "host/VSingleInstance.h"
#include "project/TProjectProperties.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace Tr {
namespace {

namespace fs = std::filesystem;

// The calls of the JVM hammer, through the C++ facade: four threads at once, unserialised by
// their caller, while later starts hand their command lines over; then deletion while nothing
// more is in flight.
TEST(CVHighLevelThreadsTest, FourThreadsCallTheFacadeAtOnceThenItIsDeleted) {
    // A home of its own: the facade reads and writes settings there.
    const fs::path home =
        fs::temp_directory_path() / ("corvane-facade-" + std::to_string(getpid()));
    fs::create_directories(home);
    // Pointing HOME and the XDG runtime directory at the temporary folder, and clearing the other
    // XDG paths, keeps anything resolved from them inside that folder.
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_STATE_HOME");
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    const fs::path project = home / "hammer.crvp";
    // A project with one preset; the final preset count of one shows that repeated opens do not
    // add presets.
    std::ofstream(project) << "[Project]\nVersion=2\n[Preset.0]\nName=Hammer\nActive=1\n"
                              "Name0=t\nIncoming0=MID190ppqq\nOutgoing0=MID190ppqq\n"
                              "Options0=Actv01Stop00OutO00\n";
    {
        CVHighLevel::Access facade;
        ASSERT_TRUE(facade);
        facade->useExecutablePath((home / "corvane").c_str());
        facade->start();
        ASSERT_TRUE(facade->initialize());
        facade->readSettings();
        facade->startDevices();
        ASSERT_FALSE(facade->shouldStopBecauseOtherInstanceIsRunning());
    }
    const Vorn::VString pipe = Vorn::VSingleInstance::pipeName(
        Vorn::VSingleInstance::instanceName(CVHighLevel::kProductName, (home / "corvane").c_str()));
    std::thread laterStarts([&] {
        Vorn::VStringList arguments;
        arguments.add("-project");
        arguments.add(project.c_str());
        arguments.add("-verbose");
        // Every later start sends the same encoded arguments; -verbose gives an effect that can be
        // checked after the joins.
        const std::string message = Vorn::VSingleInstance::encodeMessage(arguments);
        for (int start = 0; start < 20; ++start) {
            Vorn::VNamedPipe client(pipe);
            ASSERT_EQ(client.open(), Vorn::VNamedPipe::kOpened);
            EXPECT_EQ(client.write(message.data(), int(message.size())), int(message.size()));
        }
    });

    std::atomic<int> opened{0};
    std::vector<std::thread> threads;
    for (int id = 0; id < 4; ++id) {
        threads.emplace_back([&, id] {
            for (int round = 0; round < 100; ++round) {
                // Every fourth round drains the event queue through a polling access instead of
                // calling the facade.
                if (round % 4 == 0) {
                    CVHighLevel::Access polling(CVHighLevel::Access::Kind::kPolling);
                    TMBEventQueue::Event event;
                    while (polling->pollEvent(event)) {
                    }
                    continue;
                }
                CVHighLevel::Access facade;
                // Offsetting by id makes threads take different cases in the same round: in round
                // 1, thread 0 takes case 1 and thread 3 takes case 0.
                switch ((round + id) % 4) {
                case 0:
                    facade->setProjectFileName(project.c_str());
                    opened += facade->openProject(false, Vorn::VString(), true, true) ? 1 : 0;
                    break;
                case 1:
                    facade->setProperty(&TProjectProperties::author,
                                        Vorn::VString::format("thread %d", id));
                    facade->presetList(true);
                    break;
                case 2:
                    facade->eventQueue().setEventTypeEnabled(TMBEventQueue::kProject, round % 2);
                    facade->setVersion(Vorn::VString::format("v%d", round));
                    facade->bringToFront();
                    break;
                default:
                    facade->isProjectStarted();
                    facade->midiActionsNamePorts();
                    break;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    laterStarts.join();
    EXPECT_GT(opened.load(), 0);
    const auto verbose = [] { return CVHighLevel::Access()->isVerbose(); };
    // The command lines may be handled after the joins, so isVerbose is polled every 10 ms for up
    // to 5 s.
    for (int waited = 0; waited < 5000 && !verbose(); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(verbose()) << "a later start's command line";
    {
        CVHighLevel::Access facade;
        EXPECT_EQ(1, facade->engine().presetHandler().presetCount());
    }

    // After deletion the facade reports that it is shutting down, and both Access and getFacade
    // find nothing.
    CVHighLevel::deleteFacade();
    EXPECT_TRUE(CVHighLevel::isShuttingDown());
    EXPECT_FALSE(CVHighLevel::Access());
    EXPECT_EQ(nullptr, CVHighLevel::getFacade());
    fs::remove_all(home);
}

} // namespace
} // namespace Tr
