#pragma once

// The fake engine of the master tests with every timer on a manual clock and no diagnostic line
// printed, for the fuzz targets.
#include "../tests/support/FakeMasterEngine.h"
#include "foundation/ErrorMessages.h"
#include "foundation/SystemClock.h"
#include "foundation/VTimer.h"
#include "platform/fake/ManualClock.h"

namespace FuzzSupport {

// What outlives an engine: the disk and the system's ports (a keyboard in, a synth out).
struct FuzzWorld {
    FuzzWorld() {
        static const bool quiet = [] {
            static Platform::ManualClock clock(1000000);
            Vorn::useClock(&clock);
            Vorn::VTimerManager::instance()->setManualDrive(true);
            Vorn::setLineOutput([](std::string_view) {});
            return true;
        }();
        (void)quiet;
        system.addPort(true, "Keyboard");
        system.addPort(false, "Synth");
    }
    Platform::FakeFileSystem files;
    Platform::FakeMidiSystem system;
};

struct FuzzMaster : FuzzWorld, MasterTest::FakeMasterEngine<Tr::TCVMaster> {
    FuzzMaster() : FakeMasterEngine(files, system) {}
};

} // namespace FuzzSupport
