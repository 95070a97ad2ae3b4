/*
 * Exercises TProjectEditor against the preset handler of a ManualEngineTest engine. Each test sets
 * up presets with build(), drives the editor by preset and translator index, and then checks
 * names, counts and the codes that Notifications recorded. The fixture registers the listener and
 * kills every TTTManager timer both when it is built and when it is destroyed, so timers from one
 * test cannot reach the next. build() clears the recorded codes after setup, so an expectation
 * counts only what the editor itself fired. Failures are checked by the exact VException message,
 * and successes by the codes 4, 6, 7 and 8 for list, state, preset and translator changes.
 */
#include "engine/TProjectEditor.h"
#include "engine/TTTManager.h"
#include "engine/TTransEnableAction.h"
#include "engine/TTransNoneAction.h"
#include "engine/TTransPresetChangeAction.h"
#include "engine/TTransTimerAction.h"
#include "foundation/HandleRegistry.h"
#include "foundation/VException.h"

#include "ManualEngineTest.h"
#include "VStringPrinter.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Tr::TProjectEditor;
using Tr::TTransList;
using Tr::TTransMsg;
using Tr::VarOrNumber;
using Vorn::VString;
using Vorn::VStringList;

// The notifications by number, in order.
class Notifications : public Tr::TProjectRawListener {
public:
    // Each override appends only its code and ignores its pointer arguments, so tests compare the
    // sequence of codes alone.
    void presetListChanged(Tr::TPresetHandler*) override { fired.push_back(4); }
    void presetStateChanged(Tr::TPresetHandler*, TTransList*) override { fired.push_back(6); }
    void presetChanged(Tr::TPresetHandler*, TTransList*) override { fired.push_back(7); }
    void translatorChanged(Tr::TPresetHandler*, TTransList*, TTransMsg*) override {
        fired.push_back(8);
    }
    // Codes in arrival order, for example {7, 7} after two translator insertions. build() clears
    // them, and so do tests before the step they check.
    std::vector<int> fired;
};

// Joins with '|' so that a whole summary compares as one string, e.g. enabled flag then name gives
// "false|C".
std::string joined(const VStringList& list) {
    return list.getText("|").c_str();
}

class TProjectEditorTest : public ManualEngineTest {
protected:
    TProjectEditorTest() {
        // The listener watches the same handler the editor is built on, so every change the editor
        // makes is recorded here.
        engine->presetHandler().addRawListener(&notifications);
        // Clears timers that an earlier test may have left running in the shared TTTManager.
        Tr::TTTManager::instance().killAll();
    }
    ~TProjectEditorTest() override {
        // Timers are stopped before the listener is removed, which reverses the order used by the
        // constructor.
        Tr::TTTManager::instance().killAll();
        engine->presetHandler().removeRawListener(&notifications);
    }

    // Presets of these names, each with translators "t0".."t<n-1>" when n is given.
    void build(std::initializer_list<const char*> names, int translators = 0) {
        for (const char* name : names) {
            // Each name gets its own new list from preset(), in the order given, so
            // build({"A","B"}) yields indices 0 and 1.
            TTransList* list = preset();
            list->setName(name);
            for (int i = 0; i < translators; ++i) {
                Tr::TTransMsgPtr t = Tr::makeTranslator();
                // Translator i is named "t<i>" and has an incoming MIDI action keyed by i, which
                // gives each translator a distinct incoming action.
                t->build(VString::format("t%d", i), FakeActions::incoming(Tr::kTypeMidi, i), "", "",
                         nullptr);
                list->addTranslator(std::move(t));
            }
        }
        // Setup is not under test, so any codes it fired are discarded.
        notifications.fired.clear();
    }
    // Names in handler order joined by commas, e.g. "A,b,B,C,D,E".
    std::string names() {
        std::string result;
        for (int i = 0; i < handler().presetCount(); ++i)
            result += std::string(i ? "," : "") + handler().preset(i)->name().c_str();
        return result;
    }
    Tr::TPresetHandler& handler() { return engine->presetHandler(); }
    // Reads the handler directly instead of going through the editor, so a test can check what an
    // edit actually stored.
    TTransMsg* translator(int p, int t) { return handler().preset(p)->get(t); }

    Notifications notifications;
    TProjectEditor editor{engine->presetHandler()};
};

TEST_F(TProjectEditorTest, EveryMissingObjectMessage) {
    build({"A"}, 1);
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    // Every case uses an index that does not exist, a slot with no action, or a wrong type. The
    // message text includes the index and the bracketed operation name, so each case pins down
    // both. "delete at count" uses index 1 against a preset with one translator: an index equal to
    // the count is already out of range.
    const Case cases[] = {
        {"delete", [&] { editor.deletePreset(5); },
         "internal error: preset with index '5' not found [delPreset]"},
        {"move", [&] { editor.movePreset(5, 0); },
         "internal error: translator list in preset with index '5' not found [movePreset]"},
        {"rename", [&] { editor.renamePreset(-1, "x"); },
         "internal error: translator list in preset with index '-1' not found [renamePreset]"},
        {"isEnabled", [&] { editor.isPresetEnabled(1); },
         "internal error: translator list in preset with index '1' not found [isEnabled]"},
        {"setEnabled", [&] { editor.setPresetEnabled(1, true); },
         "internal error: translator list in preset with index '1' not found [setEnabled]"},
        {"isIgnore", [&] { editor.presetSwitchIgnore(2); },
         "internal error: translator list in preset with index '2' not found "
         "[IsAlwaysActivePresetSwitchIgnore]"},
        {"setIgnore", [&] { editor.setPresetSwitchIgnore(2, true); },
         "internal error: translator list in preset with index '2' not found "
         "[SetAlwaysActivePresetSwitchIgnore]"},
        {"count", [&] { editor.translatorCount(3, "getTranslatorCount"); },
         "internal error: translator list in preset with index '3' not found "
         "[getTranslatorCount]"},
        {"translators", [&] { editor.translatorSummaries(3); },
         "internal error: preset with index '3' not found [getTranslators]"},
        {"add", [&] { editor.addTranslator(3, 0, "x"); },
         "internal error: preset with index '3' not found [add Translator]"},
        {"delete translator", [&] { editor.deleteTranslator(3, 0); },
         "internal error: preset with index '3' not found [delTranslator]"},
        {"delete at count", [&] { editor.deleteTranslator(0, 1); },
         "internal error: translator with index '1' not found [delTranslator]"},
        {"move translator", [&] { editor.moveTranslator(3, 0, 0); },
         "internal error: preset with index '3' not found [moveTranslator]"},
        {"timer type",
         [&] { editor.createTimerAction(0, 0, "T", 3, {}, {}, VarOrNumber::number(1)); },
         "internal error: Unknown timer type [getTimerType]"},
        {"translator handle", [&] { editor.translatorHandle(0, -1); },
         "Internal error: index out of bounds (translator=-1, preset=0)"},
        {"action handle", [&] { editor.actionHandle(-3, 0, true, 0); },
         "internal error: index out of bounds (translator=0, preset=-3)"},
        {"no in action", [&] { editor.actionHandle(0, 4, true, 0); },
         "internal error: in action not found in preset with name '0' in translator with index "
         "'4'"},
        {"no out action", [&] { editor.actionHandle(2, 0, false, 0); },
         "internal error: out action not found in preset with name '2' in translator with index "
         "'0'"},
        {"action type", [&] { editor.actionHandle(0, 0, true, Tr::kTypeTimer); },
         "internal error: 0.0: TransAction of type 4 requested, but got type 1!"},
        {"no timer", [&] { editor.executeTimer(0, 0, true, false); },
         "internal error: Timer not found in preset with name '0' in translator with index "
         "'0'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            // Reached only if the call returned normally instead of throwing.
            ADD_FAILURE() << "no exception";
        } catch (const Vorn::VException& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // None of the failing calls changed anything. The single preset "A" still holds its one
    // translator, and no notification fired.
    EXPECT_EQ(names(), "A");
    EXPECT_EQ(handler().preset(0)->count(), 1);
    EXPECT_TRUE(notifications.fired.empty());
}

TEST_F(TProjectEditorTest, AddPresetRefusesAnExactNameAndAppendsOutOfRange) {
    build({"A", "B", "C"});
    // "B" already exists at index 1, so the add is refused with -1 and fires nothing.
    EXPECT_EQ(editor.addPreset(0, "B"), -1);
    EXPECT_TRUE(notifications.fired.empty());
    // Both -1 and an index past the end append. With three presets, "D" lands at 3 and "E" at 4.
    EXPECT_EQ(editor.addPreset(-1, "D"), 3);
    EXPECT_EQ(editor.addPreset(100, "E"), 4);
    // The exact-name check is case-sensitive, so "b" is accepted next to "B" and is inserted at
    // index 1.
    EXPECT_EQ(editor.addPreset(1, "b"), 1);
    EXPECT_EQ(names(), "A,b,B,C,D,E");
    // One code 4 for each of the three accepted adds. The refused add fired none.
    EXPECT_EQ(notifications.fired, (std::vector<int>{4, 4, 4}));
    EXPECT_TRUE(handler().preset(1)->isActive());
    EXPECT_FALSE(handler().preset(1)->presetSwitchIgnore());
}

TEST_F(TProjectEditorTest, PresetMovesRenamesAndFlags) {
    build({"A", "B", "C"});
    // A target beyond the end moves "A" to the last place.
    editor.movePreset(0, 99);
    EXPECT_EQ(names(), "B,C,A");
    // Moving a preset onto its own index changes nothing, so the list still shows only the single
    // 4 from the first move.
    editor.movePreset(1, 1);
    EXPECT_EQ(notifications.fired, std::vector<int>{4});

    notifications.fired.clear();
    editor.renamePreset(0, "B");     // unchanged: nothing fired
    editor.renamePreset(0, "Drums"); // 6
    // The flag is already false here, so this call fires nothing. Only the rename to "Drums" and
    // the switch to true produce the two 6s.
    editor.setPresetSwitchIgnore(0, false);
    editor.setPresetSwitchIgnore(0, true); // 6
    EXPECT_TRUE(editor.presetSwitchIgnore(0));
    EXPECT_EQ(notifications.fired, (std::vector<int>{6, 6}));
    editor.setPresetEnabled(1, false);
    EXPECT_FALSE(editor.isPresetEnabled(1));
    // The summary holds the enabled flag first and the name second. An index out of range gives an
    // empty list instead of throwing.
    EXPECT_EQ(joined(editor.presetSummary(1)), "false|C");
    EXPECT_EQ(editor.presetSummary(7).count(), 0);

    // Clearing the flag first shows that deletePreset itself is what sets it.
    handler().setModified(false);
    editor.deletePreset(2);
    EXPECT_EQ(names(), "Drums,C");
    EXPECT_TRUE(handler().isModified());
}

TEST_F(TProjectEditorTest, TranslatorListEdits) {
    build({"P"}, 3);
    // The preset holds three translators, so 4 is beyond the append position and is refused with
    // -1. -1 appends at index 3.
    EXPECT_EQ(editor.addTranslator(0, 4, "x"), -1);
    EXPECT_EQ(editor.addTranslator(0, -1, "end"), 3);
    EXPECT_EQ(editor.addTranslator(0, 0, "front"), 0);
    EXPECT_EQ(notifications.fired, (std::vector<int>{7, 7}));
    // The new translator is enabled, takes the given name, and has three empty trailing fields.
    EXPECT_EQ(joined(editor.translatorSummary(0, 0)), "true|front|||");

    notifications.fired.clear();
    // Moving onto its own index, a target out of range and a negative delete index each leave the
    // list unchanged and fire nothing.
    editor.moveTranslator(0, 1, 1);
    editor.moveTranslator(0, 1, 5);
    editor.deleteTranslator(0, -1);
    EXPECT_TRUE(notifications.fired.empty());
    // The order before this line is front,t0,t1,t2,end. Moving index 0 to 4 gives
    // t0,t1,t2,end,front, and deleting index 0 leaves t1,t2,end,front, so the count is 4.
    editor.moveTranslator(0, 0, 4);
    editor.deleteTranslator(0, 0);
    EXPECT_EQ(notifications.fired, (std::vector<int>{7, 7}));
    // The second argument is only the operation name used in the error message, as the
    // missing-object test shows with "getTranslatorCount".
    EXPECT_EQ(editor.translatorCount(0, "x"), 4);
    EXPECT_EQ(translator(0, 0)->name(), "t1");
    EXPECT_EQ(translator(0, 3)->name(), "front");

    // Rename and enable both return the translator's new summary, whose first fields are the
    // enabled flag and the name.
    EXPECT_EQ(joined(editor.renameTranslator(0, 0, "renamed")).substr(0, 12), "true|renamed");
    EXPECT_EQ(joined(editor.setTranslatorEnabled(0, 0, false)).substr(0, 6), "false|");
    editor.setTranslatorStop(0, 0, true);
    editor.setTranslatorSwallow(0, 0, true);
    // Setting swallow clears outputOriginal.
    EXPECT_FALSE(translator(0, 0)->outputOriginal());
    EXPECT_TRUE(translator(0, 0)->stop());
    // Four translators give 20 entries, five fields each.
    EXPECT_EQ(editor.translatorSummaries(0).count(), 20);
    EXPECT_EQ(editor.renameTranslator(0, 9, "x").count(), 0);
}

TEST_F(TProjectEditorTest, PastedPresetsTakeTheNextFreeNumber) {
    struct Case {
        std::vector<const char*> existing;
        const char* pasted;
        const char* expected;
    };
    const Case cases[] = {
        {{"Drums", "Drums (1)"}, "Drums", "Drums (2)"},
        {{"Keys"}, "Drums", "Drums"},
        {{"Drums"}, "Drums", "Drums (1)"},
        {{"Drums (1)"}, "Drums (1)", "Drums (2)"},
        {{"Drums ()"}, "Drums ()", "Drums (1)"},
        {{" Pad x"}, " Pad x", "Pad x (1)"},
        {{"A (2)", "A (3)"}, "A (2)", "A (4)"},
        {{"x)"}, "x)", "x) (1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        // Presets are cleared through the handler directly, so each case starts from an empty
        // project.
        while (handler().presetCount() > 0)
            handler().deletePreset(0);
        for (const char* name : c.existing)
            build({name}, 1);
        // The source preset exists only to produce a clipboard record. It is deleted again before
        // the paste, so that only the existing names compete.
        TTransList* source = preset();
        source->setName(c.pasted);
        Tr::TTransMsgPtr t = Tr::makeTranslator();
        t->build("t", FakeActions::incoming(Tr::kTypeMidi, 1), "", "", nullptr);
        source->addTranslator(std::move(t));
        const std::optional<VStringList> lines =
            editor.presetClipboard(handler().presetCount() - 1);
        ASSERT_TRUE(lines);
        handler().deletePreset(handler().presetCount() - 1);
        notifications.fired.clear();

        // The expected names show how the numbering works. A free name is kept as it is. A name
        // already taken gets the first free " (n)" above any number it already carries, e.g. "A
        // (2)" becomes "A (4)" when 2 and 3 are both used. Empty parentheses count as having no
        // number. Leading spaces are trimmed. "x)" is not read as a numbered name.
        EXPECT_TRUE(editor.pastePreset(*lines, 0));
        EXPECT_EQ(handler().preset(0)->name(), c.expected);
        EXPECT_EQ(handler().preset(0)->count(), 1);
        // The paste ends with a list change, code 4.
        EXPECT_EQ(notifications.fired.back(), 4);
    }
}

TEST_F(TProjectEditorTest, PresetRecordWithoutTranslatorsIsRefused) {
    build({"A"}, 1);
    const std::optional<VStringList> lines = editor.presetClipboard(0);
    ASSERT_TRUE(lines);
    // The clipboard record stores the preset name as a "Name=" line.
    EXPECT_NE(joined(*lines).find("Name=A"), std::string::npos);
    // An index with no preset gives no record instead of throwing.
    EXPECT_FALSE(editor.presetClipboard(1));

    VStringList empty;
    empty.add("Name=Empty");
    // A record with a name but no translators is refused, and the project is left unchanged.
    EXPECT_FALSE(editor.pastePreset(empty, 0));
    EXPECT_EQ(names(), "A");
    // The target 9 is past the end, so the preset is appended. Its name collides with "A" and
    // becomes "A (1)".
    EXPECT_TRUE(editor.pastePreset(*lines, 9)); // appended
    EXPECT_EQ(names(), "A,A (1)");
}

TEST_F(TProjectEditorTest, TranslatorClipboardRoundTrip) {
    build({"P"}, 2);
    // Gives t1 an outgoing enable action, so the copied record also carries an action.
    editor.createEnableAction(0, 1, false, 1);
    const std::optional<VStringList> lines = editor.translatorClipboard(0, 1);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->count(), 4);
    EXPECT_FALSE(editor.translatorClipboard(0, 2));

    notifications.fired.clear();
    // With two translators, both 3 and -1 are refused. Unlike addTranslator, pasteTranslator has
    // no append-by-minus-one.
    EXPECT_FALSE(editor.pasteTranslator(0, *lines, 3));
    EXPECT_FALSE(editor.pasteTranslator(0, *lines, -1));
    // The paste inserts before t0. The copy sits at index 0, the original t1 moves to 2, and their
    // records are identical.
    EXPECT_TRUE(editor.pasteTranslator(0, *lines, 0));
    EXPECT_EQ(notifications.fired, std::vector<int>{7});
    ASSERT_EQ(handler().preset(0)->count(), 3);
    EXPECT_EQ(translator(0, 0)->getRecordText(), translator(0, 2)->getRecordText());
    EXPECT_EQ(translator(0, 0)->name(), "t1");
    // The copy has its own outgoing enable action, so the preset now counts two.
    EXPECT_EQ(handler().preset(0)->outgoingCount(Tr::kTypeEnable), 2);
}

TEST_F(TProjectEditorTest, InstallingChangesTheSameClassInPlaceAndKeepsTheDelay) {
    build({"P"}, 1);
    // Type 12 is requested here, but the stored changeType reads 0 on the next lines.
    editor.createPresetChangeAction(0, 0, false, 12, "Drums", VarOrNumber::variable(12));
    auto* change = dynamic_cast<Tr::TTransPresetChangeAction*>(translator(0, 0)->outgoing());
    ASSERT_TRUE(change);
    EXPECT_EQ(change->changeType(), 0);
    // The delay is set on the action directly and not through the editor, so no code is fired for
    // it.
    change->setDelay(Tr::kDelayMillis, VarOrNumber::variable(11));

    // A second create of the same action class updates the existing object instead of replacing
    // it.
    editor.createPresetChangeAction(0, 0, false, 5, "Keys", VarOrNumber::number(2));
    EXPECT_EQ(translator(0, 0)->outgoing(), change); // same object, changed in place
    EXPECT_EQ(change->changeType(), 5);
    EXPECT_EQ(change->presetName(), "Keys");
    EXPECT_EQ(change->presetNumber(), VarOrNumber::number(2));

    // A timer is a different class, so it replaces the action. The new action still takes over the
    // old delay unit and value, and its owner is the translator.
    editor.createTimerAction(0, 0, "Beat", 0, VarOrNumber::number(0), VarOrNumber::number(10),
                             VarOrNumber::number(3));
    const Tr::TTransAction* timer = translator(0, 0)->outgoing();
    EXPECT_EQ(timer->getType(), Tr::kTypeTimer);
    EXPECT_EQ(timer->owner(), translator(0, 0));
    EXPECT_EQ(timer->delayUnit(), Tr::kDelayMillis);
    EXPECT_EQ(timer->delay(), VarOrNumber::variable(11));
    EXPECT_EQ(handler().preset(0)->outgoingCount(Tr::kTypePresetChange), 0);
    EXPECT_EQ(handler().preset(0)->outgoingCount(Tr::kTypeTimer), 1);

    // With timer type 2 the timer goes to the incoming slot, whereas type 0 above went to the
    // outgoing one.
    editor.createTimerAction(0, 0, "Beat", 2, {}, {}, VarOrNumber::number(1));
    EXPECT_EQ(translator(0, 0)->incoming()->getType(), Tr::kTypeTimer);
    editor.createEnableAction(0, 0, true, 7);
    // Mode 7 was requested, but the stored mode reads 0.
    EXPECT_EQ(dynamic_cast<Tr::TTransEnableAction*>(translator(0, 0)->incoming())->mode(), 0);
    editor.createNoneAction(0, 0, false);
    EXPECT_EQ(translator(0, 0)->outgoing()->getType(), Tr::kTypeNone);
    EXPECT_EQ(translator(0, 0)->outgoing()->delayUnit(), Tr::kDelayMillis);
    editor.removeAction(0, 0, false);
    EXPECT_EQ(translator(0, 0)->outgoing(), nullptr);
    EXPECT_EQ(handler().preset(0)->outgoingCount(Tr::kTypeNone), 0);
    // Exactly seven editor calls changed an action, and each fired one code 8.
    EXPECT_EQ(notifications.fired, (std::vector<int>{8, 8, 8, 8, 8, 8, 8}));

    // Removing from an empty slot and creating on translator 5, which does not exist, both return
    // quietly and fire nothing.
    editor.removeAction(0, 0, false); // empty slot: nothing
    editor.createNoneAction(0, 5, false);
    EXPECT_EQ(notifications.fired.size(), 7u);
}

TEST_F(TProjectEditorTest, HandlesEndWithTheirObjects) {
    build({"P"}, 2);
    // Asking twice gives the same handle, and a translator that does not exist gives 0.
    const int64_t translatorId = editor.translatorHandle(0, 1);
    const int64_t action = editor.actionHandle(0, 1, true, Tr::kTypeMidi);
    EXPECT_NE(translatorId, 0);
    EXPECT_EQ(editor.translatorHandle(0, 1), translatorId);
    EXPECT_EQ(editor.translatorHandle(0, 2), 0);
    // An empty action slot gives 0. A bad preset or translator index throws instead, as the
    // missing-object test shows.
    EXPECT_EQ(editor.actionHandle(0, 1, false, 0), 0); // empty slot
    auto& registry = Vorn::HandleRegistry::instance();
    EXPECT_EQ(registry.find<Tr::TTransAction>(action), translator(0, 1)->incoming());

    // Replacing the action with another class destroys the old object, so the registry no longer
    // resolves its handle, and the new action gets a different handle.
    editor.createNoneAction(0, 1, true); // another class: the old action is gone
    EXPECT_EQ(registry.find<Tr::TTransAction>(action), nullptr);
    EXPECT_NE(editor.actionHandle(0, 1, true, Tr::kTypeNone), action);
    // Deleting the translator likewise invalidates its handle.
    editor.deleteTranslator(0, 1);
    EXPECT_EQ(registry.find<TTransMsg>(translatorId), nullptr);
}

TEST_F(TProjectEditorTest, ChangingByHandleNeedsAnActionOfThatClass) {
    build({"P"}, 1);
    editor.createEnableAction(0, 0, false, 1);
    const int64_t enable = editor.actionHandle(0, 0, false, Tr::kTypeEnable);
    const int64_t midi = editor.actionHandle(0, 0, true, Tr::kTypeMidi);
    notifications.fired.clear();
    const auto setMode = [](Tr::TTransEnableAction& a) { a.setMode(2); };
    // The handle must resolve to an action of the template class. A MIDI action's handle and the 0
    // handle are both refused without a notification.
    EXPECT_FALSE(editor.changeAction<Tr::TTransEnableAction>(midi, setMode)); // another class
    EXPECT_FALSE(editor.changeAction<Tr::TTransEnableAction>(0, setMode));
    EXPECT_TRUE(notifications.fired.empty());
    // A successful change applies the functor and fires one code 8.
    EXPECT_TRUE(editor.changeAction<Tr::TTransEnableAction>(enable, setMode));
    EXPECT_EQ(dynamic_cast<Tr::TTransEnableAction*>(translator(0, 0)->outgoing())->mode(), 2);
    EXPECT_EQ(notifications.fired, (std::vector<int>{8}));
    editor.removeAction(0, 0, false);
    EXPECT_FALSE(editor.changeAction<Tr::TTransEnableAction>(enable, setMode)); // stale
}

TEST_F(TProjectEditorTest, TimerNamesAndExecution) {
    build({"P", "Q"}, 2);
    editor.createTimerAction(0, 0, "beat", 0, VarOrNumber::number(5), VarOrNumber::number(5),
                             VarOrNumber::number(0));
    editor.createTimerAction(0, 1, "Alpha", 2, {}, {}, VarOrNumber::number(1));
    editor.createTimerAction(1, 0, "beat", 1, {}, {}, VarOrNumber::number(1));
    editor.createTimerAction(1, 1, "Beat", 0, {}, {}, VarOrNumber::number(1));
    // Four timers carry three distinct names. The duplicate "beat" is listed once, while "beat"
    // and "Beat" are both kept, so the names are compared with case.
    EXPECT_EQ(joined(editor.timerNames()), "Alpha|beat|Beat");

    // Executing the type 0 timer leaves the manager with a due time.
    editor.executeTimer(0, 0, false, false);
    EXPECT_TRUE(Tr::TTTManager::instance().nextDueMillis());
    // The type 1 timer in preset Q shares the name "beat", and executing it leaves nothing due.
    editor.executeTimer(1, 0, false, false); // the kill action
    EXPECT_FALSE(Tr::TTTManager::instance().nextDueMillis());
    // After a plain start followed by a call with the last flag set, nothing is due.
    editor.executeTimer(0, 0, false, false);
    editor.executeTimer(0, 0, false, true);
    EXPECT_FALSE(Tr::TTTManager::instance().nextDueMillis());
    editor.executeTimer(0, 1, true, false); // "On timer" does nothing
    // A missing preset is ignored here, whereas a translator without a timer throws, as the
    // missing-object test shows.
    editor.executeTimer(5, 0, true, false); // missing: nothing
}

} // namespace
