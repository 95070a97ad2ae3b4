// MIDI capture for the editor: what each incoming message turns into, as the actions' stored
// forms and descriptions, made on the capture's own thread from what the filter copied.
#include "midi/MidiCapture.h"

#include "MidiTestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace MidiTestSupport;

// Keeps one "slot description" line per action under a mutex, because midiCaptured runs on the
// capture's own thread while the test reads the lines on its own thread.
class Recorder : public Tr::MidiCapture::Listener {
public:
    void midiCaptured(int slot, const uint8_t*, int,
                      std::vector<std::unique_ptr<Tr::TTransMidiAction>>& actions) override {
        std::lock_guard<std::mutex> hold(mutex_);
        for (const auto& action : actions) {
            // An ASSERT inside a void function returns from midiCaptured, so the remaining actions
            // of that call go unrecorded.
            ASSERT_TRUE(action->isIncoming());
            lines_.push_back(std::to_string(slot) + " " + str(action->getDescription()));
        }
    }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> hold(mutex_);
        // Hands over the lines and leaves the list empty, so each take returns only what arrived
        // since the previous take.
        return std::exchange(lines_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Every message comes in on slot 3, which is why each expected line starts with "3 ".
void feed(Tr::MidiCapture& capture, const std::vector<std::string>& messages) {
    for (const std::string& message : messages) {
        const std::vector<uint8_t> data = bytes(message.c_str());
        const uint8_t* pointer = data.data();
        int length = static_cast<int>(data.size());
        int64_t timestamp = 0;
        bool pass = true;
        // The timestamp starts at 0 and pass starts as true; the checks below require the filter
        // to keep pass true and the pointer unchanged.
        capture.filterInput(3, timestamp, pointer, length, pass);
        EXPECT_TRUE(pass); // the message goes on unchanged
        EXPECT_EQ(pointer, data.data());
    }
    // The test reads the recorder right after feed returns, so everything captured must have
    // reached the listener by the time flush returns.
    capture.flush();
}

// Worked cases: 93 is a note on for channel 3+1 = 4, and with velocity 0 it counts as a note off.
// E0 00 40 is the centre of the 14-bit range (0x40 << 7 = 8192), shown as bend:0. CC 99 and 98 set
// the NRPN MSB and LSB, and CC 6 completes it as a fourth action. Bare data bytes with no status
// produce nothing.
TEST(MidiCaptureThreadsTest, EachMessageBecomesTheActionsThatMatchIt) {
    const struct {
        const char* name;
        std::vector<std::string> messages;
        bool raw;
        bool timing;
        std::vector<std::string> captured;
    } cases[] = {
        {"control change",
         {"B0 07 64"},
         false,
         false,
         {"3 Control Change on ch. 1 with CC#:7 (0x07) and value:100 (0x64)"}},
        {"note on with velocity 0 is a note off",
         {"93 3C 00"},
         false,
         false,
         {"3 Note Off on ch. 4 with note:60 (0x3C) and velocity:0 (0x00)"}},
        {"pitch bend", {"E0 00 40"}, false, false, {"3 Pitch Bend on ch. 1 with bend:0 (0x00)"}},
        {"an NRPN completes with its data entry",
         {"B1 63 01", "B1 62 02", "B1 06 05"},
         false,
         false,
         {"3 Control Change on ch. 2 with CC#:99 (0x63) and value:1 (0x01)",
          "3 Control Change on ch. 2 with CC#:98 (0x62) and value:2 (0x02)",
          "3 Control Change on ch. 2 with CC#:6 (0x06) and value:5 (0x05)",
          "3 NRPN 7-bit with MSB=1 (0x01) LSB=2 (0x02) on ch. 2 with value:5 (0x05)"}},
        {"system exclusive in one event", {"F0 43 10 F7"}, false, false, {"3 MIDI F0 43 10 F7"}},
        {"system exclusive in pieces",
         {"F0 43", "10 20", "F7"},
         false,
         false,
         {"3 MIDI F0 43 10 20 F7"}},
        {"a piece that never ended comes before the next message",
         {"F0 43 10", "C0 05"},
         true,
         false,
         {"3 MIDI F0 43 10", "3 MIDI C0 05"}},
        {"raw capture", {"90 3C 40"}, true, false, {"3 MIDI 90 3C 40"}},
        {"timing clock and active sensing are left out",
         {"F8", "FE", "FA"},
         false,
         false,
         {"3 Start Sequence"}},
        {"timing clock when asked for", {"F8", "FE"}, false, true, {"3 Timing Clock"}},
        {"a fragment of nothing", {"40 7F"}, false, false, {}},
    };
    // A fresh recorder and capture for each row, so no half-received state carries over from one
    // row to the next.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Recorder recorder;
        Tr::MidiCapture capture(recorder);
        capture.setRaw(row.raw);
        capture.setTimingMessages(row.timing);
        feed(capture, row.messages);
        EXPECT_EQ(recorder.take(), row.captured);
    }
}

// A sequence that was half received when the capture was reset does not complete afterwards.
TEST(MidiCaptureThreadsTest, ResetForgetsHalfReceivedSequences) {
    Recorder recorder;
    Tr::MidiCapture capture(recorder);
    // The two CCs give two lines, and the F0 01 that never ends gives none yet.
    feed(capture, {"B0 63 01", "B0 62 02", "F0 01"});
    // Throws away the two control-change lines so that only what follows the reset is compared.
    recorder.take();
    capture.reset();
    // After the reset, CC 6 is a plain control change with no NRPN, and "02 F7" closes no system
    // exclusive, so it gives nothing.
    feed(capture, {"B0 06 05", "02 F7"});
    EXPECT_EQ(
        recorder.take(),
        std::vector<std::string>{"3 Control Change on ch. 1 with CC#:6 (0x06) and value:5 (0x05)"});
}

} // namespace
