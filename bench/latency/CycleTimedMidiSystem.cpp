/*
 * Wraps another MIDI system and times each input delivery. Only input opening differs from a plain
 * pass-through: openInput puts a TimedInput between the backend and the engine's callback, so the
 * backend calls TimedInput, which times the inner call and adds it to the shared Totals.
 * midiInputCycle marks the next message as the first of its cycle, so the first and later messages
 * are summed apart. The constructor measures what a pair of clock reads costs, and figures() takes
 * that off each mean.
 */
#include "CycleTimedMidiSystem.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace {

int64_t nowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A plain load then store instead of fetch_add: this holds only while each total has one writer at
// a time, as Totals requires.
void add(std::atomic<int64_t>& total, int64_t amount) {
    total.store(total.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
}

} // namespace

// Stands between the backend and the engine's input; owns the backend's port, which it closes
// first, so that no call reaches it once it is gone.
class CycleTimedMidiSystem::TimedInput final : public Platform::MidiInputPort,
                                               public Platform::MidiInputCallback {
public:
    TimedInput(Platform::MidiInputCallback& inner, Totals& totals)
        : inner_(inner), totals_(totals) {}
    ~TimedInput() override { port_.reset(); }

    std::unique_ptr<Platform::MidiInputPort>& port() { return port_; }

    // Setting first_ here puts the next midiInput of this cycle in the first bucket.
    void midiInputCycle(int64_t cycleMicros) override {
        first_ = true;
        inner_.midiInputCycle(cycleMicros);
    }
    void midiInputCycleEnd() override { inner_.midiInputCycleEnd(); }
    void midiInput(const uint8_t* data, int length, int64_t timestampMillis) override {
        const int64_t start = nowNanos();
        inner_.midiInput(data, length, timestampMillis);
        const int64_t took = nowNanos() - start;
        if (first_) {
            add(totals_.firstCount, 1);
            add(totals_.firstNanos, took);
            first_ = false;
        } else {
            add(totals_.laterCount, 1);
            add(totals_.laterNanos, took);
        }
    }
    void midiInputLost(bool vanished, const std::string& reason) override {
        inner_.midiInputLost(vanished, reason);
    }

private:
    Platform::MidiInputCallback& inner_;
    Totals& totals_;
    std::unique_ptr<Platform::MidiInputPort> port_;
    // Starts false, so messages delivered before any midiInputCycle count as later ones.
    bool first_ = false; // input thread only
};

CycleTimedMidiSystem::CycleTimedMidiSystem(Platform::MidiSystem& system) : system_(system) {
    // An odd count of 1001 gives a true median at index 500; the median is used so that one
    // preempted read does not skew the cost.
    std::array<int64_t, 1001> pairs{};
    for (int64_t& pair : pairs) {
        const int64_t start = nowNanos();
        pair = nowNanos() - start;
    }
    std::nth_element(pairs.begin(), pairs.begin() + pairs.size() / 2, pairs.end());
    clockNanos_ = pairs[pairs.size() / 2];
}

Platform::MidiResult CycleTimedMidiSystem::openInput(const std::string& id,
                                                     Platform::MidiInputCallback& callback,
                                                     std::unique_ptr<Platform::MidiInputPort>& port,
                                                     std::string& error) {
    auto timed = std::make_unique<TimedInput>(callback, totals_);
    // The backend gets the TimedInput as its callback and hands its port into timed->port(), so
    // the wrapper owns it.
    const Platform::MidiResult result = system_.openInput(id, *timed, timed->port(), error);
    // On failure timed is destroyed here and the caller's port stays as it was.
    if (result == Platform::MidiResult::kOk)
        port = std::move(timed);
    return result;
}

CycleTimedMidiSystem::Figures CycleTimedMidiSystem::figures() const {
    Figures figures;
    figures.cycles = totals_.firstCount.load();
    figures.later = totals_.laterCount.load();
    // With no cycles or no later messages, the mean stays 0 rather than dividing by zero. Example:
    // 50,000 ns over 10 cycles with a 40 ns clock pair gives 5,000 - 40 = 4,960 ns.
    if (figures.cycles > 0)
        figures.firstNanos =
            double(totals_.firstNanos.load()) / double(figures.cycles) - double(clockNanos_);
    if (figures.later > 0)
        figures.laterNanos =
            double(totals_.laterNanos.load()) / double(figures.later) - double(clockNanos_);
    return figures;
}
