/*
 * Tests the desktop action editor on a preset of two translators whose outgoing actions start as
 * MIDI actions. The first key or mouse action created for a translator replaces its outgoing
 * action. Later ones change the installed action in place and keep settings such as the target
 * window. Editor calls return the action's description. Bad key or mouse data throws VException
 * with a message and leaves the stored action as it was. The raw listener counts translator-change
 * notifications.
 */
#include "actions/DesktopActionEditor.h"
#include "actions/TTransKeyAction.h"
#include "actions/TTransMouseAction.h"
#include "engine/TPresetHandler.h"
#include "engine/TTransEngine.h"
#include "engine/TTransList.h"
#include "engine/TTransMsg.h"
#include "foundation/VException.h"
#include "project/RegisterAllActions.h"

#include "../engine/VStringPrinter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Tr::DesktopActionEditor;
using Tr::TTransKeyAction;
using Tr::TTransMouseAction;
using Tr::VarOrNumber;
using Vorn::VString;

// Flag combined by OR with a character code, marking the value as a typed character rather than a
// key, as the "Text:" case below shows.
constexpr int kChar = DesktopActionEditor::kTypedCharacter;

// Counts translatorChanged notifications, so a test can check how many edits reached the
// listeners.
struct TranslatorChanges : Tr::TProjectRawListener {
    void translatorChanged(Tr::TPresetHandler*, Tr::TTransList*, Tr::TTransMsg*) override {
        ++count;
    }
    int count = 0;
};

// One preset of two MIDI translators, edited through the desktop action editor.
class DesktopActionEditorTest : public ::testing::Test {
protected:
    DesktopActionEditorTest() {
        Tr::registerAllActions();
        engine = std::make_unique<Tr::TTransEngine>(Tr::TTransEngine::Options{true, 0, 0});
        Tr::TTransList* preset = handler().addPreset(0);
        for (int i = 0; i < 2; ++i) {
            Tr::TTransMsgPtr made = Tr::makeTranslator();
            // Both translators start with the same MIDI text, so outgoing(0)->toString() shows
            // whether an edit took place.
            made->build("t", "MID190ppqq", "MID190ppqq", "", nullptr);
            preset->addTranslator(std::move(made));
        }
        handler().addRawListener(&changes);
    }
    // The listener is a member of the fixture, so it is removed in the destructor body, before the
    // member itself is destroyed.
    ~DesktopActionEditorTest() override { handler().removeRawListener(&changes); }

    Tr::TPresetHandler& handler() { return engine->presetHandler(); }
    // Each call builds a new editor over the same handler.
    DesktopActionEditor editor() { return DesktopActionEditor(Tr::TProjectEditor(handler())); }
    Tr::TTransAction* outgoing(int translator) {
        return handler().preset(0)->get(translator)->outgoing();
    }
    TTransKeyAction& keyAction(int translator) {
        // A dynamic_cast to a reference throws std::bad_cast when the outgoing action is not a key
        // action, so the test fails instead of following a null pointer.
        return dynamic_cast<TTransKeyAction&>(*outgoing(translator));
    }
    // The message thrown by call, or "" when none.
    static std::string thrown(const std::function<void()>& call) {
        // Only VException is caught; any other exception escapes and fails the test.
        try {
            call();
        } catch (const Vorn::VException& error) {
            return error.what();
        }
        return "";
    }

    std::unique_ptr<Tr::TTransEngine> engine;
    TranslatorChanges changes;
};

TEST_F(DesktopActionEditorTest, AKeystrokeActionIsInstalledThenChangedInPlace) {
    EXPECT_EQ(
        editor().createKeyAction(0, 0, false, {0x011, 0x041, 0x241, 0x211}, 1, false, 500, 33),
        "Physical Keys: Ctrl(A)");
    TTransKeyAction* installed = &keyAction(0);
    EXPECT_EQ(installed->toString(), "KAM10000KSQ10004011041241211");
    // Set directly on the action, not through the editor, so the next step can show that
    // createKeyAction edits this object instead of replacing it.
    installed->setTargetWindow("/XTerm");

    // Changed in place: the target window stays; delay and speed are clamped.
    EXPECT_EQ(editor().createKeyAction(0, 0, false, {0x041}, 2, true, 70000, 0),
              "Key down: A (injected) [repeat delay 60000ms, speed 1 c/s]");
    EXPECT_EQ(&keyAction(0), installed);
    EXPECT_EQ(installed->targetWindow(), "/XTerm");

    EXPECT_EQ(editor().createKeyAction(0, 1, false, {kChar | 'H', kChar | 'i', kChar | 0x1F600}, 0,
                                       false, 500, 33),
              "Text: H i \xF0\x9F\x98\x80");
    // The expected count equals the three createKeyAction calls above.
    EXPECT_EQ(changes.count, 3);
}

TEST_F(DesktopActionEditorTest, BadKeyDataChangesNothingAndABadTypeGivesText) {
    editor().createKeyAction(0, 0, false, {0x041}, 1, false, 500, 33);
    const struct {
        std::vector<int> keys;
        int type;
        const char* message;
        const char* stored; // the action afterwards
    } cases[] = {
        {{-1}, 1, "Invalid key data: -1", "KAM10000KSQ10001041"},
        {{0x041, 0x800}, 1, "Invalid key data: 2048", "KAM10000KSQ10001041"},
        {{0x300}, 1, "Invalid key data: 768", "KAM10000KSQ10001041"},
        {{kChar | 0xD800}, 0, "Invalid key data: 16832512", "KAM10000KSQ10001041"},
        {{kChar | 0x110000}, 0, "Invalid key data: 17891328", "KAM10000KSQ10001041"},
        {{0x042},
         -1,
         "Internal Error: invalid key action type: -1",
         "KAM3<Outgoing Action=\"KeyStrokes\"><Type>Text</Type><Keys><Key VK=\"66\"/></Keys>"
         "</Outgoing>"},
        {{0x043},
         4,
         "Internal Error: invalid key action type: 4",
         "KAM3<Outgoing Action=\"KeyStrokes\"><Type>Text</Type><Keys><Key VK=\"67\"/></Keys>"
         "</Outgoing>"},
    };
    // Each case runs on the action the previous case left. Bad key data leaves the one-key action
    // from the first line. An invalid type still stores its key, as a text action.
    for (const auto& item : cases) {
        EXPECT_EQ(thrown([&] {
                      editor().createKeyAction(0, 0, false, item.keys, item.type, false, 500, 33);
                  }),
                  item.message);
        EXPECT_EQ(keyAction(0).toString(), item.stored) << item.message;
    }
}

TEST_F(DesktopActionEditorTest, KeysAreClearedRemovedAndAddedByName) {
    editor().createKeyAction(0, 0, false, {0x011, 0x041, 0x241, 0x211, 0x044, 0x244}, 1, false, 500,
                             33);
    // Named keys are appended at the end of the key list. Each removeLastKey call takes the last
    // key shown in the description off the end.
    EXPECT_EQ(editor().addSpecialKey(0, 0, false, "f5"), "Physical Keys: Ctrl(A) D F5");
    EXPECT_EQ(editor().removeLastKey(0, 0, false), "Physical Keys: Ctrl(A) D");
    EXPECT_EQ(editor().removeLastKey(0, 0, false), "Physical Keys: Ctrl(A)");
    editor().clearKeys(0, 0, false);
    EXPECT_TRUE(keyAction(0).keys().isEmpty());

    // A one-key action takes the named key as its key.
    editor().createKeyAction(0, 1, false, {0x241}, 3, false, 500, 33);
    EXPECT_EQ(editor().addSpecialKey(0, 1, false, "Num Enter"), "Key up: Num Enter");
    EXPECT_EQ(keyAction(1).toString(), "KAM12000KSQ1000171C");

    // A missing translator changes nothing and gives the empty text.
    EXPECT_EQ(editor().removeLastKey(0, 7, false), "");
    EXPECT_EQ(editor().addSpecialKey(3, 0, false, "Esc"), "");
}

TEST_F(DesktopActionEditorTest, KeyEditsOfAnotherKindOfActionOrAnUnknownNameAreRefused) {
    const struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { editor().clearKeys(0, 0, false); },
         "internal error: Not a key action [clearKeyTranslation]"},
        {[&] { editor().removeLastKey(0, 0, true); },
         "internal error: Not a key action [removeLastKeySequence]"},
        {[&] { editor().addSpecialKey(0, 0, false, "Esc"); },
         "internal error: Not a key action [addSpecialKey]"},
        {[&] { editor().addSpecialKey(0, 0, false, "Space"); }, "Unknown key name: 'Space'"},
        {[&] { editor().addSpecialKey(0, 0, false, "A"); }, "Unknown key name: 'A'"},
    };
    // Every case runs on the fixture's MIDI action. The unknown-name cases report the name rather
    // than the wrong kind, so the name is checked before the action kind.
    for (const auto& item : cases)
        EXPECT_EQ(thrown(item.call), item.message);
    EXPECT_EQ(outgoing(0)->toString(), "MID190ppqq");
}

TEST_F(DesktopActionEditorTest, SpecialKeysAreTheNamedOnesOfTheListedRanges) {
    const Vorn::VStringList names = DesktopActionEditor::specialKeyNames();
    // Only named keys are listed; letters, digits, Space and the modifier keys are not. The list
    // runs from Esc to Num Enter.
    for (const char* name : {"Esc", "Page Up", "Help", "Apps", "F1", "F24", "Num Lock",
                             "Num =", "Browser Back", "Start App 2", "Play", "Zoom", "Num Enter"})
        EXPECT_GE(names.indexOfExact(name), 0) << name;
    for (const char* name :
         {"Space", "A", "0", "Fn", "Shift", "Left Shift", "Right Alt", ";", "PA1"})
        EXPECT_LT(names.indexOfExact(name), 0) << name;
    EXPECT_EQ(names.get(0), "Esc");
    EXPECT_EQ(names.get(names.count() - 1), "Num Enter");
}

TEST_F(DesktopActionEditorTest, AMouseActionIsInstalledAndBadValuesAreRefused) {
    editor().createMouseAction(0, 0, false, TTransMouseAction::kPosition, VarOrNumber::number(100),
                               VarOrNumber::number(200), 0, VarOrNumber::number(10));
    auto* mouse = dynamic_cast<TTransMouseAction*>(outgoing(0));
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->toString(), "Mse101006400C8");
    mouse->setTargetWindow("/Foo");
    // Switching to a click keeps the same mouse object and its target window, as key actions do.
    editor().createMouseAction(0, 0, false, TTransMouseAction::kClick,
                               TTransMouseAction::kNoPosition, TTransMouseAction::kNoPosition, 4,
                               VarOrNumber::number(10));
    EXPECT_EQ(outgoing(0), mouse);
    EXPECT_EQ(mouse->targetWindow(), "/Foo");
    EXPECT_EQ(mouse->button(), 4);

    // Each pair is a mouse type and a button. Types 7 and -1 and buttons 16 and -1 each throw, and
    // the earlier click with button 4 stays unchanged.
    for (const std::pair<int, int>& bad : {std::pair{7, 0}, {-1, 0}, {2, 16}, {2, -1}}) {
        EXPECT_EQ(thrown([&] {
                      editor().createMouseAction(0, 0, false, bad.first, VarOrNumber::number(1),
                                                 VarOrNumber::number(1), bad.second,
                                                 VarOrNumber::number(10));
                  }),
                  "corrupt mouse event");
        EXPECT_EQ(mouse->button(), 4);
        EXPECT_EQ(mouse->mouseType(), TTransMouseAction::kClick);
    }
}

} // namespace
