// `corvane run` starting programs, handing documents to the opener and switching projects while
// MIDI flows, over a private JACK server.
#include "../JackPeers.h"

#include "../../support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TestSupport::waitUntil;

bool contains(const fs::path& file, const std::string& text) {
    return JackPeers::readFile(file.string()).find(text) != std::string::npos;
}

std::vector<std::string> lines(const fs::path& file) {
    std::istringstream in(JackPeers::readFile(file.string()));
    std::vector<std::string> result;
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// A stored text field: four hexadecimal digits of length, then the text.
std::string field(const std::string& text) {
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04zX", text.size());
    return digits + text;
}

// A project on the peer's ports: Note On 3C makes Control Change 3C with ccValue, and the other
// translators run execute-file actions.
std::string project(const std::string& ccValue, const std::vector<std::string>& executes) {
    std::string text = "[Project]\nVersion=2\nDefaultInPorts=MIDA00010008keys:out\n"
                       "DefaultOutPorts=MIDA0001000Akeys-in:in\n"
                       "[Preset.0]\nName=Main\nActive=1\nPresetSwitchIgnore=0\n"
                       "Name0=note to cc\nIncoming0=MID1903C40\nOutgoing0=MID1B03C" +
                       ccValue + "\nOptions0=Actv01Stop00OutO00\n";
    for (size_t i = 0; i < executes.size(); i += 3) {
        const std::string n = std::to_string(i / 3 + 1);
        text += "Name" + n + "=run\nIncoming" + n + "=MID1" + executes[i] + "\nOutgoing" + n +
                "=ExF1" + field(executes[i + 1]) + field(executes[i + 2]) + "\nOptions" + n +
                "=Actv01Stop00OutO00\n";
    }
    return text;
}

class CorvaneProgramsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder / "tools");
        fs::create_directories(folder / "x.crvp");
        fs::create_directories(folder / "config");
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        // The runs' sockets too: a run of another test never takes this one's command line.
        ::setenv("XDG_RUNTIME_DIR", (folder / "config").c_str(), 1);
        ASSERT_TRUE(server.start()) << "cannot start a private JACK server";
    }
    void TearDown() override {
        peer.stop();
        server.stop();
        fs::remove_all(folder.parent_path());
    }
    void writeScript(const fs::path& path, const std::string& body) {
        std::ofstream(path) << "#!/bin/sh\n" << body;
        fs::permissions(path, fs::perms::owner_all);
    }

    const fs::path folder =
        fs::temp_directory_path() / ("corvane programs " + std::to_string(getpid())) / "live set";
    JackPeers::Server server;
    JackPeers::Process peer;
};

TEST_F(CorvaneProgramsTest, ProgramsDocumentsAndAProjectSwitchWhileMidiFlows) {
    const fs::path marker = folder / "marker";
    const fs::path opened = folder / "opened";
    // Arguments one a line, then the working folder.
    writeScript(folder / "tools" / "mark.sh",
                "{ printf '%s\\n' \"$@\"; pwd; } > '" + marker.string() + ".part'\nmv '" +
                    marker.string() + ".part' '" + marker.string() + "'\n");
    writeScript(folder / "opener.sh", "printf '%s\\n' \"$@\" >> '" + opened.string() + "'\n");
    std::ofstream(folder / "settings.ini")
        << "[Current]\nFirstTime=2026-01-01 00:00:00\n"
        << "DocumentOpener=\"\\\"" << (folder / "opener.sh").string() << "\\\" --new\"\n";
    std::ofstream(folder / "a.crvp")
        << project("40", {"903Fpp", "tools/mark.sh", "v=%pp% $(id) 'q'", "903E40", "x.crvp", "",
                          "903D40", "b.crvp", ""});
    std::ofstream(folder / "b.crvp") << project("7F", {});

    const fs::path peerOut = folder / "peer.out";
    const fs::path runOut = folder / "run.out";
    ASSERT_TRUE(
        peer.start({"/usr/bin/python3", "-c", JackPeers::kPeerScript, "keys"}, peerOut.string()));
    ASSERT_TRUE(waitUntil([&] { return contains(peerOut, "ready\n"); }));
    JackPeers::Process run;
    ASSERT_TRUE(run.start({CORVANE_PROGRAM, "run", (folder / "a.crvp").string(), "--midi", "jack",
                           "--settings", (folder / "settings.ini").string()},
                          runOut.string()));
    ASSERT_TRUE(JackPeers::waitConnected("keys:out")) << JackPeers::readFile(runOut.string());
    ASSERT_TRUE(JackPeers::waitConnected("keys-in:in")) << JackPeers::readFile(runOut.string());

    // A program in the project's folder, its arguments literal, the folder its working folder.
    peer.say("90 3F 21");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(marker); })) << JackPeers::readFile(runOut);
    EXPECT_EQ(lines(marker), (std::vector<std::string>{"v=33", "$(id)", "'q'", folder.string()}));

    // A folder named like a project is no project: it goes to the opener.
    peer.say("90 3E 40");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(opened); })) << JackPeers::readFile(runOut);
    EXPECT_EQ(lines(opened), (std::vector<std::string>{"--new", (folder / "x.crvp").string()}));

    // The switch, with notes arriving all the while.
    peer.say("90 3C 40");
    ASSERT_TRUE(waitUntil([&] { return contains(peerOut, "B0 3C 40\n"); }));
    peer.say("90 3D 40");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!contains(peerOut, "B0 3C 7F\n") && std::chrono::steady_clock::now() < until) {
        peer.say("90 3C 40");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(contains(peerOut, "B0 3C 7F\n")) << JackPeers::readFile(runOut.string());
    for (int i = 0; i < 20; ++i)
        peer.say("90 3C 40");
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<std::string> got = lines(peerOut);
        return std::count(got.begin(), got.end(), "B0 3C 7F") >= 21;
    }));
    // The old project's translations all come before the new one's: it was closed first.
    const std::vector<std::string> got = lines(peerOut);
    const auto firstNew = std::find(got.begin(), got.end(), "B0 3C 7F");
    EXPECT_EQ(std::find(firstNew, got.end(), "B0 3C 40"), got.end());

    EXPECT_EQ(run.signalAndWait(SIGINT), 0);
    const std::string log = JackPeers::readFile(runOut.string());
    const size_t first = log.find("Loaded Project file: a.crvp");
    const size_t second = log.find("Loaded Project file: b.crvp");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_NE(second, std::string::npos) << log;
    EXPECT_LT(first, second);
    EXPECT_NE(log.find("Executed " + (folder / "tools" / "mark.sh").string() + " v=33 $(id) 'q'\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Loaded Project file: x.crvp"), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - 19), "Vorn Corvane exit.\n") << log;
    // The settings written at the end keep the opener.
    EXPECT_TRUE(contains(folder / "settings.ini", (folder / "opener.sh").string() + "\\\" --new"))
        << JackPeers::readFile((folder / "settings.ini").string());
}

} // namespace
