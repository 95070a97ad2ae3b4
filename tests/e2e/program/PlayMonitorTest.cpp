// `corvane play` into `corvane monitor` over a private JACK server, each command once with a
// port of its own and once naming the other's port; and the live path of the demo: play into
// `corvane run`, monitor out of it.
#include "../../support/WaitUntil.h"
#include "../JackPeers.h"
#include "midi/MidiFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

using JackPeers::Process;
using Strings = std::vector<std::string>;
using TestSupport::waitUntil;

class PlayMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        // corvane run keeps its settings here, never in the user's folder.
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        std::filesystem::create_directories(config);
        // The runs' sockets too: a run of another test never takes this one's command line.
        ::setenv("XDG_RUNTIME_DIR", config.c_str(), 1);
    }
    void TearDown() override {
        for (const std::string& file : files)
            std::remove(file.c_str());
        std::filesystem::remove_all(config);
    }

    std::string tempPath(const std::string& name) {
        const std::string path =
            ::testing::TempDir() + "play-monitor-" + std::to_string(getpid()) + "-" + name;
        files.push_back(path);
        return path;
    }

    // A MIDI file of these messages, the first at firstMillis, 100 ms apart.
    std::string midiFile(int64_t firstMillis) {
        const std::vector<Tr::MidiFileEvent> events = {
            {firstMillis, {0x90, 0x3C, 0x40}},
            {firstMillis + 100, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
            {firstMillis + 200, {0x80, 0x3C, 0x00}},
        };
        const std::vector<uint8_t> bytes = Tr::writeMidiFile(events);
        const std::string path = tempPath("in.mid");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    // The monitor's message lines without their milliseconds, and the milliseconds.
    static Strings monitored(const std::string& file, std::vector<long>* millis = nullptr) {
        Strings lines;
        std::istringstream text(JackPeers::readFile(file));
        std::string line;
        while (std::getline(text, line)) {
            const size_t space = line.find(' ');
            if (space == std::string::npos || line.find_first_not_of("0123456789") != space)
                continue;
            lines.push_back(line.substr(space + 1));
            if (millis)
                millis->push_back(std::stol(line.substr(0, space)));
        }
        return lines;
    }

    JackPeers::Server server;
    Strings files;
    const std::string config =
        ::testing::TempDir() + "play-monitor-" + std::to_string(getpid()) + "-config";
};

TEST_F(PlayMonitorTest, MonitorOnItsOwnPortPrintsWhatPlayIsToldToSendThere) {
    const std::string out = tempPath("monitor.txt");
    Process monitor;
    ASSERT_TRUE(monitor.start({CORVANE_PROGRAM, "monitor", "--midi", "jack"}, out));
    ASSERT_TRUE(waitUntil([&] { return JackPeers::portListed("Corvane Monitor:in"); }));
    EXPECT_EQ(
        JackPeers::run({CORVANE_PROGRAM, "play", midiFile(0), "--port", "Corvane Monitor:in"}), 0);
    ASSERT_TRUE(waitUntil([&] { return monitored(out).size() >= 3; }));
    monitor.stop();
    std::vector<long> millis;
    const Strings lines = monitored(out, &millis);
    ASSERT_EQ(lines.size(), 3u) << JackPeers::readFile(out);
    EXPECT_EQ(lines[0], "90 3C 40  Note On ch.1: C4 (#60), vel 64");
    EXPECT_EQ(lines[1].rfind("F0 7E 7F 09 01 F7  ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "80 3C 00  Note Off ch.1: C4 (#60), vel 0");
    // Sent in real time: 200 ms from first to last, within generous bounds.
    EXPECT_GE(millis[2] - millis[0], 150);
    EXPECT_LE(millis[2] - millis[0], 1000);
}

// The monitor outlives a restart of the JACK server: it says the server went away, makes its
// port again once a server of that name answers, and prints what is sent there afterwards.
TEST_F(PlayMonitorTest, MonitorFollowsTheServerThroughARestart) {
    const std::string out = tempPath("monitor.txt");
    Process monitor;
    ASSERT_TRUE(monitor.start({CORVANE_PROGRAM, "monitor", "--midi", "jack"}, out));
    ASSERT_TRUE(waitUntil([&] { return JackPeers::portListed("Corvane Monitor:in"); }));
    const std::string file = midiFile(0);
    const std::vector<std::string> play{CORVANE_PROGRAM, "play", file, "--port",
                                        "Corvane Monitor:in"};
    EXPECT_EQ(JackPeers::run(play), 0);
    ASSERT_TRUE(waitUntil([&] { return monitored(out).size() >= 3; }));

    server.stop();
    EXPECT_TRUE(waitUntil([&] {
        return JackPeers::readFile(out).find("corvane: the JACK server went away") !=
               std::string::npos;
    })) << JackPeers::readFile(out);
    ASSERT_TRUE(server.start());
    EXPECT_TRUE(waitUntil([&] {
        return JackPeers::readFile(out).find(
                   "corvane: the JACK server is back; Corvane Monitor:in is open again") !=
               std::string::npos;
    })) << JackPeers::readFile(out);
    ASSERT_TRUE(waitUntil([&] { return JackPeers::portListed("Corvane Monitor:in"); }));
    EXPECT_EQ(JackPeers::run(play), 0);
    ASSERT_TRUE(waitUntil([&] { return monitored(out).size() >= 6; })) << JackPeers::readFile(out);
    EXPECT_TRUE(monitor.alive());
    monitor.stop();
    const Strings lines = monitored(out);
    ASSERT_EQ(lines.size(), 6u) << JackPeers::readFile(out);
    EXPECT_EQ(lines[3], "90 3C 40  Note On ch.1: C4 (#60), vel 64");
    EXPECT_EQ(lines[5], "80 3C 00  Note Off ch.1: C4 (#60), vel 0");
}

TEST_F(PlayMonitorTest, PlayOnItsOwnPortReachesTheMonitorThatNamesIt) {
    const std::string out = tempPath("monitor.txt");
    Process play;
    ASSERT_TRUE(play.start({CORVANE_PROGRAM, "play", midiFile(1500), "--midi", "jack"}));
    ASSERT_TRUE(waitUntil([&] { return JackPeers::portListed("Corvane Play:out"); }));
    Process monitor;
    ASSERT_TRUE(monitor.start({CORVANE_PROGRAM, "monitor", "--port", "Corvane Play:out"}, out));
    ASSERT_TRUE(waitUntil([&] { return monitored(out).size() >= 3; }));
    EXPECT_TRUE(play.finish());
    monitor.stop();
    const Strings lines = monitored(out);
    ASSERT_EQ(lines.size(), 3u) << JackPeers::readFile(out);
    EXPECT_EQ(lines[0], "90 3C 40  Note On ch.1: C4 (#60), vel 64");
    EXPECT_EQ(lines[2], "80 3C 00  Note Off ch.1: C4 (#60), vel 0");
}

TEST_F(PlayMonitorTest, RunTranslatesWhatPlaySendsAndMonitorPrintsIt) {
    const std::string out = tempPath("monitor.txt");
    const std::string log = tempPath("run.txt");
    Process monitor;
    ASSERT_TRUE(monitor.start({CORVANE_PROGRAM, "monitor", "--midi", "jack"}, out));
    ASSERT_TRUE(waitUntil([&] { return JackPeers::portListed("Corvane Monitor:in"); }));
    Process run;
    ASSERT_TRUE(
        run.start({CORVANE_PROGRAM, "run", CORVANE_EXAMPLES "/demo.crvp", "--midi", "jack"}, log));
    ASSERT_TRUE(JackPeers::waitConnected("Corvane Monitor:in")) << JackPeers::readFile(log);
    // The file waits a second before its first note: time for run to find the player's port.
    EXPECT_EQ(JackPeers::run({CORVANE_PROGRAM, "play", CORVANE_EXAMPLES "/demo.mid"}), 0);
    EXPECT_TRUE(waitUntil([&] { return monitored(out).size() >= 28; }));
    // The monitor first: what run may send while it stops is not part of the music.
    monitor.stop();
    run.stop();
    const Strings lines = monitored(out);
    ASSERT_EQ(lines.size(), 28u) << JackPeers::readFile(out) << JackPeers::readFile(log);
    // The first C: itself, its fifth at half velocity and the first click at once; its echo an
    // octave up at a third of the velocity a quarter second later. The last line is the last
    // echo's release.
    const Strings first(lines.begin(), lines.begin() + 3);
    EXPECT_EQ(first.size(), 3u);
    for (const char* message : {"90 3C 60", "90 43 30", "99 25 50"})
        EXPECT_NE(
            std::find_if(first.begin(), first.end(),
                         [&](const std::string& line) { return line.rfind(message, 0) == 0; }),
            first.end())
            << message;
    EXPECT_EQ(lines[3], "90 48 20  Note On ch.1: C5 (#72), vel 32");
    EXPECT_EQ(lines[27], "80 54 40  Note Off ch.1: C6 (#84), vel 64");
}

TEST_F(PlayMonitorTest, UnknownPortFailsWithAClearMessage) {
    const std::string out = tempPath("play.txt");
    Process play;
    ASSERT_TRUE(play.start({CORVANE_PROGRAM, "play", midiFile(0), "--port", "Nobody:in"}, out));
    EXPECT_TRUE(play.finish());
    EXPECT_NE(JackPeers::readFile(out).find("corvane: no MIDI OUT port 'Nobody:in'"),
              std::string::npos)
        << JackPeers::readFile(out);
}

} // namespace
