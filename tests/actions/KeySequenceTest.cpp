/*
 * Exercises the key sequence on its own: its stored text forms, the older "Key " form, its element
 * form, and how it describes itself, edits itself and sends keys through a fake desktop. Text
 * reads must consume the whole input and write it back byte for byte, and a corrupt text must
 * leave the previous events in place. Element reads report each bad key to an error callback and
 * go on with the next key. The sending tests compare the fake desktop's event list, built up in
 * order, including the releases that KeySimManager adds for keys still held.
 */
#include "actions/KeySimManager.h"
#include "actions/KeyTable.h"
#include "actions/TKeySequence.h"
#include "foundation/ErrorMessages.h"
#include "foundation/VException.h"
#include "foundation/XmlElement.h"

#include "../engine/VStringPrinter.h"
#include "FakeDesktop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tr::TKeyEvent;
using Tr::TKeySequence;
using Vorn::VString;

// Keeps each reported message text in order, so a test can check both how many messages came and
// what they said.
struct Errors : Vorn::ErrorMessageCallback {
    void message(int, const VString& text) override { lines.emplace_back(text.view()); }
    std::vector<std::string> lines;
};

TKeySequence parsed(const char* text) {
    TKeySequence sequence;
    sequence.fromString(text);
    return sequence;
}

// Every consumed count equals the full text length, and an empty sequence is described as an empty
// string.
TEST(KeySequenceForms, StoredFormsReadAndWriteBackByteForByte) {
    struct Case {
        const char* text;
        int consumed;
        const char* description;
    };
    const Case cases[] = {
        {"KSQ10000", 8, ""},
        {"KSQ10004011041241211", 20, "Ctrl(A)"},
        {"KSQ10004041241044244", 20, "A D"},
        {"KSQ1000141C", 11, "Return"},                  // by scan code: kind 2
        {"KSQ1000151C", 11, "Num Enter"},               // Num Enter is written by scan code
        {"KSQ100030101A33A3", 17, "Shift(Right Ctrl)"}, // a held key closes at the end
        {"KSQ10002007207", 14, "[VK 7]"},               // an unnamed virtual key
        {"KSQ100025FF7FF", 14, "[scan 255X]"},          // an unknown extended scan code
        {"KSQ1000601101212E32E212211", 26, "Ctrl(Alt(Delete))"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.text);
        TKeySequence sequence;
        EXPECT_EQ(sequence.fromString(item.text), item.consumed);
        EXPECT_EQ(sequence.toString(), item.text);
        EXPECT_EQ(sequence.describe(false), item.description);
    }
}

// The older form is read as a whole, 16 characters here; toString() writes the current "KSQ" form,
// and toLegacyString() gives back the text that was read.
TEST(KeySequenceForms, LegacyFormParsesTheWholeTextAndWritesBack) {
    TKeySequence sequence;
    EXPECT_EQ(sequence.fromString("Key 011041241211"), 16);
    EXPECT_EQ(sequence.toString(), "KSQ10004011041241211");
    EXPECT_EQ(sequence.toLegacyString(), "Key 011041241211");
}

// A key given only by scan code gets its virtual key filled in from the key table, yet keeps its
// scan-code kind; scan code 28 here becomes virtual key 13. The second scan-code event becomes Num
// Enter and is marked extended.
TEST(KeySequenceForms, ScanCodeEventsAreCompletedFromTheKeyTable) {
    const TKeySequence sequence = parsed("KSQ1000241C51C");
    ASSERT_EQ(sequence.events().size(), 2u);
    const TKeyEvent& returnKey = sequence.events()[0];
    EXPECT_EQ(returnKey.virtualKey(), 13);
    EXPECT_EQ(returnKey.scanCode(), 28);
    EXPECT_EQ(returnKey.kind(), TKeyEvent::kByScanCode);
    const TKeyEvent& numEnter = sequence.events()[1];
    EXPECT_EQ(numEnter.virtualKey(), Tr::kVirtualKeyNumEnter);
    EXPECT_TRUE(numEnter.isExtended());
}

TEST(KeySequenceForms, CorruptTextsAreRefusedAndKeepTheOldEvents) {
    // The list includes the empty string and a key-action text, which lacks the sequence header;
    // all of them are refused with the same message.
    for (const char* text : {"KSQ1", "KSQ1000", "KSQ10002041", "KSQ20000", "", "KAM10000"}) {
        SCOPED_TRACE(text);
        TKeySequence sequence = parsed("KSQ10001041");
        try {
            sequence.fromString(text);
            ADD_FAILURE() << "accepted";
        } catch (const Vorn::VException& error) {
            EXPECT_EQ(error.message(), "The string is not a valid key sequence");
        }
        EXPECT_EQ(sequence.toString(), "KSQ10001041");
    }
}

// Typed characters are written as attributes: the ASCII 'x' as Char, and U+00E9 as its decimal
// code point 233. Reading the element back gives the same description and the same target window,
// and the added scan-code event is described as Num Enter.
TEST(KeySequenceForms, ElementFormKeepsKeysCharactersAndTargetWindow) {
    TKeySequence sequence = parsed("KSQ10004011041241211");
    sequence.append(TKeyEvent::typedCharacter(U'x'));
    sequence.append(TKeyEvent::typedCharacter(U'\u00e9'));
    sequence.append(TKeyEvent(Tr::kVirtualKeyByScan, 0x1C, true, false, TKeyEvent::kByScanCode));
    sequence.setTargetWindow("/Editor|Notes");
    Vorn::XmlElement element("Keys");
    sequence.writeElement(element);
    EXPECT_EQ(element.toString().view().find("Char=\"x\"") != std::string_view::npos, true);
    EXPECT_EQ(element.toString().view().find("Unicode=\"233\"") != std::string_view::npos, true);

    TKeySequence read;
    read.readElement(element, nullptr);
    EXPECT_EQ(read.describe(false), sequence.describe(false));
    // A character right after a closing parenthesis needs no space.
    EXPECT_EQ(read.describe(false), "Ctrl(A)x \xC3\xA9 Num Enter");
    EXPECT_EQ(read.targetWindow(), "/Editor|Notes");
}

// Each case writes one bad Key element followed by a valid key 65. The bad element is reported
// exactly once and skipped, and the valid key is still read, so the description is "A". A Key with
// neither a virtual key nor a scan code is refused too.
TEST(KeySequenceForms, CorruptKeyElementsAreReportedAndSkipped) {
    struct Case {
        const char* attribute;
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"VK", "300", "Virtual Key Code out of bounds: 300."},
        {"VK", "-1", "Virtual Key Code out of bounds: -1."},
        {"Scan", "256", "Key scan code out of bounds: 256."},
        {"Release", "Y",
         "Corrupt key action: either scan code or virtual key code must be specified."},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.message);
        Vorn::XmlElement keys("Keys");
        keys.appendChild(std::make_unique<Vorn::XmlElement>("Key"))
            ->setAttribute(item.attribute, item.value);
        keys.appendChild(std::make_unique<Vorn::XmlElement>("Key"))->setAttribute("VK", "65");
        Errors errors;
        TKeySequence sequence;
        sequence.readElement(keys, &errors);
        EXPECT_EQ(sequence.describe(false), "A");
        EXPECT_EQ(errors.lines, std::vector<std::string>{item.message});
    }
}

// Removing the last key also removes its release, so the Ctrl(A) sequence drops from four events
// to two. A typed character counts as a single event and goes alone, leaving the text unchanged.
TEST(KeySequenceEditing, RemoveLastTakesTheLastPressAndItsRelease) {
    TKeySequence sequence = parsed("KSQ10004011041241211");
    sequence.removeLast();
    EXPECT_EQ(sequence.toString(), "KSQ10002011211");
    sequence.append(TKeyEvent::typedCharacter(U'q'));
    sequence.removeLast();
    EXPECT_EQ(sequence.toString(), "KSQ10002011211");
}

// A generic modifier equals either of its sided forms, but left and right forms of the same key
// are not equal. Different modifiers, or an empty mask against Alt, never compare equal.
TEST(KeyModifiers, MasksCompareAfterFolding) {
    EXPECT_TRUE(Tr::modifierMasksEqual(Tr::kModShift, Tr::kModLeftShift));
    EXPECT_TRUE(Tr::modifierMasksEqual(Tr::kModCtrl | Tr::kModShift,
                                       Tr::kModRightCtrl | Tr::kModLeftShift));
    EXPECT_FALSE(Tr::modifierMasksEqual(Tr::kModLeftShift, Tr::kModRightShift));
    EXPECT_FALSE(Tr::modifierMasksEqual(Tr::kModShift, Tr::kModCtrl));
    EXPECT_FALSE(Tr::modifierMasksEqual(0, Tr::kModAlt));
}

// A capital gets its own Shift press only when no earlier event already holds Shift. A key still
// down at the end of the sequence is released by send(). A character the fake layout cannot type
// sends nothing, while '!' goes as key 49 pressed under Shift.
TEST(KeySequenceSending, TypedCharactersPressTheirModifiersOnlyWhenNotHeld) {
    struct Case {
        const char* name;
        std::vector<TKeyEvent> events;
        std::vector<std::string> sent;
    };
    const TKeyEvent shiftDown(16, 0, false, false, TKeyEvent::kByVirtualKey);
    const TKeyEvent shiftUp(16, 0, false, true, TKeyEvent::kByVirtualKey);
    const TKeyEvent ctrlDown(17, 0, false, false, TKeyEvent::kByVirtualKey);
    const Case cases[] = {
        {"upper case",
         {TKeyEvent::typedCharacter(U'H'), TKeyEvent::typedCharacter(U'i')},
         {"key 16 down", "key 72 down", "key 72 up", "key 16 up", "key 73 down", "key 73 up"}},
        {"shift already held",
         {shiftDown, TKeyEvent::typedCharacter(U'A'), shiftUp},
         {"key 16 down", "key 65 down", "key 65 up", "key 16 up"}},
        {"held key released at the end", {ctrlDown}, {"key 17 down", "key 17 up"}},
        {"character the layout cannot type",
         {TKeyEvent::typedCharacter(U'\u4e2d'), TKeyEvent::typedCharacter(U'!')},
         {"key 16 down", "key 49 down", "key 49 up", "key 16 up"}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // A fresh desktop per case keeps each expected list free of earlier events.
        FakeDesktop desktop;
        TKeySequence sequence;
        for (const TKeyEvent& event : item.events)
            sequence.append(event);
        EXPECT_TRUE(sequence.send());
        EXPECT_EQ(desktop.fake.events(), item.sent);
    }
}

// Num Enter goes out as key 13 marked extended, both to the desktop at large and to a target
// window.
TEST(KeySequenceSending, NumEnterGoesAsExtendedReturnAlsoToATargetWindow) {
    FakeDesktop desktop;
    desktop.fake.addWindow("/Term", {});
    TKeySequence sequence = parsed("KSQ1000251C71C");
    EXPECT_TRUE(sequence.send());
    sequence.setTargetWindow("/Term");
    EXPECT_TRUE(sequence.send());
    const std::vector<std::string> expected = {"key 13 ext down", "key 13 ext up",
                                               "window /Term key 13 ext down mods 0",
                                               "window /Term key 13 ext up mods 0"};
    EXPECT_EQ(desktop.fake.events(), expected);
}

// When the window cannot be found, send() returns false before any key is pressed.
TEST(KeySequenceSending, AMissingTargetWindowFails) {
    FakeDesktop desktop;
    TKeySequence sequence = parsed("KSQ10002041241");
    sequence.setTargetWindow("/Nowhere");
    EXPECT_FALSE(sequence.send());
    EXPECT_TRUE(desktop.fake.events().empty());
}

// releaseAll() lets go of held keys in the reverse order of their presses, A before Shift. A
// second call sends nothing because no key is recorded as held any more. Clearing the events first
// leaves only the releases to compare.
TEST(KeySequenceSending, ReleaseAllLeavesNoKeyDown) {
    FakeDesktop desktop;
    Tr::KeySimManager& keys = Tr::KeySimManager::instance();
    const TKeyEvent shift(16, 0, false, false, TKeyEvent::kByVirtualKey);
    const TKeyEvent a(65, 0, false, false, TKeyEvent::kByVirtualKey);
    ASSERT_TRUE(keys.sendKey(shift, false, VString()));
    ASSERT_TRUE(keys.sendKey(a, false, VString()));
    desktop.fake.clearEvents();
    keys.releaseAll();
    keys.releaseAll(); // nothing is held any more
    const std::vector<std::string> expected = {"key 65 up", "key 16 up"};
    EXPECT_EQ(desktop.fake.events(), expected);
}

} // namespace
