#pragma once

#include "platform/MidiSystem.h"

#include <atomic>
#include <cstdint>
#include <string>

// Wraps a MIDI system and times every input delivery on the input thread, the first message of
// each cycle apart from the messages after it: what the first one costs beyond the others is the
// price of caches gone cold while the engine slept between two cycles.
class CycleTimedMidiSystem final : public Platform::MidiSystem {
public:
    struct Figures {
        int64_t cycles = 0;
        double firstNanos = 0; // mean time the first message of a cycle took
        int64_t later = 0;
        double laterNanos = 0; // mean time each message after it took
    };

    explicit CycleTimedMidiSystem(Platform::MidiSystem& system);

    std::string backendName() const override { return system_.backendName(); }
    std::vector<Platform::MidiPortInfo> ports(bool isInput) override {
        return system_.ports(isInput);
    }
    Platform::MidiResult openInput(const std::string& id, Platform::MidiInputCallback& callback,
                                   std::unique_ptr<Platform::MidiInputPort>& port,
                                   std::string& error) override;
    Platform::MidiResult openOutput(const std::string& id,
                                    std::unique_ptr<Platform::MidiOutputPort>& port,
                                    std::string& error) override {
        return system_.openOutput(id, port, error);
    }
    void setListener(Listener* listener) override { system_.setListener(listener); }

    // The clock reads' own cost is taken off.
    Figures figures() const;

private:
    class TimedInput;
    struct Totals {
        // written by input threads only, one at a time per input; read once they are done
        std::atomic<int64_t> firstCount{0}, firstNanos{0}, laterCount{0}, laterNanos{0};
    };

    Platform::MidiSystem& system_;
    Totals totals_;
    int64_t clockNanos_; // what one pair of clock reads costs
};
