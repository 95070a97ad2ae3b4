/*
 * Checks that every action kind in the table is registered under its type code and can be created
 * in each role it declares. The check follows each of three set-ups: registerAllActions alone,
 * building a project master, and building an offline translation. Each check runs in a child
 * process through EXPECT_EXIT.
 */
#include "project/RegisterAllActions.h"

#include "engine/ActionTypes.h"
#include "engine/TActionRegistry.h"
#include "midi/MIDIAliasManager.h"
#include "midi/MIDIRouter.h"
#include "midi/MidiManager.h"
#include "platform/fake/FakeFileSystem.h"
#include "platform/fake/FakeProcessLauncher.h"
#include "project/OfflineTranslation.h"
#include "project/TCVMaster.h"

#include "../support/FakeMasterOptions.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

namespace {

// Every tag of the action type table that has a class in this build, with its type code. A new
// action kind adds its rows here and its line to registerAllActions().
struct ActionKind {
    const char* tag;
    int type;
};
// "Key " keeps its trailing space so that, like every other tag, it has four characters.
constexpr ActionKind kActionKinds[] = {
    {"MID1", Tr::kTypeMidi},        {"MID2", Tr::kTypeMidi},         {"MID3", Tr::kTypeMidi},
    {"Tim0", Tr::kTypeTimer},       {"Pres", Tr::kTypePresetChange}, {"EnDi", Tr::kTypeEnable},
    {"None", Tr::kTypeNone},        {"KAM1", Tr::kTypeKeystroke},    {"KAM2", Tr::kTypeKeystroke},
    {"KAM3", Tr::kTypeKeystroke},   {"KSQ1", Tr::kTypeKeystroke},    {"Key ", Tr::kTypeKeystroke},
    {"Mse1", Tr::kTypeMouse},       {"Mse2", Tr::kTypeMouse},        {"Mse3", Tr::kTypeMouse},
    {"ExF1", Tr::kTypeExecuteFile}, {"ApSc", Tr::kTypeAppleScript},  {"SerP", Tr::kTypeSerialPort},
};

// Each registry check runs in a child process of its own, where nothing was registered before
// the caller's set-up: the registry is process-wide and only ever grows.
void expectEveryKindAfter(const std::function<void()>& setUp) {
    EXPECT_EXIT(
        {
            setUp();
            int missing = 0;
            for (const ActionKind& kind : kActionKinds) {
                Tr::TActionRegistryEntry entry;
                // A tag that is missing, or registered under another type, counts once and skips
                // the creation check.
                if (!Tr::findAction(kind.tag, entry) || entry.type != kind.type) {
                    std::fprintf(stderr, "not registered: %s\n", kind.tag);
                    ++missing;
                    continue;
                }
                for (const bool incoming : {true, false}) {
                    const int role = incoming ? Tr::kCapabilityIncoming : Tr::kCapabilityOutgoing;
                    // Creation is tried only for the roles the entry declares, and each failing
                    // role counts separately, so one kind can add two.
                    if ((entry.capabilities & role) && !Tr::createAction(kind.tag, incoming)) {
                        std::fprintf(stderr, "not created: %s\n", kind.tag);
                        ++missing;
                    }
                }
            }
            std::fflush(stderr);
            std::_Exit(missing == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(RegisterAllActionsTest, EveryKindResolvesInEachCallersSetUp) {
    ::testing::FLAGS_gtest_death_test_style = "fast";
    SCOPED_TRACE("registerAllActions (the fuzz targets and the benchmarks)");
    expectEveryKindAfter([] { Tr::registerAllActions(); });

    SCOPED_TRACE("the project master");
    expectEveryKindAfter([] {
        Tr::MIDIAliasManager aliases;
        Tr::MidiManager manager{Tr::MidiManager::Options{&aliases, false}};
        Tr::MIDIRouter router{Tr::MIDIRouter::Options{&aliases, &manager, true}};
        Platform::FakeFileSystem files;
        Platform::FakeProcessLauncher launcher;
        // The master is destroyed at the end of the lambda, before the checks run, so whatever it
        // registered has to outlive it.
        Tr::TCVMaster master(
            MasterTest::fakeMasterOptions(manager, router, files, launcher, stderr));
    });

    SCOPED_TRACE("the offline translation");
    expectEveryKindAfter([] {
        // An output that drops everything, since only constructing the translation matters here.
        struct Discard : Tr::OfflineTranslation::Output {
            void midiMessage(int64_t, const uint8_t*, int) override {}
            void action(int64_t, const Vorn::VString&) override {}
            void log(const Vorn::VString&) override {}
        } output;
        Tr::OfflineTranslation offline(output);
    });
}

} // namespace
