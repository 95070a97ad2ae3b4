/*
 * Tests how serial bytes become event-queue records. SerialDataMonitor::format renders a chunk in
 * one of three display modes. The monitor, started on an alias assigned to a fake port, posts
 * kSerialData records that carry the port id and that text while the type is enabled. The second
 * test needs its steps in order: fake lines, refresh, port settings, alias assignment, opening the
 * port, then enabling the type and starting the monitor.
 */
#include "devices/SerialDataMonitor.h"
#include "devices/SerialPort.h"
#include "devices/SerialPortManager.h"
#include "host/TMBEventQueue.h"
#include "platform/fake/FakeSerialLines.h"

#include "../support/WaitUntil.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

TEST(SerialDataEventTest, FormatsChunksInEachDisplayMode) {
    // One byte of each kind: printable, backslash, CR, LF, tab, zero, DEL and a high byte.
    const uint8_t bytes[] = {'a', '\\', '\r', '\n', '\t', 0x00, 0x7F, 0xF0};
    using Tr::SerialPortSettings;
    EXPECT_EQ(std::string(Tr::SerialDataMonitor::format(bytes, 8, SerialPortSettings::kHex).view()),
              "61 5C 0D 0A 09 00 7F F0");
    // Escaped text doubles the backslash, gives CR, LF and tab letter escapes, and writes the
    // other non-printable bytes as \x with two upper-case hex digits.
    EXPECT_EQ(std::string(
                  Tr::SerialDataMonitor::format(bytes, 8, SerialPortSettings::kEscapedText).view()),
              "a\\\\\\r\\n\\t\\x00\\x7F\\xF0");
    // Plain text copies bytes unchanged; the length argument limits the chunk to its first two
    // bytes.
    EXPECT_EQ(
        std::string(Tr::SerialDataMonitor::format(bytes, 2, SerialPortSettings::kText).view()),
        "a\\");
}

// The monitor on an alias's port posts type 24 records while the type is enabled, in the
// display mode of the port's settings.
TEST(SerialDataEventTest, TheMonitoredPortPostsSerialDataEvents) {
    Platform::FakeSerialLines lines;
    lines.addPort("ttyUSB0");
    Tr::SerialPortManager ports(lines);
    ports.refresh();
    auto* port = static_cast<Tr::SerialPort*>(ports.find("ttyUSB0"));
    Tr::SerialPortSettings escaped;
    escaped.display = Tr::SerialPortSettings::kEscapedText;
    // The monitor formats by this port's display setting, so "ok\n" arrives escaped.
    port->setSettings(escaped, false);
    Tr::Device* alias = ports.createAlias("Board", false);
    ports.assignAlias(alias, port);
    ASSERT_TRUE(port->open(true, false));

    Tr::TMBEventQueue queue;
    ASSERT_TRUE(queue.setEventTypeEnabled(Tr::TMBEventQueue::kSerialData, true));
    ASSERT_TRUE(Tr::SerialDataMonitor::instance().start(alias));
    lines.feed("ttyUSB0", {'o', 'k', '\n'});
    Tr::TMBEventQueue::Event event;
    // The fed bytes reach the queue on another thread, so the test polls until a record appears.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return queue.getLogEvent(event); }));
    EXPECT_EQ(event.fields[0], Tr::TMBEventQueue::kSerialData);
    EXPECT_EQ(event.fields[1], port->portId());
    EXPECT_EQ(std::string(event.text.view()), "ok\\n");

    queue.setEventTypeEnabled(Tr::TMBEventQueue::kSerialData, false);
    lines.feed("ttyUSB0", {'x'});
    // The pause gives a record from the second feed time to arrive; none may, since the type is
    // off.
    usleep(100000);
    EXPECT_FALSE(queue.getLogEvent(event));
    Tr::SerialDataMonitor::instance().stop();
    // An alias never assigned to a port cannot be monitored.
    EXPECT_FALSE(Tr::SerialDataMonitor::instance().start(ports.createAlias("Loose", false)));
    port->close(true, false);
}

} // namespace
