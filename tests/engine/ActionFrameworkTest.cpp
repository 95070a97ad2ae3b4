/*
 * Tests the action framework's shared pieces against tables of cases: the registry that turns a
 * text's first four characters into a new action, the length-prefixed text field, the
 * number-or-variable field and its runtime lookup, the one-line element (XML) form, delay
 * descriptions, the unknown action that keeps any text, deletion listeners and the expansion of
 * percent sections in texts. The fixture registers its own actions together with the fakes before
 * every test, so each test starts from the same registry, whatever an earlier test replaced in it.
 * Each test feeds its cases to the library functions and compares what they return, write or
 * throw.
 */
#include "engine/ActionFields.h"
#include "engine/ActionTypes.h"
#include "engine/ExpandText.h"
#include "engine/TActionRegistry.h"
#include "engine/TGlobalTranslateParams.h"
#include "engine/TTransAction.h"
#include "engine/TTransMsg.h"
#include "engine/TTransPresetChangeAction.h"
#include "engine/TTransStepMath.h"
#include "engine/TTransTimerAction.h"
#include "engine/TTransUnknownAction.h"
#include "engine/VarOrNumber.h"
#include "foundation/VException.h"
#include "foundation/VStringList.h"
#include "foundation/XmlElement.h"

#include "FakeActions.h"
#include "VStringPrinter.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace {

using Tr::TTransAction;
using Tr::VarOrNumber;
using Vorn::VString;

// "ElTs" + element form of kind "Test": a number-or-variable and a free text child.
class ElementAction : public TTransAction {
public:
    // Serves both as the registry tag of this class and as the prefix that toString writes, so
    // createAction on its own output finds this class again.
    static constexpr const char* kTag = "ElTs";
    explicit ElementAction(bool incoming) : TTransAction(incoming) {}

    VString getDescription() const override { return "element"; }
    VString toString() const override { return Tr::elementFormToString(*this, kTag); }
    int fromString(const VString& text) override {
        // The kind "Test" must match the element's Action attribute, ignoring case; another kind
        // or a missing attribute makes the parse consume nothing (see the refusal table below).
        return Tr::elementFormFromString(*this, text, "Test", nullptr);
    }
    bool writeElement(Vorn::XmlElement& element) const override {
        element.setAttribute("Action", "Test");
        Tr::setVarOrNumberAttribute(element, value);
        element.addTextChild("Note", note);
        return true;
    }
    // The result comes from the number-or-variable attribute alone, so an element with neither num
    // nor var, or with one that is not wholly a number or a name, fails the whole read.
    bool readElement(const Vorn::XmlElement& element, Vorn::ErrorMessageCallback*) override {
        note = element.childText("Note");
        return Tr::getVarOrNumberAttribute(element, value);
    }
    // Must agree with the registry entry for kTag, since listTypes reports the registered type
    // while created objects report this one.
    int getType() const override { return Tr::kTypeReserved11; }
    int getExecutionLevel() const override { return 0; }
    int getCapabilities() const override {
        return Tr::kCapabilityIncoming | Tr::kCapabilityOutgoing;
    }

    VarOrNumber value;
    VString note;

protected:
    // The new object keeps this object's direction.
    std::unique_ptr<TTransAction> newInstance() const override {
        return std::make_unique<ElementAction>(isIncoming());
    }
};

// Counts the registry's post-creation calls.
class PostCreateAction : public ElementAction {
public:
    using ElementAction::ElementAction;
    // The test that creates a "PcTs" action expects exactly one call here, made by the registry
    // after construction.
    void postCreate() override { ++postCreated; }
    int postCreated = 0;
};

// Matches the factory shape the registry stores: a plain function that takes the direction and
// returns a new action.
template <class Action> std::unique_ptr<TTransAction> make(bool incoming) {
    return std::make_unique<Action>(incoming);
}

class ActionFrameworkTest : public ::testing::Test {
protected:
    // Registered out of tag order; "RgTs" is registered anew before every test.
    void SetUp() override {
        // "RgTs" may be replaced by a test (screen and incoming only here, an OSC outgoing entry
        // there), so registering it here restores it. "PcTs" is outgoing only, and "ElTs" is both.
        Tr::registerAction(
            {"RgTs", &make<ElementAction>, Tr::kTypeScreen, Tr::kCapabilityIncoming});
        FakeActions::registerFakes();
        Tr::registerAction(
            {"PcTs", &make<PostCreateAction>, Tr::kTypeImage, Tr::kCapabilityOutgoing});
        Tr::registerAction({ElementAction::kTag, &make<ElementAction>, Tr::kTypeReserved11,
                            Tr::kCapabilityIncoming | Tr::kCapabilityOutgoing});
    }
};

// Only the first four characters pick the entry, compared exactly and case-sensitively. Texts
// shorter than four characters or with unregistered tags give null, and every created action has
// the requested direction and no owner.
TEST_F(ActionFrameworkTest, CreateActionTakesTheExactTagOfTheFirstFourCharacters) {
    struct Case {
        const char* text;
        bool created;
        int type;
    };
    // "Nonesuch" yields the "None" action (type 7), since the characters after the tag play no
    // part in choosing it, while "NONE" and "pres05ga" differ only in case and find nothing.
    const Case cases[] = {
        {"Pres05ga", true, 5},   {"EnDi01", true, 6},    {"None", true, 7}, {"Nonesuch", true, 7},
        {"pres05ga", false, 0},  {"NONE", false, 0},     {"Non", false, 0}, {"", false, 0},
        {"TAB:0001x", false, 0}, {"SMsg0102", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (const bool incoming : {true, false}) {
            std::unique_ptr<TTransAction> action = Tr::createAction(c.text, incoming);
            ASSERT_EQ(action != nullptr, c.created);
            if (!action)
                continue;
            EXPECT_EQ(action->getType(), c.type);
            EXPECT_EQ(action->isIncoming(), incoming);
            EXPECT_EQ(action->owner(), nullptr);
        }
    }
}

// Registering a tag again replaces its factory, type and capabilities. After that,
// createAction("RgTs") builds the new class, and findAction still needs all four characters with
// the same case.
TEST_F(ActionFrameworkTest, CreateActionPostCreatesOnceAndRegistrationReplaces) {
    std::unique_ptr<TTransAction> action = Tr::createAction("PcTs", false);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(static_cast<PostCreateAction&>(*action).postCreated, 1);

    Tr::registerAction({"RgTs", &make<PostCreateAction>, Tr::kTypeOsc, Tr::kCapabilityOutgoing});
    Tr::TActionRegistryEntry entry;
    ASSERT_TRUE(Tr::findAction("RgTs", entry));
    EXPECT_EQ(entry.type, Tr::kTypeOsc);
    EXPECT_EQ(entry.capabilities, Tr::kCapabilityOutgoing);
    action = Tr::createAction("RgTs", true);
    ASSERT_NE(dynamic_cast<PostCreateAction*>(action.get()), nullptr);
    EXPECT_FALSE(Tr::findAction("RgT", entry));
    EXPECT_FALSE(Tr::findAction("rgts", entry));
}

// The lists start with a leftover 99 that must be gone afterwards. Each list holds the type of
// every entry with that capability, in tag order, so RgTs (incoming only) and PcTs (outgoing only)
// each appear in one list at their tag's place.
TEST_F(ActionFrameworkTest, ListTypesFollowsTagOrderPerCapability) {
    // ElTs < EnDi < FkIn < FkOu < None < PcTs < Pres < RgTs < Tim0 (byte order)
    std::vector<int> incoming{99}, outgoing{99};
    Tr::listTypes(incoming, outgoing);
    EXPECT_EQ(incoming, (std::vector<int>{11, 6, 1, 7, 5, 13, 4}));
    EXPECT_EQ(outgoing, (std::vector<int>{11, 6, 1, 7, 9, 5, 4}));
}

// The field is four length characters followed by that many bytes of text. Blanks (any code up to
// 32) may stand before the digits, and a character that is not a hexadecimal digit ends them. The
// call returns the characters consumed, 4 plus the length, and throws when the text has fewer
// characters than that.
TEST_F(ActionFrameworkTest, TextFieldReadsLengthPrefixedText) {
    struct Case {
        const char* text;
        int position;
        int consumed; // 0: fails with "Wrong string format"
        const char* value;
    };
    // "000a0123456789": hexadecimal a is 10, so ten text bytes follow and 4 + 10 = 14 characters
    // are consumed. "00G3abc" stops at G with length 0 and consumes only the four length
    // characters.
    const Case cases[] = {
        {"0003abc", 0, 7, "abc"},
        {"0003abcdef", 0, 7, "abc"},
        {"xy0002hi", 2, 6, "hi"},
        {"0000", 0, 4, ""},
        {"000a0123456789", 0, 14, "0123456789"},
        {"  03abc", 0, 7, "abc"}, // blanks before the digits
        {"\t\t\t1x", 0, 5, "x"},  // blanks of any code up to 32
        {"00G3abc", 0, 4, ""},    // a non-hexadecimal digit: length 0
        {"-001abc", 0, 4, ""},    // likewise a sign
        {"0005abc", 0, 0, ""},    // shorter than its length
        {"FFFFabc", 0, 0, ""},    // a huge length
        {"000", 0, 0, ""},        // shorter than the digits
        {"", 0, 0, ""},           // nothing at all
        {"0003abc", 5, 0, ""},    // too short from the position on
        {"0003abc", 9, 0, ""},    // position past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.position));
        // Starts from a non-empty value so that successful cases such as "0000" must really write
        // the empty text.
        VString value = "unchanged";
        if (c.consumed == 0) {
            try {
                Tr::readTextField(c.text, c.position, value);
                ADD_FAILURE() << "no exception";
            } catch (const Vorn::VException& e) {
                EXPECT_EQ(e.message(), "Wrong string format");
            }
            continue;
        }
        EXPECT_EQ(Tr::readTextField(c.text, c.position, value), c.consumed);
        EXPECT_EQ(value, c.value);
    }
}

// The first loop writes each value behind "lead" and reads it back from position 4, including a
// value that looks like a field itself, to show its bytes are copied and not read as a field. The
// second loop checks that a value past 0xFFFF bytes is cut to a length that ends on a whole UTF-8
// character.
TEST_F(ActionFrameworkTest, TextFieldRoundTripsAndCutsAtItsLargestLength) {
    const std::string big(70000, 'z');
    const VString values[] = {"",
                              "a",
                              "Preset \"one\"",
                              "\xC3\xA4\xE2\x82\xAC tail",
                              "0004abcd",
                              VString(std::string(300, 'q'))};
    for (const VString& value : values) {
        VString text = "lead";
        Tr::appendTextField(text, value);
        VString read;
        // A value of length n is read back as 4 length characters plus n bytes.
        EXPECT_EQ(Tr::readTextField(text, 4, read), value.length() + 4);
        EXPECT_EQ(read, value);
    }
    // Setters refuse such texts; should one still arrive, no character is cut in two.
    const struct {
        std::string value;
        const char* digits;
        int kept;
    } tooLong[] = {
        {big, "FFFF", 0xFFFF},
        {std::string(0xFFFE, 'z') + "\xC3\xA4", "FFFE", 0xFFFE},
        {std::string(0xFFFD, 'z') + "\xE2\x82\xAC", "FFFD", 0xFFFD},
    };
    for (const auto& c : tooLong) {
        VString text;
        Tr::appendTextField(text, VString(c.value));
        EXPECT_EQ(text.substring(0, 4), c.digits);
        VString read;
        EXPECT_EQ(Tr::readTextField(text, 0, read), c.kept + 4);
        EXPECT_EQ(std::string(read.view()), c.value.substr(0, size_t(c.kept)));
    }
}

// A stored text field says its length in four hexadecimal digits: a longer text is refused where
// it is set, with a message, and what was there stays.
TEST_F(ActionFrameworkTest, TextsTooLongToStoreAreRefusedWhereTheyAreSet) {
    Tr::TTransTimerAction timer(false);
    Tr::TTransPresetChangeAction change(false);
    Tr::TTransStepMath rules;
    Vorn::VStringList errors;
    // Gives the rules one line, so a later successful parse of "pp=2\n" plus a long line makes
    // count() 2, which the refused parse must keep.
    rules.parseCode("pp=1", errors);
    const struct {
        const char* what;
        std::function<void(const VString&)> set;
        int limit;
        std::function<bool()> unchanged;
    } cases[] = {
        {"The timer name", [&](const VString& t) { timer.setTimerName(t); }, 0xFFFF,
         [&] { return timer.timerName().length() == 0xFFFF; }},
        {"The preset name", [&](const VString& t) { change.setPresetName(t); }, 0xFFFF,
         [&] { return change.presetName().length() == 0xFFFF; }},
        {"The rules description", [&](const VString& t) { rules.setDescription(t); }, 0xFFFF,
         [&] { return rules.description().length() == 0xFFFF; }},
        // a rule line is stored behind a marker of six bytes
        {"Line 2", [&](const VString& t) { rules.parseCode("pp=2\n" + t, errors); }, 0xFFFF - 6,
         [&] { return rules.count() == 2; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Exactly the limit must be accepted, and one byte more must be refused. For the timer
        // name the message reads "The timer name is too long: 65536 bytes, at most 65535 can be
        // stored." Afterwards the text of limit length must still be there.
        EXPECT_NO_THROW(c.set(VString(std::string(size_t(c.limit), 'n'))));
        try {
            c.set(VString(std::string(size_t(c.limit) + 1, 'n')));
            ADD_FAILURE() << "accepted";
        } catch (const Vorn::VException& e) {
            EXPECT_EQ(std::string(e.message().view()),
                      std::string(c.what) + " is too long: " + std::to_string(c.limit + 1) +
                          " bytes, at most " + std::to_string(c.limit) + " can be stored.");
        }
        EXPECT_TRUE(c.unchanged());
    }
}

// Two characters name a variable (written back in lower case, value its index, "pp12" stops after
// "pp"). Otherwise an optional sign and a decimal or 0x hexadecimal number are read. Decimal
// saturates at the int32 limits, and hexadecimal wraps to 32 bits. When nothing is read, 0
// characters are consumed and the result is the number 0.
TEST_F(ActionFrameworkTest, NumberOrVariableFieldParses) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        const char* text;
        int position;
        int consumed;
        bool isVariable;
        int32_t value;
        const char* written;
    };
    const Case cases[] = {
        {"oo", 0, 2, true, 0, "oo"},
        {"XX", 0, 2, true, 9, "xx"},
        {"ga", 0, 2, true, 10, "ga"},
        {"Z9", 0, 2, true, 369, "z9"},
        {"pp12", 0, 2, true, 1, "pp"},
        {"Pres05ga", 6, 2, true, 10, "ga"},
        {"oa", 0, 0, false, 0, "0"}, // no variable, no digit
        {"ab", 0, 0, false, 0, "0"},
        {"", 0, 0, false, 0, "0"},
        {" 5", 0, 0, false, 0, "0"},
        {"+", 0, 0, false, 0, "0"},
        {"-x", 0, 0, false, 0, "0"},
        {"123", 0, 3, false, 123, "123"},
        {"+7:", 0, 2, false, 7, "7"},
        {"-42x", 0, 3, false, -42, "-42"},
        {"007", 0, 3, false, 7, "7"},
        {"0x1F", 0, 4, false, 31, "31"},
        {"0xffz", 0, 4, false, 255, "255"},
        {"-0x10", 0, 5, false, -16, "-16"},
        {"+0x10", 0, 5, false, 16, "16"},
        {"0x-10", 0, 5, false, -16, "-16"}, // the sign may follow the prefix
        {"0x+10", 0, 5, false, 16, "16"},
        {"-0x-10", 0, 2, false, 0, "0"}, // but not a second sign: "-0" and the rest is left
        {"0x", 0, 1, false, 0, "0"},     // "0x" alone: the zero only
        {"0xg", 0, 1, false, 0, "0"},
        {"-0x", 0, 2, false, 0, "0"},
        {"0xFFFFFFFF", 0, 10, false, -1, "-1"}, // hexadecimal keeps its 32 bits
        {"2147483647", 0, 10, false, kMax, "2147483647"},
        {"2147483648", 0, 10, false, kMax, "2147483647"}, // decimal saturates
        {"99999999999999999999", 0, 20, false, kMax, "2147483647"},
        {"-2147483648", 0, 11, false, kMin, "-2147483648"},
        {"-2147483649", 0, 11, false, kMin, "-2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting as a variable with a non-zero value shows that parse sets both fields in every
        // case, failed parses included.
        VarOrNumber value = VarOrNumber::variable(5);
        EXPECT_EQ(value.parse(c.text, c.position), c.consumed);
        EXPECT_EQ(value.isVariable, c.isVariable);
        EXPECT_EQ(value.value, c.value);
        EXPECT_EQ(value.toString(), c.written);
    }
}

// Variables 0 to 9 read the local array. From 10 on they read global variable (index - 10): "ga"
// (10) reads global 0, and "z9" (369) reads global 359. A missing array or globals, or an index
// past 369, gives 0.
TEST_F(ActionFrameworkTest, NumberOrVariableCurrentValueReadsLocalsAndGlobals) {
    Tr::TGlobalTranslateParams globals;
    globals.setGlobalVariable(0, 77);   // ga
    globals.setGlobalVariable(359, -3); // z9
    // Only local 9 is non-zero, so variable 9 must read 42.
    int32_t locals[Tr::kLocalVariableCount] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 42};
    EXPECT_EQ(VarOrNumber::number(-8).currentValue(locals, &globals), -8);
    EXPECT_EQ(VarOrNumber::variable(9).currentValue(locals, &globals), 42);
    EXPECT_EQ(VarOrNumber::variable(10).currentValue(locals, &globals), 77);
    EXPECT_EQ(VarOrNumber::variable(369).currentValue(locals, &globals), -3);
    EXPECT_EQ(VarOrNumber::variable(9).currentValue(nullptr, &globals), 0);
    EXPECT_EQ(VarOrNumber::variable(10).currentValue(locals, nullptr), 0);
    EXPECT_EQ(VarOrNumber::variable(370).currentValue(locals, &globals), 0);
}

// The element form is the tag followed by an Incoming or Outgoing element. The newline in the note
// is written as "&#10;" so that the whole action stays on one line. Reading the text back consumes
// all of it and writes the same text again.
TEST_F(ActionFrameworkTest, ElementFormRoundTripsOnOneLine) {
    for (const bool incoming : {true, false}) {
        ElementAction action(incoming);
        action.value = VarOrNumber::variable(10);
        action.note = "two\nlines & <more>";
        const VString text = action.toString();
        SCOPED_TRACE(text.c_str());
        EXPECT_TRUE(text.startsWith(incoming ? "ElTs<Incoming" : "ElTs<Outgoing"));
        EXPECT_EQ(text.indexOf('\n'), -1);
        EXPECT_NE(text.indexOf("&#10;"), -1);

        std::unique_ptr<TTransAction> read = Tr::createAction(text, incoming);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->fromString(text), text.length());
        auto& element = static_cast<ElementAction&>(*read);
        EXPECT_EQ(element.value, action.value);
        EXPECT_EQ(element.note, action.note);
        EXPECT_EQ(read->toString(), text);
    }
}

TEST_F(ActionFrameworkTest, ElementFormRefusesOtherKindsAndBadXml) {
    struct Case {
        const char* text;
        int consumed; // -1: the whole text, -2: the XML cannot be read
    };
    // A num attribute takes the full number syntax, so "-0x10" is accepted. A var attribute must
    // hold exactly one variable name, in either case.
    const Case cases[] = {
        {"ElTs<Outgoing Action=\"Test\" num=\"5\"/>", -1},
        {"ElTs<Outgoing Action=\"tEST\" var=\"GA\"/>", -1}, // kind ignoring case
        {"ElTs<Incoming Action=\"Test\" num=\"-0x10\"/>", -1},
        {"ElTs<Outgoing Action=\"Midi\" num=\"5\"/>", 0},
        {"ElTs<Outgoing num=\"5\"/>", 0},
        {"ElTs<Outgoing Action=\"Test\" num=\"5\">", -2}, // not closed
        {"ElTs", 0},
        {"ElT", 0},
        {"ElTs<Outgoing Action=\"Test\"/>", 0},            // neither num nor var
        {"ElTs<Outgoing Action=\"Test\" num=\"5x\"/>", 0}, // not wholly a number
        {"ElTs<Outgoing Action=\"Test\" num=\"\"/>", 0},
        {"ElTs<Outgoing Action=\"Test\" var=\"ab\"/>", 0},  // no variable
        {"ElTs<Outgoing Action=\"Test\" var=\"ga1\"/>", 0}, // more than a name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ElementAction action(false);
        const VString text = c.text;
        if (c.consumed == -2) {
            EXPECT_THROW(action.fromString(text), Vorn::VException);
        } else {
            // A text that could be read consumes all its characters. Refused kinds and values
            // consume 0, and unreadable XML throws instead.
            EXPECT_EQ(action.fromString(text), c.consumed < 0 ? text.length() : c.consumed);
        }
    }
}

// Only an outgoing action with unit 1 (seconds) or 2 (millisec) gets the ", delay:" suffix, with a
// variable written by name and even a negative number shown. Units 0 and 3, "None" and incoming
// actions show the plain description.
TEST_F(ActionFrameworkTest, DelayIsDescribedOnlyForDelayedOutgoingActions) {
    struct Case {
        const char* text;
        bool incoming;
        int unit;
        VarOrNumber delay;
        const char* description;
    };
    const Case cases[] = {
        {"FkOu0100003", false, 1, VarOrNumber::variable(10), "fake out 3, delay:ga seconds"},
        {"FkOu0100003", false, 2, VarOrNumber::number(250), "fake out 3, delay:250 millisec"},
        {"FkOu0100003", false, 2, VarOrNumber::number(-1), "fake out 3, delay:-1 millisec"},
        {"FkOu0100003", false, 0, VarOrNumber::number(250), "fake out 3"},
        {"FkOu0100003", false, 3, VarOrNumber::number(250), "fake out 3"},
        {"None", false, 1, VarOrNumber::number(5), "(none)"},
        {"FkIn010004", true, 1, VarOrNumber::number(5), "fake in 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        std::unique_ptr<TTransAction> action = Tr::createAction(c.text, c.incoming);
        ASSERT_NE(action, nullptr);
        // The fake must parse its text first, so the delay is set on a fully read action.
        ASSERT_GT(action->fromString(c.text), 0);
        action->setDelay(c.unit, c.delay);
        EXPECT_EQ(action->getDescriptionWithDelay(), c.description);
    }
}

// Any bytes, control and high bytes included, are kept and written back unchanged. For every text
// here, "Pres" among them, the translator's incoming side is expected to be an unknown action, and
// both sides must write the text back.
TEST_F(ActionFrameworkTest, UnknownActionWritesItsTextBackByteForByte) {
    const VString texts[] = {
        "TAB:0003abc", "SMsg0102", "Zq\x01\x7F\x80\xFF\xC3(%%0000", "Pres", "x",
    };
    for (const VString& text : texts) {
        SCOPED_TRACE(text.c_str());
        Tr::TTransUnknownAction action(false);
        EXPECT_EQ(action.fromString(text), text.length());
        EXPECT_EQ(action.toString(), text);
        EXPECT_EQ(action.getDescription(), "Unknown Action: " + text);
        EXPECT_EQ(action.getType(), Tr::kTypeUnknown);
        EXPECT_EQ(action.getExecutionLevel(), Tr::kLevelKeyboardHook);
        EXPECT_EQ(action.getCapabilities(), 3);

        // The same text as a translator's incoming and outgoing action.
        Tr::TTransMsgPtr translator = Tr::makeTranslator();
        translator->build("t", text, text, "", nullptr);
        ASSERT_NE(dynamic_cast<Tr::TTransUnknownAction*>(translator->incoming()), nullptr);
        EXPECT_EQ(translator->incoming()->toString(), text);
        EXPECT_EQ(translator->outgoing()->toString(), text);
    }
    // With no text the description changes, and a cleared event is not matched.
    Tr::TTransUnknownAction empty(true);
    EXPECT_EQ(empty.getDescription(), "unknown empty action");
    Tr::TTransEvent event;
    event.clear();
    EXPECT_FALSE(empty.matches(event));
}

// A clone keeps the direction, text, delay unit and delay. assign copies the text only from
// another unknown action and leaves everything as it is for any other class.
TEST_F(ActionFrameworkTest, UnknownActionCloneAndAssign) {
    Tr::TTransUnknownAction action(false);
    action.fromString("TAB:0001z");
    action.setDelay(Tr::kDelayMillis, VarOrNumber::variable(3));
    std::unique_ptr<TTransAction> copy = action.clone();
    auto* unknown = dynamic_cast<Tr::TTransUnknownAction*>(copy.get());
    ASSERT_NE(unknown, nullptr);
    EXPECT_FALSE(copy->isIncoming());
    EXPECT_EQ(unknown->text(), "TAB:0001z");
    EXPECT_EQ(copy->delayUnit(), Tr::kDelayMillis);
    EXPECT_EQ(copy->delay(), VarOrNumber::variable(3));

    std::unique_ptr<TTransAction> none = Tr::createAction("None", false);
    unknown->assign(*none); // another class: nothing changes
    EXPECT_EQ(unknown->text(), "TAB:0001z");
    Tr::TTransUnknownAction other(true);
    other.fromString("Scrn");
    unknown->assign(other);
    EXPECT_EQ(unknown->text(), "Scrn");
}

// Records that it was told and then removes the listeners it was given (itself among them).
class DeletionListener : public TTransAction::Listener {
public:
    // Removes listeners, possibly itself, while the action is still telling its listeners, which
    // is what the deletion test exercises.
    void actionDeleted(TTransAction* action) override {
        order->push_back(id);
        for (DeletionListener* listener : removes)
            action->removeListener(listener);
    }
    std::vector<int>* order = nullptr;
    int id = 0;
    std::vector<DeletionListener*> removes;
};

// On destruction the action tells its listeners, last registered first, each at most once. One
// removed before its turn is skipped: in "one removes an earlier one", 3 removes 1, so the order
// stops at 4, 3, 2. Removing itself or one already told changes nothing.
TEST_F(ActionFrameworkTest, ListenersAreToldOfDeletionOnceLastRegisteredFirst) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> removes; // per listener 1..4, the ids it removes
        std::vector<int> told;
    };
    const Case cases[] = {
        {"nobody removes", {{}, {}, {}, {}}, {4, 3, 2, 1}},
        {"each removes itself", {{1}, {2}, {3}, {4}}, {4, 3, 2, 1}},
        {"one removes itself", {{}, {}, {3}, {}}, {4, 3, 2, 1}},
        {"one removes an earlier one", {{}, {}, {1}, {}}, {4, 3, 2}},
        {"itself and an earlier one", {{}, {}, {3, 1}, {}}, {4, 3, 2}},
        {"itself and a later one", {{}, {}, {3, 4}, {}}, {4, 3, 2, 1}},
        {"everyone", {{}, {}, {}, {1, 2, 3, 4}}, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> order;
        DeletionListener listeners[4];
        DeletionListener unregistered;
        {
            // The inner block ends the action's life, and with it the notifications, before the
            // order is checked.
            ElementAction action(true);
            for (int i = 0; i < 4; ++i) {
                listeners[i].order = &order;
                listeners[i].id = i + 1;
                for (const int id : c.removes[static_cast<size_t>(i)])
                    listeners[i].removes.push_back(&listeners[id - 1]);
                action.addListener(&listeners[i]);
                // Adding listener 1 again on each turn must not make it heard twice.
                action.addListener(&listeners[0]); // already registered: ignored
            }
            unregistered.order = &order;
            unregistered.id = 9;
            action.addListener(&unregistered);
            // Removed before deletion, so id 9 must never appear in the order.
            action.removeListener(&unregistered);
        }
        EXPECT_EQ(order, c.told);
    }
    ElementAction unobserved(false);
    DeletionListener listener;
    // Removing from an action that never had a listener must not fail.
    unobserved.removeListener(&listener); // no list yet
}

// Text outside sections is copied, and "%%" gives one "%". A section holds an optional format (d,
// x, X, c, with width and zero padding) and then a variable or number, blanks allowed. Each
// problem adds exactly one message, and the section gives empty text, "0" or "?".
TEST_F(ActionFrameworkTest, ExpandTextFormatsSectionsAndReportsEachProblem) {
    Tr::TGlobalTranslateParams globals;
    globals.setGlobalVariable(0, 7); // ga
    // By the variable numbering above, oo = 300, pp = 10, qq = 0, rr = -5, ss = -1 and tt = 65, so
    // for example "%x pp%" gives "a" and "%c tt%" gives "A".
    const int32_t locals[Tr::kLocalVariableCount] = {300, 10, 0, -5, -1, 65, 0, 0, 0, 0};
    struct Case {
        const char* text;
        const char* result;
        const char* message; // "" for none
    };
    const Case cases[] = {
        {"plain text", "plain text", ""},
        {"100%%", "100%", ""},
        {"a%pp%b", "a10b", ""},
        {"%d pp%", "10", ""},
        {"% \tpp %", "10", ""},
        {"%PP%", "10", ""},
        {"%ga%", "7", ""},
        {"%-0x10%", "-16", ""},
        {"%x pp%", "a", ""},
        {"%X pp%", "A", ""},
        {"%02X pp%", "0A", ""},
        {"%4x pp%", "   a", ""},
        {"%04d pp%", "0010", ""},
        {"%08X ss%", "FFFFFFFF", ""},
        {"%2d oo%", "300", ""},   // longer than the width
        {"%04d rr%", "-005", ""}, // zeros after the sign
        {"%c tt%", "A", ""},
        {"%c 255%", "\xFF", ""},
        {"%c qq%", "?", "ANSI value out of range: qq=0. Using ?."},
        {"%c oo%", "?", "ANSI value out of range: oo=300. Using ?."},
        {"<%d pp qq%>", "<>", "syntax error: 'qq'"},
        {"<%ab%>", "<0>", "not a variable: 'ab'"},
        {"<%d 1x%>", "<0>", "not a variable: '1x'"},
        {"<%s pp%>", "<>", "Unknown format specifier: s"},
        {"<%04s pp%>", "<>", "Unknown format specifier: 04s"},
        {"%0X pp%", "A", "Warning: malformed format: length 0 is ignored."},
        {"%3.1X pp%", "  A", "Unknown extra format specifiers: 3.1X"},
        {"%x3X pp%", "A", "Unknown extra format specifiers: x3X"},
        {"ab%pp", "ab", "unterminated % section. Specify %% for a single percent character."},
        {"50%", "50", "unterminated % section. Specify %% for a single percent character."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Vorn::VStringList errors;
        EXPECT_EQ(Tr::expandText(c.text, locals, &globals, &errors), c.result);
        // An empty message means the list must stay empty.
        if (*c.message == 0) {
            EXPECT_EQ(errors.count(), 0);
        } else {
            ASSERT_EQ(errors.count(), 1);
            EXPECT_EQ(errors.get(0), c.message);
        }
        // The same text must also expand without a list to collect messages.
        Tr::expandText(c.text, locals, &globals, nullptr); // no list: still completes
    }
    // A width cannot ask for unbounded output.
    EXPECT_EQ(Tr::expandText("%999999999d pp%", locals, &globals, nullptr).length(), 1024);
}

} // namespace
