/*
 * Exercises the Linux instance channel: a server creates a named socket under the corvane folder
 * of XDG_RUNTIME_DIR, clients open it with a timeout and write one message each, and the server
 * reads each message back in buffer-sized pieces until more turns false. Each test points
 * XDG_RUNTIME_DIR at a fresh temporary folder in SetUp and deletes it in TearDown, so channel,
 * create and exists all resolve paths inside it. The tests cover folder and socket modes, waking a
 * blocked reader, one live server per name, stale socket takeover, backlog timeouts, unsafe names,
 * hashed long names and other users.
 */
#include "platform/InstanceChannel.h"

#include "../support/SocketAsOtherUser.h"
#include "../support/WaitUntil.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using TestSupport::waitUntil;

// Every test gets a private runtime folder, so the real one is never touched.
class LinuxInstanceChannel : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX in place, so pattern holds the created folder's path afterwards.
    void SetUp() override {
        char pattern[] = "/tmp/corvane-channel-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        runtime_ = pattern;
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    // The variable is unset rather than restored, so a later test without this fixture sees no
    // XDG_RUNTIME_DIR at all.
    void TearDown() override {
        unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(runtime_);
    }

    std::string folder() const { return runtime_ + "/corvane"; }

    // Reads until read reports no more or returns 0, which ends the loop without appending; with a
    // 256-byte buffer a 700-byte message arrives as 256, 256 and 188, recorded in pieces when
    // given.
    static std::string readWhole(Platform::InstanceChannel& server, std::vector<int>* pieces) {
        std::string message;
        char buffer[256];
        bool more = true;
        while (more) {
            const int n = server.read(buffer, sizeof(buffer), more);
            if (n == 0)
                break;
            if (pieces)
                pieces->push_back(n);
            message.append(buffer, size_t(n));
        }
        return message;
    }

    // Bound when the fixture is constructed, before SetUp changes XDG_RUNTIME_DIR; the tests rely
    // on channels picking up the folder when they are used.
    Platform::InstanceChannels& channels = Platform::systemInstanceChannels();
    std::string runtime_;
};

TEST_F(LinuxInstanceChannel, ExchangesWholeMessagesClientByClient) {
    auto server = channels.channel("C__x");
    ASSERT_TRUE(server->create());
    struct stat info {};
    ASSERT_EQ(stat(folder().c_str(), &info), 0);
    // The folder is private to the owner (0700) and the socket readable and writable only by the
    // owner (0600).
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((folder() + "/C__x").c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(channels.exists("C__x"));

    // 700 bytes with a distinct last byte, so a truncated or reordered final piece fails the
    // comparison.
    std::string first(700, 'a');
    first.back() = 'Z';
    const std::string second("open project.crvp");
    // Clients connect one after the other from another thread; the reader must return each message
    // whole before the next one begins.
    std::thread clients([&] {
        for (const std::string& text : {first, second}) {
            auto client = channels.channel("C__x");
            ASSERT_EQ(client->open(3000), Platform::InstanceChannel::kOpened);
            EXPECT_EQ(client->write(text.data(), int(text.size())), int(text.size()));
        }
    });
    std::vector<int> pieces;
    EXPECT_EQ(readWhole(*server, &pieces), first);
    // 700 = 256 + 256 + 188: the message keeps its boundary and is split only by the reader's
    // buffer size.
    EXPECT_EQ(pieces, (std::vector<int>{256, 256, 188}));
    EXPECT_EQ(readWhole(*server, nullptr), second);
    clients.join();

    // Closing the server removes the socket file, so exists reports false afterwards.
    server->close();
    EXPECT_FALSE(channels.exists("C__x"));
    EXPECT_NE(stat((folder() + "/C__x").c_str(), &info), 0) << "the socket file is removed";
}

TEST_F(LinuxInstanceChannel, CloseReleasesAServerWaitingForAClient) {
    auto server = channels.channel("waiting");
    ASSERT_TRUE(server->create());
    // A client that leaves without a message, or a probe by exists(), is not a message.
    EXPECT_TRUE(channels.exists("waiting"));
    // This client opens and closes without writing; the read started below must not return for it.
    auto silent = channels.channel("waiting");
    ASSERT_EQ(silent->open(100), Platform::InstanceChannel::kOpened);
    silent->close();

    // -1 marks that read has not returned yet; a real read gives a length or 0.
    std::atomic<int> result{-1};
    std::thread reader([&] {
        char buffer[256];
        bool more = true;
        result = server->read(buffer, sizeof(buffer), more);
        EXPECT_FALSE(more);
    });
    // After 50 ms the reader must still be blocked, having passed over the empty connections
    // above.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(result.load(), -1);
    // Closing from this thread has to wake the blocked read, which then returns 0 with more false.
    server->close();
    EXPECT_TRUE(waitUntil([&] { return result.load() == 0; }));
    reader.join();
}

TEST_F(LinuxInstanceChannel, OneLiveServerPerNameAndStaleSocketsAreTakenOver) {
    auto client = channels.channel("solo");
    // With no server yet, open reports kOpenError rather than a timeout, and exists agrees.
    EXPECT_EQ(client->open(100), Platform::InstanceChannel::kOpenError);
    EXPECT_FALSE(channels.exists("solo"));

    auto server = channels.channel("solo");
    ASSERT_TRUE(server->create());
    auto rival = channels.channel("solo");
    // A second server under a name whose server is alive is refused.
    EXPECT_FALSE(rival->create());
    EXPECT_TRUE(channels.exists("solo"));
    server->close();

    // A socket file left behind by a process that died.
    const std::string path = folder() + "/solo";
    // Binding creates the socket file at path; closing the descriptor without listen leaves a file
    // nobody accepts on.
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(fd);
    EXPECT_FALSE(channels.exists("solo")) << "nobody listens on a stale socket";
    // create takes over such a file, where it failed while server was alive.
    EXPECT_TRUE(rival->create());
    EXPECT_TRUE(channels.exists("solo"));
}

TEST_F(LinuxInstanceChannel, BusyServerMakesOpenTimeOut) {
    auto server = channels.channel("busy");
    ASSERT_TRUE(server->create());
    std::vector<std::unique_ptr<Platform::InstanceChannel>> waiting;
    Platform::InstanceChannel::OpenResult result = Platform::InstanceChannel::kOpened;
    // Clients are opened and kept open, never accepted, until one open times out after 50 ms; the
    // cap of 400 ends the loop if none ever does.
    for (int i = 0; i < 400 && result == Platform::InstanceChannel::kOpened; ++i) {
        waiting.push_back(channels.channel("busy"));
        result = waiting.back()->open(50);
    }
    EXPECT_EQ(result, Platform::InstanceChannel::kOpenTimedOut);
    // At least 250 pending clients have to fit before the timeout shows up.
    EXPECT_GE(waiting.size(), 250u);
}

TEST_F(LinuxInstanceChannel, RefusesUnsafeNamesAndForeignFolders) {
    // Empty, dot, dot-dot and names with a slash are refused by create, open and exists alike.
    for (const char* name : {"", ".", "..", "a/b"}) {
        auto channel = channels.channel(name);
        EXPECT_FALSE(channel->create()) << name;
        EXPECT_EQ(channel->open(10), Platform::InstanceChannel::kOpenError) << name;
        EXPECT_FALSE(channels.exists(name)) << name;
    }

    // A link in place of the folder is not followed.
    std::filesystem::remove_all(folder());
    // The folder is replaced by a symbolic link to /tmp, and create must fail rather than place a
    // socket through it; unlink then removes just the link.
    ASSERT_EQ(symlink("/tmp", folder().c_str()), 0);
    auto channel = channels.channel("linked");
    EXPECT_FALSE(channel->create());
    unlink(folder().c_str());
}

// A name too long for a socket address is shortened by a hash of the whole name: such names
// still reach their own server and stay apart from each other.
TEST_F(LinuxInstanceChannel, LongNamesAreShortenedByAHashAndStayApart) {
    // The folder path plus a 201-character name exceeds sun_path, so both names are hashed;
    // differing only in their last character, they must still give two separate files.
    const std::string stem(200, 'n');
    auto first = channels.channel(stem + "1");
    auto second = channels.channel(stem + "2");
    ASSERT_TRUE(first->create());
    ASSERT_TRUE(second->create());
    EXPECT_TRUE(channels.exists(stem + "1"));
    EXPECT_FALSE(channels.exists(stem + "3"));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
        // Each socket path must be shorter than sun_path, leaving room for the terminating zero.
        EXPECT_LT(entry.path().string().size(), sizeof(sockaddr_un::sun_path));
        ++files;
    }
    EXPECT_EQ(files, 2);
    for (const char* text : {"one", "two"}) {
        // The second letter picks the server: "one" goes to stem1 and "two" to stem2.
        auto client = channels.channel(stem + (text[1] == 'n' ? "1" : "2"));
        ASSERT_EQ(client->open(1000), Platform::InstanceChannel::kOpened);
        EXPECT_EQ(client->write(text, 3), 3);
    }
    EXPECT_EQ(readWhole(*first, nullptr), "one");
    EXPECT_EQ(readWhole(*second, nullptr), "two");

    // A folder that leaves no room even for the hash is refused.
    const std::string deep = runtime_ + "/" + std::string(100, 'd');
    // Here the folder path alone runs to about 142 characters before any file name, beyond the 108
    // bytes of sun_path on Linux, so create fails.
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    EXPECT_FALSE(channels.channel("x")->create());
}

TEST_F(LinuxInstanceChannel, AProcessOfAnotherUserCannotDeliverAMessage) {
    if (!TestSupport::canStartOtherUser())
        GTEST_SKIP() << "only root can start a child as another user here";
    auto server = channels.channel("guarded");
    ASSERT_TRUE(server->create());
    // The folder's mode keeps it out; past that, the server turns it away.
    EXPECT_EQ(TestSupport::sendAsOtherUser(folder() + "/guarded", "foreign", false), 0);
    // Whether or not the other user gets past the folder, the next read yields only this process's
    // own message.
    EXPECT_EQ(TestSupport::sendAsOtherUser(folder() + "/guarded", "foreign", true), 1);

    auto own = channels.channel("guarded");
    ASSERT_EQ(own->open(1000), Platform::InstanceChannel::kOpened);
    EXPECT_EQ(own->write("own", 3), 3);
    EXPECT_EQ(readWhole(*server, nullptr), "own");
}

} // namespace
