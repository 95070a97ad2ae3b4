#include "project/OfflineTranslation.h"

#include "engine/TPresetHandler.h"
#include "engine/TRuntimeDispatcher.h"
#include "engine/TTTManager.h"
#include "engine/TTransEngine.h"
#include "foundation/ErrorMessages.h"
#include "foundation/SystemClock.h"
#include "foundation/VException.h"
#include "foundation/VTimer.h"
#include "midi/MIDIAlias.h"
#include "midi/MIDIAliasList.h"
#include "midi/MIDIAliasManager.h"
#include "midi/MIDIRouter.h"
#include "midi/MidiManager.h"
#include "midi/MidiStreamParser.h"
#include "midi/MidiSystemFactory.h"
#include "midi/OfflineMidiSystem.h"
#include "platform/ProcessLauncher.h"
#include "platform/fake/ManualClock.h"
#include "project/RegisterAllActions.h"
#include "project/TCVMaster.h"

#include <algorithm>
#include <optional>

namespace Tr {

using Vorn::VString;

namespace {

// Work handled at one moment before the project counts as never settling (translators that
// keep triggering each other without delay), and the share of it one dispatcher call may take.
constexpr int kMaxWorkPerSettle = 1000000;
constexpr int kWorkPerCall = 10000;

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

// Documents beside the project are part of the outside world: offline they stay closed.
class NoDocuments final : public Platform::ProcessLauncher {
public:
    bool launch(const std::string& program, const std::vector<std::string>&, const std::string&,
                std::string& error) override {
        error = "offline: " + program + " not started";
        return false;
    }
};

} // namespace

struct OfflineTranslation::Parts final : public OfflineMidiSystem::Sink,
                                         public MidiStreamParser::Sink,
                                         public TLogListener,
                                         public TOfflineActionListener {
    explicit Parts(Output& target) : output(target) {
        registerAllActions();
        manager.addFactory(&factory);
        TCVMaster::Options options;
        options.engine = TTransEngine::Options{true, 0, 0};
        options.midiManager = &manager;
        options.router = &router;
        options.launcher = &noDocuments;
        options.console = stderr;
        options.useSettingsFile = false;
        master = std::make_unique<TCVMaster>(options);
        TGlobalTranslateParams& globals = engine().globals();
        globals.setLogListener(this);
        globals.setLogSwitch(TGlobalTranslateParams::kLogMessages, 1);
        globals.setOfflineActionListener(this);
    }
    ~Parts() override {
        engine().globals().setOfflineActionListener(nullptr);
        engine().globals().setLogListener(nullptr);
        master.reset();
        manager.stop();
        manager.removeFactory(&factory);
    }

    TTransEngine& engine() { return master->engine(); }
    int64_t now() const { return clock.nowMillis(); }

    // Opened as run opens a project, except that the settings file plays no part: the result
    // depends on the project alone.
    bool openProject(const std::string& path) {
        master->start();
        master->advanceTo(6);
        // The offline ports are known before any alias is bound to them.
        manager.refresh(true);
        if (!master->openProjectFile(VString(path), false, false))
            return false;
        bindAliases();
        return openPorts() && master->startProject(VString(), false);
    }

    // Every alias the project names, its default port lists included, goes to the offline
    // port of its direction.
    void bindAliases() {
        MIDIAliasList used;
        master->markAliasesUsedInProject(used);
        for (MIDIAlias* alias : used) {
            if (alias->type() == MIDIAlias::kIn)
                aliases.setDevice(alias, OfflineMidiSystem::kInputName);
            else if (alias->type() == MIDIAlias::kOut)
                aliases.setDevice(alias, OfflineMidiSystem::kOutputName);
        }
    }

    // Both offline ports, whether or not an alias names them: actions without ports send to
    // every open output and take input from every open input.
    bool openPorts() {
        for (const bool isInput : {true, false}) {
            const char* name =
                isInput ? OfflineMidiSystem::kInputName : OfflineMidiSystem::kOutputName;
            if (!manager.open(manager.findEntry(name, 0, isInput), isInput)) {
                output.log(VString("ERROR: cannot open ") + name);
                return false;
            }
        }
        return true;
    }

    // Runs what is due now, and what that posts for now, until nothing is.
    bool settle(std::string& failure) {
        for (int handled = 0; handled <= kMaxWorkPerSettle;) {
            const int work =
                engine().dispatcher().runDue(kWorkPerCall) + TTTManager::instance().runDue();
            if (work == 0)
                return true;
            handled += work;
        }
        failure = "the project keeps triggering itself at " + std::to_string(now()) + " ms";
        return false;
    }

    std::optional<int64_t> nextDue() {
        return earliest(engine().dispatcher().nextDueMillis(),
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
    MidiManager manager{MidiManager::Options{&aliases, false}};
    MidiSystemFactory factory{system};
    MIDIRouter router{MIDIRouter::Options{&aliases, &manager, true}};
    NoDocuments noDocuments;
    std::unique_ptr<TCVMaster> master;
    MidiStreamParser parser;
    std::vector<uint8_t> sysEx;
};

OfflineTranslation::OfflineTranslation(Output& output) : parts_(std::make_unique<Parts>(output)) {}

OfflineTranslation::~OfflineTranslation() = default;

bool OfflineTranslation::open(const std::string& projectPath) {
    return parts_->openProject(projectPath);
}

bool OfflineTranslation::run(const std::vector<MidiFileEvent>& events, int64_t tailMillis,
                             std::string& failure) {
    Parts& parts = *parts_;
    // A tail beyond any sensible length (a century) is that length; the sum cannot overflow.
    constexpr int64_t kLongestTail = int64_t(100) * 365 * 24 * 3600 * 1000;
    const int64_t end = (events.empty() ? 0 : events.back().millis) +
                        std::clamp<int64_t>(tailMillis, 0, kLongestTail);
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
