// corvane ports against a private JACK server: the ports of other clients, as --port takes them.
#include "../JackPeers.h"

#include "../../support/WaitUntil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// status stays -1 when the shell cannot be started or does not finish in time, and then out and
// err stay empty.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// The arguments are pasted into a /bin/sh command unquoted, so the shell splits them into words;
// "ports " with an empty choice runs just ports.
Result corvane(const std::string& args) {
    const std::string base = "/tmp/corvane-e2e-ports-" + std::to_string(getpid());
    JackPeers::Process program;
    Result result;
    const std::string command = std::string(CORVANE_PROGRAM) + " " + args + " >" + base +
                                ".out 2>" + base + ".err; echo $? >" + base + ".status";
    // The files are read only after the shell ends, since it writes the status file last.
    if (program.start({"/bin/sh", "-c", command}) && program.finish(20000)) {
        result.status = std::stoi(JackPeers::readFile(base + ".status"));
        result.out = JackPeers::readFile(base + ".out");
        result.err = JackPeers::readFile(base + ".err");
    }
    for (const char* ending : {".out", ".err", ".status"})
        std::remove((base + ending).c_str());
    return result;
}

TEST(CorvanePortsTest, ListsTheOtherClientsPortsOfTheChosenBackend) {
    JackPeers::Server server;
    ASSERT_TRUE(server.start()) << "cannot start a private JACK server";
    JackPeers::Process peer;
    const std::string file = "/tmp/corvane-e2e-ports-peer-" + std::to_string(getpid());
    ASSERT_TRUE(peer.start({"/usr/bin/python3", "-c", JackPeers::kPeerScript, "lister"}, file));
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return JackPeers::readFile(file).find("ready") != std::string::npos; }));
    // An explicit JACK choice, auto, and no choice at all must all end up listing JACK ports.
    for (const char* choice : {"--midi jack", "--midi=auto", ""}) {
        const Result listed = corvane(std::string("ports ") + choice);
        EXPECT_EQ(listed.status, 0) << choice << ": " << listed.err;
        EXPECT_NE(listed.out.find("IN  lister:out\n"), std::string::npos) << listed.out;
        EXPECT_NE(listed.out.find("OUT lister-in:in\n"), std::string::npos) << listed.out;
        // The program's own client must never appear among the listed ports.
        EXPECT_EQ(listed.out.find("Corvane"), std::string::npos) << "its own ports listed";
        EXPECT_NE(listed.err.find("System MIDI: JACK, client \"Corvane ports\"."),
                  std::string::npos)
            << listed.err;
    }
    // the peer leaves by itself: a killed client makes jackd's own exit skip unregistering it
    // from the machine's list of servers, which holds eight
    EXPECT_TRUE(peer.finish());
    std::remove(file.c_str());
}

TEST(CorvanePortsTest, FailsWithoutAServerAndRefusesABadChoice) {
    // A server name made from the pid that is never started, so every corvane launched after this
    // finds no JACK server.
    setenv("JACK_DEFAULT_SERVER", ("corvane-test-" + std::to_string(getpid()) + "-none").c_str(),
           1);
    const Result waiting = corvane("ports --midi jack");
    // With no server, exit status 1 and nothing on standard output; only the message on standard
    // error.
    EXPECT_EQ(waiting.status, 1);
    EXPECT_EQ(waiting.out, "");
    EXPECT_NE(waiting.err.find("System MIDI: no JACK server answers (cannot connect to the server, "
                               "overall failure); waiting for one."),
              std::string::npos)
        << waiting.err;
    // The backend name is matched by case, so JACK in capitals is refused with status 2, as is a
    // stray extra argument, while --help succeeds.
    EXPECT_EQ(corvane("ports --midi JACK").status, 2);
    EXPECT_EQ(corvane("ports extra").status, 2);
    EXPECT_EQ(corvane("ports --help").status, 0);
}

} // namespace
