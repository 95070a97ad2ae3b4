// The engine side of the end-to-end latency bench: the engine with its JACK backend and one
// translator, Note On (any channel, note and velocity) -> Control Change of the same numbers.
// It wants the probe's ports as its MIDI IN and MIDI OUT; they open when the probe appears (as
// any wanted port that is plugged in later). Runs until SIGINT or SIGTERM.
//
// latency-engine [source port] [target port]   (default latency-probe:out, latency-probe:in)
#include "engine/TPresetHandler.h"
#include "engine/TTransEngine.h"
#include "engine/TTransList.h"
#include "engine/TTransMsg.h"
#include "midi/MIDIAlias.h"
#include "midi/MIDIAliasManager.h"
#include "midi/MidiManager.h"
#include "midi/MidiSystemFactory.h"
#include "platform/linux/JackMidiSystem.h"

#include "../NoteToControlChange.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopping = 0;

void addTranslator(Tr::TTransEngine& engine, Tr::MIDIAliasManager& aliases, const char* target) {
    const NoteToControlChange actions(aliases.getAlias(target, Tr::MIDIAlias::kOut, true, 0));
    Tr::TTransMsgPtr translator = Tr::makeTranslator();
    translator->build("note to cc", actions.in.toString(), actions.out.toString(),
                      "Actv01Stop00OutO00", nullptr);
    engine.presetHandler().addPreset(0)->addTranslator(std::move(translator));
}

} // namespace

int main(int argc, char** argv) {
    const char* source = argc > 1 ? argv[1] : "latency-probe:out";
    const char* target = argc > 2 ? argv[2] : "latency-probe:in";
    Tr::registerMidiActions();
    Platform::JackMidiSystem system;
    if (!system.isConnected()) {
        std::fprintf(stderr, "latency-engine: no JACK server\n");
        return 1;
    }
    Tr::MIDIAliasManager aliases;
    Tr::TTransEngine engine;
    Tr::MidiManager manager(Tr::MidiManager::Options{&aliases, true});
    Tr::MidiSystemFactory factory(system);
    manager.addFactory(&factory);
    manager.connectEngine(&engine);
    manager.start();
    manager.refresh(true);
    addTranslator(engine, aliases, target);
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
    return 0;
}
