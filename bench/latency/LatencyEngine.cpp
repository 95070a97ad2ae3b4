// The engine side of the end-to-end latency bench: the engine with its JACK backend and one
// translator, Note On (any channel, note and velocity) -> Control Change of the same numbers.
// It wants the probe's ports as its MIDI IN and MIDI OUT; they open when the probe appears (as
// any wanted port that is plugged in later). Runs until SIGINT or SIGTERM.
//
// With --cycle-timing, every delivery is timed and, at the end, what the first message of a
// JACK cycle took and what each later one took are printed (the timing costs CPU of its own:
// leave it out where the CPU is measured).
//
// latency-engine [--cycle-timing] [source port] [target port]
//                (default latency-probe:out, latency-probe:in)
#include "CycleTimedMidiSystem.h"
#include "engine/TPresetHandler.h"
#include "engine/TTransEngine.h"
#include "engine/TTransList.h"
#include "midi/MIDIAliasManager.h"
#include "midi/MidiManager.h"
#include "midi/MidiSystemFactory.h"
#include "platform/linux/JackMidiSystem.h"
#include "project/RegisterAllActions.h"

#include "../../tests/midi/MidiTestSupport.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopping = 0;

} // namespace

int main(int argc, char** argv) {
    const bool timed = argc > 1 && std::strcmp(argv[1], "--cycle-timing") == 0;
    if (timed) {
        --argc;
        ++argv;
    }
    const char* source = argc > 1 ? argv[1] : "latency-probe:out";
    const char* target = argc > 2 ? argv[2] : "latency-probe:in";
    Tr::registerAllActions();
    Platform::JackMidiSystem jack;
    if (!jack.isConnected()) {
        std::fprintf(stderr, "latency-engine: no JACK server\n");
        return 1;
    }
    std::optional<CycleTimedMidiSystem> timing;
    if (timed)
        timing.emplace(jack);
    Platform::MidiSystem& system = timing ? static_cast<Platform::MidiSystem&>(*timing) : jack;
    Tr::MIDIAliasManager aliases;
    Tr::TTransEngine engine;
    Tr::MidiManager manager(Tr::MidiManager::Options{&aliases, true});
    Tr::MidiSystemFactory factory(system);
    manager.addFactory(&factory);
    manager.connectEngine(&engine);
    manager.start();
    manager.refresh(true);
    engine.presetHandler().addPreset(0)->addTranslator(MidiTestSupport::noteToControlChange(
        aliases.getAlias(target, Tr::MIDIAlias::kOut, true, 0), "Actv01Stop00OutO00"));
    // wanted: opened as soon as the probe's ports exist
    manager.open(manager.findOrAddEntry(source, 0, true), true);
    manager.open(manager.findOrAddEntry(target, 0, false), false);

    std::signal(SIGINT, [](int) { stopping = 1; });
    std::signal(SIGTERM, [](int) { stopping = 1; });
    while (!stopping)
        pause();
    manager.stop();
    manager.connectEngine(nullptr);
    manager.removeFactory(&factory);
    if (timing) {
        const CycleTimedMidiSystem::Figures figures = timing->figures();
        std::printf("first message of a cycle %.2f us, each later one %.0f ns (%lld cycles, %lld "
                    "later messages)\n",
                    figures.firstNanos / 1000.0, figures.laterNanos,
                    static_cast<long long>(figures.cycles), static_cast<long long>(figures.later));
    }
    return 0;
}
