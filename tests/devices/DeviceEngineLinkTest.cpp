/*
 * Checks that bytes handed to the device link reach the engine as one input-level event of the
 * given device type and port id. The event carries the bytes, is not marked as a rerun and has no
 * key attached. The recording processor keeps a copy of the event as it was during the call.
 */
#include "devices/DeviceEngineLink.h"

#include "engine/ActionTypes.h"
#include "engine/TEventProcessor.h"
#include "engine/TTransEvent.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Keeps what the engine would see of each event while it is being processed.
struct RecordingEngine : Tr::TEventProcessor {
    void processEventAndNotify(Tr::TTransEvent& event) override {
        seen = event;
        // The bytes are copied during the call, so the checks afterwards do not rely on event.data
        // still pointing at readable memory.
        bytes.assign(reinterpret_cast<const char*>(event.data), size_t(event.dataLength));
    }
    Tr::TTransEvent seen{};
    std::string bytes;
};

TEST(DeviceEngineLinkTest, BytesReachTheEngineAsOneInputEventOfTheDevice) {
    RecordingEngine engine;
    Tr::DeviceEngineLink link(engine);
    const uint8_t data[] = {'G', 'O', 0x0D};
    link.deviceData(Tr::kTypeSerialPort, 7, data, 3);
    EXPECT_EQ(engine.seen.type, Tr::kTypeSerialPort);
    EXPECT_EQ(engine.seen.level, Tr::kLevelInput);
    EXPECT_EQ(engine.seen.portId, 7);
    EXPECT_EQ(engine.bytes, "GO\r");
    EXPECT_EQ(engine.seen.rerun, 0);
    EXPECT_EQ(engine.seen.keyEvent.key, Tr::TKeyEventRecord::kNoKey);
}

} // namespace
