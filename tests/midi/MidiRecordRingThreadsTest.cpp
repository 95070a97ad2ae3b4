// The ring that carries MIDI off an input thread: messages of any length arrive whole and in
// order; a full ring drops whole messages and counts them, without making the pusher wait.
#include "midi/MidiRecordRing.h"

#include "MidiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Sink that writes each delivered message as "tag/slot/stamp hex" under a mutex, so the test
// thread can read what the ring's own thread delivered.
class Recorder : public Tr::MidiRecordRing::Sink {
public:
    void midiRecord(int tag, int slot, int64_t stamp, const uint8_t* data, int length) override {
        // Spinning here keeps the delivering thread inside the sink, so it stops draining the ring
        // while the test fills it.
        while (blocked.load())
            std::this_thread::yield();
        std::lock_guard<std::mutex> hold(mutex_);
        records_.push_back(std::to_string(tag) + "/" + std::to_string(slot) + "/" +
                           std::to_string(stamp) + " " + MidiTestSupport::hex(data, length));
    }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> hold(mutex_);
        // exchange returns the records and leaves the list empty, so each take sees only what
        // arrived since the previous one.
        return std::exchange(records_, {});
    }
    std::atomic<bool> blocked{false};

private:
    std::mutex mutex_;
    std::vector<std::string> records_;
};

// Bytes 0, 1, 2 and so on, wrapping at 256, so a piece that is lost or out of place changes the
// hex text.
std::vector<uint8_t> counting(int length) {
    std::vector<uint8_t> data(length);
    for (int i = 0; i < length; ++i)
        data[i] = static_cast<uint8_t>(i);
    return data;
}

TEST(MidiRecordRingThreadsTest, LongMessagesArriveWholeAndInOrder) {
    Recorder recorder;
    Tr::MidiRecordRing ring(recorder, "test ring");
    const std::vector<uint8_t> note = MidiTestSupport::bytes("90 3C 40");
    // Two full pieces plus 7 bytes makes the message span three pieces, so it must be joined back
    // together whole.
    const int longLength = Tr::MidiRecordRing::kPieceBytes * 2 + 7;
    const std::vector<uint8_t> sysex = counting(longLength);
    EXPECT_TRUE(ring.push(10, 1, 5, note.data(), 3));
    EXPECT_TRUE(ring.push(11, 2, 6, sysex.data(), longLength));
    EXPECT_TRUE(ring.push(10, 1, 7, note.data(), 3));
    EXPECT_FALSE(ring.push(10, 1, 8, note.data(), 0)); // nothing to carry
    ring.flush();
    EXPECT_EQ(recorder.take(),
              (std::vector<std::string>{"10/1/5 90 3C 40",
                                        "11/2/6 " + MidiTestSupport::hex(sysex.data(), longLength),
                                        "10/1/7 90 3C 40"}));
    EXPECT_EQ(ring.dropped(), 0u);
}

TEST(MidiRecordRingThreadsTest, AFullRingDropsWholeMessagesAndCountsThem) {
    Recorder recorder;
    Tr::MidiRecordRing ring(recorder, "test ring");
    const std::vector<uint8_t> note = MidiTestSupport::bytes("90 3C 40");
    // Blocking before the first push holds that note inside the sink, so nothing else leaves the
    // ring during the loop.
    recorder.blocked.store(true);
    ring.push(10, 1, 0, note.data(), 3); // the thread takes it and waits in the sink
    // Each message needs three pieces of room, so kPieces pushes ask for more room than the ring
    // has.
    const int longLength = Tr::MidiRecordRing::kPieceBytes * 3;
    const std::vector<uint8_t> sysex = counting(longLength);
    int queued = 0;
    for (size_t i = 0; i < Tr::MidiRecordRing::kPieces; ++i)
        queued += ring.push(11, 2, 0, sysex.data(), longLength) ? 1 : 0;
    EXPECT_GT(ring.dropped(), 0u);
    // Each push must be either queued or counted once as dropped.
    EXPECT_EQ(static_cast<uint64_t>(queued) + ring.dropped(), Tr::MidiRecordRing::kPieces);
    recorder.blocked.store(false);
    ring.flush();
    const std::vector<std::string> records = recorder.take();
    // The first record is the blocked note. The queued messages follow, each whole, and the
    // dropped ones never reach the sink.
    ASSERT_EQ(records.size(), static_cast<size_t>(queued) + 1);
    for (size_t i = 1; i < records.size(); ++i)
        EXPECT_EQ(records[i], "11/2/0 " + MidiTestSupport::hex(sysex.data(), longLength));
}

} // namespace
