/*
 * Checks that the router forwards bytes received on a device to each route's destination, directly
 * or through an alias, only while that destination exists and is open. Data routed to a device
 * that is not open is not taken. Listeners hear of three adds and one successful removal, four
 * changes in all; a failed removal and a destroyed device add none.
 */
#include "devices/DeviceRouter.h"
#include "devices/SerialPort.h"
#include "devices/SerialPortManager.h"
#include "platform/fake/FakeSerialLines.h"

#include <gtest/gtest.h>

namespace {

class Count : public Tr::DeviceRouter::Listener {
public:
    void routesChanged(Tr::DeviceRouter*) override { ++changes; }
    int changes = 0;
};

TEST(DeviceRouterTest, ForwardsAlongLiveRoutesOnly) {
    Platform::FakeSerialLines lines;
    for (const char* name : {"A", "B", "C"})
        lines.addPort(name);
    Tr::SerialPortManager ports(lines);
    ports.refresh();
    Tr::Device* a = ports.find("A");
    Tr::Device* b = ports.find("B");
    Tr::Device* c = ports.find("C");
    Tr::Device* toC = ports.createAlias("to C", false);
    ports.assignAlias(toC, c);
    b->open(false, true);
    c->open(false, true);

    Tr::DeviceRouter router;
    Count count;
    router.addListener(&count);
    router.addRoute({a, 0, b, 0, "a-b"});
    router.addRoute({a, 0, toC, 0, "a-c"});
    router.addRoute({b, 0, a, 0, "b-a"});
    const uint8_t bytes[] = {1, 2};
    // The result counts the routes that delivered: B directly and C through the "to C" alias, so
    // 2.
    EXPECT_EQ(router.dataReceived(a, bytes, 2), 2);
    EXPECT_EQ(lines.takeWritten("B"), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(lines.takeWritten("C"), (std::vector<uint8_t>{1, 2}));
    // A is not open: nothing taken.
    EXPECT_EQ(router.dataReceived(b, bytes, 2), 0);

    ports.destroy(b);
    // With B destroyed, only the route to C still delivers, so 1, and nothing reaches B.
    EXPECT_EQ(router.dataReceived(a, bytes, 2), 1);
    EXPECT_TRUE(lines.takeWritten("B").empty());
    EXPECT_TRUE(router.removeRoute("a-c"));
    EXPECT_FALSE(router.removeRoute("a-c"));
    EXPECT_EQ(router.routeCount(), 2);
    EXPECT_EQ(count.changes, 4);
    router.removeListener(&count);
    c->close(false, true);
}

} // namespace
