#pragma once

#include "../support/FakeMasterEngine.h"
#include "MasterFixture.h"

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

using MasterEngine = FakeMasterEngine<LoggingMaster>;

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
