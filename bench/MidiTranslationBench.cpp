// Matched Note On -> Control Change translations per second along the whole input path: a port
// of the system kind delivers 90 3C 40, the MIDI manager hands it to the engine, the translator's
// incoming MIDI action matches and captures, its outgoing MIDI action builds B0 3C 40 and sends
// it through the manager to a counting output port. The counter "allocs/event" counts every
// operator new on the way (target: 0).
#include "engine/TPresetHandler.h"
#include "engine/TTransEngine.h"
#include "engine/TTransList.h"
#include "engine/TTransMsg.h"
#include "midi/MIDIAlias.h"
#include "midi/MIDIAliasManager.h"
#include "midi/MidiManager.h"
#include "midi/MidiMessageType.h"
#include "midi/MidiSystemFactory.h"
#include "midi/TTransMidiAction.h"
#include "platform/MidiSystem.h"
#include "project/RegisterAllActions.h"

#include "../tests/midi/MidiTestSupport.h"
#include "CountingAllocator.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace {

// One input "Keys" the benchmark drives itself and one output "Synth" that only counts.
class CountingMidiSystem final : public Platform::MidiSystem {
public:
    class Output final : public Platform::MidiOutputPort {
    public:
        explicit Output(std::atomic<long>& sent) : sent_(sent) {}
        Platform::MidiResult sendShort(const uint8_t*, int length) override {
            return count(length);
        }
        Platform::MidiResult sendLong(const uint8_t*, int length) override { return count(length); }

    private:
        Platform::MidiResult count(int length) {
            sent_.fetch_add(length, std::memory_order_relaxed);
            return Platform::MidiResult::kOk;
        }
        std::atomic<long>& sent_;
    };
    class Input final : public Platform::MidiInputPort {};

    std::string backendName() const override { return "counting"; }
    std::vector<Platform::MidiPortInfo> ports(bool isInput) override {
        Platform::MidiPortInfo port;
        port.id = isInput ? "in" : "out";
        port.name = isInput ? "Keys" : "Synth";
        port.isInput = isInput;
        return {port};
    }
    Platform::MidiResult openInput(const std::string&, Platform::MidiInputCallback& callback,
                                   std::unique_ptr<Platform::MidiInputPort>& port,
                                   std::string&) override {
        callback_ = &callback;
        port = std::make_unique<Input>();
        return Platform::MidiResult::kOk;
    }
    Platform::MidiResult openOutput(const std::string&,
                                    std::unique_ptr<Platform::MidiOutputPort>& port,
                                    std::string&) override {
        port = std::make_unique<Output>(sentBytes);
        return Platform::MidiResult::kOk;
    }
    void setListener(Listener*) override {}

    void feed(const uint8_t* data, int length) { callback_->midiInput(data, length, -1); }
    // count blocks that arrived together, as a cycle of the JACK backend delivers them
    void cycle(const uint8_t* data, int length, int count) {
        callback_->midiInputCycle(cycleMicros_ += 5333);
        for (int i = 0; i < count; ++i)
            callback_->midiInput(data, length, -1);
        callback_->midiInputCycleEnd();
    }

    std::atomic<long> sentBytes{0};

private:
    Platform::MidiInputCallback* callback_ = nullptr;
    int64_t cycleMicros_ = 0;
};

// The engine and its ports: one preset of `others` translators whose pattern differs from the
// matching one only in the note (what each non-matching translator costs), then the matching one.
class Translation {
public:
    explicit Translation(int64_t others)
        : engine_(Tr::TTransEngine::Options{true, 0, 0}),
          manager_(Tr::MidiManager::Options{&aliases_, false}), factory_(system) {
        using Msg = Tr::SimpleMidiMessage;
        manager_.addFactory(&factory_);
        manager_.connectEngine(&engine_);
        manager_.start();
        manager_.refresh(true);
        opened_ = manager_.open(manager_.findEntry("Keys", 0, true), true) &&
                  manager_.open(manager_.findEntry("Synth", 0, false), false);

        const MidiTestSupport::NoteToControlChangeActions actions(
            aliases_.getAlias("Synth", Tr::MIDIAlias::kOut, false, 0));
        Tr::TTransList* preset = engine_.presetHandler().addPreset(0);
        Tr::TTransMidiAction otherNote(true);
        otherNote.setSimple(Tr::kMidiNoteOn, Tr::VarOrNumber(), Tr::VarOrNumber::number(0x3B),
                            Tr::VarOrNumber(), 0, 0, Msg::kChannelAny | Msg::kValue2Any, -1, -1,
                            -1);
        for (int64_t i = 0; i < others; ++i) {
            Tr::TTransMsgPtr other = Tr::makeTranslator();
            other->build("other", otherNote.toString(), actions.out.toString(),
                         "Actv01Stop00OutO00", nullptr);
            preset->addTranslator(std::move(other));
        }
        Tr::TTransMsgPtr translator = Tr::makeTranslator();
        translator->build("bench", actions.in.toString(), actions.out.toString(),
                          "Actv01Stop00OutO00", nullptr);
        preset->addTranslator(std::move(translator));
    }
    ~Translation() {
        manager_.stop();
        manager_.connectEngine(nullptr);
        manager_.removeFactory(&factory_);
    }
    bool opened() const { return opened_; }

    CountingMidiSystem system;

private:
    Tr::MIDIAliasManager aliases_;
    Tr::TTransEngine engine_;
    Tr::MidiManager manager_;
    Tr::MidiSystemFactory factory_;
    bool opened_ = false;
};

const uint8_t noteOn[3] = {0x90, 0x3C, 0x40};

void MatchedNoteOnToControlChange(benchmark::State& state) {
    Tr::registerAllActions();
    Translation translation(state.range(0));
    CountingMidiSystem& system = translation.system;
    if (!translation.opened()) {
        state.SkipWithError("ports did not open");
        return;
    }
    system.feed(noteOn, 3); // the first event may set up what later ones reuse
    const long sentBefore = system.sentBytes.load();
    const long allocationsBefore = BenchSupport::allocations();
    for (auto _ : state)
        system.feed(noteOn, 3);
    const long events = static_cast<long>(state.iterations());
    state.counters["allocs/event"] =
        double(BenchSupport::allocations() - allocationsBefore) / double(events ? events : 1);
    if (system.sentBytes.load() - sentBefore != 3 * events)
        state.SkipWithError("not every event was translated");
    state.SetItemsProcessed(state.iterations());
}

// A JACK cycle as the engine meets it at 10,000 messages/s: 53 messages that arrive together
// every 5.3 ms, after the other programs of the cycle have pushed the engine's code and data out
// of the caches. Between two cycles the benchmark writes over a buffer larger than the caches;
// that part is not timed. What the engine costs live is mostly this, not the warm figure above.
// With the argument 0 the caches stay warm: the difference is what cold caches cost.
void CycleOfNoteOnToControlChange(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    constexpr size_t kEvictBytes = size_t(64) << 20;
    constexpr int kMessagesPerCycle = 53;
    Tr::registerAllActions();
    Translation translation(0);
    CountingMidiSystem& system = translation.system;
    if (!translation.opened()) {
        state.SkipWithError("ports did not open");
        return;
    }
    std::vector<uint8_t> evict(cold ? kEvictBytes : 0);
    uint8_t round = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            std::memset(evict.data(), ++round, evict.size());
            benchmark::ClobberMemory();
            state.ResumeTiming();
        }
        system.cycle(noteOn, 3, kMessagesPerCycle);
    }
    state.SetItemsProcessed(state.iterations() * kMessagesPerCycle);
}

BENCHMARK(MatchedNoteOnToControlChange)->Arg(0)->Arg(100)->Arg(1000);
BENCHMARK(CycleOfNoteOnToControlChange)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(CycleOfNoteOnToControlChange)->Arg(1)->Iterations(400)->Unit(benchmark::kMicrosecond);

} // namespace
