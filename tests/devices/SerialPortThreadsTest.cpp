/*
 * Exercises SerialPort and SerialPortManager against FakeSerialLines, a fake set of lines that the
 * tests add ports to, feed bytes into, hang up and make fail. Each fixture builds a fresh manager
 * over its own lines, and port() refreshes that manager before looking a name up. Bytes reach
 * listeners on the port's reader thread, so tests poll with waitUntil rather than checking at
 * once. The tests cover settings in XML, per-direction open and close, hang-up and reopen, failed
 * opens, listeners that leave or close from inside their own call, and refreshes racing on several
 * threads.
 */
#include "devices/SerialPort.h"
#include "devices/SerialPortManager.h"
#include "foundation/XmlElement.h"
#include "platform/fake/FakeSerialLines.h"

#include "../support/ReportedMessages.h"
#include "../support/WaitUntil.h"

#include <gtest/gtest.h>

#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Platform::FakeSerialLines;
using Platform::SerialLines;
using TestSupport::waitUntil;
using Tr::Device;
using Tr::SerialPort;
using Tr::SerialPortSettings;

// Collects everything delivered to it; the mutex is needed because dataReceived runs on the reader
// thread while the test reads through bytes().
class Received : public SerialPort::Listener {
public:
    void dataReceived(SerialPort*, const uint8_t* bytes, int count) override {
        std::lock_guard<std::mutex> hold(lock);
        // Appends in arrival order, so data is all chunks joined; chunks counts calls, not bytes.
        data.insert(data.end(), bytes, bytes + count);
        ++chunks;
    }
    std::vector<uint8_t> bytes() {
        std::lock_guard<std::mutex> hold(lock);
        // Hands back a copy made under the lock, so the caller can inspect it while the reader
        // keeps appending.
        return data;
    }
    std::mutex lock;
    std::vector<uint8_t> data;
    int chunks = 0;
};

class SerialPortThreadsTest : public ::testing::Test {
protected:
    // Refreshing first lets ports added to lines after the manager was built be found; the cast
    // takes the named device to be a SerialPort.
    SerialPort* port(const char* name) {
        manager.refresh();
        return static_cast<SerialPort*>(manager.find(name));
    }
    FakeSerialLines lines;
    // Declared after lines, so lines is already constructed when the manager receives it, since
    // members initialise in declaration order.
    Tr::SerialPortManager manager{lines};
};

TEST_F(SerialPortThreadsTest, SettingsWriteOnlyWhatDiffersFromTheDefaults) {
    Vorn::XmlElement element("Config");
    // Default settings write nothing and report false.
    EXPECT_FALSE(SerialPortSettings().write(element));
    EXPECT_TRUE(element.attributes().empty());

    SerialPortSettings settings;
    settings.line.baudRate = 31250;
    settings.line.parity = Platform::SerialLineSettings::kMark;
    // Once anything differs, all four line attributes are written: DataBits 8 and StopBits 0
    // appear although only baud and parity changed.
    ASSERT_TRUE(settings.write(element));
    EXPECT_EQ(element.toString(),
              "<Config BaudRate=\"31250\" DataBits=\"8\" Parity=\"mark\" StopBits=\"0\"/>");
    SerialPortSettings read;
    ASSERT_TRUE(read.read(element));
    EXPECT_EQ(read, settings);

    // Bounded before anything is sized from it; parity by name or digit, else none.
    const struct {
        const char* xml;
        int baud, dataBits, parity, stopBits, bufferSize;
    } cases[] = {
        {R"(<C BaudRate="9600" BufferSize="100000000" Parity="2"/>)", 9600, 8, 2, 0, 16384},
        {R"(<C BaudRate="-1" BufferSize="-5" Parity="EVEN" DataBits="3" StopBits="9"/>)", 19200, 5,
         2, 2, 512},
        {R"(<C BaudRate="x" Parity="5" StopBits="1"/>)", 19200, 8, 0, 1, 512},
    };
    // Row one: BufferSize 100000000 ends at 16384, and Parity "2" is read as a digit. Row two:
    // BaudRate -1 falls back to 19200, BufferSize -5 gives 512, "EVEN" is matched by name as 2,
    // DataBits 3 becomes 5 and StopBits 9 becomes 2. Row three: an unreadable baud gives 19200,
    // Parity 5 gives 0, and StopBits 1 is kept.
    for (const auto& c : cases) {
        Vorn::VString error;
        const auto parsed = Vorn::XmlElement::parse(c.xml, error);
        ASSERT_TRUE(parsed) << c.xml;
        SerialPortSettings s;
        // Read reports success for each row even though values had to be bounded.
        ASSERT_TRUE(s.read(*parsed)) << c.xml;
        EXPECT_EQ(s.line.baudRate, c.baud) << c.xml;
        EXPECT_EQ(s.line.dataBits, c.dataBits) << c.xml;
        EXPECT_EQ(s.line.parity, c.parity) << c.xml;
        EXPECT_EQ(s.line.stopBits, c.stopBits) << c.xml;
        EXPECT_EQ(s.bufferSize, c.bufferSize) << c.xml;
    }
    Vorn::VString error;
    SerialPortSettings untouched;
    untouched.line.baudRate = 300;
    // This element has DataBits but no BaudRate: read reports false and leaves the object as it
    // was, so baudRate stays 300 rather than taking the 19200 fallback.
    EXPECT_FALSE(untouched.read(*Vorn::XmlElement::parse("<C DataBits=\"7\"/>", error)));
    EXPECT_EQ(untouched.line.baudRate, 300);
}

TEST_F(SerialPortThreadsTest, DeliversReadsAndWritesWhileOpen) {
    lines.addPort("ttyUSB0", "usb-Maker_Board-if00");
    SerialPort* usb = port("ttyUSB0");
    ASSERT_TRUE(usb);
    EXPECT_STREQ(usb->description().c_str(), "usb-Maker_Board-if00");
    EXPECT_EQ(usb->state(), Device::kClosed);
    Received received;
    usb->addListener(&received);

    // The two flags are input then output; opening input alone gives kInputOpen.
    ASSERT_TRUE(usb->open(true, false));
    EXPECT_EQ(usb->state(), Device::kInputOpen);
    EXPECT_FALSE(usb->write(reinterpret_cast<const uint8_t*>("x"), 1)); // output is not open
    lines.feed("ttyUSB0", {1, 2, 3});
    // Delivery happens on the reader thread, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return received.bytes().size() == 3; }));

    // Adding the output direction to an open port gives kOpen.
    ASSERT_TRUE(usb->open(false, true));
    EXPECT_EQ(usb->state(), Device::kOpen);
    EXPECT_EQ(lines.openCount("ttyUSB0"), 1); // a further direction only sets its flag
    const uint8_t out[] = {0xF0, 0xF7};
    EXPECT_TRUE(usb->write(out, 2));
    EXPECT_EQ(lines.takeWritten("ttyUSB0"), (std::vector<uint8_t>{0xF0, 0xF7}));

    // Closing one direction keeps the line for the other; only after both are closed is the fake
    // line released.
    usb->close(true, false);
    EXPECT_EQ(usb->state(), Device::kOutputOpen);
    usb->close(false, true);
    EXPECT_EQ(usb->state(), Device::kClosed);
    EXPECT_FALSE(lines.isOpen("ttyUSB0"));
    usb->removeListener(&received);
}

TEST_F(SerialPortThreadsTest, AHangUpMakesThePortPendingAtOnceAndItReopensWhenBack) {
    TestSupport::ReportedMessages messages;
    lines.addPort("ttyACM0");
    SerialPort* acm = port("ttyACM0");
    ASSERT_TRUE(acm->open(false, true));
    // Cuts the line under the open port; the reader thread notices, not the caller.
    lines.hangUp("ttyACM0");
    // Output only: pending for output only.
    EXPECT_TRUE(waitUntil([&] { return acm->state() == Device::kPendingOutput; }, 2000));
    EXPECT_FALSE(acm->isOpen());
    EXPECT_FALSE(acm->write(reinterpret_cast<const uint8_t*>("x"), 1));

    manager.refresh(); // still gone
    EXPECT_EQ(acm->state(), Device::kPendingOutput);
    lines.addPort("ttyACM0");
    // With the port back, refresh reopens it in the direction it was wanted, so the line has now
    // been opened twice.
    manager.refresh();
    EXPECT_EQ(acm->state(), Device::kOutputOpen);
    EXPECT_EQ(lines.openCount("ttyACM0"), 2);
    const std::vector<std::string> reported = messages.lines();
    // Exactly two reports: the reader's error when the hang-up hit and the success on reopening;
    // the refresh while the port was gone adds none.
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_NE(reported[0].find("ttyACM0 SerPort Thread: ERROR repeatedly reading from serial port "
                               "failed."),
              std::string::npos);
    EXPECT_NE(reported[1].find("SerialPort ttyACM0: opened successfully."), std::string::npos);
}

TEST_F(SerialPortThreadsTest, FailedOpensArePendingInTheWantedDirectionsAndReportedOnce) {
    TestSupport::ReportedMessages messages;
    lines.addPort("ttyS1");
    SerialPort* s1 = port("ttyS1");
    lines.failOpens("ttyS1", SerialLines::kAccessDenied);
    // The open fails, yet the wanted direction is remembered as pending.
    EXPECT_FALSE(s1->open(false, true));
    EXPECT_EQ(s1->state(), Device::kPendingOutput);
    manager.refresh(); // tries again, silently
    // From here on the fake lets opens succeed, so the next refresh opens the port.
    lines.failOpens("ttyS1", SerialLines::kOpened);
    manager.refresh();
    EXPECT_EQ(s1->state(), Device::kOutputOpen);
    const std::vector<std::string> reported = messages.lines();
    // Only the first failure and the eventual success are reported; the failed retry on refresh is
    // silent.
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_NE(reported[0].find("error opening the serial port ttyS1 [access denied]"),
              std::string::npos);

    // A port nobody has any more.
    SerialPort* gone = static_cast<SerialPort*>(
        manager.add(std::make_unique<SerialPort>(&manager, "ttyUSB9", false)));
    // Added straight to the manager with no line behind it, so it starts unplugged.
    EXPECT_EQ(gone->state(), Device::kUnplugged);
    EXPECT_FALSE(gone->open(true, false));
    // A failed open still records the wanted direction as pending.
    EXPECT_EQ(gone->state(), Device::kPendingInput);
    EXPECT_NE(messages.lines().back().find("error opening the serial port ttyUSB9 [does not "
                                           "exist]"),
              std::string::npos);
    // Giving up the only pending direction returns the port to kUnplugged, not kClosed.
    gone->close(true, false);
    EXPECT_EQ(gone->state(), Device::kUnplugged);
}

TEST_F(SerialPortThreadsTest, NewSettingsReopenAnOpenPort) {
    lines.addPort("ttyS0");
    SerialPort* s0 = port("ttyS0");
    ASSERT_TRUE(s0->open(true, true));
    SerialPortSettings midi;
    midi.line.baudRate = 31250;
    // New settings on an open port reopen the line and return true; the same settings again change
    // nothing and return false, so the open count stays at 2.
    EXPECT_TRUE(s0->setSettings(midi, true));
    EXPECT_FALSE(s0->setSettings(midi, true));
    EXPECT_EQ(lines.openCount("ttyS0"), 2);
    EXPECT_EQ(lines.settings("ttyS0").baudRate, 31250);
    EXPECT_EQ(s0->state(), Device::kOpen);
}

// A listener that leaves from inside its own call, as a serial MIDI input closing does.
class LeavingListener : public SerialPort::Listener {
public:
    // Removes itself during its own dispatch; the test expects exactly one call.
    void dataReceived(SerialPort* port, const uint8_t*, int) override {
        ++calls;
        port->removeListener(this);
    }
    std::atomic<int> calls{0};
};

TEST_F(SerialPortThreadsTest, AListenerMayLeaveFromItsOwnCall) {
    lines.addPort("ttyUSB1");
    SerialPort* usb = port("ttyUSB1");
    LeavingListener leaving;
    Received staying;
    usb->addListener(&leaving);
    usb->addListener(&staying);
    ASSERT_TRUE(usb->open(true, false));
    lines.feed("ttyUSB1", {1});
    ASSERT_TRUE(waitUntil([&] { return staying.bytes().size() == 1; }));
    lines.feed("ttyUSB1", {2});
    // The staying listener gets both bytes, so the other listener leaving mid-dispatch costs it
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return staying.bytes().size() == 2; }));
    EXPECT_EQ(leaving.calls, 1);
    usb->close(true, false);
    usb->removeListener(&staying);
}

// A listener that closes the port from the reader thread itself: the reader must not wait for
// its own end.
class ClosingListener : public SerialPort::Listener {
public:
    void dataReceived(SerialPort* port, const uint8_t*, int) override {
        // Runs on the reader thread; close must return without waiting for that same thread to
        // end.
        port->close(true, true);
        closed = true;
    }
    std::atomic<bool> closed{false};
};

TEST_F(SerialPortThreadsTest, TheReaderClosingItsOwnPortDoesNotWaitForItself) {
    lines.addPort("ttyUSB2");
    SerialPort* usb = port("ttyUSB2");
    ClosingListener closing;
    usb->addListener(&closing);
    ASSERT_TRUE(usb->open(true, false));
    lines.feed("ttyUSB2", {1});
    ASSERT_TRUE(waitUntil([&] { return closing.closed.load(); }, 2000));
    // The port reads closed as soon as the callback has returned.
    EXPECT_EQ(usb->state(), Device::kClosed);
    // The reader lets go of the line as it ends.
    EXPECT_TRUE(waitUntil([&] { return !lines.isOpen("ttyUSB2"); }, 2000));
    // Removed before reopening, so the listener does not close the port again.
    usb->removeListener(&closing);
    ASSERT_TRUE(usb->open(true, false)); // and it opens again
    usb->close(true, false);
}

// The host's first look at the list may meet the background activation: each port is listed once.
TEST_F(SerialPortThreadsTest, RefreshesOnSeveralThreadsListEachPortOnce) {
    for (const char* name : {"ttyS0", "ttyUSB0", "ttyUSB1", "ttyACM0"})
        lines.addPort(name);
    // Repeated because the race depends on timing; each round uses a fresh manager so that every
    // refresh is a first look.
    for (int round = 0; round < 50; ++round) {
        Tr::SerialPortManager fresh{lines};
        // The latch releases all three threads together so their refreshes overlap.
        std::latch start(3);
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([&] {
                start.arrive_and_wait();
                fresh.refresh();
            });
        for (std::thread& thread : threads)
            thread.join();
        // Four ports were added once each; a duplicate listing would raise the count.
        ASSERT_EQ(fresh.count(), 4) << "round " << round;
    }
}

} // namespace
