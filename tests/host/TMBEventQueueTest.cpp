/*
 * Tests TMBEventQueue, a fixed byte ring of variable-size records that producers fill through
 * post, postText, postHex and the engine and device callbacks, and that a consumer drains with
 * getLogEvent. The first tests read raw ring words to pin the record layout, wrapping to the
 * start, and dropping when full. Later tests cover hex and time-stamp formatting and which types
 * may be enabled. They also cover which listener each type installs in the engine, preset handler
 * or device managers.
 */
#include "host/TMBEventQueue.h"

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devices/DeviceTypes.h"
#include "engine/TPresetHandler.h"
#include "engine/TTransEngine.h"
#include "foundation/HandleRegistry.h"
#include "foundation/SystemClock.h"
#include "foundation/VTimer.h"
#include "platform/fake/ManualClock.h"

namespace Tr {
namespace {

// Ring size the wrap and full tests compute with: 262144 bytes.
constexpr uint32_t kRingBytes = 0x40000;
// Word expected at the start of the unused tail when a record skips the ring's end.
constexpr uint32_t kMarker = 0x6FFFFFFF;

// memcpy avoids casting the byte buffer to a word pointer.
uint32_t wordAt(const TMBEventQueue& queue, uint32_t offset) {
    uint32_t word;
    std::memcpy(&word, queue.ring().bytes() + offset, sizeof word);
    return word;
}

// Posts a record whose footprint in the ring is exactly `footprint` bytes (32 or 40 and up,
// a multiple of 8), tagged with `tag` in value1.
void postFootprint(TMBEventQueue& queue, uint32_t footprint, int tag) {
    if (footprint == 32) {
        ASSERT_TRUE(queue.post(TMBEventQueue::kToFront, tag, 0, 0, 0));
        return;
    }
    // The layout table shows footprint = size word + 4 rounded up to 8, and size = 29 + text
    // length. So footprint − 33 text bytes gives exactly that footprint: 40 → 7 bytes, size 36.
    std::string text(footprint - 33, 't');
    ASSERT_TRUE(queue.postText(TMBEventQueue::kLogMessage, tag, 0, 0, 0, 0, text.data(),
                               static_cast<int>(text.size())));
}

// One row of the layout table; text over the cap is stored cut.
struct LayoutCase {
    int textLength;       // as posted
    uint32_t size;        // size word
    uint32_t footprint;   // bytes to the next record
    int storedTextLength; // after the cut
};

TEST(TMBEventQueueTest, RecordLayoutSizeAndFootprint) {
    // E.g. 4 bytes: size 28 + 4 + terminator = 33, footprint 37 rounded to 40; 12000 bytes are cut
    // to 10000 and look like the 10000 row.
    const LayoutCase cases[] = {
        {0, 28, 32, 0},
        {1, 30, 40, 1},
        {3, 32, 40, 3},
        {4, 33, 40, 4},
        {11, 40, 48, 11},
        {12, 41, 48, 12},
        {10000, 10029, 10040, 10000},
        {12000, 10029, 10040, 10000},
    };
    for (const LayoutCase& row : cases) {
        SCOPED_TRACE(row.textLength);
        auto queue = std::make_unique<TMBEventQueue>();
        std::string text(row.textLength, 'x');
        ASSERT_TRUE(queue->postText(24, 11, 22, 33, 44, 55, text.data(), row.textLength));
        // A second record shows where the first one ends.
        ASSERT_TRUE(queue->post(26, 7, 0, 0, 0));
        EXPECT_EQ(wordAt(*queue, 0), row.size);
        const int32_t expected[] = {24, 11, 22, 33, 44, 55};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(wordAt(*queue, 4 + 4 * i), static_cast<uint32_t>(expected[i]));
        const uint8_t* textBytes = queue->ring().bytes() + 28;
        EXPECT_EQ(textBytes[row.storedTextLength], 0); // zero-terminated, also without text
        EXPECT_EQ(wordAt(*queue, row.footprint), 28u); // the next record follows the footprint
        EXPECT_EQ(wordAt(*queue, row.footprint + 4), 26u);

        TMBEventQueue::Event event;
        ASSERT_TRUE(queue->getLogEvent(event));
        EXPECT_EQ(event.text.length(), row.storedTextLength);
        EXPECT_EQ(event.fields[0], 24);
        EXPECT_EQ(event.fields[5], 55);
        ASSERT_TRUE(queue->getLogEvent(event));
        EXPECT_EQ(event.fields[0], 26);
        EXPECT_EQ(event.fields[1], 7);
        EXPECT_EQ(event.text, ""); // a record without text reads as the empty string
    }
}

// The ring holds `first`, fillers up to `tail` bytes before the end; once `first` is read, a
// record larger than the tail goes to the start of the array.
struct WrapCase {
    // Bytes left unused before the ring's end, and the footprint of the record posted next, always
    // larger than that tail.
    uint32_t tail;
    uint32_t nextFootprint;
};

TEST(TMBEventQueueTest, RecordThatDoesNotFitGoesToTheStart) {
    const WrapCase cases[] = {{0, 32}, {8, 32}, {24, 32}, {32, 40}, {1000, 1008}, {2000, 4000}};
    for (const WrapCase& row : cases) {
        SCOPED_TRACE(row.tail);
        auto queue = std::make_unique<TMBEventQueue>();
        // Reading this record later frees the ring's start for the record that wraps.
        const uint32_t first = 4096;
        postFootprint(*queue, first, 0);
        uint32_t filled = first;
        int tag = 1;
        // Fillers stop once exactly `tail` bytes remain; the last step takes all that is left, so
        // the loop never overshoots.
        while (kRingBytes - filled - row.tail > 0) {
            uint32_t left = kRingBytes - filled - row.tail;
            // 8000 while far from the end, then half rounded down to 8, then the rest, keeping
            // each step within postFootprint's range: left 12000 → 6000, then 6000.
            uint32_t step = left > 16000 ? 8000 : (left > 10040 ? left / 2 / 8 * 8 : left);
            postFootprint(*queue, step, tag++);
            filled += step;
        }
        TMBEventQueue::Event event;
        ASSERT_TRUE(queue->getLogEvent(event));
        EXPECT_EQ(event.fields[1], 0);
        // Too big for the tail, so it must land at offset 0.
        postFootprint(*queue, row.nextFootprint, tag);
        // The size word at offset 0 proves where it went: 28 for 32 bytes, otherwise footprint −
        // 4.
        EXPECT_EQ(wordAt(*queue, 0), row.nextFootprint == 32 ? 28u : row.nextFootprint - 4);
        // Only a tail of 4 or more bytes has room for the marker word.
        if (row.tail > 3) {
            EXPECT_EQ(wordAt(*queue, kRingBytes - row.tail), kMarker);
        }
        // Order survives the wrap: fillers 1 to tag − 1, then the wrapped record.
        for (int expected = 1; expected <= tag; ++expected) {
            ASSERT_TRUE(queue->getLogEvent(event)) << expected;
            EXPECT_EQ(event.fields[1], expected);
        }
        EXPECT_FALSE(queue->getLogEvent(event));
        EXPECT_EQ(queue->pendingCount(), 0);
    }
}

TEST(TMBEventQueueTest, FullQueueDropsNewRecordsAndRecovers) {
    auto queue = std::make_unique<TMBEventQueue>();
    std::string text(1000, 'f'); // 1040 bytes in the ring
    int posted = 0;
    while (queue->postText(6, posted, 0, 0, 0, 0, text.data(), 1000))
        ++posted;
    // 262144 / 1040 = 252 records, leaving a 64-byte tail.
    EXPECT_EQ(posted, static_cast<int>(kRingBytes / 1040));
    while (queue->post(4, posted, 0, 0, 0)) // the 64-byte tail takes two small records
        ++posted;
    EXPECT_EQ(posted, static_cast<int>(kRingBytes / 1040) + 2);
    // No room anywhere: refused, and pendingCount counts only accepted records.
    EXPECT_FALSE(queue->post(4, -1, 0, 0, 0));
    EXPECT_EQ(queue->pendingCount(), posted);

    TMBEventQueue::Event event;
    // Reading three records frees 3 × 1040 bytes at the start.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(queue->getLogEvent(event));
        EXPECT_EQ(event.fields[1], i);
    }
    // Room at the start again: new records wrap there and come out after the old ones.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(queue->postText(6, posted + i, 0, 0, 0, 0, text.data(), 1000));
    // The freed 3120 bytes take exactly three more; a fourth would need space still held by unread
    // record 3.
    EXPECT_FALSE(queue->postText(6, -1, 0, 0, 0, 0, text.data(), 1000));
    // Out come the remaining large records, the two textless tail records, then the three wrapped
    // ones.
    for (int expected = 3; expected < posted + 3; ++expected) {
        ASSERT_TRUE(queue->getLogEvent(event));
        EXPECT_EQ(event.fields[1], expected);
        EXPECT_EQ(event.text.length(), event.fields[0] == 6 ? 1000 : 0);
    }
    EXPECT_FALSE(queue->getLogEvent(event));
    // Once drained, the queue accepts records again.
    EXPECT_TRUE(queue->post(4, 99, 0, 0, 0));
    ASSERT_TRUE(queue->getLogEvent(event));
    EXPECT_EQ(event.fields[1], 99);
}

// Reading an empty queue returns false and writes neither the event nor the ring.
TEST(TMBEventQueueTest, EmptyQueueLeavesEventAndRingUntouched) {
    auto queue = std::make_unique<TMBEventQueue>();
    ASSERT_TRUE(queue->post(2, 1, 0, 0, 0));
    TMBEventQueue::Event event;
    ASSERT_TRUE(queue->getLogEvent(event));
    std::vector<uint8_t> before(queue->ring().bytes(), queue->ring().bytes() + kRingBytes);
    // Distinct values make any overwrite visible.
    event = {{9, 9, 9, 9, 9, 9}, Vorn::VString("kept")};
    EXPECT_FALSE(queue->getLogEvent(event));
    EXPECT_EQ(event.fields[0], 9);
    EXPECT_EQ(event.text, "kept");
    EXPECT_EQ(std::memcmp(before.data(), queue->ring().bytes(), kRingBytes), 0);
}

TEST(TMBEventQueueTest, MidiDataAsHexText) {
    struct Case {
        std::vector<uint8_t> data;
        std::string text;
    };
    const Case cases[] = {
        {{0x90, 0x3C, 0x7F}, "90 3C 7F"},
        {{0xF0, 0x00, 0x0A, 0xF7}, "F0 00 0A F7"},
        {{}, ""},
    };
    auto queue = std::make_unique<TMBEventQueue>();
    TMBEventQueue::Event event;
    for (const Case& row : cases) {
        ASSERT_TRUE(queue->postHex(10, row.data.data(), static_cast<int>(row.data.size()), 3, 0));
        ASSERT_TRUE(queue->getLogEvent(event));
        EXPECT_EQ(std::string(event.text.view()), row.text);
        EXPECT_EQ(event.fields[1], 3);
    }
    // 5000 bytes are cut to 3333: three characters each, minus the last space, is 9998, within the
    // 10000-byte text cap; 3334 would need 10001.
    std::vector<uint8_t> sysex(5000, 0xAB);
    ASSERT_TRUE(queue->postHex(11, sysex.data(), 5000, 1, 0));
    ASSERT_TRUE(queue->getLogEvent(event));
    EXPECT_EQ(event.text.length(), 3333 * 3 - 1);
}

TEST(TMBEventQueueTest, TimeStampsOnlyWhenSwitchedOn) {
    Platform::ManualClock clock(12345);
    Vorn::useClock(&clock);
    auto queue = std::make_unique<TMBEventQueue>();
    const uint8_t note[] = {0x90, 0x3C, 0x7F};
    TMBEventQueue::Event event;
    // Off, fields[4] is 0; on, it is the clock's 12345, for the MIDI input record and the log line
    // alike.
    for (bool on : {false, true}) {
        queue->setLogTimeStamps(on);
        const int64_t timestamp = 0;
        int64_t stamp = timestamp;
        const uint8_t* data = note;
        int length = 3;
        bool pass = true;
        queue->filterInput(2, stamp, data, length, pass);
        queue->flushMidiRecords(); // posted by the ring's thread
        queue->logMessage("line");
        for (int type : {10, 6}) {
            ASSERT_TRUE(queue->getLogEvent(event));
            EXPECT_EQ(event.fields[0], type);
            EXPECT_EQ(event.fields[4], on ? 12345 : 0);
        }
        // The filter leaves the message passing on.
        EXPECT_TRUE(pass);
    }
    // Unhooks the manual clock before it goes out of scope.
    Vorn::useClock(nullptr);
}

// Zero, negatives, 12, 15, 18 and anything from 28 up are refused and read as off.
TEST(TMBEventQueueTest, TypesOutsideTheRangeCannotBeEnabled) {
    auto queue = std::make_unique<TMBEventQueue>();
    for (int type : {INT_MIN, -1, 0, 12, 15, 18, 28, 31, 32, 33, 64, INT_MAX}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(queue->setEventTypeEnabled(type, true));
        EXPECT_FALSE(queue->isEventTypeEnabled(type));
    }
    // Even disabling is refused for a type outside the range.
    EXPECT_FALSE(queue->setEventTypeEnabled(0, false));
    EXPECT_FALSE(queue->setEventTypeEnabled(28, false));
    // Everything from 2 to 27 starts off; type 1 is on in a new queue.
    for (int type = 2; type <= 27; ++type)
        EXPECT_FALSE(queue->isEventTypeEnabled(type)) << type;
}

// Types whose source is not yet set on the queue cannot be enabled, but disabling them succeeds.
// The later tests show the sources: the engine for 3 and 5 to 9, the MIDI manager for 10 and 11,
// device types for 22 and 23.
TEST(TMBEventQueueTest, SourcesThatAreMissingFailToEnable) {
    auto queue = std::make_unique<TMBEventQueue>();
    EXPECT_TRUE(queue->isEventTypeEnabled(1)); // a new queue shows errors
    for (int type : {3, 4, 5, 6, 7, 8, 9, 10, 11, 22, 23}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(queue->setEventTypeEnabled(type, true));
        EXPECT_FALSE(queue->isEventTypeEnabled(type));
        EXPECT_TRUE(queue->setEventTypeEnabled(type, false));
    }
    // These need no attached source and toggle freely.
    for (int type : {2, 19, 20, 21, 24, 25, 26, 27}) {
        SCOPED_TRACE(type);
        EXPECT_TRUE(queue->setEventTypeEnabled(type, true));
        EXPECT_TRUE(queue->isEventTypeEnabled(type));
        EXPECT_TRUE(queue->setEventTypeEnabled(type, false));
        EXPECT_FALSE(queue->isEventTypeEnabled(type));
    }
}

// reportError formats its printf-style arguments into a type-1 record with value1 0; with type 1
// off it posts nothing.
TEST(TMBEventQueueTest, ErrorsArriveWhileTypeOneIsEnabled) {
    auto queue = std::make_unique<TMBEventQueue>();
    Vorn::reportError("first %d", 1);
    TMBEventQueue::Event event;
    ASSERT_TRUE(queue->getLogEvent(event));
    EXPECT_EQ(event.fields[0], 1);
    EXPECT_EQ(event.fields[1], 0);
    EXPECT_EQ(event.text, "first 1");
    ASSERT_TRUE(queue->setEventTypeEnabled(1, false));
    Vorn::reportError("second");
    EXPECT_FALSE(queue->getLogEvent(event));
}

// Timers and the clock advance only by hand, so tick-batched records appear only when a test runs
// them; the queue is attached to the engine before any type is enabled.
class TMBEventQueueEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Vorn::VTimerManager::instance()->setManualDrive(true);
        Vorn::useClock(&clock_);
        queue_->setEngine(&engine_);
    }
    void TearDown() override {
        // queue_ is destroyed before engine_, so stop() first removes it from the engine's
        // listeners.
        queue_->stop();
        Vorn::useClock(nullptr);
    }

    std::vector<TMBEventQueue::Event> drain() {
        std::vector<TMBEventQueue::Event> events;
        TMBEventQueue::Event event;
        while (queue_->getLogEvent(event))
            events.push_back(event);
        return events;
    }

    Platform::ManualClock clock_{1000};
    TTransEngine engine_{TTransEngine::Options{.manualDrive = true}};
    std::unique_ptr<TMBEventQueue> queue_ = std::make_unique<TMBEventQueue>();
};

TEST_F(TMBEventQueueEngineTest, ProjectNotificationsMapToSubTypes) {
    TPresetHandler& handler = engine_.presetHandler();
    handler.addPreset(0);
    handler.addPreset(1);
    TTransList* second = handler.preset(1);
    // Starts from an empty queue.
    drain();
    ASSERT_TRUE(queue_->setEventTypeEnabled(3, true));
    struct Case {
        const char* name;
        std::function<void()> notify;
        int subType;
        int value2;
    };
    // Each row: a notification, its sub-type, and value2, the preset's index (1 for `second`, −1
    // with no preset); a negative sub-type means no record.
    const Case cases[] = {
        {"opened", [&] { handler.notifyProjectOpened(); }, 1, 0},
        {"reset", [&] { handler.notifyProjectReset(); }, 2, 0},
        {"suspend ended", [&] { queue_->suspendEnded(&handler); }, 0, 0},
        {"list changed", [&] { handler.notifyPresetListChanged(); }, 3, 0},
        {"activation", [&] { handler.notifyPresetActivationChanged(second, 1); }, 6, 1},
        {"state", [&] { handler.notifyPresetStateChanged(second); }, 4, 1},
        {"changed", [&] { handler.notifyPresetChanged(second); }, 5, 1},
        {"changed, unknown preset", [&] { queue_->presetChanged(&handler, nullptr); }, 5, -1},
        {"translator", [&] { handler.notifyTranslatorChanged(second, nullptr); }, -1, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        row.notify();
        std::vector<TMBEventQueue::Event> events = drain();
        if (row.subType < 0) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].fields[0], 3);
        EXPECT_EQ(events[0].fields[1], row.subType);
        EXPECT_EQ(events[0].fields[2], row.value2);
    }
    // Once type 3 is off, project notifications post nothing.
    ASSERT_TRUE(queue_->setEventTypeEnabled(3, false));
    handler.notifyProjectOpened();
    EXPECT_TRUE(drain().empty());
}

// Enabling types 6 to 9 sets engine log switches 0 to 3 and makes the queue the log listener;
// disabling one clears its switch, and stop() clears all and the listener.
TEST_F(TMBEventQueueEngineTest, LogTypesSetTheEngineSwitches) {
    TGlobalTranslateParams& globals = engine_.globals();
    for (int type = 6; type <= 9; ++type) {
        ASSERT_TRUE(queue_->setEventTypeEnabled(type, true));
        EXPECT_EQ(globals.logSwitch(type - 6), 1);
    }
    EXPECT_EQ(globals.logListener(), queue_.get());
    queue_->setLogTimeStamps(true);
    globals.logMessage("hello");
    std::vector<TMBEventQueue::Event> events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].fields[0], 6);
    // Stamps are on, so fields[4] holds the manual clock's 1000.
    EXPECT_EQ(events[0].fields[4], 1000);
    EXPECT_EQ(events[0].text, "hello");

    ASSERT_TRUE(queue_->setEventTypeEnabled(6, false));
    EXPECT_EQ(globals.logSwitch(0), 0);
    globals.logMessage("quiet");
    EXPECT_TRUE(drain().empty());
    queue_->stop();
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_EQ(globals.logSwitch(kind), 0);
    EXPECT_EQ(globals.logListener(), nullptr);
}

// Activity bits reported between ticks are OR-ed into one type-5 record per period: 0x1 | 0x4 =
// 0x5. The next tick with no activity still posts 0.
TEST_F(TMBEventQueueEngineTest, ActivityIsBatchedPerTick) {
    ASSERT_TRUE(queue_->setEventTypeEnabled(5, true));
    // Enabling type 5 installs the queue's monitor as the engine's activity listener.
    EXPECT_EQ(engine_.globals().activityListener(), &queue_->monitor());
    engine_.globals().addActivity(0x1);
    engine_.globals().addActivity(0x4);
    clock_.advance(TGUIEventMonitor::kPeriodMillis);
    Vorn::VTimerManager::instance()->runDue();
    clock_.advance(TGUIEventMonitor::kPeriodMillis);
    Vorn::VTimerManager::instance()->runDue();
    std::vector<TMBEventQueue::Event> events = drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].fields[0], 5);
    EXPECT_EQ(events[0].fields[1], 0x5);
    EXPECT_EQ(events[1].fields[1], 0);

    // Disabling removes the listener, so later ticks post nothing.
    ASSERT_TRUE(queue_->setEventTypeEnabled(5, false));
    EXPECT_EQ(engine_.globals().activityListener(), nullptr);
    clock_.advance(TGUIEventMonitor::kPeriodMillis);
    Vorn::VTimerManager::instance()->runDue();
    EXPECT_TRUE(drain().empty());
}

// Types 22 and 23 share one registration with the device managers: each shows only while it
// is enabled, and the registration goes only when both are off.
TEST(TMBEventQueueTest, DeviceNotificationsWhileTheirTypesAreEnabled) {
    // Only sets the open or closed state, giving the manager a state change to report.
    class TestDevice : public Device {
    public:
        using Device::Device;
        bool open(bool input, bool output) override {
            setState(openState(input, output));
            return true;
        }
        void close(bool, bool) override { setState(kClosed); }
    };
    // Supplies a manager of its own kind for the queue to watch.
    struct Factory : DeviceTypes::Factory {
        std::unique_ptr<DeviceManager> createManager() override {
            return std::make_unique<DeviceManager>("TstQ", "Test devices");
        }
    };
    DeviceTypes* types = DeviceTypes::instance();
    DeviceManager* manager = types->addFactory(std::make_unique<Factory>());
    auto queue = std::make_unique<TMBEventQueue>();
    queue->setDeviceTypes(types);
    auto drain = [&] {
        std::vector<std::vector<int32_t>> records;
        TMBEventQueue::Event event;
        while (queue->getLogEvent(event))
            records.push_back({event.fields[0], event.fields[1], event.fields[3]});
        return records;
    };
    const int32_t kind = static_cast<int32_t>(manager->kind());

    ASSERT_TRUE(queue->setEventTypeEnabled(22, true));
    manager->refresh();
    Device* device = manager->add(std::make_unique<TestDevice>(manager, "dev"));
    // The device's host id: the same the host's device functions take, not a cut-down address.
    const int64_t id = Vorn::HandleRegistry::instance().idOf(device);
    ASSERT_LE(id, Vorn::HandleRegistry::kMaxId);
    const int32_t identity = static_cast<int32_t>(id);
    // Type 22 carries the manager's notification in value1 and 0 in value3.
    EXPECT_EQ(drain(), (std::vector<std::vector<int32_t>>{{22, DeviceManager::kListRefreshed, 0}}));

    // Enabling 23 before disabling 22 keeps the shared registration alive throughout.
    ASSERT_TRUE(queue->setEventTypeEnabled(23, true));
    ASSERT_TRUE(queue->setEventTypeEnabled(22, false));
    device->open(true, false);
    manager->refresh();
    // Type 23 reports the state change with the manager's kind and the device's host id.
    EXPECT_EQ(drain(), (std::vector<std::vector<int32_t>>{{23, kind, identity}}));

    // With both types off nothing arrives, and the id still resolves to the device.
    ASSERT_TRUE(queue->setEventTypeEnabled(23, false));
    device->close(true, true);
    manager->refresh();
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(device, Vorn::HandleRegistry::instance().find<Device>(id));
}

} // namespace
} // namespace Tr
