#pragma once

// One run of the engine over fakes: its own MIDI manager, aliases, router, virtual ports,
// autostart and master (of type Master), over files and system ports that outlive it, as a
// restart of the program would see them. The settings live in kConfigHome.
#include "midi/MIDIAliasManager.h"
#include "midi/MIDIRouter.h"
#include "midi/MidiManager.h"
#include "midi/MidiSystemFactory.h"
#include "midi/VMIDIFactory.h"
#include "platform/fake/FakeAutostart.h"
#include "platform/fake/FakeDialogs.h"
#include "platform/fake/FakeFileSystem.h"
#include "platform/fake/FakeMidiSystem.h"
#include "platform/fake/FakeProcessLauncher.h"
#include "platform/fake/FakeVirtualMidiLibrary.h"
#include "project/TCVMaster.h"

#include "FakeMasterOptions.h"
#include "TempConsole.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace MasterTest {

template <class Master> struct FakeMasterEngine {
    static constexpr const char* kConfigHome = "/home/test/.config";
    static constexpr const char* kSettingsFile = "/home/test/.config/corvane/corvane.crvs";

    FakeMasterEngine(Platform::FakeFileSystem& files, Platform::FakeMidiSystem& system)
        : factory(system) {
        setenv("XDG_CONFIG_HOME", kConfigHome, 1);
        vmidi.setSettleMillis(0);
        manager.addFactory(&factory);
        manager.addFactory(&vmidi);
        Tr::TCVMaster::Options options =
            fakeMasterOptions(manager, router, files, launcher, console.get());
        options.useSettingsFile = true;
        options.autostart = &autostart;
        master = std::make_unique<Master>(options);
    }

    TestSupport::TempConsole console;
    Platform::FakeVirtualMidiLibrary library;
    Platform::FakeDialogs dialogs;
    Platform::FakeProcessLauncher launcher;
    Platform::FakeAutostart autostart;
    Tr::MIDIAliasManager aliases;
    Tr::MidiManager manager{Tr::MidiManager::Options{.aliases = &aliases}};
    Tr::MidiSystemFactory factory;
    Tr::VMIDIFactory vmidi{&library, dialogs};
    Tr::MIDIRouter router{Tr::MIDIRouter::Options{&aliases, &manager, true}};
    std::unique_ptr<Master> master;
};

} // namespace MasterTest
