#include "project/OfflineTranslation.h"

#include "engine/TPresetHandler.h"
#include "engine/TRuntimeDispatcher.h"
#include "engine/TTTManager.h"
#include "engine/TTransEngine.h"
#include "engine/TTransList.h"
#include "foundation/ErrorMessageCollector.h"
#include "foundation/SystemClock.h"
#include "foundation/VException.h"
#include "foundation/VTimer.h"
#include "midi/MIDIAlias.h"
#include "midi/MIDIAliasManager.h"
#include "midi/MIDIRouter.h"
#include "midi/MidiManager.h"
#include "midi/MidiPortListCache.h"
#include "midi/MidiStreamParser.h"
#include "midi/MidiSystemFactory.h"
#include "midi/OfflineMidiSystem.h"
#include "midi/TTransMidiAction.h"
#include "platform/fake/ManualClock.h"
#include "project/TProjectFile.h"

#include <algorithm>
#include <optional>

namespace Tr {

using Vorn::VString;

namespace {

// Rounds of due work within one millisecond before the project counts as never settling (a
// translator that keeps re-triggering itself without delay).
constexpr int kMaxRoundsPerMillisecond = 100000;

// The virtual clock becomes every service's time, and the timer thread's work waits for runDue,
// for as long as the translation lives.
class VirtualTime {
public:
    explicit VirtualTime(Platform::ManualClock& clock) {
        Vorn::useClock(&clock);
        Vorn::VTimerManager::instance()->setManualDrive(true);
    }
    ~VirtualTime() { Vorn::useClock(nullptr); }
    VirtualTime(const VirtualTime&) = delete;
    VirtualTime& operator=(const VirtualTime&) = delete;
};

std::optional<int64_t> earliest(std::optional<int64_t> a, std::optional<int64_t> b) {
    if (!a)
        return b;
    if (!b)
        return a;
    return std::min(*a, *b);
}

} // namespace

struct OfflineTranslation::Parts final : public OfflineMidiSystem::Sink,
                                         public MidiStreamParser::Sink,
                                         public TLogListener,
                                         public TOfflineActionListener {
    explicit Parts(Output& target) : output(target) {
        registerMidiActions();
        TGlobalTranslateParams& globals = engine.globals();
        globals.setLogListener(this);
        globals.setLogSwitch(TGlobalTranslateParams::kLogMessages, 1);
        globals.setOfflineActionListener(this);
        manager.addFactory(&factory);
        manager.connectEngine(&engine);
        manager.start();
    }
    ~Parts() override {
        manager.stop();
        manager.connectEngine(nullptr);
        manager.removeFactory(&factory);
        engine.globals().setOfflineActionListener(nullptr);
        engine.globals().setLogListener(nullptr);
    }

    int64_t now() const { return clock.nowMillis(); }

    // Every alias the project names, its default port lists included, goes to the offline
    // port of its direction.
    void bindAliases() {
        TPresetHandler& presets = engine.presetHandler();
        auto resolveDefaults = [](const VString& in, const VString& out) {
            MidiPortListCache().resolve(in, MIDIAlias::kIn);
            MidiPortListCache().resolve(out, MIDIAlias::kOut);
        };
        resolveDefaults(presets.defaultInPorts(), presets.defaultOutPorts());
        for (int i = 0; i < presets.presetCount(); ++i)
            resolveDefaults(presets.preset(i)->defaultInPorts(),
                            presets.preset(i)->defaultOutPorts());
        for (MIDIAlias* alias : aliases.all()) {
            if (alias->type() == MIDIAlias::kIn)
                aliases.setDevice(alias, OfflineMidiSystem::kInputName);
            else if (alias->type() == MIDIAlias::kOut)
                aliases.setDevice(alias, OfflineMidiSystem::kOutputName);
        }
    }

    bool openPorts(std::string& failure) {
        manager.refresh(true);
        Vorn::ErrorMessageCollector errors;
        for (const bool isInput : {true, false}) {
            const char* name =
                isInput ? OfflineMidiSystem::kInputName : OfflineMidiSystem::kOutputName;
            if (!manager.open(manager.findEntry(name, 0, isInput), isInput, &errors)) {
                failure = std::string("cannot open ") + name;
                return false;
            }
        }
        return true;
    }

    // Runs what is due now, and what that posts for now, until nothing is.
    bool settle(std::string& failure) {
        for (int round = 0; round < kMaxRoundsPerMillisecond; ++round)
            if (engine.dispatcher().runDue() + TTTManager::instance().runDue() == 0)
                return true;
        failure = "the project keeps triggering itself at " + std::to_string(now()) + " ms";
        return false;
    }

    std::optional<int64_t> nextDue() {
        return earliest(engine.dispatcher().nextDueMillis(),
                        TTTManager::instance().nextDueMillis());
    }

    // OfflineMidiSystem::Sink: each send is a block complete in itself.
    void midiSent(const uint8_t* data, int length) override {
        parser.reset();
        parser.parse(data, length, *this);
        parser.flush(*this);
        flushSysEx();
    }
    // MidiStreamParser::Sink: a system exclusive comes in chunks and goes out whole.
    void midiMessage(const uint8_t* data, int length) override {
        const bool continues = data[0] < 0x80 && !sysEx.empty();
        if (data[0] == 0xF0 || continues) {
            if (!continues)
                flushSysEx();
            sysEx.insert(sysEx.end(), data, data + length);
            if (data[length - 1] == 0xF7)
                flushSysEx();
            return;
        }
        flushSysEx(); // interrupted
        output.midiMessage(now(), data, length);
    }
    void flushSysEx() {
        if (sysEx.empty())
            return;
        output.midiMessage(now(), sysEx.data(), int(sysEx.size()));
        sysEx.clear();
    }

    // TOfflineActionListener
    void offlineAction(const VString& description) override { output.action(now(), description); }
    // TLogListener
    void logMessage(const VString& text) override { output.log(text); }
    void logIncoming(const VString& text, int, int, int) override { output.log(text); }
    void logOutgoing(const VString& text, int, int, int) override { output.log(text); }
    void logRule(const VString& text, int, int, int) override { output.log(text); }

    Output& output;
    Platform::ManualClock clock{0};
    VirtualTime virtualTime{clock};
    OfflineMidiSystem system{*this};
    MIDIAliasManager aliases;
    TTransEngine engine{TTransEngine::Options{true, 0, 0}};
    MidiManager manager{MidiManager::Options{&aliases, false}};
    MidiSystemFactory factory{system};
    MIDIRouter router{MIDIRouter::Options{&aliases, &manager, true}};
    TProjectFile project{engine.presetHandler(), &router};
    MidiStreamParser parser;
    std::vector<uint8_t> sysEx;
};

OfflineTranslation::OfflineTranslation(Output& output) : parts_(std::make_unique<Parts>(output)) {}

OfflineTranslation::~OfflineTranslation() = default;

bool OfflineTranslation::open(const std::string& projectPath, std::string& failure) {
    Vorn::ErrorMessageCollector messages;
    try {
        parts_->project.loadFromFile(VString(projectPath), &messages, false);
    } catch (const Vorn::VException& e) {
        failure = e.what();
        return false;
    }
    for (const VString& line : messages.messages())
        parts_->output.log(line);
    parts_->bindAliases();
    if (!parts_->openPorts(failure))
        return false;
    parts_->engine.presetHandler().notifyProjectOpened();
    return true;
}

bool OfflineTranslation::run(const std::vector<MidiFileEvent>& events, int64_t tailMillis,
                             std::string& failure) {
    Parts& parts = *parts_;
    const int64_t end =
        (events.empty() ? 0 : events.back().millis) + std::max<int64_t>(0, tailMillis);
    size_t next = 0;
    for (;;) {
        if (!parts.settle(failure))
            return false;
        for (; next < events.size() && events[next].millis <= parts.now(); ++next) {
            const std::vector<uint8_t>& bytes = events[next].bytes;
            parts.system.feed(bytes.data(), int(bytes.size()));
            if (!parts.settle(failure))
                return false;
        }
        std::optional<int64_t> due = parts.nextDue();
        if (next < events.size())
            due = earliest(due, events[next].millis);
        else if (!due || *due > end)
            return true;
        parts.clock.set(std::max(*due, parts.now() + 1));
    }
}

int64_t OfflineTranslation::now() const {
    return parts_->now();
}

} // namespace Tr
