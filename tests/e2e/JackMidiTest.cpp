// MIDI in -> translation -> MIDI out over a private JACK server, against peer programs: the
// RtMidi JACK API in Python sends, jack_midi_dump receives.
#include "JackPeers.h"

#include "../midi/MidiPortsTestSupport.h"
#include "../midi/MidiTestSupport.h"
#include "../support/ReportedMessages.h"
#include "../support/WaitUntil.h"
#include "engine/TPresetHandler.h"
#include "engine/TProjectEditor.h"
#include "engine/TRulesEditor.h"
#include "engine/TTransEngine.h"
#include "engine/TTransList.h"
#include "engine/TTransMsg.h"
#include "foundation/SystemClock.h"
#include "midi/MIDIAlias.h"
#include "midi/MIDIAliasList.h"
#include "midi/MIDIAliasManager.h"
#include "midi/MIDIRouter.h"
#include "midi/MidiManager.h"
#include "midi/MidiMessageType.h"
#include "midi/MidiSystemFactory.h"
#include "midi/TTransMidiAction.h"
#include "platform/linux/JackMidiSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using JackPeers::dumpedMessages;
using JackPeers::Process;
using Strings = std::vector<std::string>;
using TestSupport::waitUntil;

std::string tempPath(const std::string& what) {
    return "/tmp/corvane-e2e-" + std::to_string(getpid()) + "-" + what;
}

// "90 nn vv" for note number n of a run: distinct notes and velocities, never velocity 0.
std::string numbered(const char* status, int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%s %02X %02X", status, n / 127, n % 127 + 1);
    return text;
}

std::string sysex(int length) {
    std::string text = "F0";
    for (int i = 1; i < length - 1; ++i) {
        char pair[4];
        std::snprintf(pair, sizeof pair, " %02X", i % 0x80);
        text += pair;
    }
    return text + " F7";
}

class JackMidiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << "cannot start a private JACK server";
        Tr::registerMidiActions();
        system = std::make_unique<Platform::JackMidiSystem>();
        ASSERT_TRUE(system->isConnected());
        factory = std::make_unique<Tr::MidiSystemFactory>(*system);
        manager.addDeviceControlListener(&control);
        manager.addFactory(factory.get());
        manager.connectEngine(&engine);
        manager.start();
        control.take();
    }
    void TearDown() override {
        manager.stop();
        manager.connectEngine(nullptr);
        if (factory)
            manager.removeFactory(factory.get());
        manager.removeDeviceControlListener(&control);
        factory.reset();
        // the test's peers may still be leaving the server, and a client closed while that
        // happens can take libjack's lock with it (see JackMidiSystem): let them go first
        if (system && system->isConnected()) {
            waitUntil([&] { return system->ports(true).empty() && system->ports(false).empty(); });
            usleep(200000);
        }
        system.reset();
        for (const std::string& file : files)
            std::remove(file.c_str());
    }

    // A Python peer named name; its port names are "<name>:out" and "<name>-in:in". Returns
    // the file it writes.
    std::string startPeer(Process& peer, const std::string& name) {
        const std::string file = tempPath(name);
        files.push_back(file);
        EXPECT_TRUE(peer.start({"/usr/bin/python3", "-c", JackPeers::kPeerScript, name}, file));
        EXPECT_TRUE(waitUntil([&] { return peerMessages(file, true).size() == 1; }));
        return file;
    }
    // What the peer's input received after its "ready" line (and that line when asked).
    static Strings peerMessages(const std::string& file, bool withReady = false) {
        Strings lines;
        std::istringstream text(JackPeers::readFile(file));
        std::string line;
        bool ready = false;
        while (std::getline(text, line)) {
            if (ready)
                lines.push_back(line);
            else if (line == "ready" && (ready = true) && withReady)
                lines.push_back(line);
        }
        return lines;
    }
    // jack_midi_dump as client name; its port is "<name>:input". Returns the file it writes.
    std::string startDump(Process& dump, const std::string& name) {
        const std::string file = tempPath(name);
        files.push_back(file);
        EXPECT_TRUE(dump.start({"stdbuf", "-oL", "jack_midi_dump", name}, file));
        EXPECT_TRUE(waitUntil([&] { return hasPort(false, name + ":input"); }));
        return file;
    }
    bool hasPort(bool isInput, const std::string& id) {
        for (const Platform::MidiPortInfo& info : system->ports(isInput))
            if (info.id == id)
                return true;
        return false;
    }
    int openEntry(const std::string& name, bool isInput) {
        manager.refresh(true);
        const int slot = manager.findEntry(name.c_str(), 0, isInput);
        EXPECT_GE(slot, 0) << name;
        EXPECT_TRUE(manager.open(slot, isInput))
            << name << ": " << ::testing::PrintToString(control.take());
        return slot;
    }
    // keys:out -> NoteOn to ControlChange -> keys-in:in, the peer's own input (jack_midi_dump
    // drops what exceeds its small buffer). Returns the file the peer writes.
    std::string translateKeysToThemselves(Process& keys) {
        const std::string file = startPeer(keys, "keys");
        openEntry("keys:out", true);
        openEntry("keys-in:in", false);
        EXPECT_TRUE(JackPeers::waitConnected("keys:out"));
        EXPECT_TRUE(JackPeers::waitConnected("keys-in:in"));
        addTranslator("keys-in:in", "Actv01Stop00OutO00");
        return file;
    }
    Tr::MIDIAlias* alias(const std::string& name, bool isInput) {
        return aliases.getAlias(name.c_str(), isInput ? Tr::MIDIAlias::kIn : Tr::MIDIAlias::kOut,
                                false, 0);
    }

    // NoteOn -> ControlChange of the same numbers to output.
    void addTranslator(const std::string& output, const char* options) {
        engine.presetHandler().addPreset(0)->addTranslator(
            MidiTestSupport::noteToControlChange(alias(output, false), options));
    }

    JackPeers::Server server; // outlives every client
    MidiPortsTest::RecordingControl control;
    Tr::MIDIAliasManager aliases;
    Tr::TTransEngine engine;
    Tr::MidiManager manager{Tr::MidiManager::Options{&aliases, true}};
    Tr::MIDIRouter router{Tr::MIDIRouter::Options{&aliases, &manager, true}};
    std::unique_ptr<Platform::JackMidiSystem> system;
    std::unique_ptr<Tr::MidiSystemFactory> factory;
    Strings files;
};

TEST_F(JackMidiTest, PortsOfOtherClientsAreListedAndOwnOnesAreNot) {
    Process peer;
    startPeer(peer, "lister");
    EXPECT_TRUE(hasPort(true, "lister:out"));
    EXPECT_TRUE(hasPort(false, "lister-in:in"));
    EXPECT_FALSE(hasPort(false, "lister:out")); // an output port is no MIDI OUT
    openEntry("lister:out", true);
    openEntry("lister-in:in", false);
    for (bool isInput : {true, false})
        for (const Platform::MidiPortInfo& info : system->ports(isInput))
            EXPECT_NE(info.id.rfind(system->clientName() + ":", 0), 0u) << info.id;
}

TEST_F(JackMidiTest, NoteOnBecomesControlChangeAndTheRouteForwardsOnlyWhatPasses) {
    Process keys, synth, thru;
    startPeer(keys, "keys");
    const std::string synthFile = startDump(synth, "synth");
    const std::string thruFile = startDump(thru, "thru");
    const int64_t beforeOpen = Vorn::systemMillis();
    openEntry("keys:out", true);
    MidiPortsTest::RecordingData arrivals;
    manager.addDataListener(&arrivals);
    openEntry("synth:input", false);
    openEntry("thru:input", false);
    ASSERT_TRUE(JackPeers::waitConnected("keys:out"));
    ASSERT_TRUE(JackPeers::waitConnected("synth:input"));
    ASSERT_TRUE(JackPeers::waitConnected("thru:input"));
    router.createRoute(alias("keys:out", true), alias("thru:input", false));
    addTranslator("synth:input", "Actv01Stop00OutO00");

    keys.say("90 3C 40");
    ASSERT_TRUE(waitUntil([&] { return !dumpedMessages(synthFile).empty(); }));
    keys.say("80 3C 00"); // no translator takes it: along the route only
    ASSERT_TRUE(waitUntil([&] { return !dumpedMessages(thruFile).empty(); }));
    EXPECT_EQ(dumpedMessages(synthFile), Strings{"B0 3C 40"});
    EXPECT_EQ(dumpedMessages(thruFile), Strings{"80 3C 00"});

    // a translator that outputs the original lets it through the route as well
    engine.presetHandler().clearPresets();
    addTranslator("synth:input", "Actv01Stop00OutO01");
    keys.say("91 40 7F");
    ASSERT_TRUE(waitUntil([&] { return dumpedMessages(thruFile).size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return dumpedMessages(synthFile).size() == 2; }));
    EXPECT_EQ(dumpedMessages(synthFile), (Strings{"B0 3C 40", "B1 40 7F"}));
    EXPECT_EQ(dumpedMessages(thruFile), (Strings{"80 3C 00", "91 40 7F"}));

    // time stamps: milliseconds since the input opened, on the server's clock between readings
    // of ours
    manager.removeDataListener(&arrivals);
    const int64_t sinceOpen = Vorn::systemMillis() - beforeOpen;
    ASSERT_EQ(arrivals.timestamps.size(), 3u);
    for (size_t i = 0; i < arrivals.timestamps.size(); ++i) {
        EXPECT_GE(arrivals.timestamps[i], i == 0 ? 0 : arrivals.timestamps[i - 1]);
        EXPECT_LE(arrivals.timestamps[i], sinceOpen);
    }
}

TEST_F(JackMidiTest, LongSystemExclusiveAndTimingClockPassIntact) {
    // jack_midi_dump prints long messages in pieces: the peer's own input shows each as a whole
    Process peer;
    const std::string received = startPeer(peer, "clock");
    openEntry("clock:out", true);
    openEntry("clock-in:in", false);
    ASSERT_TRUE(JackPeers::waitConnected("clock:out"));
    ASSERT_TRUE(JackPeers::waitConnected("clock-in:in"));
    router.createRoute(alias("clock:out", true), alias("clock-in:in", false));

    const std::string big = sysex(5000);
    peer.say(big); // forwarded on the process thread, inline
    peer.say("F8");
    ASSERT_TRUE(waitUntil([&] { return peerMessages(received).size() == 2; }));
    // and sent from this thread, through the ring into the next cycle
    const std::vector<uint8_t> bytes = MidiPortsTest::hex(big);
    Tr::MIDIAliasList to;
    to.add(alias("clock-in:in", false));
    EXPECT_GT(manager.send(to, bytes.data(), int(bytes.size())), 0);
    ASSERT_TRUE(waitUntil([&] { return peerMessages(received).size() == 3; }));
    EXPECT_EQ(peerMessages(received), (Strings{big, "F8", big}));
}

TEST_F(JackMidiTest, WantedInputIsReportedOnceDiscoveredUnpluggedAndReopened) {
    MidiPortsTest::RecordingData data;
    manager.addDataListener(&data);
    manager.setPendingInterval(100);
    const int slot = manager.findOrAddEntry("later:out", 0, true);
    EXPECT_FALSE(manager.open(slot, true));
    EXPECT_FALSE(manager.open(slot, true));
    EXPECT_EQ(control.take(), Strings{"problem: MIDI IN \"later:out\" does not exist. It is set to "
                                      "'pending' so that it is used automatically when you plug "
                                      "it in."});

    const Strings opened{"message: Discovered MIDI INPUT : later:out",
                         "message: Opened MIDI IN: later:out"};
    Strings seen;
    const auto collect = [&](size_t count) {
        return waitUntil([&] {
            for (std::string& line : control.take())
                if (line.find("later:out") != std::string::npos) // the peer's own input aside
                    seen.push_back(line);
            return seen.size() >= count;
        });
    };
    {
        Process peer;
        startPeer(peer, "later");
        ASSERT_TRUE(collect(2));
        EXPECT_EQ(seen, opened);
        peer.say("90 3C 40");
        ASSERT_TRUE(waitUntil([&] { return data.messages.size() == 1; }));
        seen.clear();
        peer.finish();
        ASSERT_TRUE(collect(3));
        EXPECT_EQ(seen, (Strings{"message: Vanished MIDI INPUT   : later:out",
                                 "message: Closed MIDI IN: later:out",
                                 "warning: MIDI input \"later:out\" unplugged. It is set to "
                                 "'pending' so that it is used automatically when you plug it "
                                 "in."}));
    }
    seen.clear();
    Process again;
    startPeer(again, "later");
    ASSERT_TRUE(collect(2));
    EXPECT_EQ(seen, opened);
    again.say("80 3C 00");
    ASSERT_TRUE(waitUntil([&] { return data.messages.size() == 2; }));
    EXPECT_EQ(data.messages, (Strings{"90 3C 40", "80 3C 00"}));
    manager.removeDataListener(&data);
}

TEST_F(JackMidiTest, ServerDeathUnplugsThePortsAndTheClientReconnects) {
    const auto seenWith = [&](const std::string& part, size_t count) {
        Strings seen;
        waitUntil([&] {
            for (std::string& line : control.take())
                if (line.find(part) != std::string::npos)
                    seen.push_back(line);
            return seen.size() >= count;
        });
        return seen;
    };
    Process peer;
    startPeer(peer, "phoenix");
    const int slot = openEntry("phoenix:out", true);
    control.take();

    server.stop();
    ASSERT_TRUE(waitUntil([&] { return !system->isConnected(); }));
    EXPECT_EQ(seenWith("phoenix:out", 3),
              (Strings{"message: Vanished MIDI INPUT   : phoenix:out",
                       "message: Closed MIDI IN: phoenix:out",
                       "warning: MIDI input \"phoenix:out\" unplugged. It is set to 'pending' so "
                       "that it is used automatically when you plug it in."}));
    EXPECT_FALSE(manager.isStopped());
    peer.stop();

    ASSERT_TRUE(server.start());
    ASSERT_TRUE(waitUntil([&] { return system->isConnected(); }));
    Process back;
    startPeer(back, "phoenix");
    EXPECT_EQ(seenWith("phoenix:out", 2), (Strings{"message: Discovered MIDI INPUT : phoenix:out",
                                                   "message: Opened MIDI IN: phoenix:out"}));
    EXPECT_EQ(manager.entryState(slot, true), Tr::MidiManager::kStateOpen);
}

// Far more than a cycle can carry, sent into one output at once: the messages that find no room
// are counted and reported once as the burst begins and once as the output recovers, never as a
// closed port; what follows the recovery goes out again.
TEST_F(JackMidiTest, AFullOutputReportsItsDropsOnceAndItsRecoveryOnce) {
    Process peer;
    const std::string received = startPeer(peer, "sink");
    openEntry("sink-in:in", false);
    ASSERT_TRUE(JackPeers::waitConnected("sink-in:in"));
    control.take();
    Tr::MIDIAliasList to;
    to.add(alias("sink-in:in", false));
    const uint8_t note[3] = {0x90, 0x3C, 0x40};
    int sent = 0, dropped = 0;
    for (int i = 0; i < 20000; ++i) {
        if (manager.send(to, note, 3) > 0)
            ++sent;
        else if (Tr::MidiManager::lastSendDropped())
            ++dropped;
    }
    EXPECT_GT(dropped, 0) << "sent " << sent;
    const auto drops = [&](Strings& lines) {
        return waitUntil([&] {
            for (std::string& line : control.take())
                lines.push_back(line);
            return !lines.empty() && lines.back().find("sends again") != std::string::npos;
        });
    };
    Strings lines;
    ASSERT_TRUE(drops(lines)) << ::testing::PrintToString(lines);
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("problem: MIDI OUT \"sink-in:in\" cannot take messages as fast as "
                             "they are sent: ",
                             0),
              0u)
        << lines[0];
    // every message dropped is counted, here or in the cycles that found no room for it (the
    // peer's own input may drop more: it cannot be the measure)
    EXPECT_EQ(lines[1].rfind("message: MIDI OUT \"sink-in:in\" sends again; ", 0), 0u) << lines[1];
    const unsigned long long counted = std::stoull(lines[1].substr(lines[1].find("; ") + 2));
    EXPECT_GE(counted, static_cast<unsigned long long>(dropped)) << lines[1];
    EXPECT_LT(counted, 20000u) << lines[1];

    const uint8_t after[3] = {0x90, 0x3D, 0x40};
    EXPECT_GT(manager.send(to, after, 3), 0);
    EXPECT_TRUE(waitUntil([&] {
        return !peerMessages(received).empty() && peerMessages(received).back() == "90 3D 40";
    }));
    usleep(1500000); // a quiet second more: nothing new to report
    EXPECT_TRUE(control.take().empty());
}

TEST_F(JackMidiTest, AnEditHoldingThePresetsDelaysTranslationsAndLosesNone) {
    Process keys;
    const std::string file = translateKeysToThemselves(keys);
    constexpr int kNotes = 200;
    Strings expected;
    Vorn::VRWLock& presets = engine.presetHandler().presetLock();
    presets.lockWrite();
    for (int n = 0; n < kNotes; ++n) {
        keys.say(numbered("90", n));
        expected.push_back(numbered("B0", n));
    }
    usleep(300000); // they arrive while the edit lasts
    const Strings duringEdit = peerMessages(file);
    presets.unlockWrite();
    EXPECT_TRUE(duringEdit.empty());
    ASSERT_TRUE(waitUntil([&] { return peerMessages(file).size() >= kNotes; }));
    EXPECT_EQ(peerMessages(file), expected);
}

TEST_F(JackMidiTest, EditsOfTheProjectWhileNotesFlowLoseAndDoubleNone) {
    Process keys;
    const std::string file = translateKeysToThemselves(keys);
    Tr::TProjectEditor editor(engine.presetHandler());
    Tr::TRulesEditor rules(engine.presetHandler());
    std::atomic<bool> done{false};
    // The GUI's thread: presets after the first come and go, their translators get actions,
    // and the translating translator's rules change, none of which touches its output.
    std::thread gui([&] {
        for (int i = 0; !done.load(); ++i) {
            const int presets = engine.presetHandler().presetCount();
            const int other = 1 + i % std::max(1, presets - 1);
            switch (i % 6) {
            case 0:
                editor.addPreset(1, Vorn::VString::format("p%d", i));
                break;
            case 1:
                editor.addTranslator(other, -1, "t");
                editor.createEnableAction(other, 0, true, 1);
                break;
            case 2:
                if (const auto lines = editor.presetClipboard(other))
                    editor.pastePreset(*lines, presets);
                break;
            case 3:
                rules.parseCode(0, 0, i % 12 ? "ga=ga+1" : "if ga>9 then ga=0");
                break;
            case 4:
                editor.movePreset(other, presets - 1);
                break;
            default:
                if (presets > 4)
                    editor.deletePreset(other);
                break;
            }
            usleep(200);
        }
    });
    constexpr int kNotes = 300;
    Strings expected;
    for (int n = 0; n < kNotes; ++n) {
        keys.say(numbered("90", n));
        expected.push_back(numbered("B0", n));
        usleep(1000);
    }
    const bool arrived = waitUntil([&] { return peerMessages(file).size() >= kNotes; });
    done.store(true);
    gui.join();
    ASSERT_TRUE(arrived);
    usleep(100000); // a doubled message would come now
    EXPECT_EQ(peerMessages(file), expected);
}

// What the engine sends to its outputs, in the order it sends it (a receiver on the JACK server
// may not take a thousand events in one cycle: JACK's own buffers set that limit).
class RecordingOutput : public Tr::MidiOutDeviceFilter {
public:
    void filterOutput(int, const uint8_t*& data, int& length, bool&) override {
        std::lock_guard<std::mutex> hold(mutex_);
        sent_.push_back(MidiPortsTest::hexText(data, length));
    }
    Strings sent() {
        std::lock_guard<std::mutex> hold(mutex_);
        return sent_;
    }

private:
    std::mutex mutex_;
    Strings sent_;
};

TEST_F(JackMidiTest, GarbageCutSystemExclusiveAndAFloodLeaveTheEngineRunning) {
    TestSupport::ReportedMessages reports;
    Process keys;
    const std::string file = translateKeysToThemselves(keys);
    // data bytes without a status, undefined statuses, a lone end of exclusive, and system
    // exclusives cut short by a note: only the notes are translated
    for (const char* garbage :
         {"3C 40", "F4", "F5 01", "FD", "F7", "F0 01 02 03", "90 3C 40", "F0 7E 7F", "91 40 7F"})
        keys.say(garbage);
    ASSERT_TRUE(waitUntil([&] { return peerMessages(file).size() >= 2; }));
    usleep(100000);
    EXPECT_EQ(peerMessages(file), (Strings{"B0 3C 40", "B1 40 7F"}));

    // a flood while an edit holds the presets: far more than the hand-off ring holds
    constexpr int kNotes = 4000;
    Process flood;
    const std::string floodFile = tempPath("flood");
    files.push_back(floodFile);
    ASSERT_TRUE(flood.start(
        {"/usr/bin/python3", "-c", JackPeers::kFloodScript, "flood", std::to_string(kNotes), "250"},
        floodFile));
    ASSERT_TRUE(waitUntil([&] { return JackPeers::readFile(floodFile) == "ready\n"; }));
    openEntry("flood:out", true);
    ASSERT_TRUE(JackPeers::waitConnected("flood:out"));
    RecordingOutput output;
    manager.addOutputFilter(&output);
    Vorn::VRWLock& presets = engine.presetHandler().presetLock();
    presets.lockWrite();
    flood.say("go");
    const std::string overflow = "0 MIDI IN buffer overflow (MIDI messages lost).";
    const bool told = waitUntil([&] { return !reports.lines().empty(); });
    presets.unlockWrite();
    ASSERT_TRUE(told);
    ASSERT_TRUE(waitUntil([&] { return reports.lines().size() >= 2; }));
    EXPECT_EQ(reports.lines(), (Strings{overflow, "2 MIDI IN buffer OK."}));

    // what got through was sent once each and in order, and the engine still translates
    usleep(300000); // the flood's last cycles (it takes about 16)
    const Strings out = output.sent();
    manager.removeOutputFilter(&output);
    int last = -1;
    for (const std::string& message : out) {
        ASSERT_EQ(message.substr(0, 3), "B2 ") << message;
        const int n = std::stoi(message.substr(3, 2), nullptr, 16) * 127 +
                      std::stoi(message.substr(6, 2), nullptr, 16) - 1;
        ASSERT_GT(n, last) << message;
        last = n;
    }
    EXPECT_GT(out.size(), 1000u);
    EXPECT_LT(out.size(), size_t(kNotes));
    keys.say("93 10 20");
    ASSERT_TRUE(waitUntil([&] { return peerMessages(file).back() == "B3 10 20"; }));
}

// A system made and dropped at once, as `corvane ports` does, with and without activation: a
// drop that came while the supervisor thread was busy linking used to leave that thread (and the
// drop) waiting for good.
TEST(JackMidiSystemLifetime, ASystemDroppedAtOnceAlwaysEnds) {
    JackPeers::Server server;
    ASSERT_TRUE(server.start()) << "cannot start a private JACK server";
    for (int run = 0; run < 60; ++run) {
        Platform::JackMidiSystem::Options options;
        options.activate = run % 2 == 0;
        auto system = std::make_unique<Platform::JackMidiSystem>(options);
        ASSERT_TRUE(system->isConnected());
        system->ports(true);
        std::promise<void> dropped;
        std::future<void> done = dropped.get_future();
        // on another thread, so that a drop that never ends fails the test instead of hanging it
        std::thread([system = std::move(system), dropped = std::move(dropped)]() mutable {
            system.reset();
            dropped.set_value();
        }).detach();
        ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready)
            << "run " << run;
    }
}

// Our ports open and close while another client keeps changing the graph: each change makes the
// server send every client a latency notification, which libjack handles by walking the
// client's list of ports on its notification thread. A port taken out of that list at the same
// moment (unregistered) used to crash the engine there.
TEST(JackMidiSystemLifetime, PortsOpenAndCloseWhileAnotherClientChangesTheGraph) {
    JackPeers::Server server;
    ASSERT_TRUE(server.start()) << "cannot start a private JACK server";
    Process churn;
    const std::string file = "/tmp/corvane-e2e-churn-" + std::to_string(getpid());
    ASSERT_TRUE(churn.start({"/usr/bin/python3", "-c", JackPeers::kChurnScript, "churn"}, file));
    ASSERT_TRUE(waitUntil([&] { return JackPeers::readFile(file) == "ready\n"; }));
    Platform::JackMidiSystem system;
    ASSERT_TRUE(system.isConnected());
    MidiPortsTest::CollectingInput callback;
    // a long list of ports makes each walk through it take a while
    std::vector<std::unique_ptr<Platform::MidiInputPort>> kept(48);
    for (size_t n = 0; n < kept.size(); ++n) {
        std::string error;
        ASSERT_EQ(system.openOwnInput("kept " + std::to_string(n), callback, kept[n], error),
                  Platform::MidiResult::kOk)
            << error;
    }
    for (int run = 0; run < 400; ++run) {
        std::unique_ptr<Platform::MidiInputPort> in;
        std::unique_ptr<Platform::MidiOutputPort> out;
        std::string error;
        ASSERT_EQ(system.openOwnInput("churn in", callback, in, error), Platform::MidiResult::kOk)
            << error;
        ASSERT_EQ(system.openOwnOutput("churn out", out, error), Platform::MidiResult::kOk)
            << error;
    }
    std::remove(file.c_str());
}

} // namespace
