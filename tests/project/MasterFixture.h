/*
 * Test support for the project master. A RecordingMaster is built over a fake MIDI system, fake
 * files, a fake launcher and a temporary console; a listener records each notification, and one
 * manual clock drives every timer. SetUpTestSuite installs the clock and manual timer drive once
 * per suite. SetUp adds the factory, builds the master and registers the listener, and TearDown
 * unregisters the listener before destroying the master. Tests move time with advance() and read
 * back steps, questions, events and console text.
 */
#pragma once

#include "foundation/SystemClock.h"
#include "foundation/VTimer.h"
#include "project/CVMasterListener.h"
#include "midi/MIDIAliasManager.h"
#include "midi/MIDIRouter.h"
#include "midi/MidiManager.h"
#include "midi/MidiSystemFactory.h"
#include "platform/fake/FakeFileSystem.h"
#include "platform/fake/FakeMidiSystem.h"
#include "platform/fake/FakeProcessLauncher.h"
#include "platform/fake/ManualClock.h"
#include "project/TCVMaster.h"

#include "../support/FakeMasterOptions.h"
#include "../support/TempConsole.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace MasterTest {

inline std::string str(const Vorn::VString& text) {
    return std::string(text.view());
}

// Every master notification as "<slot>" or "<slot>:<file>".
class RecordingMasterListener : public Tr::CVMasterListener {
public:
    void initialized() override { add("1"); }
    void commandLineProcessed() override { add("2"); }
    void settingsApplied() override { add("5"); }
    void devicesOpening() override { add("6"); }
    void devicesOpened() override { add("7"); }
    void projectLoading(const Vorn::VString& f) override { add("8:" + base(f)); }
    void projectLoaded(const Vorn::VString& f) override { add("9:" + base(f)); }
    void projectStarted(const Vorn::VString& f) override { add("10:" + base(f)); }
    void projectClosed() override { add("11"); }
    void shutdownBegins() override { add("16"); }
    void shutdownEnded() override { add("17"); }

    // Swapping with an empty vector clears events_, so each take returns only the events since the
    // previous one.
    std::vector<std::string> take() {
        std::vector<std::string> result;
        result.swap(events_);
        return result;
    }

private:
    static std::string base(const Vorn::VString& path) {
        const std::string text = str(path);
        // When the path has no slash, rfind gives npos and npos + 1 wraps to 0, so the whole text
        // is returned; "/p/a.crvp" gives "a.crvp".
        return text.substr(text.rfind('/') + 1);
    }
    void add(const std::string& event) { events_.push_back(event); }
    std::vector<std::string> events_;
};

// A master whose stage steps are recorded and whose questions are answered by the test.
class RecordingMaster : public Tr::TCVMaster {
public:
    using TCVMaster::TCVMaster;

    bool start() override {
        return step("start", [&] { return TCVMaster::start(); });
    }
    bool initialize() override {
        return step("initialize", [&] { return TCVMaster::initialize(); });
    }
    void parseCommandLine(Vorn::VStringList& arguments) override {
        steps.push_back("commandLine");
        TCVMaster::parseCommandLine(arguments);
    }
    bool readSettings() override {
        return step("readSettings", [&] { return TCVMaster::readSettings(); });
    }
    void startDevices() override {
        steps.push_back("startDevices");
        TCVMaster::startDevices();
    }
    // Every question is recorded and answered with the current value of answer, without asking
    // anyone.
    int askQuestion(const Vorn::VString& text) override {
        questions.push_back(str(text));
        return answer;
    }
    int askQuestionWithCheckbox(const Vorn::VString& text, const Vorn::VString& checkboxText,
                                bool& checked) override {
        questions.push_back(str(text) + " [" + str(checkboxText) + "]");
        // The checkbox comes back set to tick whatever its incoming state was.
        checked = tick;
        return answer;
    }

    std::vector<std::string> steps;
    std::vector<std::string> questions;
    // Returned for every question; tests set it before the master asks.
    int answer = 0;
    bool tick = false;

private:
    // The name is pushed only after the call returns. So when one stage is entered from inside
    // another and both change the stage, the inner one is listed first.
    template <class Call> bool step(const char* name, Call call) {
        // Only the runs that do the stage's work count; nested re-entries return at once.
        const int before = stage();
        const bool result = call();
        if (stage() != before)
            steps.push_back(name);
        return result;
    }
};

// A master over fake ports, fake files and a fake launcher, with every timer on a manual clock.
class MasterFixture : public ::testing::Test {
protected:
    static Platform::ManualClock& clock() {
        // A function-local static gives one clock to every test in the process, starting at
        // 1000000. It is never reset, so virtual time keeps running on from one test to the next.
        static Platform::ManualClock shared(1000000);
        return shared;
    }
    static void SetUpTestSuite() {
        // useClock keeps a pointer to the static clock, which lives until the process ends.
        Vorn::useClock(&clock());
        Vorn::VTimerManager::instance()->setManualDrive(true);
    }

    void SetUp() override {
        manager.addFactory(&factory);
        master = std::make_unique<RecordingMaster>(
            fakeMasterOptions(manager, router, files, launcher, console.get()));
        // TearDown unregisters the listener before resetting the master, so nothing the master
        // reports while being destroyed is recorded.
        Tr::addMasterListener(&listener);
    }
    void TearDown() override {
        Tr::removeMasterListener(&listener);
        master.reset();
    }

    // Moves virtual time on in 10 ms steps, running every timer that falls due.
    void advance(int millis) {
        // Time moves in whole 10 ms steps, rounding up: advance(25) moves 30 ms and runs due
        // timers three times, and advance(0) does nothing.
        for (int done = 0; done < millis; done += 10) {
            clock().advance(10);
            Vorn::VTimerManager::instance()->runDue();
        }
    }

    // What the master printed so far.
    std::string consoleText() const { return console.text(); }

    TestSupport::TempConsole console;
    Platform::FakeMidiSystem system;
    Platform::FakeFileSystem files;
    Platform::FakeProcessLauncher launcher;
    Tr::MIDIAliasManager aliases;
    // Members are built in declaration order, so aliases exists before the manager and router that
    // take its address, and the manager before the router that refers to it.
    Tr::MidiManager manager{Tr::MidiManager::Options{.aliases = &aliases}};
    Tr::MidiSystemFactory factory{system};
    Tr::MIDIRouter router{Tr::MIDIRouter::Options{&aliases, &manager, true}};
    RecordingMasterListener listener;
    // Declared last, so it would be destroyed before the objects it was built over even if
    // TearDown had not reset it.
    std::unique_ptr<RecordingMaster> master;
};

} // namespace MasterTest
