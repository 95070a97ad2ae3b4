#pragma once

#include "MasterFixture.h"
#include "midi/VMIDIFactory.h"
#include "platform/fake/FakeAutostart.h"
#include "platform/fake/FakeDialogs.h"
#include "platform/fake/FakeVirtualMidiLibrary.h"

#include <cstdlib>

namespace MasterTest {

// A master that also keeps every log line as "<level>:<text>".
class LoggingMaster : public RecordingMaster {
public:
    using RecordingMaster::RecordingMaster;
    void log(const Vorn::VString& text, int level) override {
        lines.push_back(std::to_string(level) + ":" + str(text));
        RecordingMaster::log(text, level);
    }
    std::vector<std::string> take() {
        std::vector<std::string> result;
        result.swap(lines);
        return result;
    }
    std::vector<std::string> lines;
};

// One run of the engine: its own MIDI manager, aliases, router, virtual ports and master, over
// files and system ports that outlive it, as a restart of the program would see them.
struct MasterEngine {
    static constexpr const char* kConfigHome = "/home/test/.config";
    static constexpr const char* kSettingsFile = "/home/test/.config/corvane/corvane.crvs";

    MasterEngine(Platform::FakeFileSystem& files, Platform::FakeMidiSystem& system)
        : factory(system) {
        setenv("XDG_CONFIG_HOME", kConfigHome, 1);
        vmidi.setSettleMillis(0);
        manager.addFactory(&factory);
        manager.addFactory(&vmidi);
        Tr::TCVMaster::Options options;
        options.engine.manualDrive = true;
        options.midiManager = &manager;
        options.router = &router;
        options.files = &files;
        options.launcher = &launcher;
        options.autostart = &autostart;
        options.executablePath = "/opt/corvane/bin/corvane";
        options.console = console.get();
        master = std::make_unique<LoggingMaster>(options);
    }

    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, FileCloser> console{std::tmpfile()};
    Platform::FakeVirtualMidiLibrary library;
    Platform::FakeDialogs dialogs;
    Platform::FakeProcessLauncher launcher;
    Platform::FakeAutostart autostart;
    Tr::MIDIAliasManager aliases;
    Tr::MidiManager manager{managerOptions(aliases)};
    Tr::MidiSystemFactory factory;
    Tr::VMIDIFactory vmidi{&library, dialogs};
    Tr::MIDIRouter router{Tr::MIDIRouter::Options{&aliases, &manager, true}};
    std::unique_ptr<LoggingMaster> master;

private:
    static Tr::MidiManager::Options managerOptions(Tr::MIDIAliasManager& aliases) {
        Tr::MidiManager::Options options;
        options.aliases = &aliases;
        return options;
    }
};

// Virtual time for every timer, as the master fixture has it.
class MasterEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static Platform::ManualClock clock(1000000);
        Vorn::useClock(&clock);
        Vorn::VTimerManager::instance()->setManualDrive(true);
    }

    Platform::FakeFileSystem files;
    Platform::FakeMidiSystem system;
};

} // namespace MasterTest
