/*
 * Sets up a test fixture in which a fake MIDI system offers one input port, Keys, and two output
 * ports, Synth and Thru. A manager reaches these ports through a factory, opens all three and
 * passes input to an engine, and a router over the same aliases and manager can add routes. SetUp
 * must register the MIDI actions, add the ports and the factory, then start and refresh the
 * manager before open can find the entries. TearDown stops the manager before it detaches the
 * engine and the factory. The log lines and activity flags the engine reports are kept under a
 * mutex or atomically, and sent() reads and clears what each fake port received.
 */
#pragma once

// Fake system ports Keys (IN), Synth and Thru (OUT) opened in a MIDI manager that feeds an
// engine, with the engine's log and activity recorded.
#include "engine/ActionTypes.h"
#include "engine/TActionRegistry.h"
#include "engine/TPresetHandler.h"
#include "engine/TTransEngine.h"
#include "engine/TTransList.h"
#include "midi/MIDIAlias.h"
#include "midi/MIDIAliasManager.h"
#include "midi/MIDIRouter.h"
#include "midi/MidiManager.h"
#include "midi/MidiSystemFactory.h"
#include "platform/fake/FakeMidiSystem.h"

#include "MidiPortsTestSupport.h"
#include "MidiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace MidiPortsTest {

// Keeps only incoming and outgoing lines, prefixed "in: " or "out: "; plain messages and rule
// lines are ignored.
class RecordingLog : public Tr::TLogListener {
public:
    void logMessage(const Vorn::VString&) override {}
    void logIncoming(const Vorn::VString& text, int, int, int) override { add("in: ", text); }
    void logOutgoing(const Vorn::VString& text, int, int, int) override { add("out: ", text); }
    void logRule(const Vorn::VString&, int, int, int) override {}
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> hold(mutex_);
        return std::exchange(lines_, {});
    }

private:
    void add(const char* kind, const Vorn::VString& text) {
        std::lock_guard<std::mutex> hold(mutex_);
        lines_.push_back(kind + MidiTestSupport::str(text));
    }
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

class RecordingActivity : public Tr::TShowEventsListener {
public:
    // fetch_or gathers every flag reported since the last take, which returns that union and
    // resets it to zero.
    void addActivity(uint32_t flags) override { all.fetch_or(flags); }
    uint32_t take() { return all.exchange(0); }
    std::atomic<uint32_t> all{0};
};

class MidiRoadFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Tr::registerMidiActions();
        keys = system.addPort(true, "Keys");
        synth = system.addPort(false, "Synth");
        thru = system.addPort(false, "Thru");
        manager.addFactory(&factory);
        manager.connectEngine(&engine);
        manager.start();
        // The ports are added to the fake system before this refresh, so findEntry can see them
        // and the three opens succeed.
        manager.refresh(true);
        ASSERT_TRUE(manager.open(manager.findEntry("Keys", 0, true), true));
        ASSERT_TRUE(manager.open(manager.findEntry("Synth", 0, false), false));
        ASSERT_TRUE(manager.open(manager.findEntry("Thru", 0, false), false));
        // The listeners are set and incoming and outgoing logging switched on, so the tests
        // receive both "in:" and "out:" lines.
        engine.globals().setLogListener(&log);
        engine.globals().setActivityListener(&activity);
        engine.globals().setLogSwitch(Tr::TGlobalTranslateParams::kLogIncoming, 1);
        engine.globals().setLogSwitch(Tr::TGlobalTranslateParams::kLogOutgoing, 1);
    }
    void TearDown() override {
        // The manager is stopped first, so it no longer runs when the engine and the factory are
        // detached from it.
        manager.stop();
        manager.connectEngine(nullptr);
        manager.removeFactory(&factory);
    }

    // NoteOn on any channel, any note, any velocity into pp, qq, rr -> ControlChange on channel
    // pp, controller qq, value rr to the port Synth.
    void addTranslator(const char* options) {
        // The translator sends to the alias named "Synth", and the options text is passed
        // unchanged to the translator's build.
        engine.presetHandler().addPreset(0)->addTranslator(MidiTestSupport::noteToControlChange(
            aliases.getAlias("Synth", Tr::MIDIAlias::kOut, false, 0), options));
    }

    // Each block the port received becomes bracketed hex, so two blocks read "[B0 3C 40][B5 40
    // 7F]". Clearing afterwards means the next call sees only later sends.
    std::string sent(const std::string& id) {
        std::string text;
        for (const auto& block : system.sentBlocks(id))
            text += "[" + MidiTestSupport::hex(block.data(), static_cast<int>(block.size())) + "]";
        system.clearSent(id);
        return text;
    }

    // The declaration order matters: system and aliases are built before, and destroyed after, the
    // factory, manager and router that are given references or pointers to them.
    Platform::FakeMidiSystem system;
    Tr::MIDIAliasManager aliases;
    Tr::TTransEngine engine{Tr::TTransEngine::Options{true, 0, 0}};
    Tr::MidiManager manager{Tr::MidiManager::Options{&aliases, false}};
    Tr::MidiSystemFactory factory{system};
    Tr::MIDIRouter router{Tr::MIDIRouter::Options{&aliases, &manager, true}};
    RecordingLog log;
    RecordingActivity activity;
    std::string keys;
    std::string synth;
    std::string thru;
};

} // namespace MidiPortsTest
