#pragma once

#include "midi/MIDIRouter.h"
#include "midi/MidiManager.h"
#include "platform/fake/FakeFileSystem.h"
#include "platform/fake/FakeProcessLauncher.h"
#include "project/TCVMaster.h"

#include <cstdio>

namespace MasterTest {

// The options of a master over fake ports, files and launcher: engine in manual drive, no
// settings file.
inline Tr::TCVMaster::Options fakeMasterOptions(Tr::MidiManager& manager, Tr::MIDIRouter& router,
                                                Platform::FakeFileSystem& files,
                                                Platform::FakeProcessLauncher& launcher,
                                                std::FILE* console) {
    Tr::TCVMaster::Options options;
    options.engine.manualDrive = true;
    options.midiManager = &manager;
    options.router = &router;
    options.files = &files;
    options.launcher = &launcher;
    options.executablePath = "/opt/corvane/bin/corvane";
    options.console = console;
    options.useSettingsFile = false;
    return options;
}

} // namespace MasterTest
