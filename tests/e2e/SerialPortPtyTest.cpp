// Serial ports over real pseudo-terminals, through the Linux serial backend.
#include "PtyPair.h"

#include "devices/SerialPort.h"
#include "devices/SerialPortManager.h"
#include "platform/SerialLine.h"

#include "../support/WaitUntil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace {

using TestSupport::waitUntil;
using Tr::Device;
using Tr::SerialPort;

// Gathers the bytes the port hands to its listener under a mutex; bytes() returns a copy under the
// same lock, so waitUntil can poll while data keeps arriving.
class Received : public SerialPort::Listener {
public:
    void dataReceived(SerialPort*, const uint8_t* bytes, int count) override {
        std::lock_guard<std::mutex> hold(lock);
        data.insert(data.end(), bytes, bytes + count);
    }
    std::vector<uint8_t> bytes() {
        std::lock_guard<std::mutex> hold(lock);
        return data;
    }
    std::mutex lock;
    std::vector<uint8_t> data;
};

// Whether this process holds a descriptor of path that a started program would inherit.
bool inheritableDescriptorOf(const std::string& path) {
    // Walks /proc/self/fd comparing each descriptor's link target to path; for a match it reads
    // the octal "flags:" value in fdinfo, and a clear O_CLOEXEC bit (02000000 on Linux) means a
    // started program inherits it, so flags 02 returns true.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // With an error code, a descriptor that cannot be read gives an empty path instead of
        // throwing, and is skipped.
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) != path)
            continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string key;
        std::string flags;
        while (info >> key >> flags)
            if (key == "flags:" && (std::stoul(flags, nullptr, 8) & O_CLOEXEC) == 0)
                return true;
    }
    return false;
}

class SerialPortPtyTest : public ::testing::Test {
protected:
    // The link must point at the terminal before the port is added, so refresh finds a device but
    // leaves the port closed until a test opens it.
    void SetUp() override {
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(pair.ok());
        ASSERT_TRUE(PtyPair::pointLink(link, pair.terminalPath()));
        // A port named by its path, as an alias in the settings names it.
        port = static_cast<SerialPort*>(
            manager.add(std::make_unique<SerialPort>(&manager, link.c_str(), false)));
        manager.refresh();
        ASSERT_EQ(port->state(), Device::kClosed);
        port->addListener(&received);
    }
    void TearDown() override {
        port->removeListener(&received);
        port->close(true, true);
        std::filesystem::remove_all(folder);
    }

    // A per-process folder, removed whole in TearDown.
    const std::string folder = "/tmp/corvane-serial-e2e-" + std::to_string(getpid());
    const std::string link = folder + "/board";
    PtyPair::Pair pair;
    Tr::SerialPortManager manager{Platform::systemSerialLines()};
    SerialPort* port = nullptr;
    Received received;
};

TEST_F(SerialPortPtyTest, OpensExclusivelyAtAnyRateAndReopensOnANewOne) {
    Tr::SerialPortSettings midi;
    midi.line.baudRate = 31250;
    port->setSettings(midi, false);
    ASSERT_TRUE(port->open(true, true));
    // From here on the only hold on the terminal is the engine's, so the descriptor check below
    // looks at the engine's descriptor.
    pair.releaseTerminal();
    EXPECT_EQ(PtyPair::baudRate(pair.terminalPath()), 31250);
    EXPECT_FALSE(inheritableDescriptorOf(pair.terminalPath()));

    // Nobody else gets the port, root included.
    Platform::SerialLines::OpenError error = Platform::SerialLines::kOpened;
    int systemError = 0;
    // A second open through the same link must fail with kAccessDenied while the engine holds the
    // line.
    EXPECT_FALSE(Platform::systemSerialLines().open(link, midi.line, error, systemError));
    EXPECT_EQ(error, Platform::SerialLines::kAccessDenied);

    ASSERT_TRUE(pair.write({0x90, 0x3C}));
    ASSERT_TRUE(waitUntil([&] { return received.bytes().size() == 2; }));
    Tr::SerialPortSettings faster = midi;
    faster.line.baudRate = 115200;
    // Changing the rate on an open port keeps it open; the read-back, a write and another read
    // then show the line still carries data both ways.
    ASSERT_TRUE(port->setSettings(faster, false));
    EXPECT_EQ(port->state(), Device::kOpen);
    EXPECT_EQ(PtyPair::baudRate(pair.terminalPath()), 115200);
    const uint8_t out[] = {0xF0, 0x7E, 0xF7};
    ASSERT_TRUE(port->write(out, 3));
    EXPECT_EQ(pair.read(3), (std::vector<uint8_t>{0xF0, 0x7E, 0xF7}));
    ASSERT_TRUE(pair.write({0x80}));
    EXPECT_TRUE(waitUntil([&] { return received.bytes().size() == 3; }));
}

// A regular file is never listed, every name either starts with "tty" or is the link itself, and
// the relative and missing paths add nothing.
TEST_F(SerialPortPtyTest, EnumerationTakesTerminalsAmongTheExtraPathsOnly) {
    const std::string plain = folder + "/plain";
    std::ofstream(plain) << "not a terminal";
    bool listed = false;
    for (const Platform::SerialPortInfo& info :
         Platform::systemSerialLines().enumerate({link, plain, "relative", folder + "/none"})) {
        EXPECT_NE(info.path, plain);
        EXPECT_TRUE(info.name.rfind("tty", 0) == 0 || info.name == link) << info.name;
        listed = listed || (info.name == link && info.path == link);
    }
    EXPECT_TRUE(listed);
    // A bare name maps under /dev, while a full path is returned unchanged.
    EXPECT_EQ(Platform::systemSerialLines().pathOf("ttyUSB3"), "/dev/ttyUSB3");
    EXPECT_EQ(Platform::systemSerialLines().pathOf(link), link);
}

TEST_F(SerialPortPtyTest, AVanishedDeviceIsPendingAtOnceAndReopensWhenItReturns) {
    // Input only; the device end then closes, which hangs up the terminal.
    ASSERT_TRUE(port->open(true, false));
    pair.releaseTerminal();
    const auto closed = std::chrono::steady_clock::now();
    pair.close();
    ASSERT_TRUE(waitUntil([&] { return port->state() == Device::kPendingInput; }, 2000));
    // At once, not after a hundred failed reads nor a refresh.
    EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::milliseconds(500));

    // A refresh with the link dangling leaves the port pending.
    manager.refresh(); // the link points at a terminal that is gone
    EXPECT_EQ(port->state(), Device::kPendingInput);

    // Re-pointing the link at a new pair and refreshing reopens the input, and the three bytes
    // arriving from it are the first this test receives.
    PtyPair::Pair returned;
    ASSERT_TRUE(returned.ok());
    ASSERT_TRUE(PtyPair::pointLink(link, returned.terminalPath()));
    manager.refresh();
    ASSERT_EQ(port->state(), Device::kInputOpen);
    returned.releaseTerminal();
    ASSERT_TRUE(returned.write({1, 2, 3}));
    EXPECT_TRUE(waitUntil([&] { return received.bytes().size() == 3; }));
}

} // namespace
