/*
 * Checks that a threaded engine neither loses nor double-runs an event while the editors change
 * its presets. Two reader threads keep feeding MIDI input events with the counted key to
 * processEvent, and each counts what it sent. Once both readers have sent twenty, the main thread
 * makes 2000 seeded random edits through TProjectEditor and TRulesEditor. After the readers stop
 * and join, the number of recorded executions and the engine's MIDI event statistics must both
 * equal the sum of what was sent.
 */
#include "engine/ActionTypes.h"
#include "engine/TProjectEditor.h"
#include "engine/TRulesEditor.h"
#include "engine/TTransEngine.h"
#include "engine/TTransEvent.h"
#include "engine/TTransList.h"
#include "engine/TTransMsg.h"
#include "foundation/VException.h"

#include "FakeActions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace {

using FakeActions::Recorder;

// One slot of sent belongs to each reader thread.
constexpr int kReaders = 2;
// Only the translator of preset 0 matches this key, so each event sent with it should run exactly
// one action.
constexpr int kCountedKey = 1;
// The readers never send this key, so the translators added for it never fire and only add presets
// and translators to walk past.
constexpr int kOtherKey = 2;

// The GUI's edits on a threaded engine while input threads match events: the one translator
// that matches (first preset) must run its action once per event, whatever the edits do to
// the presets, translators, actions and rules around it and to its own rules.
TEST(ProjectEditorThreadsTest, EditsWhileEventsFlowLoseAndDoubleNothing) {
    FakeActions::registerFakes();
    Recorder::instance().clear();
    // Switched back on at the end of the test, after the counts are checked.
    Recorder::instance().setKeep(false);
    Tr::TTransEngine engine;
    Tr::TPresetHandler& handler = engine.presetHandler();
    Tr::TProjectEditor editor(handler);
    Tr::TRulesEditor rules(handler);

    // addPreset returns the index it used; the counting preset must sit at 0, because every later
    // index the edits pass to addPreset, deletePreset, movePreset and pastePreset is at least 1.
    ASSERT_EQ(editor.addPreset(0, "Counting"), 0);
    {
        Tr::TTransMsgPtr counted = Tr::makeTranslator();
        counted->build("counted", FakeActions::incoming(Tr::kTypeMidi, kCountedKey),
                       FakeActions::outgoing(1), "", nullptr);
        // Adding a translator straight to a preset takes the preset write lock, the same lock the
        // threaded engine's edits use.
        Vorn::WriteLockGuard guard(handler.presetLock());
        handler.preset(0)->addTranslator(std::move(counted));
    }
    // A second preset gives the edits a target other than 0: with two presets, other is always 1.
    ASSERT_EQ(editor.addPreset(1, "Other"), 1);

    std::atomic<bool> done{false};
    std::atomic<int> started{0};
    // Each reader writes its own element only once, after its loop, and the main thread reads them
    // only after joining.
    std::vector<int64_t> sent(kReaders, 0);
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&, r] {
            Tr::TTransEvent event;
            int64_t count = 0;
            while (!done.load()) {
                event.clear();
                event.type = Tr::kTypeMidi;
                event.level = Tr::kLevelInput;
                event.key = kCountedKey;
                uint32_t flags = 0;
                engine.processEvent(event, flags);
                // A reader counts as started once it has sent twenty events, so the edits are sure
                // to overlap event processing.
                if (++count == 20)
                    started.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            sent[static_cast<size_t>(r)] = count;
        });
    }
    while (started.load() < kReaders)
        std::this_thread::yield();

    // The fixed seed makes the edit sequence repeat from run to run.
    std::minstd_rand random(20261214);
    // any(count) picks from 0 to count-1, or returns 0 when count is zero or less, so no modulo by
    // zero happens; any(3) gives 0, 1 or 2.
    auto any = [&](int count) { return count > 0 ? static_cast<int>(random() % count) : 0; };
    for (int i = 0; i < 2000; ++i) {
        const int presets = handler.presetCount(); // only this thread changes the list
        // With n presets, other lies in 1..n-1, never the counting preset.
        const int other = 1 + any(presets - 1);
        const int translators = editor.translatorCount(other, "count");
        // When the preset has no translators, this is 0, and cases 5, 6, 7 and the default still
        // pass it on.
        const int translator = any(translators);
        switch (random() % 12) {
        case 0:
            editor.addPreset(1 + any(presets), Vorn::VString::format("p%d", i));
            break;
        case 1:
            // At least two presets remain after the delete: the counting preset and one other.
            if (presets > 2)
                editor.deletePreset(other);
            break;
        case 2:
            editor.movePreset(other, 1 + any(presets - 1));
            break;
        case 3:
            editor.addTranslator(other, -1, "t");
            break;
        case 4:
            if (translators > 0)
                editor.deleteTranslator(other, translator);
            break;
        case 5:
            editor.createPresetChangeAction(other, translator, i % 2 == 0, 8, "", {});
            break;
        case 6:
            editor.createEnableAction(other, translator, true, 1);
            break;
        case 7:
            editor.removeAction(other, translator, random() % 2 == 0);
            break;
        case 8:
            if (const auto lines = editor.presetClipboard(other))
                editor.pastePreset(*lines, 1 + any(presets));
            break;
        case 9:
            // These rules belong to the counting translator; its action must still run once per
            // event whatever rules it holds.
            rules.parseCode(0, 0, i % 2 ? "ga=ga+1\nif ga>5 then ga=0" : "gb=1");
            break;
        case 10:
            // The rule is added at position 0, 1 or 2, and then the first rule is deleted.
            rules.addRule(0, 0, any(3), true, Tr::TTransStepMathEntry::kAdd);
            rules.deleteRule(0, 0, 0);
            break;
        default:
            // The counting translator is moved onto its own place.
            editor.moveTranslator(0, 0, 0);
            editor.setTranslatorStop(other, translator, random() % 2 == 0);
            break;
        }
        // A GUI edits between the user's clicks; the readers get their turns meanwhile.
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        // This runs on rounds 0, 50, 100 and so on, under the same write lock as the readers'
        // matching.
        if (i % 50 == 0) {
            // Keeps a translator that matches the other key in the edited presets.
            Tr::TTransMsgPtr t = Tr::makeTranslator();
            t->build("m", FakeActions::incoming(Tr::kTypeMidi, kOtherKey), "", "", nullptr);
            Vorn::WriteLockGuard guard(handler.presetLock());
            handler.preset(other)->addTranslator(std::move(t));
        }
    }
    // Each reader stores its count when it sees this, so no event goes uncounted after the flag.
    done.store(true);
    for (std::thread& reader : readers)
        reader.join();

    int64_t total = 0;
    for (const int64_t count : sent)
        total += count;
    // One event of the counted key makes one recorded execution, so any lost or doubled run
    // changes this.
    EXPECT_EQ(Recorder::instance().count(), total);
    EXPECT_EQ(engine.globals().stats().eventsOfType(Tr::kTypeMidi), total);
    Recorder::instance().setKeep(true);
}

} // namespace
